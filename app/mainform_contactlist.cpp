#include "mainform_contactlist.h"

#include <algorithm>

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
    case Qt::ToolTipRole:
        return entry.name;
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
