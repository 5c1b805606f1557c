// SPDX-License-Identifier: GPL-3.0-or-later
// The contact list's items: display name, check mark and a reference to the contact,
// which stays owned by the TvCard collection (the list owns nothing). A list model
// behind the list's table view rather than a widget per item, so that a 100,000-contact file
// lists in well under a second.
#pragma once

#include "ContactFilter.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TvContact;

class TContactListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    struct Item
    {
        QString name;
        TvContact *contact = nullptr;
        bool checked = false;
    };

    explicit TContactListModel(QObject *parent = nullptr);

    // Replaces every item (one model reset).
    void setItems(std::vector<Item> items);
    void clear();

    int count() const { return static_cast<int>(m_items.size()); }
    const Item &item(int row) const { return m_items.at(static_cast<size_t>(row)); }
    TvContact *contact(int row) const { return item(row).contact; }
    QString name(int row) const { return item(row).name; }
    bool isChecked(int row) const { return item(row).checked; }
    // How many items are checked (kept as the marks change, not counted each time).
    int checkedCount() const { return m_checkedCount; }
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);
    // Every item's mark turned over.
    void invertChecked();
    // The marks of the rows given (ascending, as a filter yields them), in one change.
    void setRowsChecked(const std::vector<int> &rows, bool checked);
    // Contacts changed in the detail form show in italics (the test is the window's).
    void setEditedTest(std::function<bool(const TvContact *)> isEdited) { m_isEdited = std::move(isEdited); }
    // The contact's item takes its new display name and shows whether it is changed.
    void contactChanged(const TvContact *contact, const QString &name);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // The number of checked items may have changed (marks set or items replaced).
    void checkedCountChanged();

private:
    void marksChanged(int first, int last);

    std::vector<Item> m_items;
    int m_checkedCount = 0;
    std::function<bool(const TvContact *)> m_isEdited;
};

// The orders the list can show its contacts in; the list itself is in display-name order.
enum class TContactSort { DisplayName, FamilyName, GivenName, Email, Phone, Company };
// The name the settings keep a sort under ("family"), and back (nullopt: unknown).
QString ContactSortName(TContactSort sort);
std::optional<TContactSort> ContactSortByName(const QString &name);
// A sort with its direction as the settings keep it: the name alone when ascending (as
// stored before descending orders existed), " desc" after it when descending.
struct TContactOrder
{
    TContactSort sort = TContactSort::DisplayName;
    Qt::SortOrder direction = Qt::AscendingOrder;
};
QString ContactOrderSetting(TContactOrder order);
std::optional<TContactOrder> ContactOrderFromSetting(const QString &value);

// The contacts the list view shows, as a table (name with the check mark, e-mail,
// telephone, company): those of the list that the filter text matches, in the order
// chosen. The check marks stay in the list (TContactListModel): filtering and sorting
// change what is shown and where, never what is checked.
class TShownContactsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TColumn { colName, colEmail, colPhone, colCompany, ColumnCount };

    explicit TShownContactsModel(TContactListModel *list, QObject *parent = nullptr);

    // The order of the rows (a layout change: the current and selected contacts stay).
    // Descending reverses the contacts that have the key; those without it stay last.
    void setSort(TContactSort sort, Qt::SortOrder direction = Qt::AscendingOrder);
    TContactSort sort() const { return m_sort; }
    Qt::SortOrder direction() const { return m_direction; }
    // Every list row in the order shown (those the filter hides included).
    std::vector<int> orderedListRows() const;
    // The column titles (a language change).
    void setHeaderTitles(const QStringList &titles);

    TContactListModel &list() const { return *m_list; }
    // Shows the contacts whose display name, e-mail addresses, telephone numbers or
    // company hold every word of text (TContactFilter); all of them when text is blank.
    // The current item stays current when it is still shown.
    void setFilterText(const QString &text);
    QString filterText() const { return m_text; }
    bool isFiltered() const { return !m_all; }

    int count() const { return m_all ? m_list->count() : static_cast<int>(m_rows.size()); }
    // The list row of a shown row, and the shown row of a list row (-1 when hidden).
    int listRow(int row) const { return m_all ? orderAt(row) : m_rows.at(static_cast<size_t>(row)); }
    int shownRow(int listRow) const;
    // The list rows shown, ascending.
    std::vector<int> shownListRows() const;
    // The text of a column for a contact (the first e-mail address, telephone number).
    static QString columnText(const TvContact &contact, int column, const QString &displayName);
    TvContact *contact(int row) const { return m_list->contact(listRow(row)); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void listReset();
    // m_order and m_rank for m_sort (none for the list's own order).
    void buildOrder();
    // Runs change, which rearranges the shown rows, as one layout change (see the .cpp).
    void rearrange(const std::function<void()> &change);
    int rank(int listRow) const { return m_rank.empty() ? listRow : m_rank[static_cast<size_t>(listRow)]; }
    int orderAt(int position) const { return m_order.empty() ? position : m_order[static_cast<size_t>(position)]; }
    // Rows of the list sorted into the order shown.
    void sortByRank(std::vector<int> &rows) const;
    void listDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void show(std::vector<int> rows, bool all);

    TContactListModel *m_list;
    TContactFilter m_filter; // built whenever the list's items are replaced
    QString m_text;
    bool m_all = true; // no filter: every list row, m_rows unused
    std::vector<int> m_rows; // the list rows shown, in the order shown
    TContactSort m_sort = TContactSort::DisplayName;
    Qt::SortOrder m_direction = Qt::AscendingOrder;
    std::vector<int> m_order; // list rows in the order shown; empty: the list's order
    std::vector<int> m_rank; // the position of each list row in m_order
    QStringList m_titles;
};
