// SPDX-License-Identifier: GPL-3.0-or-later
#include "ContactListPart.h"

#include "ColumnModel.h"
#include "ContactOrder.h"
#include "ProgramMessages.h"
#include "ProgressReport.h"
#include "UiServices.h"
#include "mainform_contactlist.h"
#include "mainform_texts.h"
#include "vCard.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// The filter field's keys: Esc empties it; Down and Enter go on to the list, the way
// a search field hands over to its results.
class TFilterKeys final : public QObject
{
public:
    TFilterKeys(QLineEdit *edit, QAbstractItemView *list)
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
    QAbstractItemView *m_list;
};

// The items in the one contact order (the converter's too): by display name, as the
// user's locale collates, ignoring letter case; equal names in the file's order.
void sortByName(std::vector<TContactListModel::Item> &items)
{
    const std::vector<qsizetype> order = Conversion::displayNameOrder(
        qsizetype(items.size()), [&items](qsizetype i) { return items[size_t(i)].name; });
    std::vector<TContactListModel::Item> sorted;
    sorted.reserve(items.size());
    for (qsizetype i : order)
        sorted.push_back(std::move(items[size_t(i)]));
    items = std::move(sorted);
}

// When an Edit menu command can do something.
enum TEditCommandUse {
    ecAlways,
    ecWithContacts, // some contacts are listed
    ecWithUndo, // a removal to undo
    ecWithFilter, // a filter shows some of them: else the command would repeat Check All
};

// The Edit menu's commands: object name, caption, shortcut and when they are enabled.
struct TEditCommand
{
    const char *name;
    quint16 caption;
    QKeyCombination keys; // the shortcut, unless a standard one is given
    QKeySequence::StandardKey standardKey;
    void (TContactListPart::*run)();
    TEditCommandUse use;
};

const TEditCommand editCommands[] = {
    { "Undo1", MainText::UndoRemove, {}, QKeySequence::Undo, &TContactListPart::undoRemove, ecWithUndo },
    { nullptr, 0, {}, QKeySequence::UnknownKey, nullptr, ecAlways },
    // Ctrl+A checks all only where it selects nothing else: a text box with the focus
    // takes it as its own select-all (the focused editor overrides window shortcuts).
    // Space, which toggles the current contact, is the list's own key: as a window
    // shortcut it would stop pressing buttons and check boxes.
    { "CheckAll1", MainText::CheckAll, Qt::CTRL | Qt::Key_A, QKeySequence::UnknownKey, &TContactListPart::checkAll,
        ecWithContacts },
    { "UncheckAll1", MainText::UncheckAll, Qt::CTRL | Qt::SHIFT | Qt::Key_A, QKeySequence::UnknownKey,
        &TContactListPart::uncheckAll, ecWithContacts },
    { "InvertChecks1", MainText::InvertChecks, Qt::CTRL | Qt::Key_I, QKeySequence::UnknownKey,
        &TContactListPart::invertChecks, ecWithContacts },
    { nullptr, 0, {}, QKeySequence::UnknownKey, nullptr, ecAlways },
    { "CheckShown1", MainText::CheckShown, {}, QKeySequence::UnknownKey, &TContactListPart::checkShown, ecWithFilter },
    { "UncheckShown1", MainText::UncheckShown, {}, QKeySequence::UnknownKey, &TContactListPart::uncheckShown,
        ecWithFilter },
    { nullptr, 0, {}, QKeySequence::UnknownKey, nullptr, ecAlways },
    { "Filter1", MainText::FilterContacts, {}, QKeySequence::Find, nullptr, ecAlways },
    { nullptr, 0, {}, QKeySequence::UnknownKey, nullptr, ecAlways },
    // Delete is a text box's own key while it has the keyboard, as Ctrl+Z is.
    { "RemoveFromList1", MainText::RemoveFromList, {}, QKeySequence::Delete, &TContactListPart::removeSelected,
        ecWithContacts },
};

// Space in the list ticks or clears every selected contact, not only the current one.
class TSpaceTicks final : public QObject
{
public:
    TSpaceTicks(QAbstractItemView *view, TContactListPart *part)
        : QObject(view)
        , m_part(part)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Space && !(key->modifiers() & ~Qt::KeypadModifier)) {
                m_part->toggleSelected();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TContactListPart *m_part;
};

