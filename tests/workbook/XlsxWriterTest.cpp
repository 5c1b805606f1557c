// SPDX-License-Identifier: GPL-3.0-or-later
// The package as a whole: entries, content types, relationships, the file-format
// variants, streaming, and failures.
#include "XlsxWriter.h"
#include "CardimexError.h"
#include "DateTime.h"
#include "ExcelFile.h"
#include "RegionalSettings.h"
#include "ScopedEnvironment.h"
#include "ZipTestDevices.h"
#include "ZipTestReader.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

QByteArray saveXlsx(const TExcelFile &book, bool macroEnabled = false, bool isTemplate = false)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    WriteXlsx(book.Model(), buffer, macroEnabled, isTemplate);
    return buffer.data();
}

// Relationship elements of a part as "Id Target" lines, in document order.
QStringList relationships(const QByteArray &xml)
{
    static const QRegularExpression element(
        QStringLiteral("<Relationship Id=\"([^\"]*)\" Type=\"[^\"]*/([^\"/]*)\" Target=\"([^\"]*)\" />"));
    QStringList result;
    for (const QRegularExpressionMatch &match : element.globalMatch(QString::fromUtf8(xml)))
        result << match.captured(1) + u' ' + match.captured(2) + u' ' + match.captured(3);
    return result;
}

class XlsxWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegionalSettings::set(TFormatSettings());
        // The clock gives local time, as the system's does.
        DateTime::setClock(
            [] { return QDateTime(QDate(2024, 3, 15), QTime(10, 30, 5), QTimeZone::utc()).toLocalTime(); });
        book.StartNewFile();
    }
    void TearDown() override { DateTime::setClock({}); }

    TXlsFile book;
};

const QStringList allParts = {
    QStringLiteral("xl/workbook.xml"),
    QStringLiteral("xl/sharedStrings.xml"),
    QStringLiteral("xl/theme/theme1.xml"),
    QStringLiteral("xl/styles.xml"),
    QStringLiteral("xl/worksheets/sheet1.xml"),
    QStringLiteral("docProps/core.xml"),
    QStringLiteral("docProps/app.xml"),
    QStringLiteral("_rels/.rels"),
    QStringLiteral("xl/_rels/workbook.xml.rels"),
    QStringLiteral("[Content_Types].xml"),
};

} // namespace

