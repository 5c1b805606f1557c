// SPDX-License-Identifier: GPL-3.0-or-later
// The number-format engine: the text a value shows under a format text, as the regional
// settings write it (decimal, thousands, date and time separators, month and day names).
#include "NumberFormatRender.h"

#include "DateTime.h"
#include "TypeDetection.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <vector>

namespace {

// One section of a format text, its parts found once.
struct NumberLayout
{
    int integerZeros = 0; // '0' placeholders before the point
    int integerQuestions = 0; // '?' placeholders before the point
    bool integerPlaceholders = false;
    QString fraction; // placeholders after the point, in order
    bool hasPoint = false;
    bool grouping = false;
    int scaleThousands = 0;
    int percent = 0;
    bool scientific = false;
    bool exponentPlus = false;
    int exponentDigits = 0;
};

enum class PieceKind { Literal, Integer, Point, Fraction, Exponent };

struct Piece
{
    PieceKind kind;
    QString text;
};

} // namespace

// Splits a format text at the section separators ';' outside quotes and escapes.
static std::vector<QString> splitSections(const QString &format)
{
    std::vector<QString> sections;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && c == u'\\' && i + 1 < format.size()) {
            current += c;
            current += format[++i];
            continue;
        }
        if (!quoted && c == u';') {
            sections.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    sections.push_back(current);
    return sections;
}

