// Text form of the export table: one cell quoted as it goes into a line of a CSV file or
// of the clipboard text, and a line joined from its cells.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

// A routine applied to each cell before joining (QuoteCSVField bound to a separator).
using TCSVFieldRoutine = std::function<QString(const QString &)>;

// The cell as it goes into a line: every double quote doubled, and the whole cell put in
// double quotes when it holds a line feed, a carriage return, a double quote or the
// separator, or is 12 or more of the digits 0-9 alone. Only characters up to U+00FF
// are special or digits. The empty text stays empty.
QString QuoteCSVField(const QString &s, QChar separator);
// The same with the list separator of the regional settings in force.
QString QuoteCSVField(const QString &s);

// The cells in order, each passed through routine when one is given, with separator
// between neighbours (none before the first or after the last).
QString JoinCSVFields(
    const QString &separator, const QStringList &cells, const TCSVFieldRoutine &routine = TCSVFieldRoutine());

// Longest run of the digits 0-9 written bare: a spreadsheet program shows 12 digits or
// more ("004915112345678") as a rounded number in exponent form, so such cells go in quotes.
constexpr qsizetype MaxBareCSVDigits = 11;

// A character that puts a cell in quotes: a line break, a double quote, the separator.
// The separator counts whatever its code: above U+00FF too, a bare one inside a cell
// would split that cell in two when the file is read back.
constexpr bool IsCSVSpecial(char16_t c, char16_t separator)
{
    return c == u'\n' || c == u'\r' || c == u'"' || c == separator;
}

// Whether QuoteCSVField puts the cell in double quotes (any double quote inside does).
bool CSVFieldNeedsQuotes(const QString &s, QChar separator);

// Appends cell to out as QuoteCSVField would give it, without a temporary string: the
// hot path of a large conversion.
void AppendCSVField(QString &out, const QString &s, QChar separator);
