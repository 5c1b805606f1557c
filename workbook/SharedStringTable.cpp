// SPDX-License-Identifier: GPL-3.0-or-later
// The shared-string table. See SharedStringTable.h.
#include "SharedStringTable.h"

#include <algorithm>

quint32 TSST::AddReference(const QString &text, quint32 hash)
{
    ++m_totalReferences;
    const auto next = static_cast<quint32>(m_entries.size());
    const quint32 index = m_index.findOrAdd(hash, next, [&](quint32 entry) { return m_entries[entry].text == text; });
    if (index == next)
        m_entries.push_back(TSSTEntry { text, 1 });
    else
        ++m_entries[index].count;
    return index;
}

void TSST::ReleaseReference(quint32 index)
{
    if (index >= m_entries.size() || m_entries[index].count == 0)
        return;
    --m_entries[index].count;
    --m_totalReferences;
}

std::vector<qint64> TSST::Pack()
{
    std::vector<qint64> map(m_entries.size(), -1);
    const bool anyUnused
        = std::any_of(m_entries.begin(), m_entries.end(), [](const TSSTEntry &e) { return e.count == 0; });
    if (!anyUnused) {
        for (size_t i = 0; i < map.size(); ++i)
            map[i] = static_cast<qint64>(i);
        return map;
    }
    std::vector<TSSTEntry> kept;
    kept.reserve(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].count == 0)
            continue;
        map[i] = static_cast<qint64>(kept.size());
        kept.push_back(std::move(m_entries[i]));
    }
    m_entries = std::move(kept);
    // Entries moved: index them again.
    m_index.clear();
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_index.add(HashOf(m_entries[i].text), quint32(i));
    return map;
}

void TSST::Clear()
{
    m_entries.clear();
    m_index.clear();
    m_totalReferences = 0;
}

qint64 TSST::Find(const QString &text) const
{
    return m_index.find(HashOf(text), [&](quint32 entry) { return m_entries[entry].text == text; });
}
