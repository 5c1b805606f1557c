// SPDX-License-Identifier: GPL-3.0-or-later
// The table readers: delimited text (separators, quotes, encodings, the header row, damage
// that loses no row), XLSX, OpenDocument and XLS (the fixtures LibreOffice wrote and
// hand-made ones, tests/fixtures/workbook/tables/make-fixtures.py), the bounds, and our
// own XLSX and XLS files read back.
#include "TableReader.h"
#include "CodePage.h"
#include "ExcelFile.h"
#include "TestConfig.h"
#include "WorkbookTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zlib.h>

// Readable failures: the texts, not their bytes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using Grid = std::vector<QStringList>;

// Reduces a table to its texts, so that one comparison covers the number of rows, the width of
// each and every cell. Line numbers and warnings are left out and have to be checked apart.
Grid grid(const TTable &table)
{
    Grid rows;
    for (const TTableRow &row : table.rows)
        rows.push_back(row.cells());
    return rows;
}

// For delimited text these are line numbers in the file, for workbooks row numbers in the sheet.
// Skipped blank rows show up as gaps.
std::vector<qsizetype> lines(const TTable &table)
{
    std::vector<qsizetype> numbers;
    for (const TTableRow &row : table.rows)
        numbers.push_back(row.line);
    return numbers;
}

QString fixture(const char *name)
{
    return QStringLiteral(CARDIMEX_FIXTURES_DIR "/workbook/tables/") + QLatin1String(name);
}

