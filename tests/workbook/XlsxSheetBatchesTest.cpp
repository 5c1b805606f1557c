// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of a large sheet are serialized a batch at a time on worker threads: the sheet
// XML must be the rows in order, each as a sheet of that row alone would write it, at
// every batch boundary.
#include "ExcelFile.h"
#include "RegionalSettings.h"
#include "XlsxParts.h"
#include "XmlSerializer.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

QByteArray sheetData(const TXlsFile &book)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    XmlSerializer xml(buffer);
    XlsxParts::writeWorksheet(xml, book.Model().sheets.front(), book.Model());
    xml.endDocument();
    const QByteArray part = buffer.data();
    const qsizetype start = part.indexOf("<sheetData");
    const qsizetype end = part.indexOf("</sheetData>");
    return end < 0 ? part.mid(start, part.indexOf("/>", start) + 2 - start) : part.mid(start, end + 12 - start);
}

// Row r (1-based) of the test sheet: a repeated string, a distinct string, a number, a
// row that exists but holds no cell, rows that do not exist, and one row of its own
// height; all in the first rows and around the batch boundaries.
enum class RowKind { Missing, Empty, Cells, Tall };

RowKind kindOf(int r)
{
    if (r % 500 == 0 || r == 1025)
        return RowKind::Missing;
    if (r % 333 == 0 || r == 1024)
        return RowKind::Empty;
    if (r == 1026 || r == 2049)
        return RowKind::Tall;
    return RowKind::Cells;
}

} // namespace

TEST(XlsxSheetBatches, rowsInOrderAsEachAloneWouldBeWritten)
{
    RegionalSettings::set(TFormatSettings());
    for (const int rows : { 1, 255, 256, 257, 1023, 1024, 1025, 2049, 3100 }) {
        SCOPED_TRACE(rows);
        TXlsFile book;
        book.StartNewFile();
        QByteArray expected = "<sheetData>";
        int distinct = 1; // shared string 0 is "Same"
        for (int r = 1; r <= rows; ++r) {
            const QByteArray n = QByteArray::number(r);
            switch (kindOf(r)) {
            case RowKind::Missing:
                continue;
            case RowKind::Empty:
                book.SetCellValue(r, 2, QString()); // the row exists, the cell does not
                expected += "<row r=\"" + n + "\" />";
                continue;
            case RowKind::Tall:
            case RowKind::Cells:
                break;
            }
            book.SetCellValue(r, 1, u"Same"_qs);
            book.SetCellValue(r, 3, u"Text %1 <&>"_qs.arg(r));
            book.SetCellNumber(r, 28, r + 0.5);
            expected += "<row r=\"" + n + "\"";
            if (kindOf(r) == RowKind::Tall) {
                book.Model().sheets.front().findRow(r - 1)->height = 600;
                expected += " ht=\"30\"";
            }
            expected += "><c r=\"A" + n + "\" t=\"s\"><v>0</v></c>";
            expected += "<c r=\"C" + n + "\" t=\"s\"><v>" + QByteArray::number(distinct++) + "</v></c>";
            expected += "<c r=\"AB" + n + "\"><v>" + n + ".5</v></c></row>";
        }
        expected += "</sheetData>";
        EXPECT_EQ(sheetData(book), expected);
    }
}
