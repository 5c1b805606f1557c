// SPDX-License-Identifier: GPL-3.0-or-later
// The parts one by one: references, sizes, versions, and the XML each part writes for the
// template's workbook and for small sheets with every kind of cell.
#include "XlsxParts.h"
#include "CardimexError.h"
#include "ExcelFile.h"
#include "RegionalSettings.h"
#include "XlsxPackage.h"
#include "XmlSerializer.h"

#include <QBuffer>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

namespace {

template <typename Build> QByteArray partXml(Build build)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    XmlSerializer xml(buffer);
    build(xml);
    xml.endDocument();
    return buffer.data();
}

// A workbook made from the template, with regional settings that do not depend on the
// machine: month/day/year with "/" and ":".
class XlsxPartsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegionalSettings::set(TFormatSettings());
        book.StartNewFile();
    }
    QByteArray sheetXml() const
    {
        return partXml(
            [&](XmlSerializer &xml) { XlsxParts::writeWorksheet(xml, book.Model().sheets.front(), book.Model()); });
    }
    // The sheetData element of the sheet.
    QByteArray sheetData() const
    {
        const QByteArray xml = sheetXml();
        const qsizetype start = xml.indexOf("<sheetData");
        const qsizetype end = xml.indexOf("</sheetData>");
        return end < 0 ? xml.mid(start, xml.indexOf("/>", start) + 2 - start) : xml.mid(start, end + 12 - start);
    }

    TXlsFile book;
};

} // namespace

TEST(XlsxReferences, columnNamesGoBeyondZ)
{
    const std::pair<int, const char *> cases[] = { { 0, "A" }, { 25, "Z" }, { 26, "AA" }, { 27, "AB" }, { 51, "AZ" },
        { 52, "BA" }, { 701, "ZZ" }, { 702, "AAA" }, { 16383, "XFD" } };
    for (const auto &[column, name] : cases)
        EXPECT_EQ(XlsxParts::columnName(column), QByteArray(name)) << column;
    EXPECT_EQ(XlsxParts::cellReference(0, 0), QByteArray("A1"));
    EXPECT_EQ(XlsxParts::cellReference(99999, 27), QByteArray("AB100000"));
    EXPECT_EQ(XlsxParts::cellReference(1048575, 16383), QByteArray("XFD1048576"));
}

TEST(XlsxReferences, defaultColumnWidthFollowsTheCharacterCount)
{
    EXPECT_EQ(XlsxParts::defaultColumnWidth(10), 11.42578125);
    EXPECT_EQ(XlsxParts::defaultColumnWidth(8), 2340 / 256.0);
    // (12 + 0.43) * 256 * 1.09 = 3468.4 -> 3468 units.
    EXPECT_EQ(XlsxParts::defaultColumnWidth(12), 3468 / 256.0);
}

TEST(XlsxReferences, appVersionPadsMajorAndMinor)
{
    const std::pair<const char *, const char *> cases[]
        = { { "1.2.3.4", "01.0002" }, { "1.0.0", "01.0000" }, { "12.345.6", "12.0345" }, { "2.1-store", "02.0001" } };
    for (const auto &[version, expected] : cases)
        EXPECT_EQ(XlsxParts::appVersion(QString::fromLatin1(version)), QString::fromLatin1(expected)) << version;
}

TEST(XlsxReferences, timeStampsAreWrittenInUtc)
{
    const QDateTime utc(QDate(2014, 11, 19), QTime(4, 45, 29), QTimeZone::utc());
    EXPECT_EQ(XlsxParts::w3cdtf(utc), QStringLiteral("2014-11-19T04:45:29Z"));
    const QDateTime plusOne(QDate(2014, 11, 19), QTime(5, 45, 29), QTimeZone(3600));
    EXPECT_EQ(XlsxParts::w3cdtf(plusOne), QStringLiteral("2014-11-19T04:45:29Z"));
}

