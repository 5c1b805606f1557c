// SPDX-License-Identifier: GPL-3.0-or-later
#include "StringListText.h"

namespace StringListText {

QString text(const QStringList &lines)
{
    QString result;
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    result.reserve(size);
    for (const QString &line : lines) {
        result += line;
        result += QLatin1String("\r\n");
    }
    return result;
}

QStringList fromText(const QString &text)
{
    QStringList lines;
    qsizetype end = text.indexOf(QChar(0));
    if (end < 0)
        end = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < end) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < end && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < end)
        lines.append(text.mid(start, end - start));
    return lines;
}

} // namespace StringListText