// The column whose title shows the sort: the name's for each part of the name.
int sortColumn(TContactSort sort)
{
    return sort == TContactSort::Email  ? TShownContactsModel::colEmail
        : sort == TContactSort::Phone   ? TShownContactsModel::colPhone
        : sort == TContactSort::Company ? TShownContactsModel::colCompany
                                        : TShownContactsModel::colName;
}

} // namespace

TContactListPart::TContactListPart(const TTextTable &texts, QWidget *parent)
    : QWidget(parent)
    , m_texts(texts)
    , m_list(new TContactListModel(this))
    , m_shown(new TShownContactsModel(m_list, this))
    , m_filter(new QLineEdit)
    , m_view(new QTreeView)
    , m_counts(new QLabel(this))
    , m_editMenu(new QMenu(this))
    , m_sortMenu(new QMenu(this))
{
    m_view->setObjectName(QStringLiteral("lvContacts"));
    m_view->setFrameShape(QFrame::NoFrame);
    // A table of the contacts: name (with the check mark), e-mail, telephone, company.
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several contacts at once (Shift, Ctrl): Space ticks them, Delete removes them.
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->installEventFilter(new TSpaceTicks(m_view, this));
    m_view->setModel(m_shown);
    // A click and the keyboard's moves change the shown contact.
    connect(m_view, &QAbstractItemView::clicked, this, &TContactListPart::currentContactChanged);
    // A click on a column's title sorts by it; the Sort By menu has the name's parts too.
    QHeaderView *header = m_view->header();
    header->setObjectName(QStringLiteral("hdContacts"));
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(true);
    header->resizeSection(TShownContactsModel::colName, 190);
    header->resizeSection(TShownContactsModel::colEmail, 180);
    header->resizeSection(TShownContactsModel::colPhone, 130);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        static constexpr TContactSort byColumn[]
            = { TContactSort::DisplayName, TContactSort::Email, TContactSort::Phone, TContactSort::Company };
        // The column sorted by already: the other way round (a name's part stays).
        // (The header has turned its indicator already on a real click: the model decides.)
        if (column == sortColumn(m_shown->sort()))
            setSort(
                m_shown->sort(), m_shown->direction() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
        else
            setSort(byColumn[std::clamp(column, 0, 3)]);
    });
    connect(
        m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &TContactListPart::currentContactChanged);

    m_filter->setObjectName(QStringLiteral("edFilter"));
    m_filter->setClearButtonEnabled(true);
    m_filter->installEventFilter(new TFilterKeys(m_filter, m_view));
    connect(m_filter, &QLineEdit::textChanged, this, [this] { applyFilter(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_filter);
    // Nothing loaded: what to do instead of an empty list (and a drop lands on the window).
    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("paEmpty"));
    auto *emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->addStretch(1);
    m_emptyText = new QLabel;
    m_emptyText->setObjectName(QStringLiteral("laEmpty"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setEnabled(false); // the grey of a placeholder
    emptyLayout->addWidget(m_emptyText);
    m_emptyOpen = new QPushButton;
    m_emptyOpen->setObjectName(QStringLiteral("btEmptyOpen"));
    connect(m_emptyOpen, &QPushButton::clicked, this, &TContactListPart::openAsked);
    emptyLayout->addWidget(m_emptyOpen, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(2);
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_empty);
    layout->addWidget(m_stack, 1);
    connect(m_list, &QAbstractItemModel::modelReset, this, [this] { showEmptyState(); });
    connect(m_list, &QAbstractItemModel::rowsRemoved, this, [this] { showEmptyState(); });
    connect(m_list, &QAbstractItemModel::rowsInserted, this, [this] { showEmptyState(); });
    showEmptyState();

    m_counts->setObjectName(QStringLiteral("laCounts"));
    // The counts stay in the status bar: a new language rewrites them at once.
    connect(&TProgramMessages::instance(), &TProgramMessages::translated, this, [this] { showCounts(); });
    connect(m_list, &TContactListModel::checkedCountChanged, this, [this] { showCounts(); });
    connect(m_shown, &QAbstractItemModel::layoutChanged, this, [this] { showCounts(); });
    connect(m_shown, &QAbstractItemModel::modelReset, this, [this] { showCounts(); });
    buildEditMenu();
    retranslate();
}

void TContactListPart::buildEditMenu()
{
    m_editMenu->setObjectName(QStringLiteral("Edit1"));
    for (const TEditCommand &command : editCommands) {
        if (!command.name) {
            m_view->addAction(m_editMenu->addSeparator());
            m_editActions.push_back(nullptr);
            continue;
        }
        QAction *action = m_editMenu->addAction(QString());
        m_editActions.push_back(action);
        action->setObjectName(QLatin1String(command.name));
        action->setShortcut(command.standardKey != QKeySequence::UnknownKey ? QKeySequence(command.standardKey)
                                                                            : QKeySequence(command.keys));
        if (command.run)
            connect(action, &QAction::triggered, this, command.run);
        else
            connect(action, &QAction::triggered, this, &TContactListPart::filterAsked);
        // The check commands are the list's context menu too.
        m_view->addAction(action);
    }
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);

    m_sortMenu->setObjectName(QStringLiteral("SortBy1"));
    auto *group = new QActionGroup(m_sortMenu);
    static const char *const names[]
        = { "SortByName1", "SortByFamilyName1", "SortByGivenName1", "SortByEmail1", "SortByPhone1", "SortByCompany1" };
    for (int i = 0; i < int(std::size(names)); ++i) {
        QAction *action = m_sortMenu->addAction(QString());
        action->setObjectName(QLatin1String(names[i]));
        action->setData(i); // TContactSort, in order
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { setSort(static_cast<TContactSort>(i)); });
    }
    showSort();
}