TEST(XlsxReferences, relationshipTargetsAreRelativeToTheSourceFolder)
{
    const std::tuple<const char *, const char *, const char *> cases[] = {
        { "", "/xl/workbook.xml", "xl/workbook.xml" },
        { "", "/docProps/core.xml", "docProps/core.xml" },
        { "/xl/workbook.xml", "/xl/worksheets/sheet1.xml", "worksheets/sheet1.xml" },
        { "/xl/workbook.xml", "/xl/theme/theme1.xml", "theme/theme1.xml" },
        { "/xl/workbook.xml", "/xl/styles.xml", "styles.xml" },
        { "/xl/worksheets/sheet1.xml", "/xl/drawings/drawing1.xml", "../drawings/drawing1.xml" },
        { "/xl/workbook.xml", "/docProps/app.xml", "../docProps/app.xml" },
    };
    for (const auto &[source, target, expected] : cases) {
        EXPECT_EQ(XlsxPackage::relativeTarget(QString::fromLatin1(source), QString::fromLatin1(target)),
            QString::fromLatin1(expected))
            << source << " -> " << target;
    }
    EXPECT_EQ(XlsxPackage::relationshipsEntry(QString()), QStringLiteral("_rels/.rels"));
    EXPECT_EQ(XlsxPackage::relationshipsEntry(QStringLiteral("/xl/workbook.xml")),
        QStringLiteral("xl/_rels/workbook.xml.rels"));
}

TEST_F(XlsxPartsTest, dimensionCoversTheUsedRange)
{
    EXPECT_EQ(XlsxParts::dimensionReference(book.Model().sheets.front()), QByteArray("A1"));
    book.SetCellFromText(2, 3, QStringLiteral("x"));
    EXPECT_EQ(XlsxParts::dimensionReference(book.Model().sheets.front()), QByteArray("C2"));
    book.SetCellFromText(100, 22, QStringLiteral("y"));
    book.SetCellFromText(1, 5, QString()); // an empty text still makes row 1 exist
    EXPECT_EQ(XlsxParts::dimensionReference(book.Model().sheets.front()), QByteArray("C1:V100"));
    book.SetCellFromText(7, 28, QStringLiteral("z"));
    EXPECT_EQ(XlsxParts::dimensionReference(book.Model().sheets.front()), QByteArray("C1:AB100"));
}

TEST_F(XlsxPartsTest, workbookOfTheTemplate)
{
    const QByteArray xml = partXml([&](XmlSerializer &s) { XlsxParts::writeWorkbook(s, book.Model()); });
    EXPECT_EQ(xml,
        QByteArray("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                   "<fileVersion appName=\"xl\" rupBuild=\"4506\" lastEdited=\"4\" lowestEdited=\"4\" />"
                   "<workbookPr autoCompressPictures=\"0\" checkCompatibility=\"1\" "
                   "defaultThemeVersion=\"124226\" />"
                   "<bookViews><workbookView xWindow=\"480\" yWindow=\"135\" windowWidth=\"19980\" "
                   "windowHeight=\"12660\" /></bookViews>"
                   "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\" /></sheets></workbook>"));
}

TEST_F(XlsxPartsTest, workbookWritesOnlySettingsThatDifferFromTheDefaults)
{
    TWorkbookModel &model = book.Model();
    model.sheets.push_back(model.sheets.front());
    model.sheets.back().name = QStringLiteral("Hidden & <Co>");
    model.sheets.back().visibility = TSheetVisibility::Hidden;
    model.window.activeSheet = 1;
    model.window.flags = 0x0008; // only the horizontal scroll bar
    model.calculation.calcMode = 0;
    model.calculation.calcCount = 50;
    model.protection.protect = true;
    const QByteArray xml = partXml([&](XmlSerializer &s) { XlsxParts::writeWorkbook(s, model); });
    EXPECT_TRUE(xml.contains("<workbookProtection lockStructure=\"1\" />")) << xml.constData();
    EXPECT_TRUE(xml.contains("<workbookView activeTab=\"1\" xWindow=\"480\" yWindow=\"135\" windowWidth=\"19980\" "
                             "windowHeight=\"12660\" showVerticalScroll=\"0\" showSheetTabs=\"0\" />"))
        << xml.constData();
    EXPECT_TRUE(
        xml.contains("<sheet name=\"Hidden &amp; &lt;Co&gt;\" sheetId=\"2\" r:id=\"rId2\" state=\"hidden\" />"));
    EXPECT_TRUE(xml.endsWith("<calcPr calcMode=\"manual\" iterateCount=\"50\" /></workbook>")) << xml.constData();
}

