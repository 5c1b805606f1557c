// SPDX-License-Identifier: GPL-3.0-or-later
// Type detection through SetCellFromText: what each typed text becomes, with which
// number format, under pinned regional settings; and the reverse, the text a value shows
// by its number format (NumberFormatRender).
#include "TypeDetection.h"
#include "ExcelFile.h"
#include "NumberFormatRender.h"
#include "WorkbookTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

// The tables name a region instead of holding settings, so their rows stay plain constants;
// settingsOf turns the name into a TFormatSettings when a case runs.
enum class Region { Us, German, Iso };

// A new Region value needs a case of its own here, because the default branch hands out the US
// settings for whatever is not listed.
TFormatSettings settingsOf(Region region)
{
    switch (region) {
    case Region::German:
        return germanSettings();
    case Region::Iso:
        return isoSettings();
    default:
        return usSettings();
    }
}

// Each row drives both SetCellFromTextTable tests. The first compares the stored cell with kind,
// value, format and wrap; the second takes only the region and the text and compares two books
// with each other.
struct DetectionCase
{
    // Becomes the last part of the test's name, so GoogleTest needs it unique within the table and
    // made of letters, digits and underscores.
    const char *name;
    Region region;
    const char16_t *text;
    TCellKind kind;
    // A time adds its fraction of a day to the serial: 14:30 on 16 May 2004 is 38123 + 14.5 / 24.
    // String rows hold 0, which nothing compares.
    double value; // number, date serial, or 1/0 for booleans
    const char16_t *format; // the number-format text the cell shows
    // True in just the rows whose text holds a line feed, with or without a carriage return before
    // it.
    bool wrap;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DetectionCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const DetectionCase &c, std::ostream *os)
{
    *os << c.name;
}

