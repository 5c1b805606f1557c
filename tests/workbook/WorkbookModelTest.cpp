// SPDX-License-Identifier: GPL-3.0-or-later
// The model a new workbook starts from, the shared-string table and the format tables.
#include "CardimexError.h"
#include "ExcelFile.h"
#include "WorkbookTestSupport.h"

#include <QBuffer>

#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Pins the starting point other tests count from: one cell format at index 0, four fonts and an
// empty string table. A change to the template shows up here first.
TEST(WorkbookModel, newWorkbookIsTheEmptyTemplate)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    const TWorkbookModel &m = book.Model();
    ASSERT_EQ(m.sheets.size(), 1u);
    EXPECT_EQ(m.sheets[0].name, QStringLiteral("Sheet1"));
    EXPECT_TRUE(m.sheets[0].rows.empty());
    EXPECT_TRUE(m.sheets[0].window.selected());
    EXPECT_EQ(m.cellFormats.size(), 1u);
    EXPECT_EQ(m.styleFormats.size(), 20u);
    EXPECT_EQ(m.fonts.size(), 4u);
    // Spreadsheet files reserve the first two fills for none and 12.5 % gray, so both must be
    // present and in this order.
    ASSERT_EQ(m.fills.size(), 2u);
    EXPECT_EQ(m.fills[0].pattern, TFillPattern::None);
    EXPECT_EQ(m.fills[1].pattern, TFillPattern::Gray125);
    EXPECT_EQ(m.borders.size(), 1u);
    EXPECT_EQ(m.sst.Count(), 0);
    // The model counts sheets from 0 while ActiveSheet() counts from 1; both values mean the first
    // sheet.
    EXPECT_EQ(m.window.activeSheet, 0);
    EXPECT_EQ(m.window.width, 19980);
    EXPECT_FALSE(m.date1904);
    EXPECT_EQ(book.ActiveSheet(), 1);

    // The template's fonts: Arial 10 pt, automatic colour.
    for (const TFont &font : m.fonts) {
        EXPECT_EQ(font.name, QStringLiteral("Arial"));
        // Font heights are in twentieths of a point, so 200 is 10 pt.
        EXPECT_EQ(font.height, 200);
        EXPECT_EQ(font.color.kind, TExcelColor::Automatic);
    }
    // The number formats it defines, by ascending id.
    std::vector<int> ids;
    for (const auto &entry : m.numberFormats.defined())
        ids.push_back(entry.first);
    // Compares the order as well as the ids, so defined() has to walk them ascending.
    EXPECT_EQ(ids, (std::vector<int> { 5, 6, 7, 8, 41, 42, 43, 44 }));
    EXPECT_TRUE(m.numberFormats.text(7).contains(QStringLiteral("€")));
}

