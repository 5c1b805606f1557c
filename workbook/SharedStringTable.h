// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook's shared-string table: each distinct text of the string cells once, in
// order of first use, with the number of cells that use it.
#pragma once

#include "HashIndex.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <vector>

struct TSSTEntry
{
    QString text;
    quint32 count = 0; // number of cells that use it
};

// Each distinct string once (case-sensitive), in order of first use, with its number of
// references; found through a hash index so that setting n cells costs about n operations.
class TSST
{
public:
    // Adds one reference to text (appending a new entry when needed); returns its index.
    quint32 AddReference(const QString &text) { return AddReference(text, HashOf(text)); }
    // The same with the text's HashOf, found beforehand (on another thread, say).
    quint32 AddReference(const QString &text, quint32 hash);
    // The hash the table files a text under, the same on every thread.
    static quint32 HashOf(QStringView text) { return HashIndex::hashOf(text); }
    // Drops one reference of an entry (the entry stays until Pack).
    void ReleaseReference(quint32 index);
    // Removes the entries no cell uses; returns old index -> new index (-1 for dropped).
    std::vector<qint64> Pack();
    void Clear();

    int Count() const { return static_cast<int>(m_entries.size()); } // unique strings
    quint64 TotalReferences() const { return m_totalReferences; } // string cells
    const TSSTEntry &operator[](int index) const { return m_entries[static_cast<size_t>(index)]; }
    const std::vector<TSSTEntry> &Entries() const { return m_entries; }
    // Index of a string, or -1.
    qint64 Find(const QString &text) const;

private:
    std::vector<TSSTEntry> m_entries;
    HashIndex m_index; // over m_entries
    quint64 m_totalReferences = 0;
};
