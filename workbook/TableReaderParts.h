// SPDX-License-Identifier: GPL-3.0-or-later
// The table readers' shared pieces: the builder that collects rows within the memory
// bound, the wording of messages, and how numbers and dates become text.
#pragma once

#include "TableReader.h"

#include <QIODevice>

namespace TableReading {

// "list.csv" in quotes, or "the table data" for unnamed bytes.
QString sourceLabel(const QString &sourceName);
// "Cannot read "list.csv": <reason>"
QString cannotRead(const QString &sourceName, const QString &reason);
[[noreturn]] void fail(const QString &sourceName, const QString &reason);

// Collects the rows of a table, counting the memory they take against the limit.
class TableBuilder
{
public:
    TableBuilder(TTable &table, const TTableReadOptions &options, qint64 inputSize, TTableRowVisitor *visitor = nullptr)
        : m_table(table)
        , m_visitor(visitor)
        , m_limit(options.memoryLimit > 0 ? options.memoryLimit : 4 * inputSize + (100ll << 20))
        , m_limitByInput(options.memoryLimit <= 0)
        , m_maxCells(options.maxCells)
    { }

    // Keeps a row unless it is blank (then only its line counted as read); with a visitor,
    // hands it over instead.
    void addRow(TTableRow &&row);
    // Whether rows go to a visitor rather than into the table.
    bool visiting() const { return m_visitor != nullptr; }
    // The widest row's width so far.
    qsizetype columnCount() const { return m_columnCount; }
    // Memory taken outside the rows (shared strings); checked against the same limit.
    void charge(qint64 bytes);
    // A zip's parts are bounded by their size once inflated: the limit grows to four
    // times that plus 100 MB unless the options set it.
    void allowInflated(qint64 inflatedSize);
    void warn(qsizetype line, const QString &message);
    // What the builder holds at a point, and back to it (a sheet read in pieces that is to
    // be read in one piece after all).
    struct Mark
    {
        size_t rows = 0, warnings = 0;
        qint64 used = 0, cells = 0;
        qsizetype columnCount = 0;
    };
    Mark mark() const { return { m_handed, m_table.warnings.size(), m_used, m_cells, m_columnCount }; }
    void rollBack(const Mark &mark);
    TTable &table() { return m_table; }
    qint64 used() const { return m_used; }
    qint64 limit() const { return m_limit; }

private:
    void check();

    TTable &m_table;
    TTableRowVisitor *m_visitor;
    size_t m_handed = 0; // the rows kept or handed over
    qsizetype m_columnCount = 0;
    qint64 m_limit;
    bool m_limitByInput;
    qint64 m_maxCells;
    qint64 m_used = 0;
    qint64 m_cells = 0;
};

// A number as text: whole numbers in full ("15551234567"), others with up to 15
// significant digits and no exponent where one is not needed ("0.125", "1E+20").
QString numberText(double value);
// A whole number under a format of zeros alone ("00000", which keeps a postal code's or a
// telephone number's leading zeros): the digits padded to the format's width, as the
// spreadsheet shows them. The format's width, or 0 for any other format.
int zeroPaddedWidth(QStringView formatCode);
QString paddedNumberText(double value, int width);

enum class SerialKind { Date, DateTime, Time };
// A spreadsheet serial day number (days since 1899-12-30, the 1900 system's leap-year
// quirk below day 61 honoured; date1904 for the 1904 system) as yyyy-mm-dd,
// yyyy-mm-dd hh:mm:ss or hh:mm:ss. A date with no time of day is written without one.
// Empty when the serial lies outside years 1..9999.
QString serialText(double serial, bool date1904, SerialKind kind);
// Whether a number format's code shows a date or a time (what lies in quotes, brackets
// and after a backslash does not count), and which.
bool numberFormatIsDate(const QString &formatCode, SerialKind &kind);
// The built-in number formats 14-22 and 45-47.
bool builtInFormatIsDate(int id, SerialKind &kind);

// The readers of each format; each fills table.rows and may add warnings.
// mapped: bytes lie in a mapped file whose pages may be given back once read.
void readDelimitedText(QByteArray bytes, bool mapped, const TTableReadOptions &options, TableBuilder &builder);
void readXlsx(QIODevice &device, const TTableReadOptions &options, TableBuilder &builder);
void readOds(QIODevice &device, const TTableReadOptions &options, TableBuilder &builder);
void readXls(const QString &path, const TTableReadOptions &options, TableBuilder &builder);

// Picks the sheet the options name from the workbook's sheets; fails naming the file.
int chooseSheet(const QStringList &names, const TTableReadOptions &options, const QString &sourceName);

} // namespace TableReading
