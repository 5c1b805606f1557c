// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkbookTestSupport.h"
#include "XlsTestSupport.h"

#include "BuildConfig.h"
#include "CardimexError.h"
#include "DateTime.h"
#include "PropertySetWriter.h"
#include "ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

enum : quint16 {
    Bof = 0x0809,
    Eof = 0x000A,
    Font = 0x0031,
    Format = 0x041E,
    Xf = 0x00E0,
    Style = 0x0293,
    BoundSheet = 0x0085,
    Sst = 0x00FC,
    ExtSst = 0x00FF,
    Dimensions = 0x0200,
    Row = 0x0208,
    LabelSst = 0x00FD,
    Rk = 0x027E,
    Number = 0x0203,
    BoolErr = 0x0205,
    Blank = 0x0201,
    Window2 = 0x023E,
};

class XlsWriterTest : public testing::Test
{
protected:
    void SetUp() override { book.StartNewFile(); }

    PinnedEnvironment environment;
    TXlsFile book;
};

QList<BiffTestRecord> ofType(const QList<BiffTestRecord> &records, quint16 type)
{
    QList<BiffTestRecord> found;
    for (const BiffTestRecord &record : records) {
        if (record.type == type)
            found << record;
    }
    return found;
}

} // namespace

TEST_F(XlsWriterTest, emptyWorkbookHasTheTemplateRecordsInOrder)
{
    const QList<BiffTestRecord> records = workbookRecords(saveXlsBytes(book));
    QList<quint16> expected = { Bof, 0x00E1, 0x00C1, 0x00E2, 0x005C, 0x0042, 0x0161, 0x01C0, 0x013D, 0x009C, 0x0019,
        0x0012, 0x0013, 0x01AF, 0x01BC, 0x003D, 0x0040, 0x008D, 0x0022, 0x000E, 0x01B7, 0x00DA };
    expected << QList<quint16>(4, Font) << QList<quint16>(8, Format) << QList<quint16>(35, Xf)
             << QList<quint16>(6, Style);
    expected << QList<quint16> { 0x0160, BoundSheet, 0x008C, 0x01C1, Sst, ExtSst, Eof };
    // The sheet: calculation, sheet and page settings, no rows, window records.
    expected << QList<quint16> { Bof, 0x000D, 0x000C, 0x000F, 0x0011, 0x0010, 0x005F, 0x002A, 0x002B, 0x0082, 0x0080,
        0x0225, 0x0081, 0x0014, 0x0015, 0x0083, 0x0084, 0x00A1, 0x0055, Dimensions, Window2, 0x001D, 0x00EF, Eof };
    EXPECT_EQ(recordTypes(records), expected);

    const auto data = [&](quint16 type) { return records.at(indexOfRecord(records, type)).data.toHex(); };
    EXPECT_EQ(data(Bof).left(8), QByteArray("00060500"));
    // WINDOW1: 480, 135, 19980, 12660 twips, flags 0x38, sheet 0 active and first, 1 selected, ratio 600
    EXPECT_EQ(data(0x003D),
        QByteArray("e001"
                   "8700"
                   "0c4e"
                   "7431"
                   "3800"
                   "0000"
                   "0000"
                   "0100"
                   "5802"));
    EXPECT_EQ(data(0x01C1), QByteArray("c101000060690100")); // RECALCID 92512
    EXPECT_EQ(data(0x008C), QByteArray("22002200")); // COUNTRY 34, 34
    EXPECT_EQ(data(0x0042), QByteArray("b004")); // CODEPAGE 1200
    EXPECT_EQ(data(Sst), QByteArray("0000000000000000"));
    EXPECT_EQ(data(ExtSst), QByteArray("0800"));
    EXPECT_EQ(data(Dimensions), QByteArray(28, '0'));
    EXPECT_EQ(data(Window2),
        QByteArray("b606"
                   "0000"
                   "0000"
                   "4000"
                   "0000"
                   "0000"
                   "0000"
                   "00000000"));
    EXPECT_EQ(data(0x001D),
        QByteArray("03"
                   "0000"
                   "0000"
                   "0000"
                   "0100"
                   "0000"
                   "0000"
                   "00"
                   "00"));
    EXPECT_EQ(data(0x00EF), QByteArray("000037000000"));
    EXPECT_EQ(data(0x00A1),
        QByteArray("0000"
                   "ff00"
                   "0100"
                   "0100"
                   "0100"
                   "0400"
                   "0000"
                   "0000"
                   "0000000000000000"
                   "0000000000000000"
                   "0000"));

    const QByteArray writeAccess = records.at(indexOfRecord(records, 0x005C)).data;
    EXPECT_EQ(writeAccess.size(), 112);
    EXPECT_EQ(writeAccess.left(11), QByteArray::fromHex("080000") + "Cardimex");
    EXPECT_EQ(writeAccess.mid(11), QByteArray(101, ' '));

    const QList<BiffTestRecord> fonts = ofType(records, Font);
    for (const BiffTestRecord &font : fonts)
        EXPECT_EQ(font.data.toHex(),
            QByteArray("c800"
                       "0000"
                       "ff7f"
                       "9001"
                       "0000"
                       "00"
                       "00"
                       "00"
                       "00"
                       "05"
                       "00"
                       "417269616c"));
}

