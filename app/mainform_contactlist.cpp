// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainform_contactlist.h"

#include "ContactOrder.h"
#include "ProgramMessages.h"
#include "vCard.h"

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

QString ContactSortName(TContactSort sort)
{
    switch (sort) {
    case TContactSort::FamilyName:
        return QStringLiteral("family");
    case TContactSort::GivenName:
        return QStringLiteral("given");
    case TContactSort::Email:
        return QStringLiteral("email");
    case TContactSort::Phone:
        return QStringLiteral("phone");
    case TContactSort::Company:
        return QStringLiteral("company");
    default:
        return QStringLiteral("name");
    }
}

std::optional<TContactSort> ContactSortByName(const QString &name)
{
    for (TContactSort sort : { TContactSort::DisplayName, TContactSort::FamilyName, TContactSort::GivenName,
             TContactSort::Email, TContactSort::Phone, TContactSort::Company }) {
        if (ContactSortName(sort) == name.trimmed().toLower())
            return sort;
    }
    return std::nullopt;
}

QString ContactOrderSetting(TContactOrder order)
{
    const QString name = ContactSortName(order.sort);
    return order.direction == Qt::DescendingOrder ? name + QStringLiteral(" desc") : name;
}

std::optional<TContactOrder> ContactOrderFromSetting(const QString &value)
{
    const QStringList words = value.simplified().toLower().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty() || words.size() > 2 || (words.size() == 2 && words.at(1) != u"desc"))
        return std::nullopt;
    const std::optional<TContactSort> sort = ContactSortByName(words.at(0));
    if (!sort)
        return std::nullopt;
    return TContactOrder { *sort, words.size() == 2 ? Qt::DescendingOrder : Qt::AscendingOrder };
}

QString TShownContactsModel::columnText(const TvContact &contact, int column, const QString &displayName)
{
    switch (column) {
    case colEmail:
        return contact.Emails().Count() > 0 ? contact.Emails().at(0)->EmailAddress : QString();
    case colPhone:
        return contact.PhoneNumbers().Count() > 0 ? contact.PhoneNumbers().at(0)->PhoneNumber : QString();
    case colCompany:
        return contact.Company();
    default:
        return displayName;
    }
}

TShownContactsModel::TShownContactsModel(TContactListModel *list, QObject *parent)
    : QAbstractTableModel(parent)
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
    buildOrder();
    m_all = TContactFilter::isEmptyQuery(m_text);
    m_rows = m_all ? std::vector<int>() : m_filter.match(m_text);
    sortByRank(m_rows);
    endResetModel();
}

