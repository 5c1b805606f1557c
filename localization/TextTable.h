// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in English texts of one translatable window (or of the program's messages)
// by numbered key, and the value each key has now. A window's Translate hands every
// entry of its section to apply(); a new translation pass first calls restoreBuiltIn(),
// so a key the new language file lacks shows English instead of the previous language.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <vector>

class TTextTable
{
public:
    // One built-in text: its key, its English text (UTF-8) and, where the English is
    // ambiguous, a short note for translators.
    struct Entry
    {
        quint16 key;
        const char *english;
        const char *comment = nullptr;
    };

    // Keys must be unique within the table; a repeated key keeps its first text.
    TTextTable(std::initializer_list<Entry> entries);

    // The current text of a key (English until a translation applies); empty for a key
    // the table does not hold.
    QString text(quint16 key) const;
    // The English text of a key; empty for a key the table does not hold.
    QString builtIn(quint16 key) const;
    bool contains(quint16 key) const { return m_index.contains(key); }
    // Whether a translation set the key since the table was built or last restored: a
    // count text still in English is chosen by the English plural rule.
    bool translated(quint16 key) const;

    // Sets a key's current text; false (and nothing changes) for a key not in the table.
    bool apply(quint16 key, const QString &value);
    // Every key back to its English text.
    void restoreBuiltIn();

    // The built-in entries in the order they were given (the key tests list them).
    const std::vector<Entry> &entries() const { return m_entries; }
    // Keys given more than once (a slip the key tests catch); empty for a sound table.
    const std::vector<quint16> &repeatedKeys() const { return m_repeated; }

private:
    std::vector<Entry> m_entries;
    std::vector<quint16> m_repeated;
    std::vector<QString> m_current;
    std::vector<bool> m_translated;
    QHash<quint16, int> m_index;
};

// text with each %1 ... %9 replaced by the argument of that number, by number rather than
// by order (unlike QString::arg): a translation may reorder the placeholders or leave one
// out without the others shifting. A placeholder without an argument stays as it is.
QString FillPlaceholders(const QString &text, const QStringList &args);
