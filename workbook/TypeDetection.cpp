// Type detection of cell texts and the number-format engine for displayed texts.
//
// Detection runs once per cell of every conversion (two million cells for a large address
// book), so it first scans the characters once and only parses what could succeed: names,
// e-mail addresses and telephone numbers leave after that scan without a parse.
#include "TypeDetection.h"

#include "DateTime.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

// ---------------------------------------------------------------- static helpers

static bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

static bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

static QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

static QString designator(const QString &given, const char16_t *fallback)
{
    return given.isEmpty() ? QString::fromUtf16(fallback) : given;
}

// Order of day, month and year in the short-date pattern, e.g. "dmy"; "mdy" when unknown.
static std::array<char, 3> dateOrder(const QString &pattern)
{
    std::array<char, 3> order { 0, 0, 0 };
    int filled = 0;
    for (QChar c : pattern) {
        const char16_t lower = c.toLower().unicode();
        if (lower != u'd' && lower != u'm' && lower != u'y')
            continue;
        const char letter = static_cast<char>(lower);
        bool seen = false;
        for (int i = 0; i < filled; ++i)
            seen = seen || order[size_t(i)] == letter;
        if (!seen && filled < 3)
            order[size_t(filled++)] = letter;
    }
    if (filled != 3)
        return { 'm', 'd', 'y' };
    return order;
}

// Month and weekday names of a locale, kept between calls: building them costs far more
// than a detection, and the locale only changes when the user changes the settings.
struct NameTable
{
    QLocale locale = QLocale::c();
    bool built = false;
    std::vector<QString> months;   // lower-case, 12 long then 12 short names (index % 12)
    std::vector<QString> weekdays; // lower-case long and short names
};

static void addName(std::vector<QString> &names, QString name)
{
    name = name.toLower();
    while (name.endsWith(u'.'))
        name.chop(1);
    names.push_back(name);
}

// Built on first use and again when the locale changes; comparing locales is cheap.
static const NameTable &namesFor(const QLocale &locale)
{
    static thread_local NameTable table; // one per thread: rows are prepared on several
    if (table.built && table.locale == locale)
        return table;
    table = NameTable();
    table.locale = locale;
    table.built = true;
    for (QLocale::FormatType type : { QLocale::LongFormat, QLocale::ShortFormat }) {
        for (int month = 1; month <= 12; ++month)
            addName(table.months, locale.monthName(month, type));
        for (int day = 1; day <= 7; ++day)
            addName(table.weekdays, locale.dayName(day, type));
    }
    return table;
}