TEST_F(XlsxWriterTest, entriesStandInPackageOrder)
{
    book.SetCellFromText(1, 1, QStringLiteral("Name"));
    const ZipTestReader zip(saveXlsx(book));
    ASSERT_TRUE(zip.ok());
    EXPECT_EQ(zip.names(), allParts);
    for (const ZipTestEntry &entry : zip.entries()) {
        SCOPED_TRACE(entry.name.toStdString());
        EXPECT_EQ(entry.method, 8);
        EXPECT_EQ(entry.date, 0x0021);
        EXPECT_EQ(entry.time, 0);
        EXPECT_TRUE(
            entry.data.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><"));
        EXPECT_FALSE(entry.data.contains('\n') && entry.name != u"xl/theme/theme1.xml") << "no line breaks";
    }
}

TEST_F(XlsxWriterTest, relationshipIdsAndTargets)
{
    book.SetCellFromText(1, 1, QStringLiteral("Name"));
    const ZipTestReader zip(saveXlsx(book));
    ASSERT_TRUE(zip.ok());
    EXPECT_EQ(relationships(zip.data(QStringLiteral("_rels/.rels"))),
        QStringList({ QStringLiteral("rId1 officeDocument xl/workbook.xml"),
            QStringLiteral("rId2 core-properties docProps/core.xml"),
            QStringLiteral("rId3 extended-properties docProps/app.xml") }));
    EXPECT_EQ(relationships(zip.data(QStringLiteral("xl/_rels/workbook.xml.rels"))),
        QStringList(
            { QStringLiteral("rId2 sharedStrings sharedStrings.xml"), QStringLiteral("rId4 theme theme/theme1.xml"),
                QStringLiteral("rId3 styles styles.xml"), QStringLiteral("rId1 worksheet worksheets/sheet1.xml") }));
    EXPECT_TRUE(
        zip.data(QStringLiteral("xl/workbook.xml")).contains("<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\" />"));
}

TEST_F(XlsxWriterTest, numbersOnlyLeaveOutTheSharedStrings)
{
    book.SetCellFromText(1, 1, QStringLiteral("42"));
    book.SetCellFromText(1, 2, QStringLiteral("true"));
    const ZipTestReader zip(saveXlsx(book));
    ASSERT_TRUE(zip.ok());
    QStringList expected = allParts;
    expected.removeAll(QStringLiteral("xl/sharedStrings.xml"));
    EXPECT_EQ(zip.names(), expected);
    // The ids of the theme and the styles do not move.
    EXPECT_EQ(relationships(zip.data(QStringLiteral("xl/_rels/workbook.xml.rels"))),
        QStringList({ QStringLiteral("rId4 theme theme/theme1.xml"), QStringLiteral("rId3 styles styles.xml"),
            QStringLiteral("rId1 worksheet worksheets/sheet1.xml") }));
    EXPECT_FALSE(zip.data(QStringLiteral("[Content_Types].xml")).contains("sharedStrings"));
}

TEST_F(XlsxWriterTest, contentTypesFollowTheFileFormat)
{
    struct Case
    {
        bool macroEnabled;
        bool isTemplate;
        const char *workbookType;
    };
    const Case cases[] = {
        { false, false, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml" },
        { false, true, "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml" },
        { true, false, "application/vnd.ms-excel.sheet.macroEnabled.main+xml" },
        { true, true, "application/vnd.ms-excel.template.macroEnabled.main+xml" },
    };
    book.SetCellFromText(1, 1, QStringLiteral("x"));
    for (const Case &test : cases) {
        const ZipTestReader zip(saveXlsx(book, test.macroEnabled, test.isTemplate));
        ASSERT_TRUE(zip.ok());
        const QByteArray types = zip.data(QStringLiteral("[Content_Types].xml"));
        const QByteArray expected
            = QByteArray("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                         "<Default Extension=\"rels\" "
                         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\" />"
                         "<Default Extension=\"xml\" ContentType=\"application/xml\" />"
                         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"")
            + test.workbookType
            + "\" /><Override PartName=\"/xl/sharedStrings.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\" />"
              "<Override PartName=\"/xl/theme/theme1.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\" />"
              "<Override PartName=\"/xl/styles.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\" />"
              "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\" />"
              "<Override PartName=\"/docProps/core.xml\" "
              "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\" />"
              "<Override PartName=\"/docProps/app.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\" /></Types>";
        EXPECT_TRUE(types.endsWith(expected)) << types.constData();
    }
}

TEST_F(XlsxWriterTest, severalSheetsGetTheirOwnPartsAndIds)
{
    book.StartNewFile(3);
    book.SetCellFromText(1, 1, QStringLiteral("x"));
    const ZipTestReader zip(saveXlsx(book));
    ASSERT_TRUE(zip.ok());
    EXPECT_EQ(zip.names().mid(4, 3),
        QStringList({ QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/worksheets/sheet2.xml"),
            QStringLiteral("xl/worksheets/sheet3.xml") }));
    EXPECT_EQ(relationships(zip.data(QStringLiteral("xl/_rels/workbook.xml.rels"))),
        QStringList(
            { QStringLiteral("rId4 sharedStrings sharedStrings.xml"), QStringLiteral("rId6 theme theme/theme1.xml"),
                QStringLiteral("rId5 styles styles.xml"), QStringLiteral("rId1 worksheet worksheets/sheet1.xml"),
                QStringLiteral("rId2 worksheet worksheets/sheet2.xml"),
                QStringLiteral("rId3 worksheet worksheets/sheet3.xml") }));
    EXPECT_TRUE(zip.data(QStringLiteral("docProps/app.xml")).contains("<vt:i4>3</vt:i4>"));
}

TEST_F(XlsxWriterTest, onlyCorePropertiesCarryTheSaveTime)
{
    book.SetCellFromText(1, 1, QStringLiteral("x"));
    const ZipTestReader zip(saveXlsx(book));
    ASSERT_TRUE(zip.ok());
    EXPECT_TRUE(zip.data(QStringLiteral("docProps/core.xml"))
                    .contains("<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-03-15T10:30:05Z</dcterms:created>"));
    // Two saves at different times differ in core.xml only.
    DateTime::setClock([] { return QDateTime(QDate(2030, 1, 1), QTime(0, 0), QTimeZone::utc()).toLocalTime(); });
    const ZipTestReader later(saveXlsx(book));
    ASSERT_TRUE(later.ok());
    for (size_t i = 0; i < zip.entries().size(); ++i) {
        const bool same = zip.entries()[i].data == later.entries()[i].data;
        EXPECT_EQ(same, zip.entries()[i].name != u"docProps/core.xml") << zip.entries()[i].name.toStdString();
    }
}

TEST_F(XlsxWriterTest, sourceDateEpochMakesTheSameBytesAtAnyTime)
{
    book.SetCellFromText(1, 1, QStringLiteral("x"));
    const ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1700000000");
    const QByteArray first = saveXlsx(book);
    DateTime::setClock([] { return QDateTime(QDate(2030, 6, 1), QTime(23, 59, 58)); });
    // Every byte alike, core.xml included.
    EXPECT_EQ(saveXlsx(book), first);
    const ZipTestReader zip(first);
    ASSERT_TRUE(zip.ok());
    EXPECT_TRUE(zip.data(QStringLiteral("docProps/core.xml"))
                    .contains("<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2023-11-14T22:13:20Z</dcterms:modified>"));
}

TEST_F(XlsxWriterTest, tooLongStringFailsWithTheWorkbookError)
{
    book.SetCellFromText(1, 1, QString(40000, u'x'));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    EXPECT_THROW(WriteXlsx(book.Model(), buffer, false, false), EXlsError);
}

TEST_F(XlsxWriterTest, deviceFailurePassesOn)
{
    book.SetCellFromText(1, 1, QStringLiteral("x"));
    FailingDevice full(100);
    full.open(QIODevice::ReadWrite);
    try {
        WriteXlsx(book.Model(), full, false, false);
        FAIL() << "the full device went unnoticed";
    } catch (const EXlsError &) {
        FAIL() << "a device failure is not a workbook error";
    } catch (const CardimexError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("No space left on device")));
    }
}