// A file that cannot be opened is recorded as a failure, but the test goes on with empty bytes.
QByteArray fixtureBytes(const char *name)
{
    QFile file(fixture(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Sets the format itself, so these tests do not depend on format detection. The name "list.csv" is
// the one that the expected warnings and errors quote.
TTable readText(const QByteArray &bytes, TTableReadOptions options = {})
{
    options.format = TTableFormat::DelimitedText;
    return readTable(bytes, QStringLiteral("list.csv"), options);
}

// Catches table errors only; another exception passes through and fails the test. The text
// returned when nothing was thrown matches none of the expected messages, so a missing error shows
// up as a plain difference.
QString errorOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const ETableError &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

QStringList warningsOf(const TTable &table)
{
    QStringList texts;
    for (const TTableWarning &w : table.warnings)
        texts.append(QStringLiteral("%1: %2").arg(w.line).arg(w.message));
    return texts;
}

// ---------------------------------------------------------------------------------------
// Delimited text

TEST(DelimitedTextReader, FindsTheSeparatorFromTheFile)
{
    struct Case
    {
        const char *text;
        QChar separator;
    };
    // In the last case no candidate occurs at all, and the comma is expected as the fallback.
    const Case cases[] = {
        { "Name,Phone\nAnn,1\nBob,2\n", u',' },
        { "Name;Phone;Mail\nAnn;1;a@x\nBob;2;b@x\n", u';' },
        { "Name\tPhone\nAnn, Lee\t1\nBob\t2\n", u'\t' },
        { "Name|Phone\nAnn|1\nBob|2\n", u'|' },
        // Separators inside quotes do not count: two commas per line, semicolons only quoted.
        { "\"a;b;c\",x,y\n\"d;e;f\",z,w\n", u',' },
        // The count that most lines share wins over the most separators on one line.
        { "Name;Street\nAnn;Main St, 1, left\nBob;High St\nCy;Low St\n", u';' },
        { "just one column\nno separators\n", u',' },
    };
    for (const Case &c : cases) {
        const TTable table = readText(c.text);
        EXPECT_EQ(table.separator, c.separator) << c.text;
        // Rows of equal width confirm that the separator was used for the splitting and not just
        // reported.
        for (const TTableRow &row : table.rows)
            EXPECT_EQ(row.size(), table.rows.front().size()) << c.text;
    }
}

TEST(DelimitedTextReader, ReadsQuotedFieldsWithSeparatorsQuotesAndLineBreaks)
{
    const TTable table = readText("Name,Note,Phone\r\n"
                                  "\"Smith, John\",\"He said \"\"hi\"\"\",1\r\n"
                                  "\"Ann\",\"line one\r\nline two\nline three\",2\r\n"
                                  "Bob,,3\r\n"
                                  "\"\",\"a\"b,4,\r\n");
    // Doubled quotes become one, and text after a closing quote is joined to the field, so "a"b
    // gives ab.
    const Grid expected = {
        { "Name", "Note", "Phone" }, { "Smith, John", "He said \"hi\"", "1" },
        { "Ann", "line one\r\nline two\nline three", "2" }, { "Bob", "", "3" },
        { "", "ab", "4" }, // the empty field at the end is no cell
    };
    EXPECT_EQ(grid(table), expected);
    // Each row names the line it begins on, counted over the breaks inside quotes.
    EXPECT_EQ(lines(table), (std::vector<qsizetype> { 1, 2, 3, 6, 7 }));
    EXPECT_TRUE(table.hasHeader);
    // The width counts fields, not cells: the comma at the end gives the last row four fields
    // against three in the first row, although only three cells are kept.
    ASSERT_EQ(table.warnings.size(), 1u); // the last row is one wider
    EXPECT_EQ(table.warnings[0].line, 7);
}

TEST(DelimitedTextReader, LineEndsOfEveryKindAndBlankLines)
{
    const TTable table = readText("a,b\rc,d\n\n,\r\ne,f");
    EXPECT_EQ(grid(table), (Grid { { "a", "b" }, { "c", "d" }, { "e", "f" } }));
    EXPECT_EQ(lines(table), (std::vector<qsizetype> { 1, 2, 5 }));
}

TEST(DelimitedTextReader, FindsTheEncodingAsForVCards)
{
    const QString name = QStringLiteral("Zoë Łódź 東京");
    const QByteArray utf8 = QStringLiteral("Name,Phone\n%1,1\n").arg(name).toUtf8();
    // Writes each UTF-16 unit as two bytes in the chosen order, with or without the byte order
    // mark. The text is the same every time, so only the encoding differs between the cases.
    auto utf16 = [&](bool little, bool mark) {
        const QString text = QStringLiteral("Name,Phone\n%1,1\n").arg(name);
        QByteArray bytes = mark ? (little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF")) : QByteArray();
        for (QChar c : text) {
            const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
            bytes.append(little ? low : high);
            bytes.append(little ? high : low);
        }
        return bytes;
    };
    struct Case
    {
        QByteArray bytes;
        QString encoding;
        QString expected;
    };
    const Case cases[] = {
        { utf8, "UTF-8", name },
        { "\xEF\xBB\xBF" + utf8, "UTF-8", name },
        { utf16(true, true), "UTF-16LE", name },
        { utf16(false, true), "UTF-16BE", name },
        { utf16(true, false), "UTF-16LE", name },
        { utf16(false, false), "UTF-16BE", name },
        // Not UTF-8: the ANSI code page of the tests' environment (1252).
        { "Name,Phone\nZo\xEB M\xFCller,1\n", "windows-1252", QStringLiteral("Zoë Müller") },
    };
    for (const Case &c : cases) {
        const TTable table = readText(c.bytes);
        EXPECT_EQ(table.encoding, c.encoding) << c.bytes.toHex().constData();
        ASSERT_EQ(table.rows.size(), 2u) << c.bytes.toHex().constData();
        // Row 0 holds the labels; the name with the non-ASCII letters is in row 1.
        EXPECT_EQ(table.rows[1].cellText(0), c.expected) << c.encoding.toStdString();
    }
}

TEST(DelimitedTextReader, AChosenCodePageSingleOrMultiByte)
{
    TTableReadOptions options;
    options.codePage = 1251;
    TTable table = readText("\xC8\xEC\xFF,\xD2\xE5\xEB\xE5\xF4\xEE\xED\n\xC8\xE2\xE0\xED,+7 495 1234567\n", options);
    // A code page given in the options is used as it is, and the table reports it by name.
    EXPECT_EQ(table.encoding, QStringLiteral("windows-1251"));
    EXPECT_EQ(grid(table), (Grid { { "Имя", "Телефон" }, { "Иван", "+7 495 1234567" } }));
    // Shift_JIS: the second byte of "ソ" (0x83 0x5C) and of "怖" (0x95 0x7C) are a backslash and
    // a pipe; with the pipe as separator, only the real ones split.
    options.codePage = 932;
    options.separator = u'|';
    // The first line is 83 5C, a real pipe, then 95 7C. Splitting the bytes before decoding them
    // would cut the second character in two and give a third field.
    table = readText("\x83\x5C|\x95\x7C\n1|2\n", options);
    EXPECT_EQ(grid(table), (Grid { { "ソ", "怖" }, { "1", "2" } }));
}

TEST(DelimitedTextReader, DetectsTheHeaderRow)
{
    struct Case
    {
        const char *text;
        bool header;
    };
    const Case cases[] = {
        { "Name,Phone,E-mail\nAnn Lee,+49 30 1234567,ann@example.org\n", true },
        { "Vorname;Nachname;Handy\nAnn;Lee;0171 1234567\nBob;;0172 7654321\n", true },
        { "First Name,Last Name\nAnn,Lee\nBob,\n", true }, // a gap below
        { "Name\n", true }, // labels and nothing else
        // Values in the first row: no header.
        { "Ann Lee,+49 30 1234567,ann@example.org\nBob,555-0100,bob@example.org\n", false },
        { "Ann,Lee\nBob,Smith\n", false }, // names over names: nothing tells them apart
        { "Name,,Phone\nAnn,x,1\n", false }, // an empty label
    };
    for (const Case &c : cases) {
        const TTable table = readText(c.text);
        EXPECT_EQ(table.hasHeader, c.header) << c.text;
        // Tells that the reader decided for itself, whatever it decided; it is true for a "no
        // header" answer as well.
        EXPECT_TRUE(table.headerDetected);
        // Without a header row, header() is null and the data begin at row 0, so callers have to
        // test the pointer.
        EXPECT_EQ(table.header() != nullptr, c.header);
        EXPECT_EQ(table.firstDataRow(), c.header ? 1 : 0);
    }
    TTableReadOptions options;
    // Names over names, which detection turns down in the cases above, count as a header once the
    // option says so.
    options.header = TTableHeader::Present;
    EXPECT_TRUE(readText("Ann,Lee\nBob,Smith\n", options).hasHeader);
    options.header = TTableHeader::Absent;
    // The other way round: a first row that looks like labels is data when the option says there
    // is no header.
    const TTable table = readText("Name,Phone\nAnn,1\n", options);
    EXPECT_FALSE(table.hasHeader);
    EXPECT_FALSE(table.headerDetected);
}

TEST(DelimitedTextReader, AnUnbalancedQuoteLosesNoOtherRow)
{
    const TTable table = readText("Name,Note\nAnn,\"fine\"\nBob,\"never closed\nCy,3\nDee,4\n");
    EXPECT_EQ(grid(table),
        (Grid { { "Name", "Note" }, { "Ann", "fine" }, { "Bob", "\"never closed" }, { "Cy", "3" }, { "Dee", "4" } }));
    ASSERT_EQ(table.warnings.size(), 1u);
    // The warning belongs to the line where the quote was opened, not to the end of the file where
    // its absence is noticed.
    EXPECT_EQ(table.warnings[0].line, 3);
    EXPECT_TRUE(table.warnings[0].message.contains(QLatin1String("\"list.csv\", line 3")))
        << warningsOf(table).join('\n').toStdString();
}

TEST(DelimitedTextReader, RowsOfTheWrongWidthAreKeptAndNamed)
{
    const TTable table = readText("a,b,c\n1,2\n3,4,5\n6,7,8,9\n");
    EXPECT_EQ(table.rows.size(), 4u);
    // The widest row sets the column count, so it is 4 although the first row has 3 fields.
    EXPECT_EQ(table.columnCount, 4);
    const QStringList warnings = warningsOf(table);
    // Each row is compared with the first row, so a shorter and a longer one are both named, and
    // the row that fits is not.
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0], QStringLiteral("2: \"list.csv\", line 2: the row has 2 fields where the first row has 3"));
    EXPECT_EQ(warnings[1], QStringLiteral("4: \"list.csv\", line 4: the row has 4 fields where the first row has 3"));
}

TEST(DelimitedTextReader, AFileThatIsNoTableIsAnErrorNamingIt)
{
    struct Case
    {
        QByteArray bytes;
        const char *error;
    };
    const Case cases[] = {
        { "", "Cannot read \"list.csv\": the file is empty" },
        { " \r\n\t\n", "Cannot read \"list.csv\": it holds no text" },
        { "\xEF\xBB\xBF", "Cannot read \"list.csv\": it holds no text" },
        { QByteArray("Name,Phone\nAnn,1\n\x01\x02\x00\x00\x7F", 21),
            "Cannot read \"list.csv\": it is no text table: line 3 holds binary data" },
        { QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
            "Cannot read \"list.csv\": it is no text table: line 2 holds binary data" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf([&] { readText(c.bytes); }).toStdString(), c.error) << c.bytes.toHex().constData();
    // Only the beginning is compared, since the reason after it comes from the system.
    EXPECT_TRUE(errorOf([] {
        readTable(QStringLiteral("/nonexistent/list.csv"));
    }).startsWith(QLatin1String("Cannot open file \"/nonexistent/list.csv\": ")));
}

TEST(DelimitedTextReader, AnInvalidByteAfterAUtf8MarkIsNamed)
{
    // The mark settles the encoding, so the bad byte becomes U+FFFD with a warning. Without a
    // mark, text that is not valid UTF-8 is read in the ANSI code page, as the encoding test
    // shows.
    const TTable table = readText("\xEF\xBB\xBFName\nAnn\nB\xFFob\n");
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[2].cellText(0), QStringLiteral("B\uFFFDob"));
    ASSERT_EQ(table.warnings.size(), 1u);
    EXPECT_EQ(table.warnings[0].line, 3);
}

TEST(DelimitedTextReader, TheMemoryBoundIsAClearError)
{
    QByteArray bytes;
    // 20000 lines of 16 bytes are 320000 bytes, well below the limit of 1 MB set below. It is
    // therefore the memory of the finished table that goes over it, not the size of the input.
    for (int k = 0; k < 20000; ++k)
        bytes += "a,b,c,d,e,f,g,h\n";
    TTableReadOptions options;
    options.memoryLimit = 1 << 20;
    const QString error = errorOf([&] { readText(bytes, options); });
    EXPECT_TRUE(error.startsWith(QLatin1String("Cannot read \"list.csv\": the table needs more than 1 MB")))
        << error.toStdString();
    EXPECT_EQ(readText(bytes).rows.size(), 20000u); // within the default bound
}

// ---------------------------------------------------------------------------------------
// Workbooks written by LibreOffice from contacts.csv

const Grid contactsGrid = {
    { "Name", "Phone", "E-mail", "Birthday", "Notes" },
    { "Zoë Łódź", "+49 30 1234567", "zoe@example.org", "1980-05-17", "line one\nline two" },
    { "Smith, John", "555-0100", "john@example.com", "1975-12-31", "He said \"hi\"" },
    { "東京 太郎", "12345", "taro@example.jp", "2001-01-01" },
};

// One grid serves all four formats, so a difference in how dates, line breaks or empty last cells
// are turned into text fails here.
TEST(TableReader, ReadsTheSameContactsFromEveryFormat)
{
    struct Case
    {
        const char *file;
        TTableFormat format;
    };
    const Case cases[] = {
        { "contacts.csv", TTableFormat::DelimitedText },
        { "contacts.xlsx", TTableFormat::Xlsx },
        { "contacts.ods", TTableFormat::Ods },
        { "contacts.xls", TTableFormat::Xls },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const TTable table = readTable(fixture(c.file));
        EXPECT_EQ(table.format, c.format);
        EXPECT_EQ(grid(table), contactsGrid);
        EXPECT_TRUE(table.hasHeader);
        // The note in row 2 contains a line break. In the text file this moves the later rows one
        // line down, to 4 and 5; in a workbook the rows keep the numbers 3 and 4.
        EXPECT_EQ(lines(table),
            (std::vector<qsizetype> { 1, 2, table.format == TTableFormat::DelimitedText ? 4 : 3,
                table.format == TTableFormat::DelimitedText ? 5 : 4 }));
        EXPECT_TRUE(table.warnings.empty()) << warningsOf(table).join('\n').toStdString();
        // The same from bytes in memory (XLS through a temporary file).
        const TTable fromBytes = readTable(fixtureBytes(c.file), QStringLiteral("list"));
        // The name passed with the bytes has no extension, so the format has to be found from the
        // content.
        EXPECT_EQ(grid(fromBytes), contactsGrid);
        EXPECT_EQ(detectTableFormat(fixtureBytes(c.file)), c.format);
    }
}

// ---------------------------------------------------------------------------------------
// XLSX

TEST(XlsxReader, ReadsSheetsInTheWorkbooksOrderAndEveryKindOfCell)
{
    const TTable first = readTable(fixture("handmade.xlsx"));
    // All sheet names are listed whichever sheet is read; without a choice it is the first one.
    EXPECT_EQ(first.sheetNames, (QStringList { "Notes", "People" }));
    EXPECT_EQ(first.sheetName, QStringLiteral("Notes"));
    EXPECT_EQ(grid(first), (Grid { { "Notes sheet" } }));

    TTableReadOptions options;
    // Written in lower case on purpose: names are matched without regard to case, and the table
    // then gives the workbook's own spelling.
    options.sheetName = QStringLiteral("people");
    const TTable people = readTable(fixture("handmade.xlsx"), options);
    EXPECT_EQ(people.sheetName, QStringLiteral("People"));
    // Columns left out between cells are filled with empty texts, so the positions stay right, and
    // a row may be wider than the header.
    const Grid expected = {
        { "Name", "Born", "", "Flag", "Rich inline" },
        // The 1904 date system (day 0 is 1904-01-01); a custom format without a date stays a
        // number; format 22 shows the time of day; a formula's cached text; an error value.
        { "Ann Lee", "1904-01-01", "", "TRUE", "2.5", "1904-01-02 18:00:00", "Ann Lee", "15551234567", "#N/A" },
    };
    EXPECT_EQ(grid(people), expected);
    // Row 2 of the sheet gives no row in the table, but the numbering still counts it.
    EXPECT_EQ(lines(people), (std::vector<qsizetype> { 1, 3 }));

    options.sheetName.clear();
    // The index counts from 0, so 1 is the second sheet.
    options.sheetIndex = 1;
    EXPECT_EQ(readTable(fixture("handmade.xlsx"), options).sheetName, QStringLiteral("People"));
    // A name and a place together (the converter's --sheet 2): the name where a sheet has
    // it, else the place.
    options.sheetName = QStringLiteral("2");
    // sheetIndex is still 1 from above. No sheet is named "2", so the index decides.
    EXPECT_EQ(readTable(fixture("handmade.xlsx"), options).sheetName, QStringLiteral("People"));
    // Now the name exists and wins over the index, which still points to "People".
    options.sheetName = QStringLiteral("notes");
    EXPECT_EQ(readTable(fixture("handmade.xlsx"), options).sheetName, QStringLiteral("Notes"));
    options.sheetName.clear();
    options.sheetIndex = 2;
    // The message counts from 1, so index 2 is reported as sheet number 3.
    EXPECT_EQ(errorOf([&] { readTable(fixture("handmade.xlsx"), options); }),
        QStringLiteral("Cannot read \"%1\": it has 2 sheet(s), so no sheet number 3").arg(fixture("handmade.xlsx")));
    // The index is withdrawn here because a usable one would stand in for the missing name, and no
    // error would come.
    options.sheetIndex = -1;
    options.sheetName = QStringLiteral("Missing");
    EXPECT_EQ(errorOf([&] { readTable(fixture("handmade.xlsx"), options); }),
        QStringLiteral("Cannot read \"%1\": it has no sheet named \"Missing\" (its sheets: Notes, People)")
            .arg(fixture("handmade.xlsx")));
}

// A zip of one deflated entry per part, written here so that a test can make any part.
QByteArray zipOf(const std::vector<std::pair<QByteArray, QByteArray>> &parts)
{
    // Local entries go straight into out, while their directory records gather in central, which
    // has to follow the last entry.
    QByteArray out, central;
    auto le16 = [](QByteArray &b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto le32 = [&](QByteArray &b, quint32 v) {
        le16(b, quint16(v & 0xFFFF));
        le16(b, quint16(v >> 16));
    };
    for (const auto &[name, data] : parts) {
        // compressBound gives the size of the worst case, so a single deflate call with Z_FINISH
        // has room to complete.
        QByteArray deflated(int(compressBound(uLong(data.size()))) + 16, '\0');
        z_stream stream {};
        // The negative window bits make raw deflate data without the zlib header and checksum,
        // which is the form a zip entry holds.
        deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        // zlib may declare its input pointer without const, but deflate only reads from it.
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
        stream.avail_in = uInt(data.size());
        stream.next_out = reinterpret_cast<Bytef *>(deflated.data());
        stream.avail_out = uInt(deflated.size());
        deflate(&stream, Z_FINISH);
        deflated.truncate(qsizetype(stream.total_out));
        deflateEnd(&stream);
        // The checksum covers the data before compression.
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.data()), uInt(data.size())));
        // Taken before the entry is appended, so that the directory record points to the start of
        // its local header.
        const quint32 offset = quint32(out.size());
        QByteArray header;
        le32(header, 0x04034b50);
        // In order: version needed, flags, method 8 for deflate, time and date as zeros, checksum.
        // Both sizes are already known, so no flag for sizes that follow the data is needed.
        le16(header, 20), le16(header, 0), le16(header, 8), le32(header, 0), le32(header, crc);
        le32(header, quint32(deflated.size())), le32(header, quint32(data.size()));
        le16(header, quint16(name.size())), le16(header, 0);
        out += header + name + deflated;
        le32(central, 0x02014b50);
        // Repeats the fields of the local header after a "made by" version. Extra field, comment,
        // disk number and attributes are all zero.
        le16(central, 20), le16(central, 20), le16(central, 0), le16(central, 8), le32(central, 0), le32(central, crc);
        le32(central, quint32(deflated.size())), le32(central, quint32(data.size()));
        le16(central, quint16(name.size())), le16(central, 0), le16(central, 0), le16(central, 0), le16(central, 0);
        le32(central, 0), le32(central, offset);
        central += name;
    }
    // The closing record needs the directory's offset and size, so the offset is taken before
    // central is appended.
    const quint32 centralOffset = quint32(out.size());
    out += central;
    le32(out, 0x06054b50);
    le16(out, 0), le16(out, 0), le16(out, quint16(parts.size())), le16(out, quint16(parts.size()));
    le32(out, quint32(central.size())), le32(out, centralOffset), le16(out, 0);
    return out;
}