// The two texts without a year, US "5/16" and German "12.5", expect 45428 and 45424, which are 16
// and 12 May 2024, so they hold only while detection takes 2024 as the current year. A month
// without a day means its first: "5/2004" is 1 May 2004, 38108. From 28 February to 1 March 1900
// the serial goes from 59 to 61, because spreadsheets count a 29 February 1900 as day 60.
const DetectionCase detectionCases[] = {
    // Numbers keep General; leading zeros and the plus sign go, as in a spreadsheet.
    { "integer", Region::Us, u"12345", TCellKind::Number, 12345, u"General", false },
    { "leadingZeros", Region::Us, u"007", TCellKind::Number, 7, u"General", false },
    { "plusSign", Region::Us, u"+15551234567", TCellKind::Number, 15551234567.0, u"General", false },
    { "negativeDecimal", Region::Us, u"-2.5", TCellKind::Number, -2.5, u"General", false },
    { "blanksAround", Region::Us, u" 42 ", TCellKind::Number, 42, u"General", false },
    { "germanDecimalComma", Region::German, u"12,5", TCellKind::Number, 12.5, u"General", false },
    // Percentages.
    { "percent", Region::Us, u"12%", TCellKind::Number, 0.12, u"0%", false },
    { "percentDecimal", Region::Us, u"12.5%", TCellKind::Number, 0.125, u"0.00%", false },
    { "percentInFront", Region::Us, u"%50", TCellKind::Number, 0.5, u"0%", false },
    { "germanPercent", Region::German, u"12,5 %", TCellKind::Number, 0.125, u"0.00%", false },
    // Exponent form.
    { "exponent", Region::Us, u"1e3", TCellKind::Number, 1000, u"0.00E+00", false },
    { "negativeExponent", Region::Us, u"2.5E-2", TCellKind::Number, 0.025, u"0.00E+00", false },
    // Not numbers: thousands separators, overflow, a bare exponent, other decimal points.
    { "thousandsSeparator", Region::Us, u"1,234", TCellKind::String, 0, u"General", false },
    { "overflow", Region::Us, u"1e999", TCellKind::String, 0, u"General", false },
    { "bareExponent", Region::Us, u"1e", TCellKind::String, 0, u"General", false },
    { "signOnly", Region::Us, u"+", TCellKind::String, 0, u"General", false },
    { "percentOnly", Region::Us, u"%", TCellKind::String, 0, u"General", false },
    // Booleans, any case, not trimmed.
    { "true", Region::Us, u"true", TCellKind::Boolean, 1, u"General", false },
    { "False", Region::Us, u"False", TCellKind::Boolean, 0, u"General", false },
    { "blankBeforeTrue", Region::Us, u" TRUE", TCellKind::String, 0, u"General", false },
    // Dates and times with the format their separators choose.
    { "shortDate", Region::Us, u"05/16/2004", TCellKind::Number, 38123, u"mm/dd/YYYY", false },
    { "shortDateOneDigit", Region::Us, u"5/6/04", TCellKind::Number, 38113, u"mm/dd/YYYY", false },
    { "dateAndTime", Region::Us, u"05/16/2004 14:30", TCellKind::Number, 38123 + 14.5 / 24, u"mm/dd/YYYY hh:mm",
        false },
    { "monthAndYear", Region::Us, u"5/2004", TCellKind::Number, 38108, u"MMM-YY", false },
    { "dayAndMonthThisYear", Region::Us, u"5/16", TCellKind::Number, 45428, u"MMM-YY", false },
    { "time", Region::Us, u"14:30", TCellKind::Number, 14.5 / 24, u"h:mm", false },
    { "timeWithSeconds", Region::Us, u"14:30:15", TCellKind::Number, (14.5 * 3600 + 15) / 86400, u"h:mm:ss", false },
    { "timePm", Region::Us, u"2:30 PM", TCellKind::Number, 14.5 / 24, u"h:mm AM/PM", false },
    { "timeSecondsPm", Region::Us, u"2:30:15 pm", TCellKind::Number, (14.5 * 3600 + 15) / 86400, u"h:mm:ss AM/PM",
        false },
    { "midnightAm", Region::Us, u"12:00 AM", TCellKind::Number, 0, u"h:mm AM/PM", false },
    { "monthName", Region::Us, u"May 16, 2004", TCellKind::Number, 38123, u"mm/dd/YYYY hh:mm", false },
    { "longDate", Region::Us, u"Sunday, May 16, 2004", TCellKind::Number, 38123, u"mm/dd/YYYY hh:mm", false },
    { "germanDate", Region::German, u"16.05.2004", TCellKind::Number, 38123, u"dd/mm/YYYY", false },
    { "germanDateTime", Region::German, u"16.05.2004 14:30", TCellKind::Number, 38123 + 14.5 / 24, u"dd.mm.YYYY hh:mm",
        false },
    // One "." counted as the date separator: the month-and-year format.
    { "germanLongDate", Region::German, u"Sonntag, 16. Mai 2004", TCellKind::Number, 38123, u"MMM-YY", false },
    { "germanDayMonth", Region::German, u"12.5", TCellKind::Number, 45424, u"MMM-YY", false },
    { "isoDate", Region::Iso, u"2004-05-16", TCellKind::Number, 38123, u"YYYY/mm/dd", false },
    // The first months of 1900 sit one below the day count; 1 March 1900 on they agree.
    { "firstOf1900", Region::Us, u"01/01/1900", TCellKind::Number, 1, u"mm/dd/YYYY", false },
    { "lastOfFebruary1900", Region::Us, u"02/28/1900", TCellKind::Number, 59, u"mm/dd/YYYY", false },
    { "firstOfMarch1900", Region::Us, u"03/01/1900", TCellKind::Number, 61, u"mm/dd/YYYY", false },
    // Not dates.
    { "noSuchMonth", Region::Us, u"13/01/2004", TCellKind::String, 0, u"General", false },
    { "noSuchDay", Region::Us, u"02/30/2004", TCellKind::String, 0, u"General", false },
    { "beforeDateRange", Region::Us, u"01/01/0010", TCellKind::String, 0, u"General", false },
    { "hourOutOfRange", Region::Us, u"25:00", TCellKind::String, 0, u"General", false },
    { "isoUnderUsSettings", Region::Us, u"2004-05-16", TCellKind::String, 0, u"General", false },
    { "usDateUnderGerman", Region::German, u"05/16/2004", TCellKind::String, 0, u"General", false },
    { "street", Region::Us, u"123 Main Street", TCellKind::String, 0, u"General", false },
    { "streetWithMonthWord", Region::Us, u"12 May Street", TCellKind::String, 0, u"General", false },
    { "telephone", Region::Us, u"+1 (555) 123-4567", TCellKind::String, 0, u"General", false },
    { "email", Region::Us, u"may16@example.com", TCellKind::String, 0, u"General", false },
    { "webAddress", Region::Us, u"https://example.com/10:30", TCellKind::String, 0, u"General", false },
    // No formula engine: these stay text.
    { "formula", Region::Us, u"=SUM(A1:A2)", TCellKind::String, 0, u"General", false },
    { "formulaNumber", Region::Us, u"=5", TCellKind::String, 0, u"General", false },
    { "arrayFormula", Region::Us, u"{1,2}", TCellKind::String, 0, u"General", false },
    { "equalsAlone", Region::Us, u"=", TCellKind::String, 0, u"General", false },
    // Line feeds switch wrap text on; carriage returns alone do not.
    { "lineFeed", Region::Us, u"Line one\nLine two", TCellKind::String, 0, u"General", true },
    { "crLf", Region::Us, u"Line one\r\nLine two", TCellKind::String, 0, u"General", true },
    { "carriageReturnOnly", Region::Us, u"Line one\rLine two", TCellKind::String, 0, u"General", false },
    { "numberWithLineFeed", Region::Us, u"12\n", TCellKind::String, 0, u"General", true },
};

