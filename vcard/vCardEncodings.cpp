// SPDX-License-Identifier: GPL-3.0-or-later
// Value encodings of the vCard reader and writer, and the photo's two conversion steps.
#include "vCardEncodings.h"
#include "vCard.h"
#include "vCardBase64.h"

#include <QBuffer>

#include <algorithm>
#include <charconv>
#include <cmath>

// ---------------------------------------------------------------------------------------
// Quoted-printable

QString DecodeQuotedPrintable(const QString &text)
{
    // Turns back the three escapes EncodeQuotedPrintable writes and no others. "=3D" goes last:
    // done first, "=3D0A" would become "=0A" and then a line break, instead of the literal text
    // "=0A".
    QString result = text;
    result.replace(QLatin1String("=0D"), QLatin1String("\r"));
    result.replace(QLatin1String("=0A"), QLatin1String("\n"));
    result.replace(QLatin1String("=3D"), QLatin1String("="));
    return result;
}

QString EncodeQuotedPrintable(const QString &text)
{
    QString result = text;
    // "=" has to be escaped first, or the "=" of the "=0D" and "=0A" added below would itself turn
    // into "=3D".
    result.replace(u'=', QLatin1String("=3D"));
    result.replace(u'\r', QLatin1String("=0D"));
    result.replace(u'\n', QLatin1String("=0A"));
    return result;
}

static int hexValue(char c)
{
    // Both letter cases are read, though the encoder writes upper case only; -1 tells the decoder
    // that no escape starts here.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

qsizetype DecodeQuotedPrintableInto(QByteArrayView data, char *out)
{
    // The caller supplies room for data.size() bytes. No step writes more bytes than it consumes,
    // so the output cannot outgrow the input.
    char *const start = out;
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c != '=') {
            *out++ = c;
            continue;
        }
        if (i + 1 >= n)
            break; // a soft break at the very end
        if (data[i + 1] == '\r' || data[i + 1] == '\n') {
            // CR LF counts as one line end, as does a lone CR or LF. i stops on the last character
            // of the break and the loop's own step moves past it.
            i += (data[i + 1] == '\r' && i + 2 < n && data[i + 2] == '\n') ? 2 : 1;
            continue;
        }
        const int high = hexValue(data[i + 1]);
        // An escape cut short by the end of the data, as in a final "=4", gets -1 here and so
        // stays in the output as plain text.
        const int low = i + 2 < n ? hexValue(data[i + 2]) : -1;
        if (high < 0 || low < 0) {
            *out++ = c; // "=" that starts no escape, as some phones write it
            continue;
        }
        *out++ = static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out - start;
}

QByteArray DecodeQuotedPrintableBytes(QByteArrayView data)
{
    QByteArray result(data.size(), Qt::Uninitialized);
    result.truncate(DecodeQuotedPrintableInto(data, result.data()));
    return result;
}

QByteArray EncodeQuotedPrintableBytes(QByteArrayView data, int maxLineLength, int firstLineUsed, QByteArrayView lineEnd)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray result;
    result.reserve(data.size() * 3 + data.size() / 8 + 8);
    // The first line may already hold a property name and parameters; counting them keeps that
    // line within the limit too.
    qsizetype lineLength = firstLineUsed;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        const bool last = i + 1 == data.size();
        const bool blank = b == ' ' || b == '\t';
        // A blank that ends the value is escaped, because trailing white space on a line may be
        // lost on the way.
        bool plain = (b >= 33 && b <= 126 && b != '=') || (blank && !last);
        // Room for the character and, unless it ends the value, a soft break's "=".
        if (maxLineLength > 0 && lineLength + (plain ? 1 : 3) + (last ? 0 : 1) > maxLineLength && lineLength > 0) {
            // With a limit of 76 and 75 used, a plain character fits only if it is the last one:
            // otherwise 75 + 1 + 1 = 77 leaves no room for the "=". An empty line is not broken
            // again, so even a tiny limit makes progress.
            result += '=';
            result += lineEnd;
            lineLength = 0;
        }
        // Readers unfold before they decode: a blank beginning a line would be taken for
        // a folded line's and dropped ("=" CR LF " Athens"). Nor may a line begin with
        // "END:VCARD": readers take the soft break before it for a broken writer's stray
        // "=" and end the card there, so its "E" is written "=45".
        plain = plain && !(blank && lineLength == 0)
            && !(lineLength == 0 && data.size() - i >= 9 && qstrnicmp(data.data() + i, 9, "END:VCARD", 9) == 0);
        if (plain) {
            result += static_cast<char>(b);
        } else {
            result += '=';
            result += hex[b >> 4];
            result += hex[b & 15];
        }
        // Counted from the final value of plain, which may have changed since the length check: a
        // blank moved to a new line takes three characters, not one.
        lineLength += plain ? 1 : 3;
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// Escapes and structured values

