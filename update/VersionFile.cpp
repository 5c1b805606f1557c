// SPDX-License-Identifier: GPL-3.0-or-later
#include "VersionFile.h"

#include "CodePage.h"

#include <QStringDecoder>

QString DecodeVersionFile(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(view);
    if (!utf8.hasError())
        return text;
    return CodePage::toUnicode(bytes);
}

TVersionInfo ParseVersionFile(const QByteArray &bytes)
{
    const QString text = DecodeVersionFile(bytes);
    TVersionInfo info;
    bool haveVersion = false;
    bool haveDescription = false;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QStringView line = QStringView(text).sliced(start, end - start);
        // Skips two characters for CR LF, otherwise one: in "a=1\r\nb=2" the line ends at 3 and
        // the next starts at 5. After an unterminated last line, start passes the size and the
        // loop ends.
        start = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QStringView name = line.left(equals);
        // The flag, not an empty Version, marks the name as seen, so a first "version=" with no
        // value still wins over later ones.
        if (!haveVersion && name.compare(u"version", Qt::CaseInsensitive) == 0) {
            info.Version = line.sliced(equals + 1).toString();
            haveVersion = true;
        } else if (!haveDescription && name.compare(u"description", Qt::CaseInsensitive) == 0) {
            info.Description = line.sliced(equals + 1).toString();
            haveDescription = true;
        }
    }
    return info;
}
