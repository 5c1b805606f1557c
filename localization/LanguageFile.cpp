#include "LanguageFile.h"

#include "StringListText.h"

namespace LanguageFile {

QStringList linesFromBytes(const QByteArray &bytes)
{
    QByteArrayView data(bytes);
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    return StringListText::fromText(QString::fromUtf8(data));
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
