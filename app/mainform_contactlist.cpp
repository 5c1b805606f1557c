// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainform_contactlist.h"

#include "ProgramMessages.h"

#include <QFont>

#include <algorithm>
#include <numeric>

TContactListModel::TContactListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void TContactListModel::setItems(std::vector<Item> items)
{
    beginResetModel();
    m_items = std::move(items);
    m_checkedCount = static_cast<int>(
        std::count_if(m_items.begin(), m_items.end(), [](const Item &entry) { return entry.checked; }));
    endResetModel();
    emit checkedCountChanged();
}

void TContactListModel::clear()
{
    setItems({});
}

void TContactListModel::marksChanged(int first, int last)
{
    if (first <= last)
        emit dataChanged(index(first), index(last), { Qt::CheckStateRole });
    emit checkedCountChanged();
}

void TContactListModel::setChecked(int row, bool checked)
{
    if (row < 0 || row >= count() || m_items[static_cast<size_t>(row)].checked == checked)
        return;
    m_items[static_cast<size_t>(row)].checked = checked;
    m_checkedCount += checked ? 1 : -1;
    marksChanged(row, row);
}

void TContactListModel::setAllChecked(bool checked)
{
    for (Item &entry : m_items)
        entry.checked = checked;
    m_checkedCount = checked ? count() : 0;
    marksChanged(0, count() - 1);
}

void TContactListModel::invertChecked()
{
    for (Item &entry : m_items)
        entry.checked = !entry.checked;
    m_checkedCount = count() - m_checkedCount;
    marksChanged(0, count() - 1);
}

void TContactListModel::setRowsChecked(const std::vector<int> &rows, bool checked)
{
    if (rows.empty())
        return;
    for (int row : rows) {
        Item &entry = m_items.at(static_cast<size_t>(row));
        if (entry.checked != checked) {
            entry.checked = checked;
            m_checkedCount += checked ? 1 : -1;
        }
    }
    marksChanged(rows.front(), rows.back());
}

void TContactListModel::contactChanged(const TvContact *contact, const QString &name)
{
    for (size_t row = 0; row < m_items.size(); ++row) {
        if (m_items[row].contact == contact) {
            m_items[row].name = name;
            const QModelIndex changed = index(static_cast<int>(row));
            emit dataChanged(changed, changed, { Qt::DisplayRole, Qt::ToolTipRole, Qt::FontRole });
            return;
        }
    }
}

int TContactListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant TContactListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return QVariant();
    const Item &entry = item(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return entry.name;
    case Qt::ToolTipRole:
        return m_isEdited && m_isEdited(entry.contact) ? Msg(TProgramMessages::ChangedHere, entry.name) : entry.name;
    case Qt::FontRole:
        if (m_isEdited && m_isEdited(entry.contact)) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return QVariant();
    case Qt::CheckStateRole:
        return entry.checked ? Qt::Checked : Qt::Unchecked;
    default:
        return QVariant();
    }
}

bool TContactListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TContactListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

// ---------------------------------------------------------------------------------------
// The shown contacts

TShownContactsModel::TShownContactsModel(TContactListModel *list, QObject *parent)
    : QAbstractListModel(parent)
    , m_list(list)
{
    connect(list, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(list, &QAbstractItemModel::modelReset, this, &TShownContactsModel::listReset);
    connect(list, &QAbstractItemModel::dataChanged, this, &TShownContactsModel::listDataChanged);
}

void TShownContactsModel::listReset()
{
    // The index is built with the list, not at the first keystroke: reading the texts
    // of 100,000 contacts scattered over memory takes about 200 ms, which at load time
    // is a small part of reading the file and at a keystroke a pause the user feels.
    m_filter.clear();
    for (int row = 0; row < m_list->count(); ++row)
        m_filter.add(m_list->name(row), m_list->contact(row));
    m_all = TContactFilter::isEmptyQuery(m_text);
    m_rows = m_all ? std::vector<int>() : m_filter.match(m_text);
    endResetModel();
}

void TShownContactsModel::listDataChanged(
    const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // A contact edited in the detail form is found by its new texts. It stays shown (or
    // hidden) until the filter text changes, as the list would jump while it is typed in.
    if (roles.contains(Qt::DisplayRole)) {
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
            m_filter.replace(row, m_list->name(row), m_list->contact(row));
    }
    if (m_all) {
        emit dataChanged(index(topLeft.row()), index(bottomRight.row()), roles);
        return;
    }
    const auto first = std::lower_bound(m_rows.begin(), m_rows.end(), topLeft.row());
    const auto last = std::upper_bound(first, m_rows.end(), bottomRight.row());
    if (first != last)
        emit dataChanged(
            index(static_cast<int>(first - m_rows.begin())), index(static_cast<int>(last - m_rows.begin()) - 1), roles);
}

void TShownContactsModel::setFilterText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (TContactFilter::isEmptyQuery(text)) {
        if (!m_all)
            show({}, true);
        return;
    }
    show(m_filter.match(text), false);
}

void TShownContactsModel::show(std::vector<int> rows, bool all)
{
    // A layout change rather than a reset: the view's current item (and so the detail
    // form) stays where it is when its contact is still shown.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<int> listRows;
    listRows.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex &shown : before)
        listRows.push_back(listRow(shown.row()));
    m_all = all;
    m_rows = std::move(rows);
    QModelIndexList after;
    for (int row : listRows) {
        const int shown = shownRow(row);
        after.append(shown < 0 ? QModelIndex() : index(shown));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

int TShownContactsModel::shownRow(int listRow) const
{
    if (m_all)
        return listRow >= 0 && listRow < m_list->count() ? listRow : -1;
    const auto found = std::lower_bound(m_rows.begin(), m_rows.end(), listRow);
    return found != m_rows.end() && *found == listRow ? static_cast<int>(found - m_rows.begin()) : -1;
}

std::vector<int> TShownContactsModel::shownListRows() const
{
    if (!m_all)
        return m_rows;
    std::vector<int> rows(static_cast<size_t>(m_list->count()));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

int TShownContactsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant TShownContactsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return QVariant();
    return m_list->data(m_list->index(listRow(index.row())), role);
}

bool TShownContactsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= count())
        return false;
    return m_list->setData(m_list->index(listRow(index.row())), value, role);
}

Qt::ItemFlags TShownContactsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= count())
        return Qt::NoItemFlags;
    return m_list->flags(m_list->index(listRow(index.row())));
}