TEST_F(XlsWriterTest, numberFormatsAreWrittenByAscendingIdWithTheirEuroSigns)
{
    const QList<BiffTestRecord> formats = ofType(workbookRecords(saveXlsBytes(book)), Format);
    QList<int> ids;
    for (const BiffTestRecord &format : formats)
        ids << format.u16(0);
    EXPECT_EQ(ids, (QList<int> { 5, 6, 7, 8, 41, 42, 43, 44 }));
    // id 5: #,##0\ "€";\-#,##0\ "€" in 16-bit characters (the euro sign needs them)
    const QString expected = QStringLiteral("#,##0\\ \"\u20ac\";\\-#,##0\\ \"\u20ac\"");
    const BiffTestRecord &first = formats.first();
    ASSERT_EQ(first.u16(2), expected.size());
    ASSERT_EQ(first.data.at(4), 1);
    QString text;
    for (int i = 0; i < expected.size(); ++i)
        text += QChar(first.u16(5 + i * 2));
    EXPECT_EQ(text, expected);
}

TEST_F(XlsWriterTest, xfNumberingPutsFillersBeforeTheCellFormatsAndStylesAfter)
{
    book.SetCellFromText(1, 1, QStringLiteral("two\nlines"));
    book.SetCellFromText(1, 2, QStringLiteral("03/05/2024"));
    const QList<BiffTestRecord> records = workbookRecords(saveXlsBytes(book));
    const QList<BiffTestRecord> xfs = ofType(records, Xf);
    ASSERT_EQ(xfs.size(), 37); // 20 styles, 14 fillers, 3 cell formats

    const auto isStyle = [&](int i) { return (xfs.at(i).u16(4) & 0x0004) != 0; };
    const auto parent = [&](int i) { return xfs.at(i).u16(4) >> 4; };
    EXPECT_EQ(xfs.at(0).data.toHex(),
        QByteArray("0000"
                   "0000"
                   "f5ff"
                   "20"
                   "00"
                   "00"
                   "00"
                   "00000000"
                   "00000000"
                   "c020"));
    for (int i = 1; i <= 14; ++i)
        EXPECT_EQ(xfs.at(i).data.toHex(), QByteArray("00000000f5ff200000f40000000000000000c020")) << i;
    EXPECT_FALSE(isStyle(15));
    EXPECT_EQ(parent(15), 0);
    EXPECT_EQ(xfs.at(15).data.at(9), 0); // a cell XF with nothing set apart from its style
    for (int i = 16; i <= 34; ++i) {
        EXPECT_TRUE(isStyle(i)) << i;
        EXPECT_EQ(parent(i), 0xFFF) << i;
    }
    // Model styles 1..19 follow in order: 1 and 2 with font 1, ..., 15 (Comma) at 30, 19 (Percent) at 34.
    EXPECT_EQ(xfs.at(16).u16(0), 1);
    EXPECT_EQ(quint8(xfs.at(16).data.at(9)), 0xF4);
    EXPECT_EQ(xfs.at(30).u16(2), 43);
    EXPECT_EQ(quint8(xfs.at(30).data.at(9)), 0xF8);
    EXPECT_EQ(xfs.at(34).u16(2), 9);
    // The first added cell format (wrap text) is BIFF XF 35, the date format 36.
    EXPECT_FALSE(isStyle(35));
    EXPECT_EQ(parent(35), 0);
    EXPECT_TRUE(xfs.at(35).data.at(6) & 0x08);
    EXPECT_EQ(xfs.at(36).u16(2), 14);
    const QList<BiffTestRecord> sheet = firstSheetRecords(records);
    const QList<BiffTestRecord> labels = ofType(sheet, LabelSst);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first().u16(4), 35);
    EXPECT_EQ(ofType(sheet, Rk).first().u16(4), 36);

    // STYLE records name the BIFF index of their style XF.
    QList<QByteArray> styles;
    for (const BiffTestRecord &style : ofType(records, Style))
        styles << style.data.toHex();
    EXPECT_EQ(styles, (QList<QByteArray> { "1e8003ff", "1f8006ff", "208004ff", "218007ff", "008000ff", "228005ff" }));
}