// The twenty style formats fall into three groups by position: Normal at 0, the outline fillers at
// 1 to 14 and the number styles at 15 to 19. Named styles refer to them by these positions, so the
// order matters.
TEST(WorkbookModel, templateStylesCarryTheirPartsAndNames)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    const TWorkbookModel &m = book.Model();
    // Normal includes every part; the fourteen outline fillers only a font; the named
    // number styles only a number format.
    EXPECT_EQ(m.styleFormats[0].apply, TApplyFlags::all());
    EXPECT_EQ(m.styleFormats[1].font, 1);
    EXPECT_EQ(m.styleFormats[3].font, 2);
    EXPECT_EQ(m.styleFormats[5].font, 0);
    EXPECT_TRUE(m.styleFormats[7].apply.font);
    EXPECT_FALSE(m.styleFormats[7].apply.numberFormat);
    // In the order of styles 15 to 19: Comma, Comma [0], Currency, Currency [0] and Percent. The
    // first four ids are among those the template defines; 9 is the built-in "0%".
    const int styleNumberFormats[] = { 43, 41, 44, 42, 9 };
    for (int i = 0; i < 5; ++i) {
        const TXFormat &style = m.styleFormats[15 + size_t(i)];
        EXPECT_EQ(style.numberFormat, styleNumberFormats[i]);
        EXPECT_EQ(style.font, 1);
        EXPECT_TRUE(style.apply.numberFormat);
        EXPECT_FALSE(style.apply.font);
        // A style format has no parent, marked by -1, whereas the cell format below points to
        // style 0.
        EXPECT_EQ(style.parentStyle, -1);
    }
    // The one cell format: parent Normal, nothing set apart.
    EXPECT_EQ(m.cellFormats[0].parentStyle, 0);
    EXPECT_EQ(m.cellFormats[0].apply, TApplyFlags());

    struct Named
    {
        const char *name;
        int builtinId;
        // Position in styleFormats, not in this list: Percent comes last here and uses style
        // format 19.
        int style;
    };
    // Listed by name, the order in which the model must hold them, as the loop compares position
    // by position.
    const Named expected[] = { { "Comma", 3, 15 }, { "Comma [0]", 6, 16 }, { "Currency", 4, 17 },
        { "Currency [0]", 7, 18 }, { "Normal", 0, 0 }, { "Percent", 5, 19 } };
    // Fatal, so that the loop below cannot read past the end of a shorter list.
    ASSERT_EQ(m.namedStyles.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(m.namedStyles[i].name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(m.namedStyles[i].builtinId, expected[i].builtinId);
        EXPECT_EQ(m.namedStyles[i].styleFormat, expected[i].style);
    }
}

// SetActiveSheet counts from 1, so sheet 2 is sheets[1] in the model, and only that sheet may
// receive the row.
TEST(WorkbookModel, furtherSheetsFollowTheFirst)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile(3);
    ASSERT_EQ(book.SheetCount(), 3);
    EXPECT_EQ(book.Model().sheets[2].name, QStringLiteral("Sheet3"));
    book.SetActiveSheet(2);
    book.SetCellFromText(1, 1, QStringLiteral("on the second sheet"));
    EXPECT_TRUE(book.Model().sheets[0].rows.empty());
    EXPECT_EQ(book.Model().sheets[1].rows.size(), 1u);
    // Saving makes the active sheet the only selected tab.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Saving changes the model itself, even for plain text output that holds no tabs: the
    // selection flags are brought in line with the active sheet.
    book.SaveToStream(buffer, TFileFormat::Text);
    EXPECT_FALSE(book.Model().sheets[0].window.selected());
    EXPECT_TRUE(book.Model().sheets[1].window.selected());
    EXPECT_FALSE(book.Model().sheets[2].window.selected());
}

// Room asked for ahead: a row made with room for its cells takes that much and no more
// (not the width of the row before), a row that exists grows its room, a row made between
// two others keeps the rows in order, and none of it stores a cell.
TEST(WorkbookModel, rowsTakeTheRoomAskedForAndNoCells)
{
    TSheet sheet;
    // The reference is used at once and then left alone, because later ensureRow calls may move
    // the rows in memory.
    TRow &first = sheet.ensureRow(0);
    first.cells.resize(12);
    EXPECT_GE(sheet.ensureRow(1).cells.capacity(), 12u); // as wide as the row before
    // With an explicit room the previous row's width no longer counts: row 2 gets 5 although row 0
    // is 12 wide, and row 3 gets none at all.
    EXPECT_EQ(sheet.ensureRow(2, 5).cells.capacity(), 5u);
    EXPECT_EQ(sheet.ensureRow(3, 0).cells.capacity(), 0u);
    EXPECT_GE(sheet.ensureRow(2, 9).cells.capacity(), 9u); // the row being filled grows
    EXPECT_EQ(sheet.ensureRow(2, 1).cells.capacity(), 9u); // and never shrinks
    EXPECT_GE(sheet.ensureRow(0, 20).cells.capacity(), 20u); // an earlier row
    EXPECT_EQ(sheet.ensureRow(6, 3).cells.capacity(), 3u);
    EXPECT_EQ(sheet.ensureRow(5, 4).cells.capacity(), 4u); // made between two rows
    std::vector<int> indexes;
    for (const TRow &row : sheet.rows) {
        indexes.push_back(row.index);
        // Separates room from content: only row 0, resized above, has cells, and asking for 20
        // there leaves its size at 12.
        EXPECT_EQ(row.cells.size(), row.index == 0 ? 12u : 0u) << "row " << row.index;
    }
    // Row 5 was made after row 6 and still stands before it; row 4 was never asked for and does
    // not appear.
    EXPECT_EQ(indexes, (std::vector<int> { 0, 1, 2, 3, 5, 6 }));

    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    book.ReserveRows(100);
    // ReserveRows only sets capacity aside, whereas ReserveCells below does create its row: row 3
    // in the call, index 2 in the model, still without a cell.
    EXPECT_TRUE(book.Model().sheets[0].rows.empty());
    EXPECT_GE(book.Model().sheets[0].rows.capacity(), 100u);
    book.ReserveCells(3, 4);
    ASSERT_EQ(book.Model().sheets[0].rows.size(), 1u);
    EXPECT_EQ(book.Model().sheets[0].rows[0].index, 2);
    EXPECT_EQ(book.Model().sheets[0].rows[0].cells.capacity(), 4u);
    EXPECT_EQ(book.GetCell(3, 1), nullptr);
}