// True when a section holds date or time codes (y, m, d, h, s, AM/PM, [h]).
static bool isDateSection(const QString &section)
{
    bool quoted = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
            continue;
        }
        if (c == u'[') {
            const qsizetype end = section.indexOf(u']', i);
            if (end < 0)
                return false;
            const QChar inner = section[i + 1].toLower();
            if (inner == u'h' || inner == u'm' || inner == u's')
                return true;
            i = end;
            continue;
        }
        const char16_t lower = c.toLower().unicode();
        if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's')
            return true;
        if (section.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0
            || section.mid(i, 3).compare(u"A/P", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Reads a literal part of a format at i (quotes, escapes, padding, brackets); appends its
// text and returns true, or returns false when the character is not a literal marker.
static bool readLiteral(const QString &section, qsizetype &i, QString &out)
{
    const QChar c = section[i];
    if (c == u'"') {
        const qsizetype end = section.indexOf(u'"', i + 1);
        const qsizetype stop = end < 0 ? section.size() : end;
        out += section.mid(i + 1, stop - i - 1);
        i = stop;
        return true;
    }
    if (c == u'\\' && i + 1 < section.size()) {
        out += section[++i];
        return true;
    }
    if (c == u'_' && i + 1 < section.size()) {
        ++i;
        out += u' ';
        return true;
    }
    if (c == u'*' && i + 1 < section.size()) {
        ++i;
        return true;
    }
    if (c == u'[') {
        const qsizetype end = section.indexOf(u']', i);
        const qsizetype stop = end < 0 ? section.size() : end;
        const QString inner = section.mid(i + 1, stop - i - 1);
        // "[$€-407]": the currency text shows, the locale code does not.
        if (inner.startsWith(u'$'))
            out += inner.mid(1).section(u'-', 0, 0);
        i = stop;
        return true;
    }
    return false;
}

static QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

static QString formatDateSection(double value, const QString &section, const TFormatSettings &s)
{
    struct Token
    {
        char16_t code; // y m d h s a (AM/PM) p (A/P) f (fraction of a second) e (elapsed) or 0 literal
        int count;
        QString text;
        char16_t elapsed = 0;
    };
    std::vector<Token> tokens;
    bool twelveHour = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        QString literal;
        const QChar c = section[i];
        if (c == u'[' && i + 1 < section.size()) {
            const QChar inner = section[i + 1].toLower();
            if (inner == u'h' || inner == u'm' || inner == u's') {
                const qsizetype end = section.indexOf(u']', i);
                const qsizetype stop = end < 0 ? section.size() : end;
                tokens.push_back({ u'e', int(stop - i - 1), QString(), inner.unicode() });
                i = stop;
                continue;
            }
        }
        if (readLiteral(section, i, literal)) {
            tokens.push_back({ 0, 0, literal });
            continue;
        }
        const char16_t lower = c.toLower().unicode();
        if (section.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
            tokens.push_back({ u'a', 0, QString() });
            twelveHour = true;
            i += 4;
        } else if (section.mid(i, 3).compare(u"A/P", Qt::CaseInsensitive) == 0) {
            tokens.push_back({ u'p', 0, QString() });
            twelveHour = true;
            i += 2;
        } else if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's') {
            int count = 1;
            while (i + 1 < section.size() && section[i + 1].toLower() == c.toLower()) {
                ++count;
                ++i;
            }
            tokens.push_back({ lower, count, QString() });
        } else if (c == u'.' && i + 1 < section.size() && section[i + 1] == u'0' && !tokens.empty()
            && (tokens.back().code == u's' || (tokens.back().code == u'e' && tokens.back().elapsed == u's'))) {
            int count = 0;
            while (i + 1 < section.size() && section[i + 1] == u'0') {
                ++count;
                ++i;
            }
            tokens.push_back({ u'f', count, QString() });
        } else if (c == u'/') {
            tokens.push_back({ 0, 0, QString(s.dateSeparator) });
        } else if (c == u':') {
            tokens.push_back({ 0, 0, QString(s.timeSeparator) });
        } else {
            tokens.push_back({ 0, 0, QString(c) });
        }
    }
    // "m" and "mm" are minutes right after an hour or right before a second.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].code != u'm' || tokens[i].count > 2)
            continue;
        bool minute = false;
        for (size_t j = i; j-- > 0;) {
            if (tokens[j].code == 0)
                continue;
            minute = tokens[j].code == u'h' || (tokens[j].code == u'e' && tokens[j].elapsed == u'h');
            break;
        }
        for (size_t j = i + 1; !minute && j < tokens.size(); ++j) {
            if (tokens[j].code == 0)
                continue;
            minute = tokens[j].code == u's' || (tokens[j].code == u'e' && tokens[j].elapsed == u's');
            break;
        }
        if (minute)
            tokens[i].code = u'n';
    }
    bool showsFraction = false;
    for (const Token &t : tokens)
        showsFraction = showsFraction || t.code == u'f';
    // Round to the precision shown, so that 0.99999999 shows as the next day's midnight.
    const double unitsPerDay = showsFraction ? 86400000.0 : 86400.0;
    const double days = std::round(TypeDetection::daysFromSerial(value) * unitsPerDay) / unitsPerDay;
    // Its fields only: a UTC date-time is made without the lock of the process's local time
    // that the worker threads filling a workbook would queue on.
    const QDateTime when = DateTime::toUtcDateTime(days);
    const QDate date = when.date();
    const QTime time = when.time();
    const double totalSeconds = std::round(value * 86400.0);

    QString out;
    for (const Token &t : tokens) {
        switch (t.code) {
        case 0:
            out += t.text;
            break;
        case u'y':
            out += t.count <= 2 ? twoDigits(date.year() % 100) : QString::number(date.year()).rightJustified(4, u'0');
            break;
        case u'm':
            if (t.count == 1)
                out += QString::number(date.month());
            else if (t.count == 2)
                out += twoDigits(date.month());
            else if (t.count == 3)
                out += s.locale.monthName(date.month(), QLocale::ShortFormat);
            else if (t.count == 4)
                out += s.locale.monthName(date.month(), QLocale::LongFormat);
            else
                out += s.locale.monthName(date.month(), QLocale::LongFormat).left(1);
            break;
        case u'd':
            if (t.count == 1)
                out += QString::number(date.day());
            else if (t.count == 2)
                out += twoDigits(date.day());
            else
                out += s.locale.dayName(date.dayOfWeek(), t.count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case u'h': {
            int hour = time.hour();
            if (twelveHour)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            out += t.count == 1 ? QString::number(hour) : twoDigits(hour);
            break;
        }
        case u'n':
            out += t.count == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            break;
        case u's':
            out += t.count == 1 ? QString::number(time.second()) : twoDigits(time.second());
            break;
        case u'f':
            out += s.decimalSeparator;
            out += QString::number(time.msec()).rightJustified(3, u'0').left(t.count);
            break;
        case u'a':
            out += time.hour() < 12 ? TypeDetection::dayHalfText(s, false) : TypeDetection::dayHalfText(s, true);
            break;
        case u'p':
            out += time.hour() < 12 ? QStringLiteral("A") : QStringLiteral("P");
            break;
        case u'e': {
            const double total = t.elapsed == u'h' ? std::floor(totalSeconds / 3600.0)
                : t.elapsed == u'm'                ? std::floor(totalSeconds / 60.0)
                                                   : totalSeconds;
            out += QString::number(qint64(total)).rightJustified(t.count, u'0');
            break;
        }
        default:
            break;
        }
    }
    return out;
}