void TContactListPart::showEmptyState()
{
    const bool empty = m_list->count() == 0;
    const bool hadFocus = m_stack->currentWidget()->hasFocus();
    m_stack->setCurrentWidget(empty ? m_empty : static_cast<QWidget *>(m_view));
    m_filter->setEnabled(!empty);
    if (hadFocus && !empty)
        m_view->setFocus();
}

void TContactListPart::focusList()
{
    // Nothing loaded: the empty list's Open button, which the list's focus follows to the
    // list once contacts are in.
    if (m_list->count() == 0)
        m_emptyOpen->setFocus(Qt::OtherFocusReason);
    else
        m_view->setFocus(Qt::OtherFocusReason);
}

void TContactListPart::retranslate()
{
    using namespace MainText;
    m_shown->setHeaderTitles({ m_texts.text(MainText::ListColumnName), m_texts.text(MainText::ListColumnEmail),
        m_texts.text(MainText::ListColumnPhone), m_texts.text(MainText::ListColumnCompany) });
    m_sortMenu->setTitle(m_texts.text(SortBy));
    for (QAction *action : m_sortMenu->actions())
        action->setText(m_texts.text(quint16(SortByName + action->data().toInt())));
    m_filter->setPlaceholderText(m_texts.text(MainText::FilterPlaceholder));
    m_emptyText->setText(m_texts.text(MainText::EmptyState));
    m_emptyOpen->setText(QString(m_texts.text(MainText::Open)).remove(u'&'));
    m_filter->setToolTip(m_texts.text(MainText::FilterTip));
    m_editMenu->setTitle(m_texts.text(MainText::Edit));
    for (size_t i = 0; i < std::size(editCommands); ++i) {
        if (QAction *action = m_editActions.at(i))
            action->setText(m_texts.text(editCommands[i].caption));
    }
    showCounts();
}

void TContactListPart::listContacts(const TvContactsCollection &contacts, TProgressReport &progress)
{
    TBusyCursor busy;
    m_view->setUpdatesEnabled(false);
    struct Restore
    {
        QAbstractItemView *view;
        TProgressReport &progress;
        ~Restore()
        {
            view->setUpdatesEnabled(true);
            progress.finish();
        }
    } restore { m_view, progress };

    const int total = contacts.Count();
    std::vector<TContactListModel::Item> items;
    items.reserve(static_cast<size_t>(total));
    const QString listing = Msg(TProgramMessages::ListingContacts);
    for (int i = 0; i < total; ++i) {
        TvContact *contact = contacts.at(i);
        if (!m_removedContacts.isEmpty() && m_removedContacts.contains(contact))
            continue; // removed from the list by the user: a file added stays without it
        items.push_back({ GetvCardName(*contact), contact, true });
        progress.report(i, total, listing);
    }
    sortByName(items);
    // A list built again (a file added) has other rows: no removal can be put back in it.
    m_removed.clear();
    // A new list shows all its contacts: a filter typed for the last one is cleared.
    m_filter->clear();
    m_list->setItems(std::move(items));
    if (m_list->count() > 0)
        m_view->setCurrentIndex(m_view->model()->index(0, 0));
    emit currentContactChanged();
}