// What one text becomes in the sheet.
struct CellCase
{
    const char *name;
    const char *text;
    quint16 record;
    const char *valueHex; // the record's data after row, column and XF
};

void PrintTo(const CellCase &cellCase, std::ostream *os)
{
    *os << cellCase.name;
}

class XlsCellRecords : public XlsWriterTest, public testing::WithParamInterface<CellCase>
{
};

TEST_P(XlsCellRecords, textBecomesTheMatchingRecord)
{
    book.SetCellFromText(3, 2, QString::fromUtf8(GetParam().text));
    const QList<BiffTestRecord> sheet = firstSheetRecords(workbookRecords(saveXlsBytes(book)));
    const qsizetype row = indexOfRecord(sheet, Row);
    ASSERT_GE(row, 0);
    const BiffTestRecord &cell = sheet.at(row + 1);
    EXPECT_EQ(cell.type, GetParam().record);
    EXPECT_EQ(cell.u16(0), 2); // 0-based row
    EXPECT_EQ(cell.u16(2), 1); // 0-based column
    EXPECT_EQ(cell.data.mid(6).toHex(), QByteArray(GetParam().valueHex));
}

INSTANTIATE_TEST_SUITE_P(Values, XlsCellRecords,
    testing::Values(CellCase { "text", "Hello", LabelSst, "00000000" },
        CellCase { "wholeNumber", "12345", Rk, "e6c00000" },
        CellCase { "phoneNumber", "+15551234567", Number, "0000381068f70c42" },
        CellCase { "percentage", "12.5%", Rk, "0000c03f" }, CellCase { "quarter", "-0.25", Rk, "0000d0bf" },
        CellCase { "exponent", "1e3", Rk, "a20f0000" }, CellCase { "booleanTrue", "true", BoolErr, "0100" },
        CellCase { "booleanFalse", "FALSE", BoolErr, "0000" }, CellCase { "date", "03/05/2024", Rk, "b2c40200" },
        CellCase { "cents", "1234.56", Rk, "03890700" }),
    [](const testing::TestParamInfo<CellCase> &param) { return std::string(param.param.name); });

TEST_F(XlsWriterTest, thirtyThreeRowsMakeTwoBlocksEachWithItsRowRecordsFirst)
{
    for (int row = 1; row <= 33; ++row) {
        book.SetCellFromText(row, 1, QStringLiteral("r%1").arg(row));
        book.SetCellFromText(row, 3, QString::number(row));
    }
    const QList<BiffTestRecord> sheet = firstSheetRecords(workbookRecords(saveXlsBytes(book)));
    const qsizetype first = indexOfRecord(sheet, Row);
    QList<quint16> expected = QList<quint16>(32, Row);
    for (int row = 0; row < 32; ++row)
        expected << LabelSst << Rk;
    expected << Row << LabelSst << Rk << Window2;
    EXPECT_EQ(recordTypes(sheet, first, first + expected.size()), expected);
    for (int row = 0; row < 32; ++row) {
        const BiffTestRecord &record = sheet.at(first + row);
        // row, first column 0, end column 3, height 255, two reserved words, flags 0x100, XF 15
        EXPECT_EQ(record.data.toHex(),
            QByteArray::number(row, 16).rightJustified(2, '0')
                + "00"
                  "0000"
                  "0300"
                  "ff00"
                  "0000"
                  "0000"
                  "0001"
                  "0f00")
            << row;
    }
    EXPECT_EQ(sheet.at(first + 32 + 64).u16(0), 32);
    const BiffTestRecord &dimensions = sheet.at(indexOfRecord(sheet, Dimensions));
    EXPECT_EQ(dimensions.data.toHex(), QByteArray("0000000021000000000003000000"));
}

