// SPDX-License-Identifier: GPL-3.0-or-later
#include "LanguageFile.h"

#include "StringListText.h"

namespace LanguageFile {

// Split as bytes and each line decoded alone, as StringListText::fromText splits a text
// (CR LF, CR or LF; a NUL ends the text): a large file is never held as one UTF-16 text
// beside its lines, which a 100 MB file made 600 MB. CR and LF never occur inside a UTF-8
// sequence, so the lines are the same.
QStringList linesFromBytes(const QByteArray &bytes)
{
    QByteArrayView data(bytes);
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    if (const qsizetype nul = data.indexOf('\0'); nul >= 0)
        data = data.first(nul);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(QString::fromUtf8(data.sliced(start, i - start)));
        if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < data.size())
        lines.append(QString::fromUtf8(data.sliced(start)));
    return lines;
}

bool isSectionHeader(const QString &line)
{
    // Only a leading "[" opens a section: translators write captions such as
    // "31003=Details [optional]:", and a "[" found anywhere in the line would turn that
    // entry into a header and move every later entry into a section no dialog asks for.
    return trimBlanks(line).startsWith(u'[');
}

QString sectionName(const QString &line)
{
    const qsizetype open = line.indexOf(u'[');
    if (open < 0)
        return {};
    const qsizetype close = line.indexOf(u']', open + 1);
    if (close < 0)
        return line.mid(open + 1);
    return line.mid(open + 1, close - open - 1);
}

QString trimBlanks(const QString &text)
{
    // Not QString::trimmed(): a French value may end in a no-break space before "?"
    // or "!", which is part of the text, while tabs and CR left by editors are not.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

static quint16 keyFromName(const QString &name)
{
    bool ok = false;
    const int number = name.toInt(&ok, 10);
    if (!ok)
        return 0;
    // Reduced to 16 bits, so "-1535" reaches the dialog as 64001.
    return static_cast<quint16>(static_cast<quint32>(number) & 0xFFFFu);
}

TLanguageEntry parseEntry(const QString &line)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return {};
    return { keyFromName(trimBlanks(line.left(equals))), trimBlanks(line.mid(equals + 1)) };
}

TLanguageFileContent parse(const QStringList &lines)
{
    TLanguageFileContent content;
    QString currentName = DefaultSectionName;
    QStringList *open = nullptr;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        if (isSectionHeader(line)) {
            currentName = sectionName(line);
            open = nullptr;
            continue;
        }
        if (!open) {
            content.append({ currentName, {} });
            open = &content.last().entries;
        }
        open->append(line);
    }
    return content;
}

const QStringList *findSection(const TLanguageFileContent &content, const QString &name)
{
    for (const TLanguageSection &section : content) {
        if (section.name.compare(name, Qt::CaseInsensitive) == 0)
            return &section.entries;
    }
    return nullptr;
}

} // namespace LanguageFile
