// SPDX-License-Identifier: GPL-3.0-or-later
// Reading an address list into a grid of cell texts: delimited text (CSV, tab-separated),
// XLSX, OpenDocument spreadsheets and XLS. What each cell means is the caller's business;
// this layer keeps every value as text, with each row's place in the source (the line of
// a text file, the row number of a sheet) so that messages and the source view can name it.
//
//   TTable table = readTable(QStringLiteral("list.csv"));
//   for (const TTableRow &row : table.rows)
//       ... row.cell(0), row.line ...
//
// A caller that needs each row only once (the converter's vCard output) gives a
// TTableRowVisitor instead, and the rows are never held together.
//
// Values become text as a user reads them in the program that wrote the file: numbers in
// full without a thousands separator ("15551234567", "3.25"), dates as yyyy-mm-dd (with
// " hh:mm:ss" when they hold a time of day), times as hh:mm:ss, booleans as TRUE/FALSE.
//
// Damage inside a table (an unbalanced quote, a row wider or narrower than the first, a
// cell beyond the sheet's last column) is a warning naming the file and the line; every
// other row is kept. ETableError is raised only for a file that is no table at all (empty,
// binary, a damaged archive, an unknown sheet) or one too large to hold in memory.
#pragma once

#include "CardimexError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// Raised by the table readers; the message names the file.
class ETableError : public CardimexError
{
public:
    using CardimexError::CardimexError;
};

enum class TTableFormat {
    Automatic, // by the file's content: a zip of a workbook, a compound file, else text
    DelimitedText,
    Xlsx,
    Ods,
    Xls,
};

// Whether the first row names the columns.
enum class TTableHeader { Detect, Present, Absent };

struct TTableReadOptions
{
    TTableFormat format = TTableFormat::Automatic;
    TTableHeader header = TTableHeader::Detect;
    // Delimited text: the separator; 0 finds it from the file (comma, semicolon, tab, pipe).
    QChar separator;
    // Delimited text without a byte-order mark that is not UTF-8 or UTF-16: its Windows
    // code page (1252, 1251, 932, ...); 0 takes the ANSI code page (CodePage::ansiCodePage).
    int codePage = 0;
    // Workbooks: the sheet by name (exact, then ignoring case), else by 0-based index in
    // the workbook's order (both given: the index where no sheet has the name); neither
    // given: the first sheet.
    QString sheetName;
    int sheetIndex = -1;
    // The memory the grid may take, in bytes; 0: four times the file's size plus 100 MB
    // (for XLSX and ODS the size of the parts read, once inflated).
    qint64 memoryLimit = 0;
    // The most bytes read from one part of a zip (a sheet's XML, the shared strings).
    qint64 maxInflatedSize = 1024ll * 1024 * 1024;
    // The most cells the grid holds (empty ones before a value included).
    qint64 maxCells = 50'000'000;
    // XLSX: the size of the pieces a sheet is cut into to be read beside each other; 0
    // takes the reader's own (2 MB, on a machine of two threads or more). Given, the
    // sheet is cut so even with one thread, so that tests and fuzzing reach that path on
    // small sheets.
    qsizetype xlsxPieceSize = 0;
};

// One row: its cell texts and where it begins in the source.
class TTableRow
{
public:
    // The 1-based line the row begins on (delimited text) or its 1-based row number in
    // the sheet.
    qsizetype line = 0;

    qsizetype size() const { return qsizetype(m_ends.size()); }
    // The cell's text; empty beyond the row's last cell.
    QStringView cell(qsizetype column) const;
    QString cellText(qsizetype column) const { return cell(column).toString(); }
    QStringList cells() const;
    bool isBlank() const; // no cell holds anything

    void append(QStringView text);
    // Appends count empty cells.
    void appendEmpty(qsizetype count);
    // Drops the empty cells at the end and gives back the room kept for growing.
    void finish();
    // The bytes the row holds (for the reader's memory bound).
    qint64 footprint() const;

private:
    QString m_text; // the cells one after another
    std::vector<quint32> m_ends; // where each cell ends in m_text
};

// A problem inside the table that lost no other row.
struct TTableWarning
{
    qsizetype line = 0; // 1-based line or row number; 0 for the file as a whole
    QString message; // names the file and the line
};

struct TTable
{
    QString sourceName; // the file's name as given (or as the caller named the bytes)
    TTableFormat format = TTableFormat::DelimitedText;
    std::vector<TTableRow> rows; // every row that holds a value, in order; the header first
    bool hasHeader = false; // rows[0] names the columns
    bool headerDetected = false; // hasHeader was decided by looking at the rows
    qsizetype columnCount = 0; // the widest row's width
    std::vector<TTableWarning> warnings;

    // Delimited text: the separator and the encoding it was read in ("UTF-8", "UTF-16LE",
    // "UTF-16BE", "windows-1252", ...).
    QChar separator;
    QString encoding;
    // Workbooks: every sheet's name in the workbook's order and the one read.
    QStringList sheetNames;
    QString sheetName;

    // The header row, or null without one.
    const TTableRow *header() const { return hasHeader && !rows.empty() ? &rows.front() : nullptr; }
    // The rows below the header.
    qsizetype firstDataRow() const { return hasHeader ? 1 : 0; }
};

// Takes the rows of a table as they are read, instead of the table keeping them.
class TTableRowVisitor
{
public:
    virtual ~TTableRowVisitor() = default;
    // Each row that holds a value, in order; table is the one being read, its rows empty
    // and its source's details (name, format, encoding, sheet) filled.
    virtual void row(const TTable &table, TTableRow &&row) = 0;
    // Every row handed so far is void: the table is read again from its first row.
    virtual void rewind() = 0;
};

// Reads a file; the format is found from its content unless the options name it.
TTable readTable(const QString &path, const TTableReadOptions &options = {});
// The same, each row handed to the visitor as it is read (the memory bound still counts
// them, as if they were kept). The table returned has no rows and no header decided
// (decideTableHeader does that over the first rows); its columnCount is the widest row's,
// and its warnings are every row's.
TTable readTable(const QString &path, const TTableReadOptions &options, TTableRowVisitor &visitor);
TTable readTable(
    const QByteArray &bytes, const QString &sourceName, const TTableReadOptions &options, TTableRowVisitor &visitor);

// What a table reader decides once its rows are read: the widest row's width, and whether
// the first row is a header (by the option, or by looking at the first 51 rows). The
// rows need go no further than those to decide as over the whole table.
void decideTableHeader(TTable &table, TTableHeader header);
constexpr qsizetype HeaderDetectionRows = 51;
// Reads bytes already in memory; sourceName names them in messages.
TTable readTable(const QByteArray &bytes, const QString &sourceName, const TTableReadOptions &options = {});

// The format the content shows (never Automatic): a zip holding xl/workbook.xml is XLSX,
// one with an OpenDocument spreadsheet's mimetype is ODS, a compound file is XLS, anything
// else is delimited text.
TTableFormat detectTableFormat(const QByteArray &bytes);