// One regional short-date pattern with its separators, and the texts expected for the two built-in
// formats that depend on them.
struct RegionalFormatCase
{
    const char *pattern;
    char16_t dateSeparator;
    char16_t timeSeparator;
    const char *shortDate; // id 14
    const char *dateTime; // id 22
};

// Only the order of day, month and year is taken from the pattern: "d/M/yy" still gives two-digit
// days and four-digit years, and an empty pattern falls back to month first. Format 14 keeps "/"
// whatever the separator, while 22 carries the region's own, as in "dd.mm.YYYY hh:mm".
TEST(WorkbookModel, dateFormatsFollowTheRegionalOrder)
{
    const RegionalFormatCase cases[] = {
        { "MM/dd/yyyy", u'/', u':', "mm/dd/YYYY", "mm/dd/YYYY hh:mm" },
        { "dd.MM.yyyy", u'.', u':', "dd/mm/YYYY", "dd.mm.YYYY hh:mm" },
        { "yyyy-MM-dd", u'-', u':', "YYYY/mm/dd", "YYYY-mm-dd hh:mm" },
        { "d/M/yy", u'/', u'.', "dd/mm/YYYY", "dd/mm/YYYY hh.mm" },
        { "", u'/', u':', "mm/dd/YYYY", "mm/dd/YYYY hh:mm" },
    };
    for (const RegionalFormatCase &c : cases) {
        TFormatSettings settings = usSettings();
        settings.shortDateFormat = QString::fromLatin1(c.pattern);
        settings.dateSeparator = c.dateSeparator;
        settings.timeSeparator = c.timeSeparator;
        // Pinned anew in each pass and before the book starts, because StartNewFile has to see
        // these settings.
        PinnedEnvironment environment(settings);
        TXlsFile book;
        book.StartNewFile();
        EXPECT_EQ(book.Model().numberFormats.text(14), QString::fromLatin1(c.shortDate)) << c.pattern;
        EXPECT_EQ(book.Model().numberFormats.text(22), QString::fromLatin1(c.dateTime)) << c.pattern;
        // Built-in ids are not among the formats the files define.
        EXPECT_FALSE(book.Model().numberFormats.isDefined(14));
    }
}

// Both ways of storing text share one table: 500 rows with two cells each make 1000 references to
// a single entry. Matching is case-sensitive, so "springfield" becomes a second entry and the
// total is 1001.
TEST(SharedStrings, sameTextInManyCellsIsOneEntry)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    for (int row = 1; row <= 500; ++row) {
        book.SetCellFromText(row, 1, QStringLiteral("Springfield"));
        book.SetCellValue(row, 2, QStringLiteral("Springfield"));
    }
    book.SetCellFromText(1, 3, QStringLiteral("springfield"));
    const TSST &sst = book.Model().sst;
    ASSERT_EQ(sst.Count(), 2);
    EXPECT_EQ(sst[0].text, QStringLiteral("Springfield"));
    EXPECT_EQ(sst[0].count, 1000u);
    EXPECT_EQ(sst[1].count, 1u);
    EXPECT_EQ(sst.TotalReferences(), 1001u);
}

