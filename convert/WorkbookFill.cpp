// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook filled from the export table. See Conversion.h.
#include "Conversion.h"

#include "ExcelFile.h"
#include "OrderedBatches.h"
#include "TypeDetection.h"
#include "WorkbookModel.h"
#include "vCard.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The built-in number format of a date without a time (the reader's short date).
constexpr int DateOnlyFormat = 14;
// 1 January 1900, the first day a workbook holds, as a day count since 30 December 1899.
constexpr double FirstWorkbookDay = 2;

// A cell as the text it is: no type detection, so "007", "+0100", "1e3", "3.0" and
// "TRUE" stay as they were read; a text of several lines wraps, as typed ones do.
void prepareText(TExcelFile::TPreparedCell &cell, const QString &text, const TFormatSettings &settings)
{
    TExcelFile::PrepareCell(cell, text, true, settings);
    cell.value.wrapText = text.contains(u'\n');
}

// Rows between two progress calls: often enough for a live progress line and for the
// window to paint, rare enough to cost nothing.
constexpr qsizetype ProgressStep = 4096;

// The rows of a workbook are made on the worker pool, a batch of contacts at a time,
// ahead of the thread that stores them in order (OrderedBatches.h): a contact's cells
// and their shared-string hashes take longer than storing them.
constexpr qsizetype BatchRows = 256;

// Rows stored between two writes of the rows ahead (XLSX): enough for the sheet's XML to
// be made on the worker pool in batches and for few waits on it, few enough to take little
// room (about 3 MB of cells). 100,000 generated contacts pinned to two cores, medians of
// 11 interleaved: 0.813 s at 16,384 rows, 0.831 s at 4,096, 0.815 s holding every row.
constexpr qsizetype AheadRows = 16384;

struct PreparedRow
{
    bool skipped = false; // no contact: no row
    int tooLong = 0; // the texts longer than a cell holds, left out
    std::vector<TExcelFile::TPreparedCell> cells;
    int stored = 0; // the cells that are not empty: the row's cells in the workbook
};

// A date column's cell: the day as a number in the date-only format, when the workbook
// can hold the day (1 January 1900 or later); else false, for its text.
bool prepareDate(TExcelFile::TPreparedCell &cell, const TTableColumns &columns, const TvContact &contact, int column)
{
    const std::optional<TDateTime> date = columns.cellDate(contact, column);
    if (!date)
        return false;
    const double day = std::floor(*date); // the date only: a time of day is dropped
    if (day < FirstWorkbookDay)
        return false;
    const double serial = TypeDetection::serialFromDays(day);
    cell.text.clear();
    cell.value = TDetectedValue { TDetectedKind::Number, serial, false, DateOnlyFormat, false };
    cell.hash = 0;
    return true;
}

// The rows of contacts[first, first + BatchRows) into rows; line is the maker's own.
void prepareRows(std::vector<PreparedRow> &rows, qsizetype first, const QList<const TvContact *> &contacts,
    const TTableColumns &columns, const QList<bool> &dates, const TFormatSettings &settings, QStringList &line)
{
    const qsizetype count = std::min(BatchRows, contacts.size() - first);
    rows.resize(size_t(count));
    for (qsizetype k = 0; k < count; ++k) {
        PreparedRow &row = rows[size_t(k)];
        const TvContact *contact = contacts.at(first + k);
        row.skipped = !contact;
        if (!contact)
            continue;
        columns.contactLine(line, *contact, settings);
        row.cells.resize(size_t(line.size()));
        row.tooLong = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            TExcelFile::TPreparedCell &cell = row.cells[size_t(i)];
            if (dates.value(i) && prepareDate(cell, columns, *contact, int(i)))
                continue;
            // A text longer than a workbook cell holds (a photo's data, a long note) would
            // fail the whole file: its cell stays empty, and the caller says so.
            const bool fits = line.at(i).size() <= WorkbookLimits::maxStringLength;
            row.tooLong += fits ? 0 : 1;
            prepareText(cell, fits ? line.at(i) : QString(), settings);
        }
        row.stored = int(std::count_if(row.cells.begin(), row.cells.end(),
            [](const TExcelFile::TPreparedCell &cell) { return cell.value.kind != TDetectedKind::Empty; }));
    }
}

} // namespace