// One sheet and no relationships part. The tests that use it put the sheet at
// xl/worksheets/sheet1.xml and count on the reader finding it there.
const QByteArray minimalWorkbook
    = "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>";

// Postal codes and telephone numbers typed as numbers keep their leading zeros through a
// format of zeros ("00000"), as the spreadsheet shows them; other formats give the number
// in full, never with an exponent.
TEST(XlsxReader, AFormatOfZerosKeepsLeadingZeros)
{
    // A cell's s attribute is a position in cellXfs, not a format number: s="1" leads to format
    // 164, "00000", and s="3" to format 166, which has a second section for negative numbers.
    const QByteArray styles = "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"00000\"/>"
                              "<numFmt numFmtId=\"165\" formatCode=\"0.00E+00\"/>"
                              "<numFmt numFmtId=\"166\" formatCode=\"00000;[Red]-00000\"/></numFmts>"
                              "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
                              "<xf numFmtId=\"166\"/></cellXfs></styleSheet>";
    const QByteArray sheet = "<worksheet><sheetData><row r=\"1\">"
                             "<c r=\"A1\" s=\"1\"><v>1234</v></c><c r=\"B1\" s=\"2\"><v>4930123456</v></c>"
                             "<c r=\"C1\" s=\"3\"><v>1067</v></c><c r=\"D1\" s=\"1\"><v>123456</v></c>"
                             "<c r=\"E1\" s=\"1\"><v>12.5</v></c><c r=\"F1\" s=\"0\"><v>0171</v></c>"
                             "</row></sheetData></worksheet>";
    const QByteArray xlsx = zipOf(
        { { "xl/workbook.xml", minimalWorkbook }, { "xl/styles.xml", styles }, { "xl/worksheets/sheet1.xml", sheet } });
    TTableReadOptions options;
    options.header = TTableHeader::Absent;
    // 1234 is filled up to five digits, and 1067 by the first section of its format. 123456 is
    // already longer and 12.5 is no whole number, so both stay. 0171 has the general format, so it
    // is read as a number and loses its zero.
    EXPECT_EQ(grid(readTable(xlsx, QStringLiteral("zeros.xlsx"), options)),
        (Grid { { "01234", "4930123456", "01067", "123456", "12.5", "171" } }));
}