// Entries start as first 0, second 1, third 2. The edits leave them with 0, 1 and 1 uses, yet all
// three stay until saving drops the unused one and renumbers the cells, so 1 becomes 0 and 2
// becomes 1.
TEST(SharedStrings, replacedStringsAreDroppedAtSaveAndCellsRenumbered)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    book.SetCellFromText(1, 1, QStringLiteral("first"));
    book.SetCellFromText(1, 2, QStringLiteral("second"));
    book.SetCellFromText(1, 3, QStringLiteral("third"));
    book.SetCellFromText(2, 1, QStringLiteral("third"));
    book.SetCellFromText(1, 1, QStringLiteral("42")); // a number replaces "first"
    // Neither the count nor the index may drift when a cell receives the text it already holds.
    book.SetCellFromText(1, 2, QStringLiteral("second")); // the same text again: no change
    book.SetCellFromText(2, 1, QString()); // removed: "third" keeps one use
    EXPECT_EQ(book.Model().sst.Count(), 3);
    EXPECT_EQ(book.Model().sst[0].count, 0u);
    EXPECT_EQ(book.Model().sst.TotalReferences(), 2u);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    book.SaveToStream(buffer, TFileFormat::Text);
    const TSST &sst = book.Model().sst;
    ASSERT_EQ(sst.Count(), 2);
    EXPECT_EQ(sst[0].text, QStringLiteral("second"));
    EXPECT_EQ(sst[1].text, QStringLiteral("third"));
    // The cells' own indexes must move together with the table; a stale index 1 here would show
    // "third" in place of "second".
    EXPECT_EQ(book.GetCell(1, 2)->sstIndex, 0u);
    EXPECT_EQ(book.GetCell(1, 3)->sstIndex, 1u);
    EXPECT_EQ(book.GetCellText(1, 3), QStringLiteral("third"));
    EXPECT_EQ(sst.Find(QStringLiteral("third")), 1);
    EXPECT_EQ(sst.Find(QStringLiteral("first")), -1);
}

TEST(SharedStrings, largeTableKeepsOrderAndCountsThroughGrowthAndPack)
{
    // Enough texts for the index to grow several times; every other one is used twice,
    // once with a hash found on another thread, as prepared cells bring it.
    constexpr int count = 5000;
    auto text = [](int i) { return QStringLiteral("Contact %1").arg(i); };
    // Sized before the thread starts, so the worker only writes existing elements; the join makes
    // them all ready before the main thread reads them.
    std::vector<quint32> hashes(count);
    std::thread([&] {
        for (int i = 0; i < count; ++i)
            hashes[size_t(i)] = TSST::HashOf(text(i));
    }).join();
    TSST sst;
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(sst.AddReference(text(i)), quint32(i));
        if (i % 2 == 0) {
            // The supplied hash must lead to the entry made by the call without one; a hash that
            // differed would add a second entry and shift the numbers that follow.
            ASSERT_EQ(sst.AddReference(text(i), hashes[size_t(i)]), quint32(i));
        }
    }
    ASSERT_EQ(sst.Count(), count);
    // 5000 first uses and 2500 second uses for the even numbers, 7500 in all.
    EXPECT_EQ(sst.TotalReferences(), quint64(count + count / 2));
    EXPECT_EQ(sst[1].count, 1u);
    EXPECT_EQ(sst[2].count, 2u);

    // Drop the texts used once: the others close up in their order and are found again.
    for (int i = 1; i < count; i += 2)
        sst.ReleaseReference(quint32(i));
    // Pack returns a map from old to new index, with -1 for a dropped entry. After the odd texts
    // are released, 4 maps to 2 and 5 to -1.
    const std::vector<qint64> map = sst.Pack();
    ASSERT_EQ(sst.Count(), count / 2);
    for (int i = 0; i < count; ++i) {
        const qint64 expected = i % 2 == 0 ? i / 2 : -1;
        ASSERT_EQ(map[size_t(i)], expected) << i;
        // Looking up every text proves that the index was rebuilt along with the entries: kept
        // texts are found at their new place and dropped ones not at all.
        ASSERT_EQ(sst.Find(text(i)), expected) << i;
    }
    // The last kept entry is 2499 and holds "Contact 4998".
    EXPECT_EQ(sst[count / 2 - 1].text, text(count - 2));
    EXPECT_EQ(sst.AddReference(text(1)), quint32(count / 2)) << "a dropped text comes back at the end";

    sst.Clear();
    EXPECT_EQ(sst.Find(text(0)), -1);
    // Clear also restarts the numbering, so the next text gets index 0.
    EXPECT_EQ(sst.AddReference(text(3)), 0u);
}

