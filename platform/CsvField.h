// SPDX-License-Identifier: GPL-3.0-or-later
// One field of delimited text, as the conversion's CSV file and clipboard table and the
// workbook's tab-separated text write it: the one rule of when a field goes in double
// quotes, and how.
#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace CsvField {

// Whether a field of twelve or more of the digits 0-9 alone goes in quotes. A spreadsheet
// program opening a CSV file shows such a field ("004915112345678") as a rounded number
// in exponent form; quoted, it keeps its digits. Outputs that never did so keep them bare.
enum class DigitRuns { Bare, Quoted };

// Longest run of the digits 0-9 written bare under DigitRuns::Quoted.
constexpr qsizetype maxBareDigits = 11;

// A character that puts a field in quotes: a line break, a double quote, the separator.
// The separator counts whatever its code: above U+00FF too, a bare one inside a field
// would split that field in two when the file is read back. Otherwise only characters up
// to U+00FF are special or digits (a fullwidth quote or Arabic-Indic digits are not).
constexpr bool isSpecial(char16_t c, char16_t separator)
{
    return c == u'\n' || c == u'\r' || c == u'"' || c == separator;
}

constexpr bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Whether a spreadsheet program opening the text could take the field for a formula (CSV
// injection, CWE-1236): it begins with "=", "+", "-", "@", a tab, a carriage return or
// NUL. A field made only of digits, spaces and "+-()./" ("+1 (555) 0100", "-", "-5") is
// a telephone number or a number and needs no guard; any other character after such a
// start ("-2+3+cmd|' /C calc'!A0", "+1+HYPERLINK(...)") does.
inline bool needsFormulaGuard(QStringView field)
{
    if (field.isEmpty())
        return false;
    switch (field.front().unicode()) {
    case u'=':
    case u'@':
    case u'\t':
    case u'\r':
    case u'\0':
        return true;
    case u'+':
    case u'-':
        for (QChar c : field) {
            const char16_t u = c.unicode();
            if (!(isDigit(u) || u == u' ' || u == u'+' || u == u'-' || u == u'(' || u == u')' || u == u'.'
                    || u == u'/'))
                return true;
        }
        return false;
    default:
        return false;
    }
}

// The field with a leading apostrophe when it needs the guard: spreadsheet programs show
// such a field as text.
inline QString guardFormula(const QString &field)
{
    return needsFormulaGuard(field) ? u'\'' + field : field;
}

// What a NUL in a field is written as: no output holds the raw byte (a reader of C
// strings would end the field there), and the replacement character shows where it was.
constexpr char16_t nulReplacement = 0xFFFD;

// The rule: whether a field of size code units goes in quotes, given whether it holds a
// special character and whether it is digits alone.
constexpr bool needsQuotes(bool special, bool allDigits, qsizetype size, DigitRuns digits)
{
    return special || (digits == DigitRuns::Quoted && allDigits && size > maxBareDigits);
}

// Writes the field at out, each code unit passed through map (the identity for text,
// a code page's table for bytes), a NUL as nulReplacement, and returns the end: as it is, or in double quotes with
// every double quote doubled. Room for 2 * size + 2 units is needed. One pass copies the
// field and finds out whether it needs quotes; the rare field that does is written again.
// This is the large conversions' hot path (a call per cell of 100,000 contacts).
template <typename Unit, typename Map>
Unit *write(Unit *out, QStringView field, char16_t separator, DigitRuns digits, const Map &map)
{
    const char16_t *from = field.utf16();
    const char16_t *end = from + field.size();
    Unit *start = out;
    bool special = false;
    bool allDigits = true;
    for (const char16_t *p = from; p != end; ++p) {
        special = special || isSpecial(*p, separator);
        allDigits = allDigits && isDigit(*p);
        *out++ = map(*p ? *p : nulReplacement);
    }
    if (!needsQuotes(special, allDigits, field.size(), digits))
        return out;
    out = start;
    *out++ = map(u'"');
    for (const char16_t *p = from; p != end; ++p) {
        *out++ = map(*p ? *p : nulReplacement);
        if (*p == u'"')
            *out++ = map(u'"');
    }
    *out++ = map(u'"');
    return out;
}

// Whether the field goes in quotes.
inline bool needsQuotes(QStringView field, QChar separator, DigitRuns digits)
{
    bool special = false;
    bool allDigits = true;
    for (QChar c : field) {
        special = special || isSpecial(c.unicode(), separator.unicode());
        allDigits = allDigits && isDigit(c.unicode());
    }
    return needsQuotes(special, allDigits, field.size(), digits);
}

// Appends the field to out as write gives it.
inline void append(QString &out, QStringView field, QChar separator, DigitRuns digits)
{
    const qsizetype used = out.size();
    out.resize(used + 2 * field.size() + 2);
    auto *begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *end = write(begin + used, field, separator.unicode(), digits, [](char16_t c) { return c; });
    out.resize(end - begin);
}

// The field as written; the field itself, shared, when it needs no quotes (most do not).
inline QString quoted(const QString &field, QChar separator, DigitRuns digits)
{
    if (!needsQuotes(field, separator, digits) && !field.contains(QChar(u'\0')))
        return field;
    QString out;
    append(out, field, separator, digits);
    return out;
}

} // namespace CsvField