// The characters XML cannot hold come as "_xHHHH_" escapes (our writer's and Excel's);
// an underscore that would begin one is itself escaped ("_x005F_").
TEST(XlsxReader, EscapedCharactersAreDecoded)
{
    // In the second string, _x005F_ gives an underscore and the x0041_ after it is not decoded
    // again. _x00G1_ has no valid hex digits, and the _x at the end of the inline text is
    // incomplete, so both stay as they are.
    const QByteArray xlsx = zipOf({ { "xl/workbook.xml", minimalWorkbook },
        { "xl/sharedStrings.xml",
            "<sst><si><t>Nobody_x000D_Nowhere</t></si><si><t>_x005F_x0041_ and _x00G1_</t></si>"
            "</sst>" },
        { "xl/worksheets/sheet1.xml",
            "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
            "<c r=\"C1\" t=\"inlineStr\"><is><t>a_x000C_b_x</t></is></c></row></sheetData></worksheet>" } });
    TTableReadOptions options;
    options.header = TTableHeader::Absent;
    EXPECT_EQ(grid(readTable(xlsx, QStringLiteral("escapes.xlsx"), options)),
        (Grid { { "Nobody\rNowhere", "_x0041_ and _x00G1_", "a\fb_x" } }));
}

// Rows taken by a visitor as they are read, kept here for the comparison.
class RowCollector final : public TTableRowVisitor
{
public:
    // Takes the row over by moving it, so that collecting does not copy the cells.
    void row(const TTable &, TTableRow &&row) override { rows.push_back(std::move(row)); }
    // The rows given so far no longer count and will come again, so they are dropped; keeping them
    // would double them.
    void rewind() override
    {
        rows.clear();
        ++rewinds;
    }
    std::vector<TTableRow> rows;
    int rewinds = 0;
};

