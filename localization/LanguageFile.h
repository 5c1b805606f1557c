// SPDX-License-Identifier: GPL-3.0-or-later
// The language file: UTF-8 text, one "[Section]" per dialog, "key=value" entries.
//
//   ; lines before any header belong to the section "---default---"
//   31006=The application is up to date
//   [TfmUpdateCheck]
//   64001=Nach Updates suchen
//
// Parsing never fails: a malformed line becomes an entry with key 0.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One section of a parsed file: its name as written and its entry lines in file order.
struct TLanguageSection
{
    QString name;
    QStringList entries;
};

// A parsed file, sections in file order; a name may occur more than once.
using TLanguageFileContent = QList<TLanguageSection>;

// One entry line read as key and value.
struct TLanguageEntry
{
    quint16 key = 0;
    QString value;
};

namespace LanguageFile {

// The section that takes entries written before any header.
inline constexpr QLatin1StringView DefaultSectionName { "---default---" };

// Bytes of a file or resource as lines: UTF-8, a leading byte-order mark skipped.
QStringList linesFromBytes(const QByteArray &bytes);
// True when the line, trimmed, begins with "[".
bool isSectionHeader(const QString &line);
// The name of a header line: after the first "[" up to the first "]" or the line's end, untrimmed.
QString sectionName(const QString &line);
// Removes leading and trailing blanks and control characters (everything up to U+0020).
QString trimBlanks(const QString &text);
// Key and value of an entry line; the key is the decimal name reduced to 16 bits, 0 when not a number.
TLanguageEntry parseEntry(const QString &line);
// Parses lines into sections; a header followed by no entry adds nothing.
TLanguageFileContent parse(const QStringList &lines);
// The entries of the first section named name (letter case ignored), or nullptr.
const QStringList *findSection(const TLanguageFileContent &content, const QString &name);

} // namespace LanguageFile
