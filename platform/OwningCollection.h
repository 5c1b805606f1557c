// SPDX-License-Identifier: GPL-3.0-or-later
// An ordered collection that owns its items: Add/Insert create an item, Clear and the
// destructor free them, addresses stay stable while other items come and go. It costs
// two pointers: a collection of one item holds it in place, more are in one block.
// Assign copies item by item through the item's own Assign.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

template <typename Item, typename Owner> class TOwningCollection
{
public:
    explicit TOwningCollection(Owner *owner = nullptr)
        : FOwner(owner)
    { }
    // Not virtual: collections are members, never freed through this class, and a
    // contact holds four of them.
    ~TOwningCollection() { Clear(); }

    TOwningCollection(const TOwningCollection &) = delete;
    TOwningCollection &operator=(const TOwningCollection &) = delete;

    // Appends a new item and returns it.
    Item *Add() { return Insert(Count()); }

    // Creates a new item at position index (clamped to 0..Count) and returns it.
    Item *Insert(int index)
    {
        const int count = Count();
        index = std::clamp(index, 0, count);
        auto item = std::make_unique<Item>();
        if (count == 0 && !isBlock()) {
            m_store = item.release();
            return m_store;
        }
        if (count + 1 > capacity())
            grow(count + 1, false);
        Item **items = block()->items();
        std::memmove(items + index + 1, items + index, size_t(count - index) * sizeof(Item *));
        items[index] = item.release();
        ++block()->size;
        return items[index];
    }

    // Frees the item at index.
    void Delete(int index)
    {
        checkIndex(index);
        if (!isBlock()) {
            delete std::exchange(m_store, nullptr);
            return;
        }
        Block *b = block();
        Item **items = b->items();
        delete items[index];
        std::memmove(items + index, items + index + 1, size_t(int(b->size) - index - 1) * sizeof(Item *));
        if (--b->size == 0) {
            freeBlock();
            m_store = nullptr;
        }
    }

    void Clear()
    {
        for (Item *item : *this)
            delete item;
        if (isBlock())
            freeBlock();
        m_store = nullptr;
    }
    int Count() const { return isBlock() ? int(block()->size) : m_store ? 1 : 0; }
    bool isEmpty() const { return Count() == 0; }

    Item *at(int index) const
    {
        checkIndex(index);
        return data()[index];
    }
    Item *operator[](int index) const { return at(index); }

    // Clears this collection, then adds a copy of every item of source, in order.
    void Assign(const TOwningCollection &source)
    {
        if (&source == this)
            return;
        Clear();
        reserve(source.Count());
        for (const Item *item : source)
            Add()->Assign(item);
    }

    // Moves every item of other, in order, to the end of this collection; the items keep
    // their addresses and other is left empty.
    void TakeAll(TOwningCollection &other)
    {
        if (&other == this || other.isEmpty())
            return;
        const int count = Count(), more = other.Count();
        if (count == 0 && !isBlock() && !other.isBlock()) {
            m_store = std::exchange(other.m_store, nullptr);
            return;
        }
        reserve(count + more);
        std::memcpy(block()->items() + count, other.data(), size_t(more) * sizeof(Item *));
        block()->size += quint32(more);
        if (other.isBlock())
            other.freeBlock();
        other.m_store = nullptr;
    }

    Owner *GetOwner() const { return FOwner; }

    // Room for count items in all (exactly that many, as std::vector::reserve).
    void reserve(int count)
    {
        if (count > capacity())
            grow(count, true);
    }

    // Range-for over the items (as Item*).
    class const_iterator
    {
    public:
        explicit const_iterator(Item *const *it)
            : m_it(it)
        { }
        Item *operator*() const { return *m_it; }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator!=(const const_iterator &other) const { return m_it != other.m_it; }
        bool operator==(const const_iterator &other) const { return m_it == other.m_it; }

    private:
        Item *const *m_it;
    };
    const_iterator begin() const { return const_iterator(data()); }
    const_iterator end() const { return const_iterator(data() + Count()); }

protected:
    Owner *FOwner;

private:
    // Two items or more: their pointers in a heap block after its size and capacity.
    struct Block
    {
        quint32 size;
        quint32 capacity;
        Item **items() { return reinterpret_cast<Item **>(this + 1); }
    };

    bool isBlock() const { return reinterpret_cast<quintptr>(m_store) & 1; }
    Block *block() const { return reinterpret_cast<Block *>(reinterpret_cast<quintptr>(m_store) & ~quintptr(1)); }
    int capacity() const { return isBlock() ? int(block()->capacity) : 1; }
    Item *const *data() const { return isBlock() ? block()->items() : &m_store; }
    void checkIndex(int index) const
    {
        if (index < 0 || index >= Count())
            throw std::out_of_range("TOwningCollection: index out of range");
    }
    // Room for count items, in a block: exactly that many, or (one more item) twice the
    // room there was: two, four, eight...
    void grow(int count, bool exactly)
    {
        const int used = Count();
        const auto wanted = static_cast<quint32>(exactly ? std::max(count, 2) : std::max({ count, 2, 2 * capacity() }));
        auto *fresh = static_cast<Block *>(::operator new(sizeof(Block) + wanted * sizeof(Item *)));
        fresh->size = quint32(used);
        fresh->capacity = wanted;
        if (used > 0)
            std::memcpy(fresh->items(), data(), size_t(used) * sizeof(Item *));
        if (isBlock())
            freeBlock();
        m_store = reinterpret_cast<Item *>(reinterpret_cast<quintptr>(fresh) | 1);
    }
    void freeBlock() { ::operator delete(block()); }

    // No item (null), the one item, or a Block's address with its lowest bit set: a
    // collection of one item, the most common, needs no block.
    Item *m_store = nullptr;
};