// Shared strings are kept compactly, and come back as they were: one that UTF-8 cannot
// hold (a lone surrogate from an escape), the empty string, long and non-Latin ones;
// read held and row by row alike.
TEST(XlsxReader, SharedStringsComeBackAsTheyWere)
{
    const QByteArray longText(3 << 20, 'x'); // longer than a block of the store
    // The strings have the indexes 0 to 4. The cells use them out of order, and index 0 twice, so
    // each has to be found by its number. D1 asks for index 9, which does not exist.
    const QByteArray xlsx = zipOf({ { "xl/workbook.xml", minimalWorkbook },
        { "xl/sharedStrings.xml",
            "<sst><si><t>a_xD800_b</t></si><si><t></t></si><si><t>\xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80</t></si>"
            "<si><t>"
                + longText + "</t></si><si><r><t>ri</t></r><r><t>ch</t></r></si></sst>" },
        { "xl/worksheets/sheet1.xml",
            "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>2</v></c>"
            "<c r=\"C1\" t=\"s\"><v>4</v></c><c r=\"D1\" t=\"s\"><v>9</v></c></row><row r=\"2\">"
            "<c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>3</v></c><c r=\"C2\" t=\"s\"><v>0</v></c>"
            "</row></sheetData></worksheet>" } });
    TTableReadOptions options;
    options.header = TTableHeader::Absent;
    // The lone surrogate is put together from single characters, as an ordinary literal cannot
    // express it. The index without a string is expected to come back as its own text, "9".
    const Grid expected { { QString(u'a') + QChar(0xD800) + u'b', QStringLiteral("東京 😀"), QStringLiteral("rich"),
                              QStringLiteral("9") },
        { QString(), QString::fromLatin1(longText), QString(u'a') + QChar(0xD800) + u'b' } };
    const TTable held = readTable(xlsx, QStringLiteral("strings.xlsx"), options);
    EXPECT_EQ(grid(held), expected);
    RowCollector collector;
    TTable visited = readTable(xlsx, QStringLiteral("strings.xlsx"), options, collector);
    // With a visitor the table keeps no rows, but the rest, such as the column count, is still
    // filled in.
    EXPECT_TRUE(visited.rows.empty());
    EXPECT_EQ(visited.columnCount, held.columnCount);
    // Puts the collected rows into the table, so that grid() can compare both ways of reading.
    visited.rows = std::move(collector.rows);
    EXPECT_EQ(grid(visited), expected);
}

// A sheet read in pieces that turns out to be read in one piece after all (its last
// piece ends in a comment) tells the visitor to start again, and it then gets every row
// once, as the held reading has them.
TEST(XlsxReader, AVisitorStartsAgainWhereTheSheetIsReadInOnePieceAfterAll)
{
    QByteArray rows;
    for (int r = 1; r <= 40; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r)
            + "\" t=\"inlineStr\"><is><t>row " + QByteArray::number(r) + "</t></is></c></row>";
    const QByteArray xlsx = zipOf({ { "xl/workbook.xml", minimalWorkbook },
        { "xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData><!-- after --></worksheet>" } });
    TTableReadOptions options;
    options.header = TTableHeader::Absent;
    // Pieces this small split even a sheet of 40 short rows, so the test does not need a large
    // one.
    options.xlsxPieceSize = 64;
    const TTable held = readTable(xlsx, QStringLiteral("pieces.xlsx"), options);
    ASSERT_EQ(held.rows.size(), size_t(40));
    RowCollector collector;
    TTable visited = readTable(xlsx, QStringLiteral("pieces.xlsx"), options, collector);
    // Exactly one restart is expected. The comparison below would also fail if rows from before it
    // were still there or if some were missing after it.
    EXPECT_EQ(collector.rewinds, 1);
    visited.rows = std::move(collector.rows);
    EXPECT_EQ(grid(visited), grid(held));
    EXPECT_EQ(visited.warnings.size(), held.warnings.size());
}