TEST_F(XlsxPartsTest, sharedStringsCountCellsAndDistinctTexts)
{
    const QString texts[] = { QStringLiteral("Smith"), QStringLiteral(" lead"), QStringLiteral("Smith"),
        QStringLiteral("a\r\nb"), QStringLiteral("Smith"), QStringLiteral("_x0041_ &<>\"") };
    for (int i = 0; i < 6; ++i)
        book.SetCellFromText(i + 1, 1, texts[i]);
    const QByteArray xml = partXml([&](XmlSerializer &s) { XlsxParts::writeSharedStrings(s, book.Model().sst); });
    EXPECT_EQ(xml,
        QByteArray("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"6\" "
                   "uniqueCount=\"4\"><si><t>Smith</t></si><si><t xml:space=\"preserve\"> lead</t></si>"
                   "<si><t>a_x000D_\nb</t></si><si><t>_x005F_x0041_ &amp;&lt;&gt;&quot;</t></si></sst>"));
}

TEST_F(XlsxPartsTest, sharedStringOverTheLimitStopsTheSave)
{
    book.SetCellFromText(1, 1, QString(32767, u'a'));
    EXPECT_NO_THROW(partXml([&](XmlSerializer &s) { XlsxParts::writeSharedStrings(s, book.Model().sst); }));
    const QString tooLong = QString(32768, u'b');
    book.SetCellFromText(2, 1, tooLong);
    try {
        partXml([&](XmlSerializer &s) { XlsxParts::writeSharedStrings(s, book.Model().sst); });
        FAIL() << "a 32768-character string was written";
    } catch (const EXlsError &error) {
        // The message quotes the string's start only, never the whole cell.
        EXPECT_EQ(error.message(),
            QStringLiteral("The string \"%1...\" (32768 characters) is longer than the maximum allowed by Excel "
                           "(32767 characters)")
                .arg(QString(40, u'b')));
    }
}

TEST_F(XlsxPartsTest, stylesOfTheTemplate)
{
    const QByteArray xml = partXml([&](XmlSerializer &s) { XlsxParts::writeStyles(s, book.Model()); });
    const QByteArray font = "<font><sz val=\"10\" /><color auto=\"1\" /><name val=\"Arial\" /></font>";
    const char *const fragments[] = {
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"8\">"
        "<numFmt numFmtId=\"5\" formatCode=\"#,##0\\ &quot;€&quot;;\\-#,##0\\ &quot;€&quot;\" />",
        "<numFmt numFmtId=\"44\" formatCode=\"_-* #,##0.00\\ &quot;€&quot;_-;\\-* #,##0.00\\ &quot;€&quot;_-;"
        "_-* &quot;-&quot;??\\ &quot;€&quot;_-;_-@_-\" /></numFmts><fonts count=\"4\">",
        "<fills count=\"2\"><fill><patternFill patternType=\"none\" /></fill><fill><patternFill "
        "patternType=\"gray125\" /></fill></fills>",
        "<borders count=\"1\"><border><left /><right /><top /><bottom /><diagonal /></border></borders>",
        "<cellStyleXfs count=\"20\"><xf fontId=\"0\" numFmtId=\"0\" fillId=\"0\" borderId=\"0\" />"
        "<xf applyNumberFormat=\"0\" applyFill=\"0\" ",
        "<cellXfs count=\"1\"><xf fontId=\"0\" numFmtId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" /></cellXfs>",
        "<cellStyles count=\"6\"><cellStyle name=\"Comma\" xfId=\"15\" builtinId=\"3\" />"
        "<cellStyle name=\"Comma [0]\" xfId=\"16\" builtinId=\"6\" />",
        "<cellStyle name=\"Percent\" xfId=\"19\" builtinId=\"5\" /></cellStyles><dxfs count=\"0\" /></styleSheet>",
    };
    for (const char *fragment : fragments)
        EXPECT_TRUE(xml.contains(fragment)) << fragment << "\nin\n" << xml.constData();
    EXPECT_TRUE(xml.contains("<fonts count=\"4\">" + font + font + font + font + "</fonts>")) << xml.constData();
    // Ids in ascending order, only the ones the template defines.
    qsizetype at = 0;
    for (const char *id : { "\"5\"", "\"6\"", "\"7\"", "\"8\"", "\"41\"", "\"42\"", "\"43\"", "\"44\"" }) {
        at = xml.indexOf(QByteArray("numFmtId=") + id, at);
        EXPECT_GE(at, 0) << id;
    }
}

