// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing contacts in the main window's list: the filter field above it, the check
// commands of the Edit menu and of the list's context menu, and the counts in the
// status bar.
#include "mainform.h"

#include "ProgramMessages.h"
#include "mainform_contactlist.h"
#include "mainform_texts.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The filter field's keys: Esc empties it; Down and Enter go on to the list, the way
// a search field hands over to its results.
class TFilterKeys final : public QObject
{
public:
    TFilterKeys(QLineEdit *edit, QListView *list)
        : QObject(edit)
        , m_edit(edit)
        , m_list(list)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_Escape:
            if (m_edit->text().isEmpty())
                return false;
            m_edit->clear();
            return true;
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_list->model()->rowCount() == 0)
                return false;
            if (!m_list->currentIndex().isValid())
                m_list->setCurrentIndex(m_list->model()->index(0, 0));
            m_list->setFocus(Qt::TabFocusReason);
            return true;
        default:
            return false;
        }
    }

private:
    QLineEdit *m_edit;
    QListView *m_list;
};

} // namespace

QWidget *TfmCardimex::buildContactListPane()
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    edFilter = addEdit("edFilter");
    edFilter->setPlaceholderText(m_texts->text(MainText::FilterPlaceholder));
    edFilter->setClearButtonEnabled(true);
    edFilter->setToolTip(m_texts->text(MainText::FilterTip));
    edFilter->installEventFilter(new TFilterKeys(edFilter, lvContacts));
    connect(edFilter, &QLineEdit::textChanged, this, [this] { applyContactFilter(); });
    layout->addWidget(edFilter);
    layout->addWidget(lvContacts, 1);

    laCounts = new QLabel(Msg(TProgramMessages::NoContacts));
    laCounts->setObjectName(QStringLiteral("laCounts"));
    statusBar()->addPermanentWidget(laCounts);
    // The counts stay in the status bar: a new language rewrites them at once.
    connect(&TProgramMessages::instance(), &TProgramMessages::translated, this, [this] { showContactCounts(); });
    connect(m_contactList, &TContactListModel::checkedCountChanged, this, [this] { showContactCounts(); });
    connect(m_shownContacts, &QAbstractItemModel::layoutChanged, this, [this] { showContactCounts(); });
    connect(m_shownContacts, &QAbstractItemModel::modelReset, this, [this] { showContactCounts(); });
    return pane;
}

void TfmCardimex::buildEditMenu()
{
    mnEdit = menuBar()->addMenu(m_texts->text(MainText::Edit));
    mnEdit->setObjectName(QStringLiteral("Edit1"));
    // The check commands are the list's context menu too.
    auto command = [this](const QString &caption, const char *name, const QKeySequence &shortcut,
                       void (TfmCardimex::*handler)()) {
        QAction *action = mnEdit->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        lvContacts->addAction(action);
    };
    auto separator = [this] { lvContacts->addAction(mnEdit->addSeparator()); };
    // Ctrl+A checks all only where it selects nothing else: a text box with the focus
    // takes it as its own select-all (the focused editor overrides window shortcuts).
    // Space, which toggles the current contact, is the list's own key: as a window
    // shortcut it would stop pressing buttons and check boxes.
    command(m_texts->text(MainText::CheckAll), "CheckAll1", QKeySequence(Qt::CTRL | Qt::Key_A),
        &TfmCardimex::CheckAllClick);
    command(m_texts->text(MainText::UncheckAll), "UncheckAll1", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
        &TfmCardimex::UncheckAllClick);
    command(m_texts->text(MainText::InvertChecks), "InvertChecks1", QKeySequence(Qt::CTRL | Qt::Key_I),
        &TfmCardimex::InvertChecksClick);
    separator();
    command(m_texts->text(MainText::CheckShown), "CheckShown1", QKeySequence(), &TfmCardimex::CheckShownClick);
    command(m_texts->text(MainText::UncheckShown), "UncheckShown1", QKeySequence(), &TfmCardimex::UncheckShownClick);
    separator();
    command(m_texts->text(MainText::FilterContacts), "Filter1", QKeySequence::Find, &TfmCardimex::FilterClick);
    lvContacts->setContextMenuPolicy(Qt::ActionsContextMenu);
    showContactCounts();
}