void TContactListPart::clear()
{
    // The contacts go: nothing of them can come back.
    m_removed.clear();
    m_removedContacts.clear();
    m_list->clear();
    showCounts();
}

std::vector<int> TContactListPart::selectedShownRows() const
{
    // Any cell of a row selects the row (a row selected in code may hold the name alone).
    std::vector<int> rows;
    for (const QModelIndex &index : m_view->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TContactListPart::removeSelected()
{
    std::vector<int> rows;
    for (int row : selectedShownRows())
        rows.push_back(m_shown->listRow(row));
    if (rows.empty() && m_view->currentIndex().isValid())
        rows.push_back(m_shown->listRow(m_view->currentIndex().row()));
    if (rows.empty())
        return;
    std::sort(rows.begin(), rows.end());
    const int firstShown = m_shown->shownRow(rows.front());
    std::vector<std::pair<int, TContactListModel::Item>> taken;
    std::vector<TContactListModel::Item> kept;
    kept.reserve(static_cast<size_t>(m_list->count()) - rows.size());
    size_t next = 0;
    for (int row = 0; row < m_list->count(); ++row) {
        if (next < rows.size() && rows[next] == row) {
            taken.emplace_back(row, m_list->item(row));
            m_removedContacts.insert(m_list->contact(row));
            ++next;
        } else {
            kept.push_back(m_list->item(row));
        }
    }
    m_removed.push_back(std::move(taken));
    m_list->setItems(std::move(kept));
    // The contact after the removed ones is current, as in a file manager.
    const int count = m_view->model()->rowCount();
    if (count > 0)
        m_view->setCurrentIndex(m_view->model()->index(std::clamp(firstShown, 0, count - 1), 0));
    showCounts();
    emit currentContactChanged();
}

void TContactListPart::undoRemove()
{
    if (m_removed.empty())
        return;
    const std::vector<std::pair<int, TContactListModel::Item>> taken = std::move(m_removed.back());
    m_removed.pop_back();
    std::vector<TContactListModel::Item> items;
    items.reserve(static_cast<size_t>(m_list->count()) + taken.size());
    auto back = taken.begin();
    int row = 0;
    for (int i = 0; i < m_list->count(); ++i) {
        for (; back != taken.end() && back->first == row; ++back, ++row)
            items.push_back(back->second);
        items.push_back(m_list->item(i));
        ++row;
    }
    for (; back != taken.end(); ++back)
        items.push_back(back->second);
    for (const auto &[at, item] : taken)
        m_removedContacts.remove(item.contact);
    m_list->setItems(std::move(items));
    // The first contact put back is current and the ones put back are selected.
    QItemSelection selection;
    for (const auto &[at, item] : taken) {
        const int shown = m_shown->shownRow(at);
        if (shown >= 0)
            selection.select(
                m_view->model()->index(shown, 0), m_view->model()->index(shown, TShownContactsModel::ColumnCount - 1));
    }
    const int first = m_shown->shownRow(taken.front().first);
    if (first >= 0)
        m_view->setCurrentIndex(m_view->model()->index(first, 0));
    m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    showCounts();
    emit currentContactChanged();
}

void TContactListPart::toggleSelected()
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    std::vector<int> rows;
    for (int row : selectedShownRows())
        rows.push_back(m_shown->listRow(row));
    const int currentRow = m_shown->listRow(current.row());
    if (std::find(rows.begin(), rows.end(), currentRow) == rows.end())
        rows.push_back(currentRow);
    std::sort(rows.begin(), rows.end());
    m_list->setRowsChecked(rows, !m_list->isChecked(currentRow));
}

QList<const TvContact *> TContactListPart::checkedShownContacts() const
{
    QList<const TvContact *> contacts;
    for (int row = 0; row < m_shown->count(); ++row) {
        const int listRow = m_shown->listRow(row);
        if (m_list->isChecked(listRow) && m_list->contact(listRow))
            contacts.append(m_list->contact(listRow));
    }
    return contacts;
}

TvContact *TContactListPart::currentContact() const
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid() || current.row() >= m_shown->count())
        return nullptr;
    return m_shown->contact(current.row());
}