TEST_F(XlsxPartsTest, stylesApplyFlagsOfStylesAndCells)
{
    // Style 1 carries only its font; the Comma style (15) only its number format.
    const QByteArray xml = partXml([&](XmlSerializer &s) { XlsxParts::writeStyles(s, book.Model()); });
    EXPECT_TRUE(xml.contains("<xf applyNumberFormat=\"0\" applyFill=\"0\" applyBorder=\"0\" applyAlignment=\"0\" "
                             "applyProtection=\"0\" fontId=\"1\" numFmtId=\"0\" fillId=\"0\" borderId=\"0\" />"))
        << xml.constData();
    EXPECT_TRUE(xml.contains("<xf applyFont=\"0\" applyFill=\"0\" applyBorder=\"0\" applyAlignment=\"0\" "
                             "applyProtection=\"0\" fontId=\"1\" numFmtId=\"43\" fillId=\"0\" borderId=\"0\" />"))
        << xml.constData();
}

TEST_F(XlsxPartsTest, stylesOfConvertedCells)
{
    book.SetCellFromText(1, 1, QStringLiteral("line\nbreak"));
    book.SetCellFromText(1, 2, QStringLiteral("03/15/2024"));
    book.SetCellFromText(1, 3, QStringLiteral("other\nbreak"));
    const QByteArray xml = partXml([&](XmlSerializer &s) { XlsxParts::writeStyles(s, book.Model()); });
    EXPECT_TRUE(xml.contains("<cellXfs count=\"3\"><xf fontId=\"0\" numFmtId=\"0\" fillId=\"0\" borderId=\"0\" "
                             "xfId=\"0\" /><xf fontId=\"0\" numFmtId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\">"
                             "<alignment wrapText=\"1\" /></xf><xf fontId=\"0\" numFmtId=\"14\" fillId=\"0\" "
                             "borderId=\"0\" xfId=\"0\" /></cellXfs>"))
        << xml.constData();
}