TEST_F(XlsWriterTest, sparseRowsAndEmptyRowsKeepTheirBlocks)
{
    book.SetCellFromText(2, 2, QStringLiteral("a"));
    book.SetCellFromText(41, 5, QString()); // the row exists, with no cell
    book.SetCellFromText(71, 256, QStringLiteral("7"));
    const QList<BiffTestRecord> sheet = firstSheetRecords(workbookRecords(saveXlsBytes(book)));
    const qsizetype first = indexOfRecord(sheet, Row);
    EXPECT_EQ(recordTypes(sheet, first, first + 6), (QList<quint16> { Row, LabelSst, Row, Row, Rk, Window2 }));
    EXPECT_EQ(sheet.at(first + 2).data.toHex().left(12), QByteArray("280000000000"));
    EXPECT_EQ(sheet.at(first + 3).data.toHex().left(12), QByteArray("4600ff000001"));
    EXPECT_EQ(sheet.at(indexOfRecord(sheet, Dimensions)).data.toHex(), QByteArray("0100000047000000010000010000"));
}

TEST_F(XlsWriterTest, boundSheetOffsetsPointAtEachSheetsBof)
{
    book.StartNewFile(3);
    book.SetCellFromText(1, 1, QStringLiteral("first sheet"));
    const QByteArray file = saveXlsBytes(book);
    const CfbTestReader reader(file);
    const QByteArray stream = reader.find(QStringLiteral("Workbook"))->data;
    const QList<BiffTestRecord> records = readBiffRecords(stream);
    const QList<BiffTestRecord> sheets = ofType(records, BoundSheet);
    ASSERT_EQ(sheets.size(), 3);
    QList<qint64> bofs;
    for (const BiffTestRecord &record : records) {
        if (record.type == Bof && record.u16(2) == 0x0010)
            bofs << record.offset;
    }
    ASSERT_EQ(bofs.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sheets.at(i).u32(0), quint32(bofs.at(i))) << i;
        EXPECT_EQ(sheets.at(i).data.mid(4, 2).toHex(), QByteArray("0000")); // visible worksheet
    }
    EXPECT_EQ(sheets.at(0).data.mid(6), QByteArray::fromHex("0600") + "Sheet1");
    EXPECT_EQ(records.at(indexOfRecord(records, 0x013D)).data.toHex(), QByteArray("010002000300"));
}

TEST_F(XlsWriterTest, sourceDateEpochMakesTheSameBytesAtAnyTime)
{
    book.SetCellFromText(1, 1, QStringLiteral("x"));
    const ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1700000000");
    DateTime::setClock([] { return QDateTime(QDate(2026, 1, 1), QTime(8, 0)); });
    const QByteArray first = saveXlsBytes(book);
    DateTime::setClock([] { return QDateTime(QDate(2030, 6, 1), QTime(23, 59, 58)); });
    const QByteArray second = saveXlsBytes(book);
    DateTime::setClock({});
    EXPECT_EQ(first, second);
    const CfbTestReader reader(first);
    ASSERT_TRUE(reader.errors.isEmpty()) << reader.errors.join('\n').toStdString();
    EXPECT_EQ(reader.find(QStringLiteral("\005SummaryInformation"))->data,
        PropertySet::summaryInformation(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)));
}

TEST_F(XlsWriterTest, fileCarriesThePropertyStreamsAndTheTemplateDirectory)
{
    book.SetCellFromText(1, 1, QStringLiteral("x"));
    const QDateTime saved = QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30), Qt::UTC);
    DateTime::setClock([saved] { return saved.toLocalTime(); });
    const CfbTestReader reader(saveXlsBytes(book));
    DateTime::setClock({});
    ASSERT_TRUE(reader.errors.isEmpty()) << reader.errors.join('\n').toStdString();
    ASSERT_EQ(reader.entries.size(), 4);
    EXPECT_EQ(reader.entries.at(0).classId.toHex(), QByteArray("2008020000000000c000000000000046"));
    EXPECT_EQ(reader.entries.at(0).child, 2u);
    EXPECT_EQ(reader.entries.at(2).name, QStringLiteral("\005SummaryInformation"));
    EXPECT_EQ(reader.entries.at(2).left, 1u);
    EXPECT_EQ(reader.entries.at(2).right, 3u);
    for (const CfbTestEntry &entry : reader.entries)
        EXPECT_EQ(entry.color, 1) << entry.name.toStdString();
    // This program, its version and the time of saving.
    EXPECT_EQ(reader.find(QStringLiteral("\005SummaryInformation"))->data, PropertySet::summaryInformation(saved));
    EXPECT_EQ(reader.find(QStringLiteral("\005DocumentSummaryInformation"))->data,
        PropertySet::documentSummaryInformation(QStringLiteral(CARDIMEX_VERSION)));
    const CfbTestEntry *workbook = reader.find(QStringLiteral("Workbook"));
    ASSERT_NE(workbook, nullptr);
    EXPECT_EQ(workbook->size, 4096u); // padded: short streams would land in the mini stream
    const QList<BiffTestRecord> records = readBiffRecords(workbook->data);
    const qint64 end = records.last().offset + 4;
    EXPECT_EQ(workbook->data.mid(end), QByteArray(4096 - end, '\0'));
}

