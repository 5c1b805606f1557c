// SPDX-License-Identifier: GPL-3.0-or-later
// The contact list of the main window and its commands: the filter field above the list
// (edFilter), the check list of contacts (lvContacts), the counts in the status bar
// (laCounts) and the Edit menu (Edit1) of check commands, which is the list's context
// menu too.
#pragma once

#include "mainform_contactlist.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <utility>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QTreeView;
class QMenu;
class QPushButton;
class QStackedWidget;
class TProgressReport;
class TShownContactsModel;
class TTextTable;
class TvContact;
class TvContactsCollection;

class TContactListPart : public QWidget
{
    Q_OBJECT
public:
    TContactListPart(const TTextTable &texts, QWidget *parent = nullptr);

    // The captions, the filter's hint and the counts in the language of the texts.
    void retranslate();
    // The Edit menu and the counts label, for the window to place in its menu bar and
    // status bar.
    QMenu *editMenu() const { return m_editMenu; }
    // View > Sort By: the orders of the list (a click on a column's title sorts too).
    QMenu *sortMenu() const { return m_sortMenu; }
    // Sorts the list (the current and selected contacts stay); Convert writes in this order.
    void setSort(TContactSort sort, Qt::SortOrder direction = Qt::AscendingOrder);
    QLabel *countsLabel() const { return m_counts; }

    TContactListModel &list() const { return *m_list; }
    TShownContactsModel &shown() const { return *m_shown; }

    // Lists the contacts: sorted by display name, all checked, the filter cleared, the
    // first one current (currentContactChanged).
    void listContacts(const TvContactsCollection &contacts, TProgressReport &progress);
    // Empties the list (before its contacts are freed).
    void clear();
    // The contact of the list's current item; none when no item is current.
    TvContact *currentContact() const;
    // The checked contacts in list order.
    QList<const TvContact *> checkedContacts() const;
    // The contact's item takes its new display name and shows whether it is changed.
    void contactChanged(const TvContact *contact);

    void checkAll();
    void uncheckAll();
    void invertChecks();
    void checkShown();
    void uncheckShown();
    // The filter field focused with its text selected.
    void focusFilter();
    // The list focused (the start: arrows and Space work at once).
    void focusList();
    // "100,000 contacts · 1,204 shown · 40 checked", digits grouped as the user's
    // regional settings group them.
    QString countsText() const;
    // What Convert writes once asked: every checked contact, or those the filter shows.
    enum TConvertScope { csAllChecked, csShownChecked, csCancel };
    // When the filter hides some of the checked contacts, asks whether to convert them
    // all, only the shown ones, or nothing; csAllChecked when there is nothing to ask.
    TConvertScope confirmConvertCount() const;
    // The checked contacts the filter shows, in list order.
    QList<const TvContact *> checkedShownContacts() const;

    // Delete: the selected contacts leave the list (their files are not touched, and
    // Convert no longer writes them); Undo puts the last ones removed back, marks and all.
    // Both are commands of the Edit menu. A new list forgets what can be undone.
    void removeSelected();
    void undoRemove();
    bool canUndo() const { return !m_removed.empty(); }
    // Space in the list: the selected contacts' marks set to the opposite of the current one's.
    void toggleSelected();

signals:
    // Another contact (or none) is current: the detail form follows.
    void currentContactChanged();
    // The Edit menu's Filter Contacts: the window shows the list's page, then focusFilter.
    void filterAsked();
    // The empty list's Open button: the window's open dialog.
    void openAsked();
    // The user chose another order (for the settings).
    void sortChanged(TContactOrder order);

private:
    void buildEditMenu();
    void applyFilter();
    void showCounts();
    void showSort();
    std::vector<int> selectedShownRows() const;
    // The list, or with no contact loaded what to do ("Open a vCard file or drop it here").
    void showEmptyState();

    const TTextTable &m_texts;
    TContactListModel *m_list;
    TShownContactsModel *m_shown;
    QLineEdit *m_filter;
    QTreeView *m_view;
    // Each removal: the items taken out with the list rows they had.
    std::vector<std::vector<std::pair<int, TContactListModel::Item>>> m_removed;
    QSet<const TvContact *> m_removedContacts; // kept off the list when it is built again
    QStackedWidget *m_stack = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyText = nullptr;
    QPushButton *m_emptyOpen = nullptr;
    QLabel *m_counts;
    QMenu *m_editMenu;
    QMenu *m_sortMenu;
    std::vector<QAction *> m_editActions; // the Edit menu's commands, none for a separator
};
