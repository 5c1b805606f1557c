#include "TextTable.h"

TTextTable::TTextTable(std::initializer_list<Entry> entries)
{
    m_entries.reserve(entries.size());
    m_current.reserve(entries.size());
    for (const Entry &entry : entries) {
        if (m_index.contains(entry.key)) {
            m_repeated.push_back(entry.key);
            continue;
        }
        m_index.insert(entry.key, int(m_entries.size()));
        m_entries.push_back(entry);
        m_current.push_back(QString::fromUtf8(entry.english));
    }
}

QString TTextTable::text(quint16 key) const
{
    const auto it = m_index.constFind(key);
    return it == m_index.cend() ? QString() : m_current[size_t(*it)];
}

QString TTextTable::builtIn(quint16 key) const
{
    const auto it = m_index.constFind(key);
    return it == m_index.cend() ? QString() : QString::fromUtf8(m_entries[size_t(*it)].english);
}

bool TTextTable::apply(quint16 key, const QString &value)
{
    const auto it = m_index.constFind(key);
    if (it == m_index.cend())
        return false;
    m_current[size_t(*it)] = value;
    return true;
}

void TTextTable::restoreBuiltIn()
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_current[i] = QString::fromUtf8(m_entries[i].english);
}
