// SPDX-License-Identifier: GPL-3.0-or-later
// Type detection of cell texts: what a typed text means in a cell. The texts values show
// by their number formats are NumberFormatRender's.
//
// Detection runs once per cell of every conversion (two million cells for a large address
// book), so it first scans the characters once and only parses what could succeed: names,
// e-mail addresses and telephone numbers leave after that scan without a parse.
#include "TypeDetection.h"

#include "DateTime.h"

#include <QDate>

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

QString TypeDetection::dayHalfText(const TFormatSettings &s, bool afternoon)
{
    const QString &given = afternoon ? s.pmDesignator : s.amDesignator;
    return given.isEmpty() ? (afternoon ? QStringLiteral("PM") : QStringLiteral("AM")) : given;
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
    std::vector<QString> months; // lower-case, 12 long then 12 short names (index % 12)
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
        if (rest.compare(TypeDetection::dayHalfText(s, false), Qt::CaseInsensitive) == 0)
            halfDay = 0;
        else if (rest.compare(TypeDetection::dayHalfText(s, true), Qt::CaseInsensitive) == 0)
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
    int value = 0; // number, month 1..12 or the separator character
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
    const bool halfDay = afterFirst.contains(TypeDetection::dayHalfText(s, false), Qt::CaseInsensitive)
        || afterFirst.contains(TypeDetection::dayHalfText(s, true), Qt::CaseInsensitive);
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
