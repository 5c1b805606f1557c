// SPDX-License-Identifier: GPL-3.0-or-later
// An ordered collection that owns its items: Add/Insert create an item, Clear and the
// destructor free them, addresses stay stable while other items come and go.
// Assign copies item by item through the item's own Assign.
#pragma once

#include <memory>
#include <vector>

template <typename Item, typename Owner> class TOwningCollection
{
public:
    explicit TOwningCollection(Owner *owner = nullptr)
        : FOwner(owner)
    { }
    // Not virtual: collections are members, never freed through this class, and a
    // contact holds four of them.
    ~TOwningCollection() = default;

    TOwningCollection(const TOwningCollection &) = delete;
    TOwningCollection &operator=(const TOwningCollection &) = delete;

    // Appends a new item and returns it.
    Item *Add()
    {
        m_items.push_back(std::make_unique<Item>());
        return m_items.back().get();
    }

    // Creates a new item at position index (clamped to 0..Count) and returns it.
    Item *Insert(int index)
    {
        if (index < 0)
            index = 0;
        if (index > Count())
            index = Count();
        auto it = m_items.insert(m_items.begin() + index, std::make_unique<Item>());
        return it->get();
    }

    // Frees the item at index.
    void Delete(int index) { m_items.erase(m_items.begin() + index); }

    void Clear() { m_items.clear(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }

    Item *at(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    Item *operator[](int index) const { return at(index); }

    // Clears this collection, then adds a copy of every item of source, in order.
    void Assign(const TOwningCollection &source)
    {
        if (&source == this)
            return;
        Clear();
        m_items.reserve(source.m_items.size());
        for (const auto &item : source.m_items)
            Add()->Assign(item.get());
    }

    // Moves every item of other, in order, to the end of this collection; the items keep
    // their addresses and other is left empty.
    void TakeAll(TOwningCollection &other)
    {
        if (&other == this)
            return;
        m_items.reserve(m_items.size() + other.m_items.size());
        for (auto &item : other.m_items)
            m_items.push_back(std::move(item));
        other.m_items.clear();
    }

    Owner *GetOwner() const { return FOwner; }

    void reserve(int count) { m_items.reserve(static_cast<size_t>(count)); }

    // Range-for over the items (as Item*).
    class const_iterator
    {
    public:
        using base = typename std::vector<std::unique_ptr<Item>>::const_iterator;
        explicit const_iterator(base it)
            : m_it(it)
        { }
        Item *operator*() const { return m_it->get(); }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator!=(const const_iterator &other) const { return m_it != other.m_it; }
        bool operator==(const const_iterator &other) const { return m_it == other.m_it; }

    private:
        base m_it;
    };
    const_iterator begin() const { return const_iterator(m_items.begin()); }
    const_iterator end() const { return const_iterator(m_items.end()); }

protected:
    Owner *FOwner;

private:
    std::vector<std::unique_ptr<Item>> m_items;
};
