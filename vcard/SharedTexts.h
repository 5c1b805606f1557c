// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's tables of short texts, and of byte blocks, shared between contacts.
#pragma once

#include "HashIndex.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstring>
#include <string>
#include <vector>

// Short values already made into text, keyed by their bytes in the file: first names,
// companies, cities and countries repeat from card to card, and one shared string each
// saves both memory and time on a large address book. The keys sit together in one
// buffer, found through the hash index.
class SharedTexts
{
public:
    static constexpr qsizetype s_maxLength = 48;
    static constexpr qsizetype s_maxCount = 65536;

    QString get(QByteArrayView utf8)
    {
        if (utf8.size() > s_maxLength || utf8.isEmpty())
            return QString::fromUtf8(utf8);
        const HashIndex::Hash hash = HashIndex::hashOf(utf8);
        const auto isKey = [&](quint32 entry) {
            const Entry &e = m_entries[entry];
            return e.size == utf8.size() && std::memcmp(m_keys.data() + e.offset, utf8.data(), size_t(e.size)) == 0;
        };
        const auto next = static_cast<quint32>(m_entries.size());
        if (next >= s_maxCount) {
            const qint64 found = m_index.find(hash, isKey);
            return found >= 0 ? m_entries[size_t(found)].text : QString::fromUtf8(utf8);
        }
        const quint32 entry = m_index.findOrAdd(hash, next, isKey);
        if (entry != next)
            return m_entries[entry].text;
        // The key is copied: pages of the file already read may be given back.
        m_entries.push_back({ static_cast<quint32>(m_keys.size()), utf8.size(), QString::fromUtf8(utf8) });
        m_keys.append(utf8.data(), size_t(utf8.size()));
        return m_entries.back().text;
    }

private:
    struct Entry
    {
        quint32 offset = 0; // of the key in m_keys
        qsizetype size = 0;
        QString text;
    };

    std::vector<Entry> m_entries;
    std::string m_keys;
    HashIndex m_index; // over m_entries
};

// Byte blocks already read, found by their content: a photo that every card of a company
// gives (its logo, a default picture) is held once. Blocks are kept whole, so the table
// costs one slot per distinct block.
class SharedBytes
{
public:
    static constexpr qsizetype s_maxCount = 4096;

    // The block already kept with these bytes, or bytes itself (kept from now on).
    QByteArray get(const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return bytes;
        const HashIndex::Hash hash = HashIndex::hashOf(QByteArrayView(bytes));
        const auto isKey = [&](quint32 entry) { return m_blocks[entry] == bytes; };
        const auto next = static_cast<quint32>(m_blocks.size());
        if (next >= s_maxCount) {
            const qint64 found = m_index.find(hash, isKey);
            return found >= 0 ? m_blocks[size_t(found)] : bytes;
        }
        const quint32 entry = m_index.findOrAdd(hash, next, isKey);
        if (entry != next)
            return m_blocks[entry];
        m_blocks.push_back(bytes);
        return bytes;
    }

private:
    std::vector<QByteArray> m_blocks;
    HashIndex m_index; // over m_blocks
};

// What a reader shares between the contacts it reads: a thread that reads several parts
// of a file keeps one for all of them, so a text that repeats is held once per thread,
// not once per part.
struct SharedValues
{
    SharedTexts texts;
    SharedBytes photos;
};