// The same for OpenDocument, where the cell holds the text shown beside its value.
TEST(OdsReader, AFormatOfZerosKeepsLeadingZeros)
{
    const QByteArray content
        = "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
          "<table:table table:name=\"S\"><table:table-row>"
          "<table:table-cell office:value-type=\"float\" "
          "office:value=\"1234\"><text:p>01234</text:p></table:table-cell>"
          "<table:table-cell office:value-type=\"float\" office:value=\"4930000000\"><text:p>4.93E+09</text:p>"
          "</table:table-cell>"
          "<table:table-cell office:value-type=\"float\" office:value=\"7\"><text:p>x07</text:p></table:table-cell>"
          "</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>";
    const QByteArray ods
        = zipOf({ { "mimetype", "application/vnd.oasis.opendocument.spreadsheet" }, { "content.xml", content } });
    TTableReadOptions options;
    options.header = TTableHeader::Absent;
    // The shown text is taken only where it is the value with zeros in front: 01234 for 1234.
    // 4.93E+09 and x07 are something else, so the value itself is given, in full.
    EXPECT_EQ(grid(readTable(ods, QStringLiteral("zeros.ods"), options)), (Grid { { "01234", "4930000000", "7" } }));
}

TEST(XlsxReader, ABombOrAHugeSheetIsRefusedClearly)
{
    // A sheet of 64 MB of spaces in a zip of a few kilobytes.
    const QByteArray bomb = zipOf({ { "xl/workbook.xml", minimalWorkbook },
        { "xl/worksheets/sheet1.xml",
            "<worksheet><sheetData>" + QByteArray(64 << 20, ' ') + "</sheetData></worksheet>" } });
    // Shows that the archive is small, so the refusal has to come from what the part inflates to.
    ASSERT_LT(bomb.size(), 200000);
    TTableReadOptions options;
    // 16 MB against the 64 MB of spaces in the sheet.
    options.maxInflatedSize = 16 << 20;
    const QString error = errorOf([&] { readTable(bomb, QStringLiteral("bomb.xlsx"), options); });
    EXPECT_TRUE(
        error.startsWith(QLatin1String("Cannot read \"bomb.xlsx\": its part xl/worksheets/sheet1.xml cannot be read")))
        << error.toStdString();

    // One long shared string in every cell of a row: refused before it is copied.
    QByteArray row;
    // Cells without a reference take the next column. All 2000 point to the same string of a
    // million characters, which would need about 4 GB if each cell had its own copy at two bytes a
    // character.
    for (int c = 0; c < 2000; ++c)
        row += "<c t=\"s\"><v>0</v></c>";
    const QByteArray wide = zipOf({ { "xl/workbook.xml", minimalWorkbook },
        { "xl/sharedStrings.xml", "<sst><si><t>" + QByteArray(1 << 20, 'x') + "</t></si></sst>" },
        { "xl/worksheets/sheet1.xml",
            "<worksheet><sheetData><row r=\"1\">" + row + "</row></sheetData></worksheet>" } });
    // Read with the default options, so this checks the memory limit that callers get when they
    // set none.
    const QString wideError = errorOf([&] { readTable(wide, QStringLiteral("wide.xlsx")); });
    EXPECT_TRUE(wideError.startsWith(QLatin1String("Cannot read \"wide.xlsx\": the table needs more than ")))
        << wideError.toStdString();
}