TEST_F(XlsxPartsTest, stylesOfFontsFillsAndBordersBeyondTheTemplate)
{
    TWorkbookModel &model = book.Model();
    TFont font;
    font.name = QStringLiteral("Calibri");
    font.height = 220;
    font.weight = 700;
    font.italic = true;
    font.underline = TFontUnderline::Double;
    font.script = TFontScript::Superscript;
    font.color = { TExcelColor::Rgb, 0x1F497D, 0.0 };
    font.family = 2;
    font.scheme = TFontScheme::Minor;
    model.fonts.push_back(font); // font number 5
    TFill fill;
    fill.pattern = TFillPattern::Solid;
    fill.foreground = { TExcelColor::Theme, 4, -0.25 };
    model.fills.push_back(fill);
    TBorder border;
    border.bottom = { TBorderStyle::Thin, { TExcelColor::Indexed, 1, 0.0 } };
    border.diagonalUp = true;
    model.borders.push_back(border);
    TXFormat format;
    format.font = 5;
    format.fill = 2;
    format.border = 1;
    format.apply.font = true;
    format.alignment.horizontal = THorizontalAlignment::Center;
    format.protection.locked = false;
    model.cellFormats.push_back(format);
    const QByteArray xml = partXml([&](XmlSerializer &s) { XlsxParts::writeStyles(s, model); });
    const char *const fragments[] = {
        "<font><b /><i /><u val=\"double\" /><vertAlign val=\"superscript\" /><sz val=\"11\" />"
        "<color rgb=\"1F497D\" /><name val=\"Calibri\" /><family val=\"2\" /><scheme val=\"minor\" /></font>",
        "<fill><patternFill patternType=\"solid\"><fgColor tint=\"-0.25\" theme=\"4\" /></patternFill></fill>",
        "<border diagonalUp=\"1\"><left /><right /><top /><bottom style=\"thin\"><color indexed=\"8\" /></bottom>"
        "<diagonal /></border>",
        // Font number 5 is the fifth font of the list: id 4.
        "<xf applyFont=\"1\" fontId=\"4\" numFmtId=\"0\" fillId=\"2\" borderId=\"1\" xfId=\"0\">"
        "<alignment horizontal=\"center\" /><protection locked=\"0\" /></xf>",
    };
    for (const char *fragment : fragments)
        EXPECT_TRUE(xml.contains(fragment)) << fragment << "\nin\n" << xml.constData();
}

TEST_F(XlsxPartsTest, sheetOfTheTemplate)
{
    EXPECT_EQ(sheetXml(),
        QByteArray("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                   "<dimension ref=\"A1\" /><sheetViews><sheetView tabSelected=\"1\" topLeftCell=\"A1\" "
                   "workbookViewId=\"0\"><selection activeCell=\"A1\" sqref=\"A1\" /></sheetView></sheetViews>"
                   "<sheetFormatPr defaultColWidth=\"11.42578125\" defaultRowHeight=\"12.75\" />"
                   "<sheetData /><pageSetup usePrinterDefaults=\"0\" />"
                   "<headerFooter alignWithMargins=\"0\" /></worksheet>"));
}

TEST_F(XlsxPartsTest, sheetCellsByKind)
{
    book.SetCellFromText(1, 1, QStringLiteral("Name"));
    book.SetCellFromText(1, 2, QStringLiteral("12345"));
    book.SetCellFromText(1, 3, QStringLiteral("12.5%"));
    book.SetCellFromText(1, 4, QStringLiteral("TRUE"));
    book.SetCellFromText(1, 5, QStringLiteral("false"));
    book.SetCellFromText(1, 6, QStringLiteral("03/15/2024"));
    book.SetCellFromText(1, 7, QStringLiteral("03/15/2024 10:30"));
    book.SetCellFromText(1, 27, QStringLiteral("Name"));
    book.SetCellFromText(2, 1, QString());
    book.SetCellFromText(3, 2, QStringLiteral("-0.000123"));
    EXPECT_EQ(sheetData(),
        QByteArray("<sheetData><row r=\"1\">"
                   "<c r=\"A1\" t=\"s\"><v>0</v></c>"
                   "<c r=\"B1\"><v>12345</v></c>"
                   "<c r=\"C1\" s=\"1\"><v>0.125</v></c>"
                   "<c r=\"D1\" t=\"b\"><v>1</v></c>"
                   "<c r=\"E1\" t=\"b\"><v>0</v></c>"
                   "<c r=\"F1\" s=\"2\"><v>45366</v></c>"
                   "<c r=\"G1\" s=\"3\"><v>45366.4375</v></c>"
                   "<c r=\"AA1\" t=\"s\"><v>0</v></c></row>"
                   "<row r=\"2\" />"
                   "<row r=\"3\"><c r=\"B3\"><v>-0.000123</v></c></row></sheetData>"));
    const QByteArray styles = partXml([&](XmlSerializer &s) { XlsxParts::writeStyles(s, book.Model()); });
    EXPECT_TRUE(styles.contains("<xf fontId=\"0\" numFmtId=\"10\" fillId=\"0\" borderId=\"0\" xfId=\"0\" />"
                                "<xf fontId=\"0\" numFmtId=\"14\" fillId=\"0\" borderId=\"0\" xfId=\"0\" />"
                                "<xf fontId=\"0\" numFmtId=\"22\" fillId=\"0\" borderId=\"0\" xfId=\"0\" />"))
        << styles.constData();
}

