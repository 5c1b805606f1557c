// Choosing contacts in the main window's list: the check commands of the Edit menu and
// of the list's context menu.
#include "mainform.h"

#include "mainform_contactlist.h"

#include <QAction>
#include <QListView>
#include <QMenuBar>

void TfmCardimex::buildEditMenu()
{
    mnEdit = menuBar()->addMenu(QStringLiteral("Edit"));
    mnEdit->setObjectName(QStringLiteral("Edit1"));
    // Ctrl+A checks all only where it selects nothing else: a text box with the focus
    // takes it as its own select-all (Qt lets the focused editor override the shortcut).
    auto command = [this](const QString &caption, const char *name, const QKeySequence &shortcut,
                       void (TfmCardimex::*handler)()) {
        QAction *action = mnEdit->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        lvContacts->addAction(action);
        return action;
    };
    command(QStringLiteral("Check All"), "CheckAll1", QKeySequence(Qt::CTRL | Qt::Key_A), &TfmCardimex::CheckAllClick);
    command(QStringLiteral("Uncheck All"), "UncheckAll1", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
        &TfmCardimex::UncheckAllClick);
    command(QStringLiteral("Invert Checks"), "InvertChecks1", QKeySequence(Qt::CTRL | Qt::Key_I),
        &TfmCardimex::InvertChecksClick);
    lvContacts->setContextMenuPolicy(Qt::ActionsContextMenu);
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