// Holds no state: each test builds its own environment and books, so no row of the table can
// affect another.
class SetCellFromTextTable : public ::testing::TestWithParam<DetectionCase>
{
};

TEST_P(SetCellFromTextTable, storesTheDetectedValueAndFormat)
{
    const DetectionCase &c = GetParam();
    // Must stand before StartNewFile, since the texts of the built-in date formats follow the
    // regional settings in force when the book is started.
    PinnedEnvironment environment(settingsOf(c.region));
    TXlsFile book;
    book.StartNewFile();
    const QString text = QString::fromUtf16(c.text);
    book.SetCellFromText(3, 2, text);

    const TCell *cell = book.GetCell(3, 2);
    // These two checks are fatal on purpose: the code below dereferences the cell and reads the
    // field that belongs to the expected kind.
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->kind, c.kind);
    switch (c.kind) {
    case TCellKind::Number:
        // Clock times are fractions that binary doubles cannot hold exactly. The tolerance is in
        // days for dates, so 1e-9 is less than a tenth of a millisecond.
        EXPECT_NEAR(cell->number, c.value, 1e-9);
        break;
    case TCellKind::Boolean:
        EXPECT_EQ(cell->boolean, c.value != 0);
        break;
    case TCellKind::String:
        // Stored as given, carriage returns included.
        EXPECT_EQ(book.Model().sst[int(cell->sstIndex)].text, text);
        break;
    default:
        FAIL() << "unexpected kind";
    }
    // The cell holds only an index; GetFormat resolves it to the full format, where the number
    // format appears as text and can be compared with the table.
    const TCellFormat format = book.GetFormat(cell->format);
    EXPECT_EQ(format.format, QString::fromUtf16(c.format));
    EXPECT_EQ(format.alignment.wrapText, c.wrap);
}