QString EscapeComma(const QString &text)
{
    // Commas only: backslashes, semicolons and line breaks already in the text stay as they are,
    // unlike in EscapeText.
    QString result = text;
    result.replace(u',', QLatin1String("\\,"));
    return result;
}

QString EscapeText(QStringView text)
{
    QString result;
    result.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\\':
            result += QLatin1String("\\\\");
            break;
        case u',':
            result += QLatin1String("\\,");
            break;
        case u';':
            result += QLatin1String("\\;");
            break;
        case u'\r':
            // CR LF becomes one escape, not two. A lone CR gives the same escape, so line breaks
            // come back from UnescapeText as LF whatever they were before.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            result += QLatin1String("\\n");
            break;
        case u'\n':
            result += QLatin1String("\\n");
            break;
        default:
            result += c;
        }
    }
    return result;
}

QString UnescapeText(QStringView text)
{
    if (!text.contains(u'\\'))
        return text.toString();
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash at the very end has nothing to escape and is kept as text.
        if (c != u'\\' || i + 1 >= text.size()) {
            result += c;
            continue;
        }
        const QChar next = text[i + 1];
        switch (next.unicode()) {
        case u'\\':
        case u',':
        case u';':
        // EscapeText leaves colons alone, but an escaped one is accepted on reading.
        case u':':
            result += next;
            ++i;
            break;
        case u'n':
        case u'N':
            result += u'\n';
            ++i;
            break;
        default:
            result += c; // "C:\temp" keeps its backslash
        }
    }
    return result;
}

QStringList SplitStructured(QStringView value, QChar separator)
{
    QStringList parts;
    // Separators are looked for in the raw text and each part is unescaped afterwards. The other
    // way round, "a\;b;c" split at ";" would fall into three parts instead of "a;b" and "c".
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\') {
            ++i; // the escaped character never separates
        } else if (value[i] == separator) {
            parts.append(UnescapeText(value.sliced(start, i - start)));
            start = i + 1;
        }
    }
    // What follows the last separator is a part even when it is empty: "a;" gives "a" and "", and
    // an empty value gives one empty part, so the result has at least one entry.
    parts.append(UnescapeText(value.sliced(std::min(start, value.size()))));
    return parts;
}

QString JoinStructured(const QStringList &parts, QChar separator)
{
    QString result;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i)
            result += separator;
        // EscapeText covers "," and ";", so with either as separator the parts come back from
        // SplitStructured. An empty list does not: it gives an empty text, which splits into one
        // empty part.
        result += EscapeText(parts[i]);
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// Comma text

static bool isBlank(QChar c)
{
    // Tabs, line breaks and other control characters count like a space; character 0 is ordinary
    // text.
    return c.unicode() >= 1 && c.unicode() <= 32;
}

QStringList CommaTextToList(const QString &text)
{
    QStringList list;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    // Each pass starts on a non-blank character and takes one item together with the separator
    // after it. Blanks separate as commas do: "a b,c" gives three items, while "a,,b" gives an
    // empty one in the middle.
    while (i < n) {
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    // Inside quotes a doubled quote stands for one, and a single quote closes the
                    // item. If none closes it, the item runs to the end of the text, commas and
                    // blanks included.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            // A comma found here at once yields an empty item; it is consumed further down, so the
            // loop still advances. A quote in the middle of an unquoted run is an ordinary
            // character.
            while (i < n && text[i] != u',' && !isBlank(text[i]))
                ++i;
            item = text.mid(start, i - start);
        }
        list.append(item);
        while (i < n && isBlank(text[i]))
            ++i;
        if (i < n && text[i] == u',') {
            ++i;
            while (i < n && isBlank(text[i]))
                ++i;
            if (i >= n)
                list.append(QString()); // "a," ends with one empty item
        }
    }
    return list;
}

