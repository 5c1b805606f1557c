// The contact list's items: display name, check mark and a reference to the contact,
// which stays owned by the TvCard collection (the list owns nothing). A list model
// behind a QListView rather than a widget per item, so that a 100,000-contact file
// lists in well under a second.
#pragma once

#include <QAbstractListModel>
#include <QString>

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
};