// Splits a number section into literals and placeholder groups, and measures it.
static std::vector<Piece> layoutNumberSection(const QString &section, NumberLayout &layout)
{
    std::vector<Piece> pieces;
    bool afterPoint = false;
    bool inExponent = false;
    auto addLiteral = [&pieces](const QString &text) {
        if (!pieces.empty() && pieces.back().kind == PieceKind::Literal)
            pieces.back().text += text;
        else
            pieces.push_back({ PieceKind::Literal, text });
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        QString literal;
        if (readLiteral(section, i, literal)) {
            addLiteral(literal);
            continue;
        }
        const QChar c = section[i];
        const bool placeholder = c == u'0' || c == u'#' || c == u'?';
        if (placeholder && inExponent) {
            if (c == u'0')
                ++layout.exponentDigits;
        } else if (placeholder && afterPoint) {
            layout.fraction += c;
            pieces.push_back({ PieceKind::Fraction, QString(c) });
        } else if (placeholder) {
            layout.integerPlaceholders = true;
            layout.integerZeros += c == u'0';
            layout.integerQuestions += c == u'?';
            if (pieces.empty() || pieces.back().kind != PieceKind::Integer)
                pieces.push_back({ PieceKind::Integer, QString() });
        } else if (c == u'.' && !afterPoint && !inExponent) {
            afterPoint = true;
            layout.hasPoint = true;
            pieces.push_back({ PieceKind::Point, QString() });
        } else if (c == u',' && !afterPoint && !inExponent) {
            // Between placeholders: grouping; after the last one: divide by a thousand.
            const bool followedByPlaceholder = i + 1 < section.size()
                && (section[i + 1] == u'0' || section[i + 1] == u'#' || section[i + 1] == u'?');
            if (followedByPlaceholder && layout.integerPlaceholders)
                layout.grouping = true;
            else if (layout.integerPlaceholders)
                ++layout.scaleThousands;
            else
                addLiteral(QStringLiteral(","));
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size()
            && (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            layout.scientific = true;
            layout.exponentPlus = section[i + 1] == u'+';
            inExponent = true;
            ++i;
            pieces.push_back({ PieceKind::Exponent, QString() });
        } else if (c == u'%') {
            ++layout.percent;
            addLiteral(QStringLiteral("%"));
        } else {
            addLiteral(QString(c));
        }
    }
    return pieces;
}

static QString groupThousands(const QString &digits, QChar separator)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

static QString formatNumberSection(double value, const QString &section, const TFormatSettings &s)
{
    NumberLayout layout;
    const std::vector<Piece> pieces = layoutNumberSection(section, layout);
    double scaled = std::fabs(value) * std::pow(100.0, layout.percent) / std::pow(1000.0, layout.scaleThousands);
    const int fractionDigits = int(layout.fraction.size());

    QString integerDigits;
    QString fractionText;
    QString exponentText;
    if (layout.scientific) {
        const QString e = QString::number(scaled, 'e', fractionDigits); // "1.00e+03"
        const qsizetype ePos = e.indexOf(u'e');
        const QString mantissa = e.left(ePos);
        integerDigits = mantissa.section(u'.', 0, 0);
        fractionText = mantissa.section(u'.', 1, 1);
        const int exponent = e.mid(ePos + 1).toInt();
        exponentText = (exponent < 0                 ? QStringLiteral("-")
                               : layout.exponentPlus ? QStringLiteral("+")
                                                     : QString())
            + QString::number(std::abs(exponent)).rightJustified(layout.exponentDigits, u'0');
    } else {
        const QString fixed = QString::number(scaled, 'f', fractionDigits);
        integerDigits = fixed.section(u'.', 0, 0);
        fractionText = fixed.section(u'.', 1, 1);
    }
    if (integerDigits == u"0" && layout.integerZeros == 0)
        integerDigits.clear();
    integerDigits = integerDigits.rightJustified(layout.integerZeros, u'0');
    if (layout.grouping)
        integerDigits = groupThousands(integerDigits, s.thousandSeparator);
    integerDigits = integerDigits.rightJustified(layout.integerZeros + layout.integerQuestions, u' ');

    // Optional fraction digits: '#' drops trailing zeros, '?' shows them as blanks.
    QString fraction = fractionText;
    for (qsizetype i = fraction.size() - 1; i >= 0 && fraction[i] == u'0'; --i) {
        if (layout.fraction[i] == u'#')
            fraction.chop(1);
        else if (layout.fraction[i] == u'?')
            fraction[i] = u' ';
        else
            break;
    }

    QString out;
    qsizetype fractionIndex = 0;
    for (const Piece &piece : pieces) {
        switch (piece.kind) {
        case PieceKind::Literal:
            out += piece.text;
            break;
        case PieceKind::Integer:
            out += integerDigits;
            integerDigits.clear();
            break;
        case PieceKind::Point:
            out += s.decimalSeparator;
            break;
        case PieceKind::Fraction:
            if (fractionIndex < fraction.size())
                out += fraction[fractionIndex];
            ++fractionIndex;
            break;
        case PieceKind::Exponent:
            out += u'E' + exponentText;
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------- public functions

namespace NumberFormatRender {

QString formatGeneral(double value, QChar decimalSeparator)
{
    if (value == 0.0)
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0) {
        // "1.5e+20" -> "1.5E+20", "1e-07" -> "1E-07".
        const QChar sign = text[e + 1];
        const QString digits = text.mid(e + 2);
        text = text.left(e) + u'E' + sign + digits.rightJustified(2, u'0');
    }
    if (decimalSeparator != u'.')
        text.replace(u'.', decimalSeparator);
    return text;
}

QString formatNumber(double value, const QString &format, const TFormatSettings &s)
{
    if (format.isEmpty() || format.compare(u"General", Qt::CaseInsensitive) == 0)
        return formatGeneral(value, s.decimalSeparator);
    const std::vector<QString> sections = splitSections(format);
    size_t index = 0;
    bool explicitNegative = false;
    if (value < 0 && sections.size() >= 2) {
        index = 1;
        explicitNegative = true;
    } else if (value == 0 && sections.size() >= 3) {
        index = 2;
    }
    const QString &section = sections[index];
    const bool minus = value < 0 && !explicitNegative;
    if (section.trimmed().compare(u"General", Qt::CaseInsensitive) == 0)
        return formatGeneral(explicitNegative ? -value : value, s.decimalSeparator);
    if (isDateSection(section))
        return formatDateSection(value, section, s);
    if (section.contains(u'/') || section.contains(u'@'))
        return formatGeneral(value, s.decimalSeparator); // fractions and text sections
    const QString shown = formatNumberSection(value, section, s);
    return minus ? u'-' + shown : shown;
}

} // namespace NumberFormatRender
