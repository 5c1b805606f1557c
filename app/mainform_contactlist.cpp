#include "mainform_contactlist.h"

TContactListModel::TContactListModel(QObject *parent) : QAbstractListModel(parent) {}

void TContactListModel::setItems(std::vector<Item> items)
{
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

void TContactListModel::clear()
{
    setItems({});
}

void TContactListModel::setChecked(int row, bool checked)
{
    if (row < 0 || row >= count() || m_items[static_cast<size_t>(row)].checked == checked)
        return;
    m_items[static_cast<size_t>(row)].checked = checked;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, { Qt::CheckStateRole });
}

void TContactListModel::setAllChecked(bool checked)
{
    for (Item &entry : m_items)
        entry.checked = checked;
    if (!m_items.empty())
        emit dataChanged(index(0), index(count() - 1), { Qt::CheckStateRole });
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
    case Qt::ToolTipRole: return entry.name;
    case Qt::CheckStateRole: return entry.checked ? Qt::Checked : Qt::Unchecked;
    default: return QVariant();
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