namespace Conversion {

QList<bool> dateColumns(const TTableColumns &columns)
{
    return columns.dateColumns();
}

TTableColumns::Overflow fillWorkbook(TXlsFile &workbook, const QList<const TvContact *> &contacts,
    const TTableColumns &columns, const TFormatSettings &settings, const ProgressCallback &progress, bool forXlsxOnly)
{
    TTableColumns::Overflow tooLong;
    // One copy of the settings, taken here: the caller's may be the regional settings in
    // force, which the window's event loop may change while the rows are made.
    const TFormatSettings ownSettings = settings; // NOLINT(performance-unnecessary-copy-initialization)
    workbook.StartNewFile(1, 0, ownSettings);
    // Every cell is the text it was read as but the dates: "+49 30 1234567",
    // "0049301234567", postcodes like "01067", a version "3.0" or a price "1.50" would
    // change as numbers.
    const QList<bool> dates = columns.dateColumns();
    QStringList cells;
    columns.headerLine(cells);
    // For XLSX, the rows go into the sheet's part as they are made and leave the model
    // (100,000 generated contacts: 22.6 MB of rows and cells less at the peak). The part
    // starts with the used range: a header in the first and last column makes it the
    // header's width and a row per contact, known now. Other tables hold their rows.
    const bool ahead = forXlsxOnly && !cells.isEmpty() && !cells.front().isEmpty() && !cells.back().isEmpty()
        && contacts.size() < WorkbookLimits::maxRows;
    if (ahead) {
        TSheetDimensions used;
        used.empty = false;
        used.lastRow = int(contacts.size() - std::count(contacts.begin(), contacts.end(), nullptr));
        used.lastColumn = int(cells.size() - 1);
        workbook.StartRowsAhead(used);
    }
    // The rows' and cells' lists allocated once at their size: grown by doubling, the cells
    // of a table of contacts, whose rows differ in width, took 43 % more room (100,000
    // generated contacts: 25.4 MB against 17.8 MB), the list of rows up to twice its size.
    workbook.ReserveRows(
        int(std::min<qsizetype>(ahead ? AheadRows + BatchRows : contacts.size() + 1, WorkbookLimits::maxRows)));
    if (!cells.isEmpty())
        workbook.ReserveCells(
            1, int(std::count_if(cells.begin(), cells.end(), [](const QString &text) { return !text.isEmpty(); })));
    TExcelFile::TPreparedCell header;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        prepareText(header, cells.at(i), ownSettings);
        workbook.SetPreparedCell(1, static_cast<int>(i + 1), header);
    }
    int row = 2;
    qsizetype done = 0;
    using Batches = OrderedBatches<std::vector<PreparedRow>>;
    const qsizetype batchCount = (contacts.size() + BatchRows - 1) / BatchRows;
    // Each thread that makes rows has its own copy of the settings and its own line.
    struct Maker
    {
        TFormatSettings settings;
        QStringList line;
    };
    std::vector<Maker> makers(size_t(Batches::makerCount(batchCount)), Maker { ownSettings, {} });
    Batches batches(batchCount, [&](qsizetype batch, std::vector<PreparedRow> &out, int maker) {
        Maker &own = makers[size_t(maker)];
        prepareRows(out, batch * BatchRows, contacts, columns, dates, own.settings, own.line);
    });
    for (qsizetype batch = 0; batch < batchCount; ++batch) {
        for (const PreparedRow &prepared : batches.take(batch)) {
            if (prepared.skipped)
                continue;
            tooLong.values += prepared.tooLong;
            tooLong.contacts += prepared.tooLong > 0 ? 1 : 0;
            if (!prepared.cells.empty())
                workbook.ReserveCells(row, prepared.stored);
            for (size_t i = 0; i < prepared.cells.size(); ++i)
                workbook.SetPreparedCell(row, static_cast<int>(i + 1), prepared.cells[i]);
            ++row;
            if (progress && ++done % ProgressStep == 0)
                progress(done, contacts.size());
        }
        if (ahead && (row - 1) % AheadRows < BatchRows)
            workbook.WriteRowsAhead();
    }
    if (ahead)
        workbook.WriteRowsAhead();
    if (progress)
        progress(contacts.size(), contacts.size());
    return tooLong;
}

} // namespace Conversion
