// SPDX-License-Identifier: GPL-3.0-or-later
// A sheet's XLSX part made while its rows are set (TExcelFile::StartRowsAhead): the file
// must be the bytes the same workbook saves when it holds all its rows, and anything that
// would make the part disagree with the workbook is an error, never a wrong file.
#include "CardimexError.h"
#include "ExcelFile.h"
#include "WorkbookTestSupport.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Row r (1-based) of the test table, 22 columns wide like a table of contacts: a header,
// then rows of differing widths with repeated and distinct strings, a text of two lines
// (a wrapped format), a date, a number, and rows that exist without a cell.
void setRow(TXlsFile &book, int r)
{
    if (r == 1) {
        for (int c = 1; c <= 22; ++c)
            book.SetCellValue(1, c, u"Column %1"_qs.arg(c));
        return;
    }
    if (r % 97 == 0) {
        book.SetCellValue(r, 3, QString()); // the row exists, the cell does not
        return;
    }
    book.SetCellValue(r, 1, u"Name %1 <&>"_qs.arg(r));
    book.SetCellValue(r, 2, u"Same"_qs);
    if (r % 3 == 0)
        book.SetCellFromText(r, 5, u"Line one\nline %1"_qs.arg(r % 10));
    if (r % 4 == 0)
        book.SetCellFromText(r, 13, u"05/16/2004"_qs);
    if (r % 5 == 0)
        book.SetCellNumber(r, 20, r + 0.25);
    book.SetCellValue(r, 6 + r % 7, u"Wide %1"_qs.arg(r % 7));
}

QByteArray saved(TXlsFile &book, TFileFormat format = TFileFormat::Xlsx)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    book.SaveToStream(buffer, format);
    return buffer.data();
}

TSheetDimensions range(int lastRow, int lastColumn)
{
    TSheetDimensions used;
    used.empty = false;
    used.lastRow = lastRow;
    used.lastColumn = lastColumn;
    return used;
}

} // namespace

TEST(XlsxSheetAhead, savesTheBytesOfTheWholeWorkbook)
{
    PinnedEnvironment environment;
    // One row, rows of one XML batch, and several chunks of rows each made in batches on
    // the workers; rows handed over one at a time and in chunks.
    struct Case
    {
        int rows;
        int chunk; // rows set between two writes ahead
    };
    for (const Case c : { Case { 1, 1 }, Case { 2, 1 }, Case { 300, 7 }, Case { 3000, 1000 }, Case { 3000, 3000 } }) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows in chunks of " << c.chunk);
        TXlsFile whole;
        whole.StartNewFile();
        for (int r = 1; r <= c.rows; ++r)
            setRow(whole, r);
        TXlsFile ahead;
        ahead.StartNewFile();
        ahead.StartRowsAhead(whole.Model().sheets.front().dimensions());
        for (int r = 1; r <= c.rows; ++r) {
            setRow(ahead, r);
            if (r % c.chunk == 0)
                ahead.WriteRowsAhead();
        }
        EXPECT_LE(ahead.Model().sheets.front().rows.size(), size_t(c.chunk));
        const QByteArray expected = saved(whole);
        const QByteArray got = saved(ahead);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
        EXPECT_TRUE(saved(ahead) == expected) << "a second save writes the same";
    }
}

TEST(XlsxSheetAhead, whatWouldMakeThePartDisagreeIsAnError)
{
    PinnedEnvironment environment;
    struct Case
    {
        const char *name;
        std::function<void(TXlsFile &)> action;
    };
    const auto started = [](TXlsFile &book, const TSheetDimensions &used) {
        book.StartRowsAhead(used);
        for (int r = 1; r <= 10; ++r)
            setRow(book, r);
    };
    const Case cases[] = {
        { "fewer rows than the range", [&](TXlsFile &b) { started(b, range(10, 21)), saved(b); } },
        { "more rows than the range", [&](TXlsFile &b) { started(b, range(8, 21)), saved(b); } },
        { "narrower than the range", [&](TXlsFile &b) { started(b, range(9, 22)), saved(b); } },
        { "wider than the range", [&](TXlsFile &b) { started(b, range(9, 20)), saved(b); } },
        { "starting at a later row",
            [&](TXlsFile &b) {
                TSheetDimensions used = range(9, 21);
                used.firstRow = 1;
                started(b, used), saved(b);
            } },
        { "a row before the rows written",
            [&](TXlsFile &b) {
                started(b, range(11, 21));
                b.WriteRowsAhead();
                setRow(b, 4);
                b.WriteRowsAhead();
            } },
        { "a string no cell uses any more",
            [&](TXlsFile &b) {
                started(b, range(9, 21));
                b.SetCellValue(10, 1, u"replaces a string of its own"_qs);
                saved(b);
            } },
        { "saved as XLS", [&](TXlsFile &b) { started(b, range(9, 21)), saved(b, TFileFormat::Xls); } },
        { "saved as text", [&](TXlsFile &b) { started(b, range(9, 21)), saved(b, TFileFormat::Text); } },
        { "started twice", [&](TXlsFile &b) { b.StartRowsAhead(range(9, 21)), b.StartRowsAhead(range(9, 21)); } },
        { "started with rows held",
            [&](TXlsFile &b) {
                setRow(b, 1);
                b.StartRowsAhead(range(9, 21));
            } },
        { "an empty range", [&](TXlsFile &b) { b.StartRowsAhead(TSheetDimensions()); } },
        { "written without a start", [&](TXlsFile &b) { b.WriteRowsAhead(); } },
        { "another sheet made active",
            [&](TXlsFile &b) {
                b.StartNewFile(2);
                started(b, range(9, 21));
                b.SetActiveSheet(2);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TXlsFile book;
        book.StartNewFile();
        EXPECT_THROW(c.action(book), EXlsError);
    }
    // The right range saves, and a new workbook is no longer written ahead.
    TXlsFile book;
    book.StartNewFile();
    started(book, range(9, 21));
    EXPECT_TRUE(book.RowsAhead());
    EXPECT_FALSE(saved(book).isEmpty());
    book.StartNewFile();
    EXPECT_FALSE(book.RowsAhead());
    setRow(book, 1);
    EXPECT_FALSE(saved(book, TFileFormat::Xls).isEmpty());
}
