// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one hash index: finds an entry of a table the caller keeps (a list of
// texts in order of first use, say) by the hash of its key. Open addressing with linear
// probing over slots of (hash, entry number), at most half full; a probe reads the stored
// hash first and asks the caller to compare keys only when the hashes agree.
//
// Keys come from the files being read, so the hash is seeded once per process with a
// random value: a crafted file cannot know which keys collide. The seed differs from run
// to run, so a hash is never stored or compared across runs.
#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <QtGlobal>

#include <vector>

class HashIndex
{
public:
    using Hash = quint32;

    // The seeded hash of a key's bytes, the same on every thread of the process.
    static Hash hashOf(const void *data, qsizetype size);
    static Hash hashOf(QByteArrayView bytes) { return hashOf(bytes.data(), bytes.size()); }
    static Hash hashOf(QStringView text) { return hashOf(text.data(), text.size() * qsizetype(sizeof(char16_t))); }

    // Entries filed.
    qsizetype size() const { return m_count; }

    // The entry filed under hash whose key isKey(entry) accepts, or -1.
    template <typename IsKey> qint64 find(Hash hash, IsKey &&isKey) const
    {
        if (m_slots.empty())
            return -1;
        const Slot &slot = m_slots[slotOf(hash, isKey)];
        return slot.entryPlusOne == 0 ? -1 : qint64(slot.entryPlusOne - 1);
    }

    // The entry filed under hash whose key isKey(entry) accepts; when there is none,
    // newEntry is filed under hash and returned (the caller appends that entry).
    template <typename IsKey> quint32 findOrAdd(Hash hash, quint32 newEntry, IsKey &&isKey)
    {
        if ((m_count + 1) * 2 > qsizetype(m_slots.size()))
            grow();
        Slot &slot = m_slots[slotOf(hash, isKey)];
        if (slot.entryPlusOne != 0)
            return slot.entryPlusOne - 1;
        slot = { hash, newEntry + 1 };
        ++m_count;
        return newEntry;
    }

    // Files an entry whose key is not filed yet (when indexing entries again after they moved).
    void add(Hash hash, quint32 entry)
    {
        findOrAdd(hash, entry, [](quint32) { return false; });
    }

    void clear()
    {
        m_slots = {};
        m_count = 0;
    }

private:
    struct Slot
    {
        Hash hash = 0;
        quint32 entryPlusOne = 0; // 0: a free slot
    };

    // The slot filed under hash whose entry isKey accepts, or the free slot where it belongs.
    template <typename IsKey> size_t slotOf(Hash hash, IsKey &isKey) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.entryPlusOne == 0 || (slot.hash == hash && isKey(slot.entryPlusOne - 1)))
                return i;
        }
    }

    void grow();

    std::vector<Slot> m_slots; // a power of two in size, at most half full
    qsizetype m_count = 0;
};