TEST_F(XlsxPartsTest, sheetCellsTheConverterNeverMakes)
{
    TSheet &sheet = book.Model().sheets.front();
    book.SetCellNumber(1, 1, std::numeric_limits<double>::infinity());
    book.SetCellFormat(1, 2, 0);
    TCell error;
    error.column = 2;
    error.kind = TCellKind::Error;
    error.error = 0x07;
    sheet.findRow(0)->cells.push_back(error);
    TFormula formula;
    formula.text = QStringLiteral("A1&\"x\"");
    formula.resultKind = TCellKind::String;
    formula.string = QStringLiteral("<x>");
    sheet.formulas.push_back(formula);
    TCell formulaCell;
    formulaCell.column = 3;
    formulaCell.kind = TCellKind::Formula;
    formulaCell.format = 0;
    formulaCell.formulaIndex = 0;
    sheet.findRow(0)->cells.push_back(formulaCell);
    TRow &row = sheet.ensureRow(4);
    row.height = 9000;
    row.flags = RowFlags::customHeight | RowFlags::hidden | 2;
    row.format = 0;
    EXPECT_EQ(sheetData(),
        QByteArray("<sheetData><row r=\"1\">"
                   "<c r=\"A1\" t=\"e\"><v>#NUM!</v></c>"
                   "<c r=\"B1\" />"
                   "<c r=\"C1\" t=\"e\"><v>#DIV/0!</v></c>"
                   "<c r=\"D1\" t=\"str\"><f>A1&amp;&quot;x&quot;</f><v>&lt;x&gt;</v></c></row>"
                   "<row r=\"5\" s=\"0\" customFormat=\"1\" ht=\"409.6\" customHeight=\"1\" "
                   "hidden=\"1\" outlineLevel=\"2\" /></sheetData>"));
}

TEST_F(XlsxPartsTest, sheetHeaderFooterAndMargins)
{
    TPageSetup &setup = book.Model().sheets.front().pageSetup;
    setup.header = QStringLiteral("&C Page &P ");
    setup.leftMargin = 0.75;
    setup.rightMargin = 0.75;
    setup.topMargin = 1.0;
    EXPECT_FALSE(sheetXml().contains("<pageMargins")) << "three margins are not enough";
    setup.bottomMargin = 1.0;
    const QByteArray xml = sheetXml();
    EXPECT_TRUE(xml.contains("<pageMargins left=\"0.75\" right=\"0.75\" top=\"1\" bottom=\"1\" header=\"0\" "
                             "footer=\"0\" /><pageSetup usePrinterDefaults=\"0\" />"))
        << xml.constData();
    EXPECT_TRUE(
        xml.endsWith("<headerFooter alignWithMargins=\"0\"><oddHeader xml:space=\"preserve\">&amp;C Page &amp;P "
                     "</oddHeader></headerFooter></worksheet>"))
        << xml.constData();
}