TEST_F(XlsxWriterTest, partsAreStreamedNotHeldWhole)
{
    // 3000 rows of 22 distinct random texts: the shared strings and the sheet are each
    // several megabytes before compression and hardly compress, yet the device only ever
    // gets blocks of the zip writer's fixed buffer.
    QRandomGenerator random(42);
    for (int row = 1; row <= 3000; ++row) {
        for (int col = 1; col <= 22; ++col) {
            QString text(24, Qt::Uninitialized);
            for (QChar &c : text)
                c = QChar(u'a' + random.bounded(26));
            book.SetCellFromText(row, col, text);
        }
    }
    BlockRecordingDevice device;
    device.open(QIODevice::ReadWrite);
    WriteXlsx(book.Model(), device, false, false);
    EXPECT_LE(device.largestWrite(), 256 * 1024);
    EXPECT_GT(device.totalWritten(), 4 * device.largestWrite());
    const ZipTestReader zip(device.data());
    ASSERT_TRUE(zip.ok());
    EXPECT_GT(zip.find(QStringLiteral("xl/sharedStrings.xml"))->uncompressedSize, 2'000'000u);
    EXPECT_GT(zip.find(QStringLiteral("xl/worksheets/sheet1.xml"))->uncompressedSize, 2'000'000u);
}