QString ListToCommaText(const QStringList &list)
{
    // A lone empty item needs its quotes: written plainly it would be an empty text, which
    // CommaTextToList reads as a list with no items.
    if (list.size() == 1 && list.first().isEmpty())
        return QStringLiteral("\"\"");
    QString result;
    for (qsizetype k = 0; k < list.size(); ++k) {
        const QString &item = list[k];
        if (k)
            result += u',';
        // Quotes go around whatever the reader would split on or take for a quote of its own. Both
        // sides use isBlank, so they agree on what a blank is.
        bool quote = false;
        for (QChar c : item)
            quote = quote || c == u',' || c == u'"' || isBlank(c);
        if (!quote) {
            result += item;
            continue;
        }
        // The item a "b" is written as "a ""b""", which the reader turns back into the same text.
        QString doubled = item;
        doubled.replace(u'"', QLatin1String("\"\""));
        result += u'"' + doubled + u'"';
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// Dates

// The integer at character positions first..last (1-based): leading spaces and a sign
// allowed, reading stops at the first non-digit, an empty slice gives 0.
static int sliceInt(QStringView text, int first, int last)
{
    // Text that is too short is no error at this point: the 0 is refused by validDate as a month
    // or day, but is a valid hour, minute or second.
    if (first > text.size())
        return 0;
    const QStringView slice = text.sliced(first - 1, std::min<qsizetype>(last, text.size()) - (first - 1));
    qsizetype i = 0;
    while (i < slice.size() && slice[i] == u' ')
        ++i;
    bool negative = false;
    if (i < slice.size() && (slice[i] == u'-' || slice[i] == u'+'))
        negative = slice[i++] == u'-';
    int value = 0;
    for (; i < slice.size() && slice[i] >= u'0' && slice[i] <= u'9'; ++i)
        value = value * 10 + (slice[i].unicode() - u'0');
    return negative ? -value : value;
}

static QDate validDate(int year, int month, int day, const QString &text)
{
    // QDate also accepts years outside 1 to 9999, which four digits cannot hold, so the range is
    // tested separately. The 0 or -1 that the callers pass for unusable digits ends here too, as
    // an EConvertError quoting the whole text.
    const QDate date(year, month, day);
    if (year < 1 || year > 9999 || !date.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return date;
}

TDateTime vCardStrToDate(const QString &text)
{
    // Fixed positions: "19800517" is read as 1980, 05 and 17, and characters after the eighth are
    // not looked at. The dashed form is refused here, as "-0" in place of the month gives 0.
    return DateTime::fromDate(validDate(sliceInt(text, 1, 4), sliceInt(text, 5, 6), sliceInt(text, 7, 8), text));
}

// Whole run of ASCII digits; -1 when the text is empty or holds anything else.
static int strictInt(QStringView text)
{
    // Four digits at most, so the sum below cannot overflow.
    if (text.isEmpty() || text.size() > 4)
        return -1;
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

TDateTime vCardStrToBirthDay(const QString &text)
{
    QStringView date = QStringView(text).trimmed();
    const qsizetype t = date.indexOf(u'T');
    // A time after the date is dropped: "19800517T000000" leaves "19800517", which then has one of
    // the two lengths tested below.
    if (t >= 0)
        date = date.first(t);
    // "--0517" and "--05-17" (4.0, 3.0 ext.) and "---17" carry no year.
    if (date.startsWith(QLatin1String("--")))
        return 0;
    // The -1 stays when neither layout matches, and validDate turns it into an EConvertError. So
    // "1980-05" and an empty text raise, whereas a date without a year has already returned 0.
    int year = -1, month = -1, day = -1;
    if (date.size() == 8) {
        year = strictInt(date.sliced(0, 4));
        month = strictInt(date.sliced(4, 2));
        day = strictInt(date.sliced(6, 2));
    } else if (date.size() == 10 && date[4] == u'-' && date[7] == u'-') {
        year = strictInt(date.sliced(0, 4));
        month = strictInt(date.sliced(5, 2));
        day = strictInt(date.sliced(8, 2));
    }
    return DateTime::fromDate(validDate(year, month, day, text));
}

TDateTime vCardStrToDateTime(const QString &text)
{
    // The extended form has its first "-" right after the year; a "-" further on (a
    // negative zone offset, as in 20141119T044529-0500) leaves the basic form.
    const bool extended = text.size() > 4 && text[4] == u'-';
    // The positions are those of "20141119T044529" and "2014-11-19T04:45:29": the hour starts at
    // character 10 in the first and 12 in the second. A text that ends after the date reads as
    // midnight, because the missing slices give 0.
    int year, month, day, hour, minute, second;
    if (extended) {
        year = sliceInt(text, 1, 4), month = sliceInt(text, 6, 7), day = sliceInt(text, 9, 10);
        hour = sliceInt(text, 12, 13), minute = sliceInt(text, 15, 16), second = sliceInt(text, 18, 19);
    } else {
        year = sliceInt(text, 1, 4), month = sliceInt(text, 5, 6), day = sliceInt(text, 7, 8);
        hour = sliceInt(text, 10, 11), minute = sliceInt(text, 12, 13), second = sliceInt(text, 14, 15);
    }
    const QDate date = validDate(year, month, day, text);
    // A leap second written as 60 is refused as well.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
    // A fraction of the second (2016-11-19T17:44:22.057Z), to the millisecond.
    int ms = 0;
    // A zero-based index just behind the seconds, unlike the 1-based positions passed to sliceInt.
    const qsizetype fraction = extended ? 19 : 15;
    if (fraction < text.size() && (text[fraction] == u'.' || text[fraction] == u',')) {
        // The digits weigh 100, 10 and 1, so ".5" gives 500 and ".057" gives 57. From the fourth
        // digit on the scale is 0: further digits are cut off, not rounded, and ms stays at 999 or
        // below.
        int scale = 100;
        // isDigit also accepts digits of other scripts, which subtracting u'0' would not convert,
        // hence the ASCII bound.
        for (qsizetype i = fraction + 1; i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80; ++i) {
            ms += (text[i].unicode() - u'0') * scale;
            scale /= 10;
        }
    }
    return DateTime::fromDateAndTime(date, QTime(hour, minute, second, ms));
}

QString ZeroPad(int n, int width)
{
    QString result = QString::number(n);
    // Only widens: a number longer than width keeps all its digits.
    if (result.size() < width)
        result.prepend(QString(width - result.size(), u'0'));
    return result;
}

QString DateTimeTovCardStr(TDateTime value)
{
    // Taken apart as UTC, as the "Z" says: a local time takes a process-wide lock, on which
    // the card writer's threads queued (a seventh of their time, 100,000 contacts).
    const QDateTime dateTime = DateTime::toUtcDateTime(value);
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // The year in four digits as BDAY's, so that a year before 1000 reads back.
    // Milliseconds only when there are any: a revision read with them keeps them.
    const QString fraction = time.msec() == 0 ? QString() : u'.' + ZeroPad(time.msec(), 3);
    // This is the extended form, whose "-" as fifth character is what vCardStrToDateTime looks
    // for. The fraction needs its three digits: 57 ms become ".057", while ".57" would read back
    // as 570.
    return ZeroPad(date.year(), 4) + u'-' + ZeroPad(date.month(), 2) + u'-' + ZeroPad(date.day(), 2) + u'T'
        + ZeroPad(time.hour(), 2) + u':' + ZeroPad(time.minute(), 2) + u':' + ZeroPad(time.second(), 2) + fraction
        + u'Z';
}

QString DateTovCardStr(TDateTime value)
{
    const QDate date = DateTime::toDate(value);
    // 17 May 1980 gives "19800517", the form without dashes that vCardStrToDate and
    // vCardStrToBirthDay both read. The padding keeps each field at its fixed position.
    return ZeroPad(date.year(), 4) + ZeroPad(date.month(), 2) + ZeroPad(date.day(), 2);
}

// ---------------------------------------------------------------------------------------
// Decimal numbers

double vCardStrToFloat(QStringView text)
{
    // Characters outside Latin-1 turn into "?", at which from_chars stops, so the test for the end
    // of the text refuses them. The array has to outlive begin and end, which point into it.
    const QByteArray bytes = text.trimmed().toLatin1();
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    // from_chars takes a leading "-" but no "+", so the latter is skipped by hand.
    if (begin != end && *begin == '+')
        ++begin;
    // from_chars would also take "inf" and "nan"; a coordinate is digits only.
    const bool startsNumeric = begin != end && ((*begin >= '0' && *begin <= '9') || *begin == '.' || *begin == '-');
    double value = 0;
    // The whole text has to be consumed: "12.5abc" leaves ptr short of end. "-inf" passes the test
    // of the first character and is caught by isfinite, and "1e999" comes back with an
    // out-of-range error. from_chars ignores the locale, so the decimal separator is a point.
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (!startsNumeric || ec != std::errc() || ptr != end || !std::isfinite(value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

QString FloatTovCardStr(double value)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3". Very small values
    // get an exponent, as in "1e-05", which vCardStrToFloat reads back.
    return QString::number(value, 'g', 15);
}

// ---------------------------------------------------------------------------------------
// Property names by version

namespace {
// One body serves UTF-16 and Latin-1 names, so neither has to be converted for the comparison. The
// length bounds follow from the lists, 4 for IMPP and NAME and 13 for ORG-DIRECTORY; a listed name
// outside them would not be found.
template <typename Name> bool versionLacks(TvCardVersion version, Name name)
{
    // The longest name is 13 letters: most X- names are no such name.
    if (name.size() < 4 || name.size() > 13)
        return false;
    // The names of RFC 6350 and its extensions (RFC 6474, 6715), which 3.0 lacks too.
    static const QLatin1String newer[] = { QLatin1String("BIRTHPLACE"), QLatin1String("DEATHPLACE"),
        QLatin1String("DEATHDATE"), QLatin1String("EXPERTISE"), QLatin1String("HOBBY"), QLatin1String("INTEREST"),
        QLatin1String("ORG-DIRECTORY") };
    // What RFC 2426 (and RFC 2739, RFC 4770) add to 2.1.
    static const QLatin1String since30[]
        = { QLatin1String("NICKNAME"), QLatin1String("CATEGORIES"), QLatin1String("IMPP"), QLatin1String("SORT-STRING"),
              QLatin1String("CLASS"), QLatin1String("SOURCE"), QLatin1String("NAME"), QLatin1String("PROFILE"),
              QLatin1String("FBURL"), QLatin1String("CALURI"), QLatin1String("CAPURI") };
    // What RFC 6350 dropped.
    static const QLatin1String before40[] = { QLatin1String("LABEL"), QLatin1String("CLASS"), QLatin1String("AGENT"),
        QLatin1String("MAILER"), QLatin1String("PROFILE"), QLatin1String("NAME"), QLatin1String("SORT-STRING") };
    const auto among = [name](const auto &names) {
        return std::any_of(std::begin(names), std::end(names),
            [name](QLatin1String n) { return name.compare(n, Qt::CaseInsensitive) == 0; });
    };
    // 2.1 lacks what either later version added, so it checks two lists. CLASS stands in both
    // since30 and before40: 2.1 does not have it yet and 4.0 no longer does, which leaves it to
    // 3.0. A version not named here lacks nothing.
    switch (version) {
    case vv21:
        return among(newer) || among(since30);
    case vv30:
        return among(newer);
    case vv40:
        return among(before40);
    default:
        return false;
    }
}
} // namespace

bool vCardVersionLacks(TvCardVersion version, QStringView name)
{
    return versionLacks(version, name);
}

bool vCardVersionLacks(TvCardVersion version, QLatin1StringView name)
{
    return versionLacks(version, name);
}

// ---------------------------------------------------------------------------------------
// Media types of binary values

namespace {
// Pairs a bare type word with its media type. Several words may share one type, as JPEG and JPG
// do.
struct MediaWord
{
    QLatin1String word;
    QLatin1String mediaType;
};
const MediaWord s_mediaWords[] = {
    { QLatin1String("JPEG"), QLatin1String("image/jpeg") },
    { QLatin1String("JPG"), QLatin1String("image/jpeg") },
    { QLatin1String("PNG"), QLatin1String("image/png") },
    { QLatin1String("GIF"), QLatin1String("image/gif") },
    { QLatin1String("BMP"), QLatin1String("image/bmp") },
    { QLatin1String("TIFF"), QLatin1String("image/tiff") },
    { QLatin1String("X509"), QLatin1String("application/x509") },
    { QLatin1String("PGP"), QLatin1String("application/pgp-keys") },
    { QLatin1String("WAVE"), QLatin1String("audio/wav") },
    { QLatin1String("WAV"), QLatin1String("audio/wav") },
    { QLatin1String("MP3"), QLatin1String("audio/mp3") },
    { QLatin1String("MPEG"), QLatin1String("audio/mpeg") },
    { QLatin1String("AAC"), QLatin1String("audio/aac") },
    { QLatin1String("OGG"), QLatin1String("audio/ogg") },
    { QLatin1String("MIDI"), QLatin1String("audio/midi") },
};
} // namespace

QString MediaTypeOfWord(QStringView word)
{
    // The whole word has to match, in either letter case: "jpeg" is found, "image/jpeg" is not and
    // gives an empty string.
    for (const MediaWord &m : s_mediaWords)
        if (word.compare(m.word, Qt::CaseInsensitive) == 0)
            return m.mediaType;
    return QString();
}

// ---------------------------------------------------------------------------------------
// Pictures

TGraphicKind DetectGraphicClass(QByteArrayView data)
{
    // The EMF test below reads bytes 40 to 43, so 44 bytes is the least that all the tests can
    // look at; shorter data counts as no picture.
    if (data.size() < 44)
        return TGraphicKind::None;
    const auto *b = reinterpret_cast<const unsigned char *>(data.data());
    if (b[0] == 'I' && b[1] == 'I' && b[2] == 0x2A && b[3] == 0x00)
        return TGraphicKind::Tiff;
    if (b[0] == 'B' && b[1] == 'M')
        return TGraphicKind::Bitmap;
    if (b[0] == 'M' && b[1] == 'M' && b[2] == 0x00 && b[3] == 0x2A)
        return TGraphicKind::Tiff;
    if (b[0] == 0xFF && b[1] == 0xD8)
        return TGraphicKind::Jpeg;
    if (data.startsWith(QByteArrayView("\x89PNG\r\n\x1A\n", 8)))
        return TGraphicKind::Png;
    if (b[0] == 0xD7 && b[1] == 0xCD && b[2] == 0xC6 && b[3] == 0x9A)
        return TGraphicKind::Metafile;
    // The first four bytes, a little-endian 1, are too common to identify the format alone, so the
    // signature at offset 40 has to match as well.
    if (b[0] == 1 && b[1] == 0 && b[2] == 0 && b[3] == 0 && data.sliced(40, 4) == QByteArrayView(" EMF"))
        return TGraphicKind::Metafile;
    if (data.startsWith("GIF"))
        return TGraphicKind::Gif;
    // Comes last because it looks at two bytes only and would claim other formats: a bitmap of
    // 65537 bytes has 01 00 in this place too, being the low half of its size.
    if (b[2] == 0x01 && b[3] == 0x00)
        return TGraphicKind::Icon;
    return TGraphicKind::None;
}

static void loadPictureFromBytes(const QByteArray &bytes, TPicture &picture)
{
    if (bytes.isEmpty()) {
        picture.clear();
        return;
    }
    // The kind comes from the bytes themselves; no declared media type is consulted.
    const TGraphicKind kind = DetectGraphicClass(bytes);
    if (kind != TGraphicKind::None)
        picture.setData(bytes, kind);
}

void LoadPictureFromStream(QIODevice &stream, TPicture &picture)
{
    // Rewinds so that a stream just written to, and standing at its end, is read whole. A
    // sequential device cannot seek and is read from where it stands.
    if (!stream.isSequential())
        stream.seek(0);
    loadPictureFromBytes(stream.readAll(), picture);
}

// The photo stays encoded: a file with 100,000 photos holds their bytes, not 100,000
// bitmaps. Bytes whose kind is not recognised leave the picture empty; the base64 text is
// kept, so the writer gives it back unchanged.
void TvContact::DecodePhoto()
{
    // No text means no photo, so the picture is removed without decoding anything.
    if (PhotoStr().isEmpty()) {
        SetPhoto(nullptr);
        return;
    }
    loadPictureFromBytes(Base64Decode(QStringView(PhotoStr())), PhotoRef());
}

void TvContact::EncodePhoto()
{
    // An empty picture leaves the stored text untouched. This is what preserves the base64 of a
    // photo whose kind DecodePhoto did not recognise; encoding here regardless would replace it
    // with an empty string.
    if (Photo().isEmpty())
        return;
    SetPhotoStr(Base64Encode(Photo().data()));
}