// The counterpart to detection: texts that SetCellFromText would turn into a number, a date or a
// boolean stay strings here and keep format 0, so "007" does not lose its zeros.
TEST(SharedStrings, setCellValueStoresTextWithoutDetection)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    const char16_t *texts[] = { u"+15551234567", u"007", u"12%", u"05/16/2004", u"TRUE", u"=1+1" };
    int col = 1;
    for (const char16_t *t : texts) {
        book.SetCellValue(1, col, QString::fromUtf16(t));
        const TCell *cell = book.GetCell(1, col);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->kind, TCellKind::String) << QString::fromUtf16(t).toStdString();
        EXPECT_EQ(cell->format, 0);
        EXPECT_EQ(book.GetCellText(1, col), QString::fromUtf16(t));
        ++col;
    }
}

// AddFormat compares the whole format with those present and returns the index of an equal one.
// Its number-format text is resolved to an id separately, so a new cell format may well reuse an
// existing id.
TEST(CellFormats, findOrAddReturnsAnEqualFormatOrAppends)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    const TCellFormat base = book.GetFormat(0);
    EXPECT_EQ(book.AddFormat(base), 0);

    TCellFormat wrapped = base;
    wrapped.alignment.wrapText = true;
    EXPECT_EQ(book.AddFormat(wrapped), 1);
    EXPECT_EQ(book.AddFormat(wrapped), 1);

    TCellFormat custom = base;
    custom.format = QStringLiteral("0.000");
    EXPECT_EQ(book.AddFormat(custom), 2);
    // Ids up to 163 are reserved for built-in formats, so the first custom text gets 164 and the
    // next 165.
    EXPECT_EQ(book.Model().cellFormats[2].numberFormat, 164);
    TCellFormat other = base;
    other.format = QStringLiteral("#,##0.0");
    EXPECT_EQ(book.AddFormat(other), 3);
    EXPECT_EQ(book.Model().cellFormats[3].numberFormat, 165);
    // A built-in text finds its built-in id; a template text its template id.
    TCellFormat percent = base;
    percent.format = QStringLiteral("0.00%");
    EXPECT_EQ(book.Model().cellFormats[size_t(book.AddFormat(percent))].numberFormat, 10);
    TCellFormat euro = base;
    euro.format = book.Model().numberFormats.text(8);
    EXPECT_EQ(book.Model().cellFormats[size_t(book.AddFormat(euro))].numberFormat, 8);

    // A bold font is a new font, numbered past the reserved number 4.
    TCellFormat bold = base;
    bold.font.weight = 700;
    const int boldIndex = book.AddFormat(bold);
    // The table then holds five fonts, but the new one is number 5 because 4 is skipped; a font
    // number above 4 is therefore one more than its position.
    EXPECT_EQ(book.Model().cellFormats[size_t(boldIndex)].font, 5);
    EXPECT_TRUE(book.GetFormat(boldIndex).font.bold());
    EXPECT_EQ(book.Model().fonts.size(), 5u);
    // Round trip: the format read back is the one added.
    EXPECT_EQ(book.GetFormat(boldIndex), bold);
}