// Builds the same cell in two books, once directly and once through PrepareCell and
// SetPreparedCell, and expects the same value, format and shared-string counts. Running over the
// whole table covers every kind of detection result listed there.
TEST_P(SetCellFromTextTable, aCellPreparedOnAnotherThreadIsStoredTheSame)
{
    const DetectionCase &c = GetParam();
    PinnedEnvironment environment(settingsOf(c.region));
    const QString text = QString::fromUtf16(c.text);
    // Text mode must match SetCellValue, which stores the text as it is; the other mode must match
    // SetCellFromText. "12%" is a string in the first and 0.12 in the second.
    for (const bool asText : { false, true }) {
        SCOPED_TRACE(asText ? "as text" : "detected");
        TXlsFile direct, prepared;
        direct.StartNewFile();
        prepared.StartNewFile();
        // A cell already there, so that a shared string is both added and reused.
        for (TXlsFile *book : { &direct, &prepared })
            book->SetCellValue(1, 1, text);
        if (asText)
            direct.SetCellValue(3, 2, text);
        else
            direct.SetCellFromText(3, 2, text);
        TExcelFile::TPreparedCell cell;
        // Read on the test's own thread and handed to PrepareCell, so the worker does not have to
        // look up the settings itself.
        const TFormatSettings &settings = RegionalSettings::current();
        // The lambda captures locals by reference, so the join has to come before the cell is read
        // and before any of them goes out of scope.
        std::thread([&] { TExcelFile::PrepareCell(cell, text, asText, settings); }).join();
        // Only here does the prepared cell enter the book, back on the thread that owns it;
        // PrepareCell is given no book at all.
        prepared.SetPreparedCell(3, 2, cell);

        const TCell *want = direct.GetCell(3, 2);
        const TCell *got = prepared.GetCell(3, 2);
        ASSERT_NE(want, nullptr);
        ASSERT_NE(got, nullptr);
        // Fatal, because the kind decides which field is compared next.
        ASSERT_EQ(got->kind, want->kind);
        if (want->kind == TCellKind::String)
            EXPECT_EQ(got->sstIndex, want->sstIndex);
        else
            EXPECT_EQ(got->number, want->number);
        // Compares the resolved formats and not the indexes, so the books may number their formats
        // differently.
        EXPECT_EQ(prepared.GetFormat(got->format), direct.GetFormat(want->format));
        // A text result gives one entry with two references, from cells (1, 1) and (3, 2); a
        // detected number or boolean leaves the one entry with a single reference.
        EXPECT_EQ(prepared.Model().sst.Count(), direct.Model().sst.Count());
        EXPECT_EQ(prepared.Model().sst.TotalReferences(), direct.Model().sst.TotalReferences());
    }
}

INSTANTIATE_TEST_SUITE_P(Workbook, SetCellFromTextTable, ::testing::ValuesIn(detectionCases),
    [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

// An empty text deletes the cell but still creates or keeps its row. Row numbers are 1-based in
// the calls and 0-based in the model, so rows 2 and 5 are found as indexes 1 and 4.
TEST(TypeDetection, emptyTextLeavesNoCellButTheRow)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    book.SetCellFromText(2, 1, QStringLiteral("x"));
    book.SetCellFromText(2, 1, QString());
    book.SetCellFromText(5, 3, QString());
    EXPECT_EQ(book.GetCell(2, 1), nullptr);
    EXPECT_EQ(book.GetCell(5, 3), nullptr);
    const TSheet &sheet = book.Model().sheets[0];
    ASSERT_EQ(sheet.rows.size(), 2u);
    EXPECT_EQ(sheet.rows[0].index, 1);
    EXPECT_EQ(sheet.rows[1].index, 4);
    EXPECT_EQ(sheet.rows[1].height, 255);
    // Removing "x" gives back its reference, but the entry itself stays in the table with a count
    // of zero.
    EXPECT_EQ(book.Model().sst[0].count, 0u);
}

// The percent cell is filled between the wrapped ones, so the last text has to find format 1 again
// although format 2 was added after it.
TEST(TypeDetection, wrappedTextsShareOneNewFormat)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    book.SetCellFromText(1, 1, QStringLiteral("a\nb"));
    book.SetCellFromText(2, 1, QStringLiteral("c\nd"));
    book.SetCellFromText(2, 2, QStringLiteral("12%"));
    book.SetCellFromText(3, 1, QStringLiteral("e\r\nf"));
    EXPECT_EQ(book.GetCellFormat(1, 1), 1);
    EXPECT_EQ(book.GetCellFormat(2, 1), 1);
    EXPECT_EQ(book.GetCellFormat(3, 1), 1);
    EXPECT_EQ(book.GetCellFormat(2, 2), 2);
    const auto &formats = book.Model().cellFormats;
    ASSERT_EQ(formats.size(), 3u);
    // Only the wrap flag (or the number format) differs from the default format.
    TXFormat expectedWrap = formats[0];
    expectedWrap.alignment.wrapText = true;
    EXPECT_EQ(formats[1], expectedWrap);
    TXFormat expectedPercent = formats[0];
    // Id 9 is the built-in number format "0%", so the percent cell needs no format text of its
    // own.
    expectedPercent.numberFormat = 9;
    EXPECT_EQ(formats[2], expectedPercent);
}