static int findName(const std::vector<QString> &names, QStringView word)
{
    for (size_t i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        if (name.size() == word.size() && word.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// Two-digit years: 00-29 are this century, 30-99 the last (the spreadsheet convention).
static int fullYear(int year, int digits)
{
    if (digits > 2)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

static int currentYear()
{
    return DateTime::toDate(DateTime::now()).year();
}

// Reads a run of ASCII digits (at most maxDigits) at pos.
static bool readDigits(QStringView text, qsizetype &pos, int maxDigits, int &value, int &digits)
{
    value = 0;
    digits = 0;
    while (pos < text.size() && isAsciiDigit(text[pos])) {
        if (++digits > maxDigits)
            return false;
        value = value * 10 + (text[pos].unicode() - u'0');
        ++pos;
    }
    return digits > 0;
}

// "h:mm", "h:mm:ss", "h:mm:ss.5", each optionally followed by AM or PM: the fraction of a day.
static bool parseTime(QStringView text, const TFormatSettings &s, double &fraction)
{
    qsizetype pos = 0;
    int hour = 0, minute = 0, second = 0, digits = 0;
    if (!readDigits(text, pos, 2, hour, digits) || pos >= text.size() || text[pos] != s.timeSeparator)
        return false;
    ++pos;
    if (!readDigits(text, pos, 2, minute, digits))
        return false;
    double secondFraction = 0.0;
    if (pos < text.size() && text[pos] == s.timeSeparator) {
        ++pos;
        if (!readDigits(text, pos, 2, second, digits))
            return false;
        if (pos < text.size() && text[pos] == s.decimalSeparator) {
            ++pos;
            double scale = 0.1;
            int fractionDigits = 0;
            while (pos < text.size() && isAsciiDigit(text[pos])) {
                secondFraction += (text[pos].unicode() - u'0') * scale;
                scale /= 10;
                ++pos;
                ++fractionDigits;
            }
            if (fractionDigits == 0)
                return false;
        }
    }
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    const QStringView rest = trimBlanks(text.mid(pos));
    int halfDay = -1; // -1 no designator, 0 AM, 1 PM
    if (!rest.isEmpty()) {
        if (rest.compare(designator(s.amDesignator, u"AM"), Qt::CaseInsensitive) == 0)
            halfDay = 0;
        else if (rest.compare(designator(s.pmDesignator, u"PM"), Qt::CaseInsensitive) == 0)
            halfDay = 1;
        else
            return false;
    }
    if (halfDay >= 0) {
        if (hour > 12)
            return false;
        hour = hour % 12 + (halfDay == 1 ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    fraction = (hour * 3600.0 + minute * 60.0 + second + secondFraction) / 86400.0;
    return true;
}

struct DateToken
{
    enum Kind { Number, Month, Separator } kind = Number;
    int value = 0;  // number, month 1..12 or the separator character
    int digits = 0;
};

// A date text has a handful of tokens; a fixed list keeps the common case free of allocations.
struct DateTokens
{
    std::array<DateToken, 16> items;
    size_t count = 0;

    bool push(DateToken token)
    {
        if (count == items.size())
            return false;
        items[count++] = token;
        return true;
    }
    const DateToken *begin() const { return items.data(); }
    const DateToken *end() const { return items.data() + count; }
};

// Splits a date text into numbers, month names and separators; a weekday name is skipped
// at the start ("Sunday, May 16, 2004"). False at the first word that is neither.
static bool tokenizeDate(QStringView text, const TFormatSettings &s, DateTokens &tokens, bool &hasMonthName)
{
    hasMonthName = false;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const QChar c = text[pos];
        if (isAsciiDigit(c)) {
            int value = 0, digits = 0;
            if (!readDigits(text, pos, 4, value, digits))
                return false;
            if (!tokens.push({ DateToken::Number, value, digits }))
                return false;
        } else if (c.isLetter()) {
            qsizetype end = pos;
            while (end < text.size() && text[end].isLetter())
                ++end;
            const QStringView word = text.mid(pos, end - pos);
            const NameTable &names = namesFor(s.locale);
            const int month = findName(names.months, word);
            if (month >= 0) {
                if (hasMonthName)
                    return false;
                hasMonthName = true;
                if (!tokens.push({ DateToken::Month, month % 12 + 1, 0 }))
                    return false;
            } else if (!(tokens.count == 0 && findName(names.weekdays, word) >= 0)) {
                return false;
            }
            pos = end;
        } else {
            if (!tokens.push({ DateToken::Separator, c.unicode(), 0 }))
                return false;
            ++pos;
        }
    }
    return true;
}

static bool makeDate(int year, int yearDigits, int month, int day, QDate &date)
{
    date = QDate(fullYear(year, yearDigits), month, day);
    return date.isValid();
}

// "16/05/2004", "05/16", "5/2004" with the regional separator in the regional order.
static bool numericDate(const DateTokens &tokens, const TFormatSettings &s, QDate &date)
{
    std::array<const DateToken *, 3> numbers {};
    size_t numberCount = 0;
    for (size_t i = 0; i < tokens.count; ++i) {
        const DateToken &token = tokens.items[i];
        const bool wantNumber = i % 2 == 0;
        if (wantNumber != (token.kind == DateToken::Number))
            return false;
        if (!wantNumber && token.value != s.dateSeparator.unicode())
            return false;
        if (wantNumber) {
            if (numberCount == numbers.size())
                return false;
            numbers[numberCount++] = &token;
        }
    }
    if (tokens.count % 2 == 0)
        return false;
    const std::array<char, 3> order = dateOrder(s.shortDateFormat);
    if (numberCount == 3) {
        int day = 0, month = 0, year = 0, yearDigits = 0;
        for (size_t i = 0; i < 3; ++i) {
            if (order[i] == 'd')
                day = numbers[i]->value;
            else if (order[i] == 'm')
                month = numbers[i]->value;
            else {
                year = numbers[i]->value;
                yearDigits = numbers[i]->digits;
            }
        }
        return makeDate(year, yearDigits, month, day, date);
    }
    if (numberCount != 2)
        return false;
    const DateToken &a = *numbers[0];
    const DateToken &b = *numbers[1];
    // A year (four digits, or above 31) makes it a month and year: "5/2004", "2004/5".
    if (b.digits > 2 || b.value > 31)
        return makeDate(b.value, b.digits, a.value, 1, date);
    if (a.digits > 2 || a.value > 31)
        return makeDate(a.value, a.digits, b.value, 1, date);
    // Otherwise day and month of this year, in the regional order of the two.
    const bool dayFirst = order[0] == 'd' || (order[0] == 'y' && order[1] == 'd');
    return makeDate(currentYear(), 4, dayFirst ? b.value : a.value, dayFirst ? a.value : b.value, date);
}

// "16 May 2004", "May 16, 2004", "16-May-04", "May 2004".
static bool namedMonthDate(const DateTokens &tokens, const TFormatSettings &s, QDate &date)
{
    int month = 0;
    std::array<const DateToken *, 2> numbers {};
    size_t numberCount = 0;
    for (const DateToken &token : tokens) {
        if (token.kind == DateToken::Month) {
            month = token.value;
        } else if (token.kind == DateToken::Number) {
            if (numberCount == numbers.size())
                return false;
            numbers[numberCount++] = &token;
        } else {
            const QChar sep(token.value);
            if (sep != u' ' && sep != u',' && sep != u'.' && sep != u'-' && sep != s.dateSeparator)
                return false;
        }
    }
    if (numberCount == 1) {
        const DateToken &n = *numbers[0];
        if (n.digits > 2 || n.value > 31)
            return makeDate(n.value, n.digits, month, 1, date);
        return makeDate(currentYear(), 4, month, n.value, date);
    }
    if (numberCount != 2)
        return false;
    const DateToken *day = numbers[0];
    const DateToken *year = numbers[1];
    if (day->digits > 2 || day->value > 31)
        std::swap(day, year);
    return makeDate(year->value, year->digits, month, day->value, date);
}

static bool parseDate(QStringView text, const TFormatSettings &s, QDate &date)
{
    DateTokens tokens;
    bool hasMonthName = false;
    if (!tokenizeDate(text, s, tokens, hasMonthName) || tokens.count == 0)
        return false;
    return hasMonthName ? namedMonthDate(tokens, s, date) : numericDate(tokens, s, date);
}

// The range of days that both the 1900 and the 1904 date systems can hold, widened by
// the 2924 days between them.
static bool inDateRange(double days)
{
    return days >= -657435.0 - 2924.0 && days <= 2958466.0 + 2924.0;
}

// ---------------------------------------------------------------- number formatting

namespace {

// One section of a format text, its parts found once.
struct NumberLayout
{
    int integerZeros = 0;     // '0' placeholders before the point
    int integerQuestions = 0; // '?' placeholders before the point
    bool integerPlaceholders = false;
    QString fraction;         // placeholders after the point, in order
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
    const QDateTime when = DateTime::toDateTime(days);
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
            out += time.hour() < 12 ? designator(s.amDesignator, u"AM") : designator(s.pmDesignator, u"PM");
            break;
        case u'p':
            out += time.hour() < 12 ? QStringLiteral("A") : QStringLiteral("P");
            break;
        case u'e': {
            const double total = t.elapsed == u'h' ? std::floor(totalSeconds / 3600.0)
                : t.elapsed == u'm'                 ? std::floor(totalSeconds / 60.0)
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
        exponentText = (exponent < 0 ? QStringLiteral("-") : layout.exponentPlus ? QStringLiteral("+") : QString())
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

namespace TypeDetection {

bool parseNumber(QStringView text, QChar decimalSeparator, double &value)
{
    const QStringView t = trimBlanks(text);
    // Long enough for any double written out; longer digit runs are not worth a parse.
    char buffer[128];
    if (t.isEmpty() || t.size() >= qsizetype(sizeof buffer))
        return false;
    qsizetype pos = 0;
    size_t length = 0;
    if (t[pos] == u'+' || t[pos] == u'-') {
        if (t[pos] == u'-')
            buffer[length++] = '-';
        ++pos;
    }
    int mantissaDigits = 0;
    bool point = false;
    for (; pos < t.size(); ++pos) {
        const QChar c = t[pos];
        if (isAsciiDigit(c)) {
            buffer[length++] = char(c.unicode());
            ++mantissaDigits;
        } else if (c == decimalSeparator && !point) {
            buffer[length++] = '.';
            point = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (pos < t.size() && (t[pos] == u'e' || t[pos] == u'E')) {
        buffer[length++] = 'e';
        ++pos;
        if (pos < t.size() && (t[pos] == u'+' || t[pos] == u'-'))
            buffer[length++] = char(t[pos++].unicode());
        int exponentDigits = 0;
        for (; pos < t.size() && isAsciiDigit(t[pos]); ++pos, ++exponentDigits)
            buffer[length++] = char(t[pos].unicode());
        if (exponentDigits == 0)
            return false;
    }
    if (pos != t.size())
        return false;
    double parsed = 0.0;
    const auto result = std::from_chars(buffer, buffer + length, parsed);
    if (result.ec != std::errc() || result.ptr != buffer + length || !std::isfinite(parsed))
        return false;
    value = parsed == 0.0 ? 0.0 : parsed; // no negative zero from "-0"
    return true;
}

bool parseDateTime(QStringView text, const TFormatSettings &s, double &value)
{
    const QStringView t = trimBlanks(text);
    if (t.isEmpty())
        return false;
    QStringView datePart = t;
    double timeFraction = 0.0;
    bool hasTime = false;
    const qsizetype separator = s.timeSeparator == s.dateSeparator ? -1 : t.indexOf(s.timeSeparator);
    if (separator > 0) {
        // The time starts at the hour's digits; a date before it is set apart by a blank.
        qsizetype start = separator;
        while (start > 0 && isAsciiDigit(t[start - 1]))
            --start;
        if (start == separator || (start > 0 && !isBlank(t[start - 1])))
            return false;
        if (!parseTime(t.mid(start), s, timeFraction))
            return false;
        hasTime = true;
        datePart = trimBlanks(t.left(start));
    }
    double days = timeFraction;
    if (!datePart.isEmpty()) {
        QDate date;
        if (!parseDate(datePart, s, date))
            return false;
        days = DateTime::fromDate(date);
        days = days >= 0 ? days + timeFraction : days - timeFraction;
    } else if (!hasTime) {
        return false;
    }
    if (!inDateRange(days))
        return false;
    value = serialFromDays(days);
    return true;
}

int dateFormatId(QStringView text, const TFormatSettings &s)
{
    int dateSeparators = 0;
    qsizetype afterDate = 0;
    for (qsizetype i = 0; i < text.size() && dateSeparators < 3; ++i) {
        if (text[i] == s.dateSeparator) {
            ++dateSeparators;
            afterDate = i + 1;
        }
    }
    int timeSeparators = 0;
    for (qsizetype i = afterDate; i < text.size() && timeSeparators < 3; ++i)
        timeSeparators += text[i] == s.timeSeparator;
    if (dateSeparators >= 2)
        return timeSeparators == 0 ? 14 : 22;
    if (dateSeparators == 1)
        return timeSeparators == 0 ? 17 : 22;
    if (timeSeparators == 0)
        return 22;
    const QStringView afterFirst = text.mid(1);
    const bool halfDay = afterFirst.contains(designator(s.amDesignator, u"AM"), Qt::CaseInsensitive)
        || afterFirst.contains(designator(s.pmDesignator, u"PM"), Qt::CaseInsensitive);
    if (timeSeparators == 1)
        return halfDay ? 18 : 20;
    return halfDay ? 19 : 21;
}

double serialFromDays(double days)
{
    // The 1900 system counts a 29 February 1900 that never was: serials of the first two
    // months are one below the day count, so 1 January 1900 is 1 and 28 February is 59.
    return days > 1.0 && days < 61.0 ? days - 1.0 : days;
}

double daysFromSerial(double serial)
{
    if (serial >= 1.0 && serial < 60.0)
        return serial + 1.0;
    if (serial >= 60.0 && serial < 61.0)
        return serial; // the serial of 29 February 1900 shows as 28 February
    return serial;
}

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

TDetectedValue detect(const QString &text, const TFormatSettings &s)
{
    TDetectedValue result;
    if (text.isEmpty())
        return result;

    // One pass over the characters decides which parses could succeed at all.
    bool digit = false, nonDigit = false, numberLike = true, lineFeed = false, at = false;
    for (QChar c : text) {
        if (isAsciiDigit(c)) {
            digit = true;
            continue;
        }
        nonDigit = true;
        if (c == u'\n')
            lineFeed = true;
        else if (c == u'@')
            at = true;
        if (!(isBlank(c) || c == u'+' || c == u'-' || c == u'%' || c == u'e' || c == u'E' || c == s.decimalSeparator))
            numberLike = false;
    }
    result.wrapText = lineFeed;
    const bool formulaLike = text.size() > 1 && (text[0] == u'=' || text[0] == u'{');
    if (formulaLike || lineFeed || at) {
        result.kind = TDetectedKind::String;
        return result;
    }

    if (digit && numberLike) {
        // Numbers and percentages: "12345", "+15551234567", "12,5 %", "1e3".
        const QStringView trimmed = trimBlanks(text);
        QStringView number = text;
        const bool percent = !trimmed.isEmpty() && (trimmed.front() == u'%' || trimmed.back() == u'%');
        if (percent)
            number = trimmed.front() == u'%' ? trimmed.mid(1) : trimmed.chopped(1);
        double value = 0.0;
        if (parseNumber(number, s.decimalSeparator, value)) {
            result.kind = TDetectedKind::Number;
            result.number = percent ? value / 100.0 : value;
            if (QStringView(text).mid(1).contains(u'e', Qt::CaseInsensitive))
                result.numberFormat = 11;
            else if (percent)
                result.numberFormat = text.contains(s.decimalSeparator) ? 10 : 9;
            return result;
        }
    }

    if ((text.size() == 4 || text.size() == 5) && !digit) {
        if (text.compare(u"TRUE", Qt::CaseInsensitive) == 0 || text.compare(u"FALSE", Qt::CaseInsensitive) == 0) {
            result.kind = TDetectedKind::Boolean;
            result.boolean = text.size() == 4;
            return result;
        }
    }

    if (digit && nonDigit) {
        double serial = 0.0;
        if (parseDateTime(text, s, serial)) {
            result.kind = TDetectedKind::Date;
            result.number = serial;
            return result;
        }
    }
    result.kind = TDetectedKind::String;
    return result;
}

} // namespace TypeDetection
