// SPDX-License-Identifier: GPL-3.0-or-later
// The contact list's items: display name, check mark and a reference to the contact,
// which stays owned by the TvCard collection (the list owns nothing). A list model
// behind a QListView rather than a widget per item, so that a 100,000-contact file
// lists in well under a second.
#pragma once

#include "ContactFilter.h"

#include <QAbstractListModel>
#include <QString>

#include <functional>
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

// The contacts the list view shows: those of the list that the filter text matches, in
// the list's order. The check marks stay in the list (TContactListModel): filtering
// changes what is shown, never what is checked, and the Convert command reads the list.
class TShownContactsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit TShownContactsModel(TContactListModel *list, QObject *parent = nullptr);

    TContactListModel &list() const { return *m_list; }
    // Shows the contacts whose display name, e-mail addresses, telephone numbers or
    // company hold every word of text (TContactFilter); all of them when text is blank.
    // The current item stays current when it is still shown.
    void setFilterText(const QString &text);
    QString filterText() const { return m_text; }
    bool isFiltered() const { return !m_all; }

    int count() const { return m_all ? m_list->count() : static_cast<int>(m_rows.size()); }
    // The list row of a shown row, and the shown row of a list row (-1 when hidden).
    int listRow(int row) const { return m_all ? row : m_rows.at(static_cast<size_t>(row)); }
    int shownRow(int listRow) const;
    // The list rows shown, ascending.
    std::vector<int> shownListRows() const;
    TvContact *contact(int row) const { return m_list->contact(listRow(row)); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void listReset();
    void listDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void show(std::vector<int> rows, bool all);

    TContactListModel *m_list;
    TContactFilter m_filter; // built whenever the list's items are replaced
    QString m_text;
    bool m_all = true; // no filter: every list row, m_rows unused
    std::vector<int> m_rows; // the list rows shown, ascending
};