// An action that must throw, with the state of the book it runs on and the exact message expected.
struct ErrorCase
{
    const char *name;
    std::function<void(TXlsFile &)> action;
    // Whether the book is started and given a cell first; the same value is expected of IsOpen()
    // after the failure.
    bool open;
    const char *message;
};

// Each action must throw EXlsError with the exact text and leave the book as it was. A refused
// StartNewFile on an open book is the telling case: the count has to be checked before the old
// sheets are given up.
TEST(WorkbookErrors, failuresNameTheValueAndChangeNothing)
{
    // The bad values lie just outside each range: rows run from 1 to 1048576, columns from 1 to
    // 16384 and sheet counts from 1 to 65531.
    const ErrorCase cases[] = {
        { "closed", [](TXlsFile &b) { b.SetCellFromText(1, 1, QStringLiteral("x")); }, false,
            "There is no open file." },
        { "closedValue", [](TXlsFile &b) { b.SetCellValue(1, 1, QStringLiteral("x")); }, false,
            "There is no open file." },
        { "closedSave", [](TXlsFile &b) { b.SaveToFile(QStringLiteral("never.txt")); }, false,
            "There is no open file." },
        { "rowZero", [](TXlsFile &b) { b.SetCellFromText(0, 1, QStringLiteral("x")); }, true,
            "Invalid row index: \"0\"" },
        { "rowTooLarge", [](TXlsFile &b) { b.SetCellFromText(1048577, 1, QStringLiteral("x")); }, true,
            "Invalid row index: \"1048577\"" },
        { "columnZero", [](TXlsFile &b) { b.SetCellValue(1, 0, QStringLiteral("x")); }, true,
            "Invalid column index: \"0\"" },
        { "columnTooLarge", [](TXlsFile &b) { b.SetCellFromText(1, 16385, QStringLiteral("x")); }, true,
            "Invalid column index: \"16385\"" },
        { "noSheets", [](TXlsFile &b) { b.StartNewFile(0); }, true,
            "Invalid value for parameter \"sheetCount\": 0 is not on the range 1 - 65531" },
        { "closedReserve", [](TXlsFile &b) { b.ReserveRows(10); }, false, "There is no open file." },
        { "reserveRowZero", [](TXlsFile &b) { b.ReserveCells(0, 3); }, true, "Invalid row index: \"0\"" },
        { "tooManySheets", [](TXlsFile &b) { b.StartNewFile(65532); }, true,
            "Invalid value for parameter \"sheetCount\": 65532 is not on the range 1 - 65531" },
    };
    PinnedEnvironment environment;
    for (const ErrorCase &c : cases) {
        // A new book for each case, so that one failure cannot hide or cause another.
        TXlsFile book;
        if (c.open) {
            book.StartNewFile();
            book.SetCellFromText(2, 2, QStringLiteral("kept"));
        }
        try {
            c.action(book);
            // Reached only if nothing was thrown. It records a failure without leaving the test,
            // so the remaining cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EXlsError &error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message)) << c.name;
        }
        EXPECT_EQ(book.IsOpen(), c.open) << c.name;
        if (c.open) {
            // One sheet with one row is just what the setup made; a row added before the range
            // check, or sheets already replaced, would show here.
            EXPECT_EQ(book.Model().sheets.size(), 1u) << c.name;
            EXPECT_EQ(book.Model().sheets[0].rows.size(), 1u) << c.name;
            EXPECT_EQ(book.GetCellText(2, 2), QStringLiteral("kept")) << c.name;
        }
    }
    // The largest row and column are fine.
    TXlsFile book;
    book.StartNewFile();
    book.SetCellFromText(1048576, 16384, QStringLiteral("corner"));
    EXPECT_EQ(book.GetCellText(1048576, 16384), QStringLiteral("corner"));
}

} // namespace