// A large sheet is read in pieces beside each other; what it gives is what one reader
// gives: the same rows and warnings as the same sheet read in one piece (a comment, or a
// row without its number, makes the reader take it in one piece), damage far into the
// sheet keeps the rows before it, and a row outside <sheetData> is read as one reader
// reads it.
TEST(XlsxReader, ALargeSheetReadsInPiecesAsInOne)
{
    const QByteArray strings = "<sst><si><t>shared</t></si></sst>";
    // Builds the sheet in variants: numbered decides whether rows carry their number, inside is
    // put in after the middle row, and damagedRow names the row to break. Rows count from 1, so 0
    // breaks none.
    auto sheetOf = [](int rows, bool numbered, const QByteArray &inside, int damagedRow) {
        QByteArray xml
            = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet xmlns=\"http://schemas.openxmlformats.org/"
              "spreadsheetml/2006/main\"><sheetData>";
        for (int r = 1; r <= rows; ++r) {
            xml += numbered ? "<row r=\"" + QByteArray::number(r) + "\">" : QByteArray("<row>");
            // The cell closes while its inline text is still open, so from here on the XML is not
            // well formed.
            if (r == damagedRow)
                xml += "<c t=\"inlineStr\"><is><t>cut</t></c></row>"; // <is> never closed
            xml += "<c t=\"inlineStr\"><is><t>row " + QByteArray::number(r) + " &amp; more</t></is></c>";
            // The shared string has no reference and goes to column B. The number names column E,
            // which leaves C and D empty between them.
            xml += "<c t=\"s\"><v>0</v></c><c r=\"E" + QByteArray::number(r) + "\"><v>" + QByteArray::number(r * 3)
                + "</v></c>";
            // Gives one warning for every 997th row, spread over the whole sheet, so that lost,
            // doubled or reordered warnings of single pieces can be noticed.
            if (r % 997 == 0)
                xml += "<c r=\"E" + QByteArray::number(r) + "\"><v>9</v></c>"; // a column claimed twice
            xml += "</row>";
            if (r == rows / 2)
                xml += inside;
        }
        return xml + "</sheetData><pageMargins left=\"0.7\"/></worksheet>";
    };
    auto read = [&](const QByteArray &sheet) {
        return readTable(zipOf({ { "xl/workbook.xml", minimalWorkbook }, { "xl/sharedStrings.xml", strings },
                             { "xl/worksheets/sheet1.xml", sheet } }),
            QStringLiteral("big.xlsx"));
    };
    constexpr int rows = 60000;
    const TTable pieces = read(sheetOf(rows, true, {}, 0));
    ASSERT_EQ(pieces.rows.size(), size_t(rows));
    // Index 41999 is row 42000, far from the start, so a wrong row offset in a later piece would
    // show. Its number is 42000 * 3 = 126000.
    EXPECT_EQ(pieces.rows[41999].cells(), (QStringList { "row 42000 & more", "shared", "", "", "126000" }));
    EXPECT_EQ(pieces.rows[41999].line, 42000);
    const TTable onePiece = read(sheetOf(rows, true, "<!-- a comment -->", 0));
    const TTable unnumbered = read(sheetOf(rows, false, {}, 0));
    // Both variants are read in one piece and must agree with the pieces in their rows and in the
    // text and order of their warnings.
    for (const TTable *other : { &onePiece, &unnumbered }) {
        EXPECT_EQ(grid(*other), grid(pieces));
        ASSERT_EQ(other->warnings.size(), pieces.warnings.size());
        for (size_t i = 0; i < pieces.warnings.size(); ++i)
            EXPECT_EQ(other->warnings[i].message, pieces.warnings[i].message);
    }
    // 60000 / 997 is 60 in whole numbers, one for each column claimed twice.
    EXPECT_EQ(pieces.warnings.size(), size_t(rows / 997));

    const TTable damaged = read(sheetOf(rows, true, {}, 50000));
    // Every row before the damaged one, and what one reader made of that one.
    ASSERT_GE(damaged.rows.size(), 49999u);
    // Whether the damaged row itself is kept in part is left open, so 49999 and 50000 rows are
    // both accepted.
    EXPECT_LE(damaged.rows.size(), 50000u);
    EXPECT_EQ(damaged.rows[49998].cellText(0), QStringLiteral("row 49999 & more"));
    ASSERT_FALSE(damaged.warnings.empty());
    // The damage ends the reading, so its warning comes after those about columns from earlier
    // rows.
    EXPECT_TRUE(damaged.warnings.back().message.contains(QLatin1String("is damaged at line")))
        << damaged.warnings.back().message.toStdString();

    QByteArray outside = sheetOf(rows, true, {}, 0);
    // Puts a row behind the closing sheetData tag, where a search for pieces within sheetData
    // would not meet it.
    outside.replace("<pageMargins", "<row r=\"70000\"><c t=\"inlineStr\"><is><t>after</t></is></c></row><pageMargins");
    const TTable stray = read(outside);
    // The stray row is added after the regular ones, and none of those is lost.
    ASSERT_EQ(stray.rows.size(), size_t(rows) + 1);
    EXPECT_EQ(stray.rows.back().cellText(0), QStringLiteral("after"));
}

TEST(XlsxReader, DamageIsNamed)
{
    QByteArray truncated = fixtureBytes("contacts.xlsx");
    // The record that closes a zip and leads to its directory is at the very end, so cutting 100
    // bytes removes it.
    truncated.chop(100);
    TTableReadOptions asXlsx;
    asXlsx.format = TTableFormat::Xlsx;
    EXPECT_TRUE(errorOf([&] {
        readTable(truncated, QStringLiteral("cut.xlsx"), asXlsx);
    }).startsWith(QLatin1String("Cannot read \"cut.xlsx\": it is a damaged zip archive")));
    // The archive itself is sound here; the error has to come from the parts it contains.
    EXPECT_EQ(errorOf([] {
        readTable(zipOf({ { "a.txt", "x" } }), QStringLiteral("a.zip"));
    }),
        QStringLiteral(
            "Cannot read \"a.zip\": it is a zip archive but neither an XLSX nor an OpenDocument spreadsheet"));
    // A sheet cut short keeps the rows before the cut.
    const QByteArray cut = zipOf({ { "xl/workbook.xml", minimalWorkbook },
        { "xl/worksheets/sheet1.xml",
            "<worksheet><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>kept</t></is></c></row><row r=\"2\"><c" } });
    // The text breaks off inside the first cell of row 2. Row 1 is complete and is returned with a
    // warning, where a damaged archive gives an error.
    const TTable table = readTable(cut, QStringLiteral("cut.xlsx"));
    EXPECT_EQ(grid(table), (Grid { { "kept" } }));
    ASSERT_EQ(table.warnings.size(), 1u);
    EXPECT_TRUE(table.warnings[0].message.startsWith(
        QLatin1String("\"cut.xlsx\": its part xl/worksheets/sheet1.xml is damaged")));
    // A workbook without a sheet is an error and not an empty table.
    EXPECT_EQ(errorOf([] {
        readTable(zipOf({ { "xl/workbook.xml", "<workbook/>" } }), QStringLiteral("e.xlsx"));
    }),
        QStringLiteral("Cannot read \"e.xlsx\": the workbook has no sheet"));
}

// ---------------------------------------------------------------------------------------
// OpenDocument

TEST(OdsReader, RepeatsAreBoundedAndTextIsWhole)
{
    const TTable table = readTable(fixture("handmade.ods"));
    EXPECT_EQ(table.format, TTableFormat::Ods);
    EXPECT_EQ(table.sheetNames, (QStringList { "First", "Second" }));
    // A row with content that is repeated comes out once for each repeat, so "twice" stands here
    // two times.
    const Grid expected = {
        { "Name", "Phone" },
        { "A   B\nsecond para\ttab", "15551234567", "", "", "1980-05-17", "TRUE", "13:45:00" },
        { "twice" },
        { "twice" },
    };
    EXPECT_EQ(grid(table), expected);
    // A million empty rows counted, not kept.
    EXPECT_EQ(lines(table), (std::vector<qsizetype> { 1, 1000002, 1000003, 1000004 }));
    // Passing over the long run of empty rows is normal and must not cause a warning.
    EXPECT_TRUE(table.warnings.empty()) << warningsOf(table).join('\n').toStdString();

    TTableReadOptions options;
    options.sheetName = QStringLiteral("Second");
    EXPECT_EQ(grid(readTable(fixture("handmade.ods"), options)), (Grid { { "other sheet" } }));
    options.sheetName = QStringLiteral("Third");
    EXPECT_TRUE(errorOf([&] {
        // Only the end is compared, because the message begins with the path of the fixture.
        readTable(fixture("handmade.ods"), options);
    }).endsWith(QLatin1String("it has no sheet named \"Third\" (its sheets: First, Second)")));
}