TEST_F(XlsxPartsTest, corePropertiesHoldOnlyTheTimesForTheTemplate)
{
    const QDateTime saved(QDate(2014, 11, 19), QTime(4, 45, 29), QTimeZone::utc());
    const QByteArray xml
        = partXml([&](XmlSerializer &s) { XlsxParts::writeCoreProperties(s, book.Model().properties, saved); });
    EXPECT_EQ(xml,
        QByteArray("<cp:coreProperties "
                   "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                   "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                   "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
                   "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                   "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2014-11-19T04:45:29Z</dcterms:created>"
                   "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2014-11-19T04:45:29Z</dcterms:modified>"
                   "</cp:coreProperties>"));
    TDocumentProperties properties;
    properties.title = QStringLiteral("Contacts");
    properties.author = QStringLiteral("Zoë");
    properties.comments = QStringLiteral("a < b");
    const QByteArray filled = partXml([&](XmlSerializer &s) { XlsxParts::writeCoreProperties(s, properties, saved); });
    EXPECT_TRUE(filled.contains("<dc:title>Contacts</dc:title><dc:creator>Zoë</dc:creator>"
                                "<cp:lastModifiedBy>Zoë</cp:lastModifiedBy><dcterms:created"))
        << filled.constData();
    EXPECT_TRUE(filled.contains("</dcterms:modified><dc:description>a &lt; b</dc:description></cp:coreProperties>"));
}

TEST_F(XlsxPartsTest, appPropertiesNameTheProgramAndTheSheets)
{
    const QByteArray xml
        = partXml([&](XmlSerializer &s) { XlsxParts::writeAppProperties(s, book.Model(), QStringLiteral("1.2.3.4")); });
    EXPECT_EQ(xml,
        QByteArray("<Properties "
                   "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                   "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                   "<Application>Cardimex</Application><DocSecurity>0</DocSecurity>"
                   "<HeadingPairs><vt:vector baseType=\"variant\" size=\"2\"><vt:variant>"
                   "<vt:lpstr>Worksheets</vt:lpstr></vt:variant><vt:variant><vt:i4>1</vt:i4></vt:variant>"
                   "</vt:vector></HeadingPairs><TitlesOfParts><vt:vector baseType=\"lpstr\" size=\"1\">"
                   "<vt:lpstr>Sheet1</vt:lpstr></vt:vector></TitlesOfParts>"
                   "<AppVersion>01.0002</AppVersion></Properties>"));
}

TEST_F(XlsxPartsTest, themeHoldsTheSchemesInSchemaOrder)
{
    const QByteArray xml = partXml([&](XmlSerializer &s) { XlsxParts::writeTheme(s, book.Model().theme); });
    const char *const ordered[] = {
        "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office Theme\">"
        "<a:themeElements><a:clrScheme name=\"Office\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\" />"
        "</a:dk1><a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\" /></a:lt1><a:dk2><a:srgbClr val=\"1F497D\" />",
        "<a:folHlink><a:srgbClr val=\"800080\" /></a:folHlink></a:clrScheme>",
        "<a:fontScheme name=\"Office\"><a:majorFont><a:latin typeface=\"Cambria\" /><a:ea typeface=\"\" />"
        "<a:cs typeface=\"\" /><a:font script=\"Jpan\" typeface=\"ＭＳ Ｐゴシック\" />",
        "<a:font script=\"Geor\" typeface=\"Sylfaen\" /></a:majorFont><a:minorFont><a:latin typeface=\"Calibri\" />",
        "<a:font script=\"Khmr\" typeface=\"DaunPenh\" />",
        "</a:minorFont></a:fontScheme><a:fmtScheme name=\"Office\"><a:fillStyleLst>",
        "</a:lnStyleLst><a:effectStyleLst>\r\n\t<a:effectStyle>\r\n",
        "<a:bevelT w=\"63500\" h=\"25400\"/>\r\n\t\t</a:sp3d>\r\n\t</a:effectStyle>\r\n</a:effectStyleLst>"
        "<a:bgFillStyleLst>",
        "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>",
    };
    qsizetype at = 0;
    for (const char *fragment : ordered) {
        const qsizetype found = xml.indexOf(fragment, at);
        EXPECT_GE(found, at) << fragment;
        at = std::max(at, found);
    }
    EXPECT_EQ(xml.count("<a:gradFill"), 4);
    EXPECT_EQ(xml.count("<a:ln "), 3);
    EXPECT_EQ(xml.count("<a:effectStyle>"), 3);
    EXPECT_EQ(xml.count("<a:font script="), 60);
}
