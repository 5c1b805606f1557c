// SPDX-License-Identifier: GPL-3.0-or-later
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
    m_translated.assign(m_entries.size(), false);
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
    m_translated[size_t(*it)] = true;
    return true;
}

void TTextTable::restoreBuiltIn()
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_current[i] = QString::fromUtf8(m_entries[i].english);
    m_translated.assign(m_entries.size(), false);
}

bool TTextTable::translated(quint16 key) const
{
    const auto it = m_index.constFind(key);
    return it != m_index.cend() && m_translated[size_t(*it)];
}

QString FillPlaceholders(const QString &text, const QStringList &args)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'%' && i + 1 < text.size()) {
            const char16_t digit = text.at(i + 1).unicode();
            const int number = digit >= u'1' && digit <= u'9' ? digit - u'0' : 0;
            if (number >= 1 && number <= args.size()) {
                result += args.at(number - 1);
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}