TEST(OdsReader, AValueRepeatedAMillionTimesStopsAtTheLastColumn)
{
    // The namespace names differ from the full ones in the zeros test above, and the content is
    // expected to be read all the same. The second row shows whether reading goes on properly
    // after the first one was cut.
    const QByteArray content = "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\">"
                               "<office:body><office:spreadsheet><table:table table:name=\"S\">"
                               "<table:table-row><table:table-cell table:number-columns-repeated=\"1000000\" "
                               "office:value-type=\"string\"><text:p>x</text:p></table:table-cell></table:table-row>"
                               "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>next</text:p>"
                               "</table:table-cell></table:table-row>"
                               "</table:table></office:spreadsheet></office:body></office:document-content>";
    const TTable table = readTable(zipOf({ { "content.xml", content } }), QStringLiteral("many.ods"));
    ASSERT_EQ(table.rows.size(), 2u);
    // 16384 is the last column kept; the rest of the million repeats is dropped.
    EXPECT_EQ(table.rows[0].size(), 16384);
    EXPECT_EQ(table.rows[1].cellText(0), QStringLiteral("next"));
    // One warning for the row, not one for each cell left out.
    ASSERT_EQ(table.warnings.size(), 1u);
    EXPECT_EQ(table.warnings[0].message, QStringLiteral("\"many.ods\", row 1: cells beyond column 16384 are left out"));
}

// ---------------------------------------------------------------------------------------
// XLS

TEST(XlsReader, ReadsTheChosenSheet)
{
    const TTable first = readTable(fixture("handmade.xls"));
    EXPECT_EQ(first.sheetNames, (QStringList { "Notes", "People" }));
    EXPECT_EQ(grid(first), (Grid { { "Notes sheet" } }));
    TTableReadOptions options;
    options.sheetName = QStringLiteral("People");
    const TTable people = readTable(fixture("handmade.xls"), options);
    // Row 2 of the sheet is empty and is left out, so the person is at index 1 although the sheet
    // has them in row 3.
    ASSERT_EQ(people.rows.size(), 2u);
    EXPECT_EQ(people.rows[0].cells(), (QStringList { "Name", "Born", "", "Flag", "Rich inline" }));
    // The texts, numbers and dates of the 1904 system libfreexl reads. It gives no value
    // for a boolean, a formula's result or an error (FREEXL_CELL_NULL), and day 0 of the
    // 1904 system as 1904-01-02; those are not checked here.
    EXPECT_EQ(people.rows[1].cellText(0), QStringLiteral("Ann Lee"));
    // Column 4 is checked by its position, which also shows that the empty columns before it are
    // counted.
    EXPECT_EQ(people.rows[1].cellText(4), QStringLiteral("2.5"));
    EXPECT_EQ(people.rows[1].cellText(5), QStringLiteral("1904-01-02 18:00:00"));
    EXPECT_EQ(people.rows[1].cellText(7), QStringLiteral("15551234567"));
    EXPECT_EQ(lines(people), (std::vector<qsizetype> { 1, 3 }));
}

TEST(XlsReader, ADamagedCompoundFileIsNamed)
{
    QByteArray bytes = fixtureBytes("contacts.xls");
    // This leaves the 512-byte header and 88 bytes of the first sector, so the file still begins
    // like a compound file but its tables are gone.
    bytes.truncate(600);
    // Only the beginning is compared, so the wording of the reason may change without breaking the
    // test.
    EXPECT_TRUE(errorOf([&] {
        readTable(bytes, QStringLiteral("cut.xls"));
    }).startsWith(QLatin1String("Cannot read \"cut.xls\": ")));
}

// ---------------------------------------------------------------------------------------
// Our own workbooks read back

TEST(TableReader, OurXlsxAndXlsFilesReadBackAsTheyWereFilled)
{
    // Created before the workbook is filled and kept to the end of the test, so that writing and
    // reading happen under the same conditions.
    PinnedEnvironment pinned;
    // Each pair is the text put in and the text expected back. They differ only for the two dates,
    // which are given month first and come back as year, month, day; this shows that they were
    // stored as dates and not as text.
    const std::vector<std::pair<QString, QString>> cells = {
        { "Zoë Łódź 東京", "Zoë Łódź 東京" },
        { "line one\nline two", "line one\nline two" },
        { "12345", "12345" },
        { "-3.25", "-3.25" },
        { "03/15/2024", "2024-03-15" },
        { "12/31/1999 13:45", "1999-12-31 13:45:00" },
        { "+49 30 1234567", "+49 30 1234567" },
        { "a&<>\"'b", "a&<>\"'b" },
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *extension : { "xlsx", "xls" }) {
        SCOPED_TRACE(extension);
        TExcelFile book;
        book.StartNewFile();
        // Rows and columns of the workbook count from 1, the vector from 0. The three rows are the
        // same, so a mistake that appears only after the first row is found too.
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= int(cells.size()); ++c)
                book.SetCellFromText(r, c, cells[size_t(c - 1)].first);
        // The path is all that SaveToFile is given, so the extension is the only difference
        // between the two rounds.
        const QString path = dir.filePath(QStringLiteral("book.") + QLatin1String(extension));
        book.SaveToFile(path);
        const TTable table = readTable(path);
        ASSERT_EQ(table.rows.size(), 3u);
        // cellText counts columns from 0, so c can be used for both sides without a shift.
        for (const TTableRow &row : table.rows)
            for (size_t c = 0; c < cells.size(); ++c)
                EXPECT_EQ(row.cellText(qsizetype(c)), cells[c].second) << "column " << c + 1;
        EXPECT_TRUE(table.warnings.empty());
    }
}

} // namespace
