// SPDX-License-Identifier: GPL-3.0-or-later
// A sheet's part made ahead. See XlsxSheetAhead.h.
#include "XlsxSheetAhead.h"

#include "CardimexError.h"
#include "XlsxParts.h"

#include <algorithm>

namespace {

// Builds one worksheet part in steps: the constructor writes its start, each writeRows() appends
// the rows the sheet holds and empties it, and finish() writes the last rows and the end. m_seen
// grows with each batch and must equal the promised m_used at the end.
[[noreturn]] void internalError()
{
    throw EXlsError(QStringLiteral("Internal error in the sheet written ahead."));
}

} // namespace

XlsxSheetAhead::XlsxSheetAhead(int sheetIndex, const TSheet &sheet, const TSheetDimensions &used)
    : m_sheetIndex(sheetIndex)
    , m_used(used)
    , m_xml(m_entry)
{
    if (used.empty || !sheet.rows.empty())
        internalError();
    m_xml.startDocument();
    XlsxParts::writeWorksheetStart(m_xml, sheet, used);
}

void XlsxSheetAhead::writeRows(TSheet &sheet)
{
    if (isFinished())
        internalError();
    if (sheet.rows.empty())
        return;
    // The range of these rows joined to the range seen, as TSheet::dimensions() finds it.
    const TSheetDimensions rows = sheet.dimensions();
    if (!m_seen.empty && rows.firstRow <= m_seen.lastRow)
        internalError(); // out of order: a row written twice, or before one written
    XlsxParts::writeWorksheetRows(m_xml, sheet);
    // Later batches lie below the first, so firstRow is set once: rows 0 to 9, then 10 to 19, give
    // 0 to 19.
    if (m_seen.empty)
        m_seen.firstRow = rows.firstRow;
    m_seen.empty = false;
    m_seen.lastRow = rows.lastRow;
    const bool anyCell
        = std::any_of(sheet.rows.begin(), sheet.rows.end(), [](const TRow &row) { return !row.cells.empty(); });
    // Rows without cells must not touch the columns: with 3 to 5 seen, joining their 0 to 0 would
    // give 0 to 5.
    if (anyCell) {
        m_seen.firstColumn = m_anyCell ? std::min(m_seen.firstColumn, rows.firstColumn) : rows.firstColumn;
        m_seen.lastColumn = m_anyCell ? std::max(m_seen.lastColumn, rows.lastColumn) : rows.lastColumn;
        m_anyCell = true;
    }
    sheet.rows.clear();
}

void XlsxSheetAhead::finish(TSheet &sheet)
{
    writeRows(sheet);
    const auto same = [](const TSheetDimensions &a, const TSheetDimensions &b) {
        return a.empty == b.empty && a.firstRow == b.firstRow && a.lastRow == b.lastRow
            && a.firstColumn == b.firstColumn && a.lastColumn == b.lastColumn;
    };
    // Checked before the end is written, so a mismatch leaves the entry unfinished.
    if (!same(m_seen, m_used))
        internalError();
    XlsxParts::writeWorksheetEnd(m_xml, sheet);
    m_xml.endDocument();
    m_entry.finish();
}
