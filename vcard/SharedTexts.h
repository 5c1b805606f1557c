// The reader's table of short texts shared between contacts.
#pragma once

#include "ByteHash.h"

#include <QByteArrayView>
#include <QString>

#include <cstring>
#include <string>
#include <vector>

// Short values already made into text, keyed by their bytes in the file: first names,
// companies, cities and countries repeat from card to card, and one shared string each
// saves both memory and time on a large address book. An open-addressing table whose
// keys sit together in one buffer: a lookup compares a stored hash first and touches
// the key's bytes only when that matches.
class SharedTexts
{
public:
    static constexpr qsizetype s_maxLength = 48;
    static constexpr qsizetype s_maxCount = 65536;

    QString get(QByteArrayView utf8)
    {
        if (utf8.size() > s_maxLength || utf8.isEmpty())
            return QString::fromUtf8(utf8);
        if (m_slots.empty())
            m_slots.resize(4096);
        const quint64 hash = HashBytes(utf8.data(), utf8.size());
        const size_t mask = m_slots.size() - 1;
        for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.sizePlusOne == 0) {
                QString text = QString::fromUtf8(utf8);
                if (m_count < s_maxCount) {
                    // The key is copied: pages of the file already read may be given back.
                    slot = {hash, static_cast<quint32>(m_keys.size()), static_cast<quint32>(utf8.size() + 1), text};
                    m_keys.append(utf8.data(), static_cast<size_t>(utf8.size()));
                    if (++m_count * 2 > static_cast<qsizetype>(m_slots.size()))
                        grow();
                }
                return text;
            }
            if (slot.hash == hash && slot.sizePlusOne == static_cast<quint32>(utf8.size() + 1)
                && std::memcmp(m_keys.data() + slot.offset, utf8.data(), static_cast<size_t>(utf8.size())) == 0)
                return slot.text;
        }
    }

private:
    struct Slot
    {
        quint64 hash = 0;
        quint32 offset = 0;
        quint32 sizePlusOne = 0; // 0: a free slot
        QString text;
    };

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (Slot &slot : old) {
            if (slot.sizePlusOne == 0)
                continue;
            size_t i = static_cast<size_t>(slot.hash) & mask;
            while (m_slots[i].sizePlusOne != 0)
                i = (i + 1) & mask;
            m_slots[i] = std::move(slot);
        }
    }

    std::vector<Slot> m_slots;
    std::string m_keys;
    qsizetype m_count = 0;
};