QList<const TvContact *> TContactListPart::checkedContacts() const
{
    // In the order shown: the file is written as the list is sorted.
    QList<const TvContact *> contacts;
    for (int row : m_shown->orderedListRows()) {
        if (m_list->isChecked(row) && m_list->contact(row))
            contacts.append(m_list->contact(row));
    }
    return contacts;
}

void TContactListPart::setSort(TContactSort sort, Qt::SortOrder direction)
{
    TBusyCursor busy;
    m_shown->setSort(sort, direction);
    showSort();
    if (m_view->currentIndex().isValid())
        m_view->scrollTo(m_view->currentIndex());
    emit sortChanged({ sort, direction });
}

void TContactListPart::showSort()
{
    const TContactSort sort = m_shown->sort();
    m_view->header()->setSortIndicator(sortColumn(sort), m_shown->direction());
    for (QAction *action : m_sortMenu->actions())
        action->setChecked(action->data().toInt() == static_cast<int>(sort));
}

void TContactListPart::contactChanged(const TvContact *contact)
{
    m_list->contactChanged(contact, GetvCardName(*contact));
}

void TContactListPart::checkAll()
{
    m_list->setAllChecked(true);
}

void TContactListPart::uncheckAll()
{
    m_list->setAllChecked(false);
}

void TContactListPart::invertChecks()
{
    m_list->invertChecked();
}

void TContactListPart::checkShown()
{
    m_list->setRowsChecked(m_shown->shownListRows(), true);
}

void TContactListPart::uncheckShown()
{
    m_list->setRowsChecked(m_shown->shownListRows(), false);
}

void TContactListPart::focusFilter()
{
    m_filter->setFocus(Qt::ShortcutFocusReason);
    m_filter->selectAll();
}

void TContactListPart::applyFilter()
{
    m_shown->setFilterText(m_filter->text());
    // The detail form follows the list: the current contact while it is still shown,
    // else the first one shown, else none (an empty form, not a hidden contact's).
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid())
        m_view->scrollTo(current);
    else if (m_shown->count() > 0)
        m_view->setCurrentIndex(m_shown->index(0, 0));
    else
        emit currentContactChanged();
}

QString TContactListPart::countsText() const
{
    const int total = m_list->count();
    if (total == 0)
        return Msg(TProgramMessages::NoContacts);
    const QString separator = QStringLiteral(" \u00B7 ");
    return MsgCount(TProgramMessages::ContactCount, total) + separator
        + MsgCount(TProgramMessages::ShownCount, m_shown->count()) + separator
        + MsgCount(TProgramMessages::TickedCount, m_list->checkedCount());
}

void TContactListPart::showCounts()
{
    m_counts->setText(countsText());
    const bool any = m_list->count() > 0;
    for (size_t i = 0; i < std::size(editCommands); ++i) {
        if (QAction *action = m_editActions.at(i)) {
            const TEditCommandUse use = editCommands[i].use;
            action->setEnabled(use == ecWithContacts ? any
                    : use == ecWithFilter            ? m_shown->isFiltered()
                    : use == ecWithUndo              ? canUndo()
                                                     : true);
        }
    }
}

TContactListPart::TConvertScope TContactListPart::confirmConvertCount() const
{
    const int checked = m_list->checkedCount();
    int checkedShown = 0;
    for (int row = 0; row < m_shown->count(); ++row)
        checkedShown += m_list->isChecked(m_shown->listRow(row)) ? 1 : 0;
    const int hidden = checked - checkedShown;
    if (hidden == 0)
        return csAllChecked;
    const QString question
        = MsgCount(TProgramMessages::HiddenTickedQuestion, checked, MsgNumber(hidden), m_filter->text());
    QStringList buttons { MsgCount(TProgramMessages::ConvertContactsButton, checked) };
    // None ticked is shown: there is nothing to convert "only the shown".
    if (checkedShown > 0)
        buttons.append(m_texts.text(MainText::ConvertShownOnly));
    buttons.append(Msg(TProgramMessages::Cancel));
    const int cancel = int(buttons.size()) - 1;
    const int answer = UiServices::current().Ask(question, buttons, 0, cancel, QStringLiteral("Cardimex"));
    if (answer == 0)
        return csAllChecked;
    return answer == cancel ? csCancel : csShownChecked;
}