// A number that would detect as General leaves an existing number format alone: 38124 in a cell
// formatted by "05/16/2004" is one day later and shows as 05/17/2004.
TEST(TypeDetection, plainNumberKeepsTheFormatTheCellHad)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    book.SetCellFromText(1, 1, QStringLiteral("05/16/2004"));
    const int dateFormat = book.GetCellFormat(1, 1);
    ASSERT_NE(dateFormat, 0);
    book.SetCellFromText(1, 1, QStringLiteral("38124"));
    EXPECT_EQ(book.GetCellFormat(1, 1), dateFormat);
    EXPECT_EQ(book.GetCellText(1, 1), QStringLiteral("05/17/2004"));
}

// Whether an existing date format survives depends on the typed text: it stays if it would show
// the value exactly as typed, and is replaced otherwise, even when the value is the same day.
TEST(TypeDetection, dateFormatThatShowsTheTextStays)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    // A cell formatted "d mmmm yyyy" keeps it for a text that it shows exactly...
    TCellFormat longDate = book.GetFormat(0);
    longDate.format = QStringLiteral("d mmmm yyyy");
    const int longDateIndex = book.AddFormat(longDate);
    book.SetCellFormat(1, 1, longDateIndex);
    book.SetCellFromText(1, 1, QStringLiteral("16 May 2004"));
    EXPECT_EQ(book.GetCellFormat(1, 1), longDateIndex);
    EXPECT_NEAR(book.GetCell(1, 1)->number, 38123, 1e-9);
    // ...and gets one by the separators for a text it does not show.
    book.SetCellFromText(1, 1, QStringLiteral("05/16/2004"));
    EXPECT_EQ(book.GetFormat(book.GetCellFormat(1, 1)).format, QStringLiteral("mm/dd/YYYY"));
}

TEST(TypeDetection, newCellTakesTheRowFormat)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    TCellFormat wrapped = book.GetFormat(0);
    wrapped.alignment.wrapText = true;
    const int wrappedIndex = book.AddFormat(wrapped);
    // Index 6 is row 7 in the calls below. The reference points into the sheet's row storage,
    // which can move when rows are added, so it is used up before the next call on the book.
    TRow &row = book.Model().sheets[0].ensureRow(6);
    row.format = wrappedIndex;
    row.flags |= RowFlags::formatted;
    book.SetCellFromText(7, 4, QStringLiteral("12%"));
    // The result merges both sources: the wrap flag comes from the row's format, the number format
    // from the detected percentage.
    const TCellFormat result = book.GetFormat(book.GetCellFormat(7, 4));
    EXPECT_TRUE(result.alignment.wrapText);
    EXPECT_EQ(result.format, QStringLiteral("0%"));
}

struct DisplayCase
{
    const char *name;
    Region region;
    double value;
    const char16_t *format;
    const char16_t *shown;
};

void PrintTo(const DisplayCase &c, std::ostream *os)
{
    *os << c.name;
}