TEST_F(XlsWriterTest, longSheetNeedsDifatAndKeepsEveryCell)
{
    // 65536 rows of eight NUMBER cells: a Workbook stream of about 11 MB, more than the
    // 109 FAT sectors of the header can map.
    for (int row = 1; row <= 65536; ++row) {
        for (int col = 1; col <= 8; ++col)
            book.SetCellNumber(row, col, row + col / 3.0);
    }
    const QByteArray file = saveXlsBytes(book);
    const CfbTestReader reader(file);
    ASSERT_TRUE(reader.errors.isEmpty()) << reader.errors.mid(0, 5).join('\n').toStdString();
    EXPECT_GE(reader.difatSectors, 1u);
    const QList<BiffTestRecord> sheet
        = firstSheetRecords(readBiffRecords(reader.find(QStringLiteral("Workbook"))->data));
    const QList<BiffTestRecord> numbers = ofType(sheet, Number);
    ASSERT_EQ(numbers.size(), 65536 * 6); // columns 3 and 6 hold whole numbers: RK records
    EXPECT_EQ(ofType(sheet, Rk).size(), 65536 * 2);
    const BiffTestRecord &last = numbers.last();
    EXPECT_EQ(last.u16(0), 65535);
    EXPECT_EQ(last.u16(2), 7);
    EXPECT_DOUBLE_EQ(last.f64(6), 65536 + 8 / 3.0);
    EXPECT_EQ(sheet.at(indexOfRecord(sheet, Dimensions)).data.toHex(), QByteArray("0000000000000100000008000000"));
}

// The limits of the format, and what a save beyond them leaves behind: nothing.
struct LimitCase
{
    const char *name;
    int row;
    int col;
    int length;
    const char *message; // empty: the save succeeds
};

void PrintTo(const LimitCase &limitCase, std::ostream *os)
{
    *os << limitCase.name;
}

class XlsLimits : public XlsWriterTest, public testing::WithParamInterface<LimitCase>
{
};

TEST_P(XlsLimits, saveBeyondTheLimitFailsAndLeavesNoFile)
{
    const LimitCase &param = GetParam();
    book.SetCellFromText(1, 1, QStringLiteral("header"));
    book.SetCellValue(param.row, param.col, QString(param.length, QLatin1Char('w')));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xls"));
    if (*param.message == '\0') {
        book.SaveToFile(path);
        EXPECT_TRUE(QFile::exists(path));
        return;
    }
    try {
        book.SaveToFile(path);
        FAIL() << "saved without an error";
    } catch (const EXlsError &error) {
        EXPECT_TRUE(error.message().startsWith(QString::fromUtf8(param.message)))
            << error.message().left(120).toStdString();
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Limits, XlsLimits,
    testing::Values(LimitCase { "lastRow", 65536, 1, 1, "" }, LimitCase { "lastColumn", 1, 256, 1, "" },
        LimitCase { "longestString", 2, 1, 32767, "" },
        LimitCase { "rowBeyond", 65537, 1, 1,
            "Too many rows (65537): The maximum number of rows supported by this file format is 65536." },
        LimitCase { "columnBeyond", 5, 257, 1,
            "Too many columns (257): The maximum number of columns supported by this file format is 256." },
        LimitCase { "stringBeyond", 2, 1, 32768, "The string \"wwww" }),
    [](const testing::TestParamInfo<LimitCase> &param) { return std::string(param.param.name); });

TEST_F(XlsWriterTest, namesWithOtherOrNoExtensionAreSavedAsXls)
{
    book.SetCellFromText(1, 1, QStringLiteral("x"));
    QTemporaryDir dir;
    for (const QString &name :
        { QStringLiteral("contacts"), QStringLiteral("contacts.dat"), QStringLiteral("c.XLS") }) {
        const QString path = dir.filePath(name);
        book.SaveToFile(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const CfbTestReader reader(file.readAll());
        EXPECT_TRUE(reader.errors.isEmpty()) << name.toStdString();
        EXPECT_NE(reader.find(QStringLiteral("Workbook")), nullptr) << name.toStdString();
    }
}