void TfmCardimex::CheckAllClick()
{
    m_contactList->setAllChecked(true);
}

void TfmCardimex::UncheckAllClick()
{
    m_contactList->setAllChecked(false);
}

void TfmCardimex::InvertChecksClick()
{
    m_contactList->invertChecked();
}

void TfmCardimex::CheckShownClick()
{
    m_contactList->setRowsChecked(m_shownContacts->shownListRows(), true);
}

void TfmCardimex::UncheckShownClick()
{
    m_contactList->setRowsChecked(m_shownContacts->shownListRows(), false);
}

void TfmCardimex::FilterClick()
{
    pcMain->setCurrentWidget(tsContacts);
    edFilter->setFocus(Qt::ShortcutFocusReason);
    edFilter->selectAll();
}

void TfmCardimex::applyContactFilter()
{
    m_shownContacts->setFilterText(edFilter->text());
    // The detail form follows the list: the current contact while it is still shown,
    // else the first one shown, else none (an empty form, not a hidden contact's).
    const QModelIndex current = lvContacts->currentIndex();
    if (current.isValid())
        lvContacts->scrollTo(current);
    else if (m_shownContacts->count() > 0)
        lvContacts->setCurrentIndex(m_shownContacts->index(0));
    else
        UpdateContactView();
}

TvContact *TfmCardimex::CurrentContact() const
{
    const QModelIndex current = lvContacts->currentIndex();
    if (!current.isValid() || current.row() >= m_shownContacts->count())
        return nullptr;
    return m_shownContacts->contact(current.row());
}

QString TfmCardimex::ContactCountsText() const
{
    const int total = m_contactList->count();
    if (total == 0)
        return Msg(TProgramMessages::NoContacts);
    const QString separator = QStringLiteral(" \u00B7 ");
    return MsgCount(TProgramMessages::ContactCount, total) + separator
        + MsgCount(TProgramMessages::ShownCount, m_shownContacts->count()) + separator
        + MsgCount(TProgramMessages::TickedCount, m_contactList->checkedCount());
}

void TfmCardimex::showContactCounts()
{
    if (!laCounts || !mnEdit)
        return;
    laCounts->setText(ContactCountsText());
    const bool any = m_contactList->count() > 0;
    // Nothing ticked (or nothing loaded): Convert would write a table of headers alone.
    const bool anyTicked = m_contactList->checkedCount() > 0;
    if (btSave)
        btSave->setEnabled(anyTicked);
    if (QAction *convert = findChild<QAction *>(QStringLiteral("Convert1")))
        convert->setEnabled(anyTicked);
    for (const char *name : { "CheckAll1", "UncheckAll1", "InvertChecks1" })
        mnEdit->findChild<QAction *>(QLatin1String(name))->setEnabled(any);
    // Without a filter the shown contacts are all of them: the commands would repeat
    // Check All and Uncheck All.
    for (const char *name : { "CheckShown1", "UncheckShown1" })
        mnEdit->findChild<QAction *>(QLatin1String(name))->setEnabled(m_shownContacts->isFiltered());
}

bool TfmCardimex::ConfirmConvertCount()
{
    const int checked = m_contactList->checkedCount();
    int checkedShown = 0;
    for (int row = 0; row < m_shownContacts->count(); ++row)
        checkedShown += m_contactList->isChecked(m_shownContacts->listRow(row)) ? 1 : 0;
    const int hidden = checked - checkedShown;
    if (hidden == 0)
        return true;
    const QString question
        = MsgCount(TProgramMessages::HiddenTickedQuestion, checked, MsgNumber(hidden), edFilter->text());
    const QStringList buttons { MsgCount(TProgramMessages::ConvertContactsButton, checked),
        Msg(TProgramMessages::Cancel) };
    return UiServices::current().Ask(question, buttons, 0, 1, QStringLiteral("Cardimex")) == 0;
}

void TfmCardimex::ShowConvertResult(qsizetype written, const QString &target)
{
    statusBar()->showMessage(target.isEmpty()
            ? MsgCount(TProgramMessages::CopiedToClipboard, written)
            : MsgCount(TProgramMessages::WroteToFile, written, QFileInfo(target).fileName()),
        10000);
}