// In these formats "/" stands for the region's date separator, so German settings show
// "dd/mm/YYYY" as 16.05.2004. In the negative section, "-5" is followed by two blanks, one typed
// in the format and one left by "_$". "[h]" does not wrap at a day: 1.5 days are 36 hours. The
// rounding case is 14 hours and 29.9999 minutes, which must carry into 14:30 and not be cut to
// 14:29.
const DisplayCase displayCases[] = {
    { "generalInteger", Region::Us, 15551234567.0, u"General", u"15551234567" },
    { "generalFraction", Region::Us, 0.1 + 0.2, u"General", u"0.3" },
    { "generalHuge", Region::Us, 1e20, u"General", u"1E+20" },
    { "generalTiny", Region::Us, 1.5e-7, u"General", u"1.5E-07" },
    { "generalGerman", Region::German, -12.5, u"General", u"-12,5" },
    { "percent", Region::Us, 0.12, u"0%", u"12%" },
    { "percentDecimals", Region::Us, 0.125, u"0.00%", u"12.50%" },
    { "percentGerman", Region::German, 0.125, u"0.00%", u"12,50%" },
    { "scientific", Region::Us, 1000, u"0.00E+00", u"1.00E+03" },
    { "scientificSmall", Region::Us, 0.025, u"0.00E+00", u"2.50E-02" },
    { "scientificNegative", Region::Us, -1234.5, u"0.00E+00", u"-1.23E+03" },
    { "grouping", Region::Us, 1234567.891, u"#,##0.00", u"1,234,567.89" },
    { "groupingGerman", Region::German, 1234567.891, u"#,##0.00", u"1.234.567,89" },
    { "negativeSection", Region::Us, -5, u"#,##0 _$;-#,##0 _$", u"-5  " },
    { "euroTemplate", Region::Us, 5, u"#,##0.00\\ \"€\";\\-#,##0.00\\ \"€\"", u"5.00 €" },
    { "optionalDigits", Region::Us, 0.5, u"#.##", u".5" },
    { "shortDate", Region::Us, 38123, u"mm/dd/YYYY", u"05/16/2004" },
    { "shortDateGerman", Region::German, 38123, u"dd/mm/YYYY", u"16.05.2004" },
    { "dateTime", Region::Us, 38123 + 14.5 / 24, u"mm/dd/YYYY hh:mm", u"05/16/2004 14:30" },
    { "monthYear", Region::Us, 38108, u"MMM-YY", u"May-04" },
    { "timeAmPm", Region::Us, 14.5 / 24, u"h:mm AM/PM", u"2:30 PM" },
    { "timeAmPmMorning", Region::Us, 9.25 / 24, u"h:mm:ss AM/PM", u"9:15:00 AM" },
    { "timeSeconds", Region::Us, (14.5 * 3600 + 15) / 86400, u"h:mm:ss", u"14:30:15" },
    { "elapsedHours", Region::Us, 1.5, u"[h]:mm:ss", u"36:00:00" },
    { "minutesSeconds", Region::Us, 75.0 / 86400, u"mm:ss", u"01:15" },
    { "roundsToNextMinute", Region::Us, (14 * 60 + 29.9999) / 1440, u"h:mm", u"14:30" },
    { "dayNames", Region::Us, 38123, u"dddd, mmmm d, yyyy", u"Sunday, May 16, 2004" },
    { "firstOf1900", Region::Us, 1, u"mm/dd/YYYY", u"01/01/1900" },
    { "firstOfMarch1900", Region::Us, 61, u"mm/dd/YYYY", u"03/01/1900" },
};

class NumberFormatDisplay : public ::testing::TestWithParam<DisplayCase>
{
};

// Calls the renderer alone, without a book; the settings go in as an argument, so no environment
// has to be pinned.
TEST_P(NumberFormatDisplay, showsTheValueByItsFormat)
{
    const DisplayCase &c = GetParam();
    EXPECT_EQ(NumberFormatRender::formatNumber(c.value, QString::fromUtf16(c.format), settingsOf(c.region)),
        QString::fromUtf16(c.shown));
}

INSTANTIATE_TEST_SUITE_P(Workbook, NumberFormatDisplay, ::testing::ValuesIn(displayCases),
    [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

// Every date and time the detection accepts reads back as typed through the format it chose,
// where that format shows all the text's parts.
TEST(TypeDetection, detectedDatesDisplayAsTyped)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    // Only texts already in the chosen format's full form can come back unchanged. "5/6/04" is
    // left out for that reason: its format mm/dd/YYYY would show 05/06/2004.
    const char16_t *texts[]
        = { u"05/16/2004", u"12/31/1999", u"05/16/2004 14:30", u"14:30", u"14:30:15", u"2:30 PM", u"9:05:07 AM" };
    // Each text gets a fresh row, since a format left in the cell by the text before could
    // influence the next one.
    int row = 1;
    for (const char16_t *t : texts) {
        const QString text = QString::fromUtf16(t);
        book.SetCellFromText(row, 1, text);
        EXPECT_EQ(book.GetCellText(row, 1), text);
        ++row;
    }
}

} // namespace