void TShownContactsModel::buildOrder()
{
    m_order.clear();
    m_rank.clear();
    const int count = m_list->count();
    if (m_sort == TContactSort::DisplayName) {
        if (m_direction == Qt::AscendingOrder)
            return; // the list is in display-name order
        m_order.resize(static_cast<size_t>(count));
        for (int row = 0; row < count; ++row)
            m_order[static_cast<size_t>(row)] = count - 1 - row;
        m_rank.assign(m_order.rbegin(), m_order.rend());
        return;
    }
    // The key first, the display name after it: equal keys (no company) stay in name
    // order, and contacts without the key come last.
    std::vector<QString> keys(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        const TvContact *contact = m_list->contact(row);
        QString key;
        if (contact) {
            switch (m_sort) {
            case TContactSort::FamilyName:
                key = contact->LastName() + u' ' + contact->FirstName();
                break;
            case TContactSort::GivenName:
                key = contact->FirstName() + u' ' + contact->LastName();
                break;
            default:
                key = columnText(*contact,
                    m_sort == TContactSort::Email       ? colEmail
                        : m_sort == TContactSort::Phone ? colPhone
                                                        : colCompany,
                    QString());
            }
        }
        key = key.trimmed();
        keys[static_cast<size_t>(row)] = key.isEmpty() ? QString() : key;
    }
    std::vector<int> withKey;
    std::vector<int> without;
    for (int row = 0; row < count; ++row)
        (keys[static_cast<size_t>(row)].isEmpty() ? without : withKey).push_back(row);
    m_order.reserve(static_cast<size_t>(count));
    if (m_sort == TContactSort::Email || m_sort == TContactSort::Phone) {
        // Addresses and numbers are not words: by their letters and digits as they are
        // (an address case-folded, a number by its digits alone), no collation needed.
        for (int row : withKey) {
            QString &key = keys[static_cast<size_t>(row)];
            if (m_sort == TContactSort::Email) {
                key = key.toCaseFolded();
            } else {
                QString digits;
                digits.reserve(key.size());
                for (QChar c : key)
                    if (c.isDigit())
                        digits.append(c);
                key = digits;
            }
        }
        m_order = withKey;
        std::stable_sort(m_order.begin(), m_order.end(),
            [&keys](int a, int b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
    } else {
        const std::vector<qsizetype> sorted = Conversion::displayNameOrder(qsizetype(withKey.size()),
            [&](qsizetype i) { return keys[static_cast<size_t>(withKey[static_cast<size_t>(i)])]; });
        for (qsizetype i : sorted)
            m_order.push_back(withKey[static_cast<size_t>(i)]);
    }
    if (m_direction == Qt::DescendingOrder)
        std::reverse(m_order.begin(), m_order.end());
    m_order.insert(m_order.end(), without.begin(), without.end());
    m_rank.assign(static_cast<size_t>(count), 0);
    for (size_t position = 0; position < m_order.size(); ++position)
        m_rank[static_cast<size_t>(m_order[position])] = static_cast<int>(position);
}

void TShownContactsModel::sortByRank(std::vector<int> &rows) const
{
    if (!m_rank.empty())
        std::sort(rows.begin(), rows.end(), [this](int a, int b) { return rank(a) < rank(b); });
}

void TShownContactsModel::setSort(TContactSort sort, Qt::SortOrder direction)
{
    if (sort == m_sort && direction == m_direction)
        return;
    rearrange([&] {
        m_sort = sort;
        m_direction = direction;
        buildOrder();
        sortByRank(m_rows);
    });
}

std::vector<int> TShownContactsModel::orderedListRows() const
{
    if (!m_order.empty())
        return m_order;
    std::vector<int> rows(static_cast<size_t>(m_list->count()));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

void TShownContactsModel::setHeaderTitles(const QStringList &titles)
{
    m_titles = titles;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

QVariant TShownContactsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
        return m_titles.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

int TShownContactsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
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
    if (m_all && m_order.empty()) {
        emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), ColumnCount - 1), roles);
        return;
    }
    // Shown elsewhere than in the list's order: the shown rows of the changed ones.
    int first = -1;
    int last = -1;
    if (bottomRight.row() - topLeft.row() < 64) {
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            const int shown = shownRow(row);
            if (shown < 0)
                continue;
            first = first < 0 ? shown : std::min(first, shown);
            last = std::max(last, shown);
        }
    } else if (count() > 0) {
        first = 0;
        last = count() - 1;
    }
    if (first >= 0)
        emit dataChanged(index(first, 0), index(last, ColumnCount - 1), roles);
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
    std::vector<int> rows = m_filter.match(text);
    sortByRank(rows);
    show(std::move(rows), false);
}

void TShownContactsModel::show(std::vector<int> rows, bool all)
{
    rearrange([&] {
        m_all = all;
        m_rows = std::move(rows);
    });
}

// A layout change rather than a reset: every persistent index (the view's current item,
// and so the detail form, and the selection) stays on its contact while that contact is
// still shown, wherever change() puts it.
void TShownContactsModel::rearrange(const std::function<void()> &change)
{
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<int> listRows;
    listRows.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex &shown : before)
        listRows.push_back(listRow(shown.row()));
    change();
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int shown = shownRow(listRows[static_cast<size_t>(i)]);
        after.append(shown < 0 ? QModelIndex() : index(shown, before.at(i).column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

int TShownContactsModel::shownRow(int listRow) const
{
    if (listRow < 0 || listRow >= m_list->count())
        return -1;
    if (m_all)
        return rank(listRow);
    const auto found
        = std::lower_bound(m_rows.begin(), m_rows.end(), listRow, [this](int a, int b) { return rank(a) < rank(b); });
    return found != m_rows.end() && *found == listRow ? static_cast<int>(found - m_rows.begin()) : -1;
}

std::vector<int> TShownContactsModel::shownListRows() const
{
    if (!m_all) {
        std::vector<int> rows = m_rows;
        std::sort(rows.begin(), rows.end());
        return rows;
    }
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
    const QModelIndex item = m_list->index(listRow(index.row()));
    if (index.column() == colName)
        return m_list->data(item, role);
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const TvContact *contact = m_list->contact(item.row());
        return contact ? columnText(*contact, index.column(), QString()) : QString();
    }
    if (role == Qt::FontRole)
        return m_list->data(item, role);
    return QVariant();
}

bool TShownContactsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= count() || index.column() != colName)
        return false;
    return m_list->setData(m_list->index(listRow(index.row())), value, role);
}

Qt::ItemFlags TShownContactsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= count())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = m_list->flags(m_list->index(listRow(index.row())));
    // The check mark is the name's.
    return index.column() == colName ? flags : flags & ~Qt::ItemIsUserCheckable;
}
