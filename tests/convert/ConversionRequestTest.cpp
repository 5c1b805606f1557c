// SPDX-License-Identifier: GPL-3.0-or-later
// The one entry of the conversion core: the decisions it makes once (the layout's
// separator and encoding, the format a typed name asks for, the option names), the
// outputs it makes into bytes or a file, and its failures, which give the cause alone.
#include "ConversionRequest.h"
#include "OutputFile.h"
#include "vCard.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Tables of cases check what Conversion decides from a layout, a file name or an option name; the
// fixture's tests then send one request through Conversion::run. Without a target the result
// carries bytes, or text for the clipboard; with a target the output is a file that the test reads
// back, and the bytes stay empty. The request is changed in place from step to step, so a step
// inherits whatever the steps before it set. It points at contacts that m_card owns, and a refused
// or failed run throws EConversionError.
class ConversionRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test writes to a folder
        // that was not made.
        ASSERT_TRUE(m_dir.isValid());
        m_settings.listSeparator = u';';
        m_settings.shortDateFormat = u"dd.MM.yyyy"_qs;
        m_settings.locale = QLocale::c();
        TvContact *zoe = m_card.vContacts().Add();
        zoe->SetFullName(u"Zoë Novák"_qs);
        TvContact *formula = m_card.vContacts().Add();
        // A name that a spreadsheet would read as a formula: it comes out as '=1+2 while
        // guardFormulas is on, and unchanged when it is off.
        formula->SetFullName(u"=1+2"_qs);
        m_request.contacts = { zoe, formula };
        m_request.choices = TFieldChoices();
        m_request.choices.set(fcFullName);
    }

    QTemporaryDir m_dir;
    TFormatSettings m_settings;
    TvCard m_card;
    TConversionRequest m_request;
};

TEST(ConversionDefaults, eachLayoutHasItsSeparatorAndEncoding)
{
    TFormatSettings semicolon;
    semicolon.listSeparator = u';';
    TFormatSettings none;
    // A null separator stands for settings that name none; the layouts that otherwise take the
    // list separator then fall back to the comma.
    none.listSeparator = QChar();
    const struct
    {
        TLayout layout;
        QChar separator;
        QChar withoutListSeparator;
        std::optional<TCsvEncoding> encoding; // none: the system's
    } cases[] = {
        { TLayout::Cardimex, u';', u',', std::nullopt },
        { TLayout::All, u';', u',', std::nullopt },
        { TLayout::Google, u',', u',', TCsvEncoding::Utf8 },
        { TLayout::Outlook, u',', u',', TCsvEncoding::Utf8Bom },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(LayoutName(c.layout).toStdString());
        EXPECT_EQ(Conversion::layoutSeparator(c.layout, semicolon), c.separator);
        EXPECT_EQ(Conversion::layoutSeparator(c.layout, none), c.withoutListSeparator);
        EXPECT_EQ(Conversion::layoutEncoding(c.layout), c.encoding.value_or(Conversion::defaultCsvEncoding()));
    }
    // What the request asks for wins over the layout's.
    TConversionRequest request;
    // Google alone would give a comma and UTF-8; the separator and encoding below differ from
    // both, so a value taken from the layout would show.
    request.layout = TLayout::Google;
    request.separator = u'|';
    request.encoding = TCsvEncoding::Legacy;
    request.codePage = 1251;
    const TCsvOptions options = Conversion::csvOptions(request, semicolon);
    EXPECT_EQ(options.separator, u'|');
    EXPECT_EQ(options.encoding, TCsvEncoding::Legacy);
    EXPECT_EQ(options.codePage, 1251);
    // The tab-separated text has its own, whatever the request's CSV options say.
    request.format = TOutputFormat::Text;
    const TCsvOptions text = Conversion::csvOptions(request, semicolon);
    EXPECT_EQ(text.separator, u'\t');
    EXPECT_EQ(text.encoding, TCsvEncoding::Utf8Bom);
    EXPECT_EQ(text.digitRuns, CsvField::DigitRuns::Bare);
}

TEST(ConversionDefaults, aTypedNameChoosesTheWorkbookFormatOrKeepsTheChoice)
{
    using F = TOutputFormat;
    // The extension is matched without regard to case, and it can move a workbook choice to
    // another format: .xlsm counts as Xlsx, .xlt as Xls, .csv as Text.
    const struct
    {
        const char *name;
        F chosen;
        F format;
    } cases[] = {
        { "a.xlsx", F::Xls, F::Xlsx },
        { "a.XLSM", F::Xls, F::Xlsx },
        { "a.xls", F::Xlsx, F::Xls },
        { "a.xlt", F::Xlsx, F::Xls },
        { "a.txt", F::Xlsx, F::Text },
        { "a.csv", F::Xls, F::Text },
        { "a.pxl", F::Xlsx, F::Xlsx }, // a name of no format of its own: the choice
        { "a.pxl", F::Xls, F::Xls },
        { "contacts", F::Xlsx, F::Xlsx },
        { "a.xls", F::Csv, F::Csv }, // the CSV and vCard outputs are what they are
        { "a.xlsx", F::VCard, F::VCard },
    };
    for (const auto &c : cases)
        EXPECT_EQ(Conversion::formatForFileName(QLatin1String(c.name), c.chosen), c.format) << c.name;
}

TEST(ConversionDefaults, optionNamesGoBothWays)
{
    // Each name is turned back into the value it came from, so two values sharing one name would
    // fail here.
    for (TOutputFormat format : { TOutputFormat::Csv, TOutputFormat::Text, TOutputFormat::Xlsx, TOutputFormat::Xls,
             TOutputFormat::VCard, TOutputFormat::Clipboard })
        EXPECT_EQ(Conversion::formatByName(Conversion::formatName(format)), format);
    for (TCsvEncoding encoding : { TCsvEncoding::Legacy, TCsvEncoding::Utf8Bom, TCsvEncoding::Utf8,
             TCsvEncoding::Utf16Le, TCsvEncoding::Utf16Be })
        EXPECT_EQ(Conversion::encodingByName(Conversion::encodingName(encoding)), encoding);
    EXPECT_EQ(Conversion::encodingByName(u" UTF-8-BOM "_qs), TCsvEncoding::Utf8Bom);
    EXPECT_EQ(Conversion::formatName(TOutputFormat::VCard), u"vcard"_qs) << "as the settings file has it";
    // An unknown name gives no value instead of a default.
    EXPECT_FALSE(Conversion::encodingByName(u"latin-9"_qs));
    EXPECT_FALSE(Conversion::formatByName(u"json"_qs));
}

TEST_F(ConversionRunTest, makesEachTextOutputAsBytesOrText)
{
    m_request.encoding = TCsvEncoding::Utf8;
    TConversionResult result = Conversion::run(m_request, {}, m_settings);
    // The UTF-8 output has no byte order mark, and the guard, not yet switched off, puts an
    // apostrophe before the formula.
    EXPECT_EQ(result.bytes, QByteArray("Full Name\r\nZo\xC3\xAB Nov\xC3\xA1k\r\n'=1+2\r\n"));
    m_request.guardFormulas = false;
    m_request.encoding = TCsvEncoding::Utf16Be;
    result = Conversion::run(m_request, {}, m_settings);
    // The length is given because the literal holds a NUL, at which the bytes would otherwise end:
    // FE FF is the mark, 00 46 the letter F in big-endian order.
    EXPECT_TRUE(result.bytes.startsWith(QByteArray("\xFE\xFF\0F", 4)));
    QStringDecoder decoder(QStringConverter::Utf16BE);
    EXPECT_EQ(QString(decoder.decode(result.bytes.mid(2))), u"Full Name\r\nZoë Novák\r\n=1+2\r\n"_qs);
    m_request.encoding = TCsvEncoding::Legacy;
    m_request.codePage = 1251; // no ë, no á
    result = Conversion::run(m_request, {}, m_settings);
    // Contacts are counted, not letters: Zoë Novák loses two letters and counts once, =1+2 loses
    // none.
    EXPECT_EQ(result.lossyContacts, 1);
    m_request.format = TOutputFormat::Clipboard;
    m_request.guardFormulas = true;
    result = Conversion::run(m_request, {}, m_settings);
    // Code page 1251 is still set, yet ë and á survive, since the clipboard gets text that is not
    // encoded.
    EXPECT_EQ(result.text, u"Full Name\r\nZoë Novák\r\n'=1+2\r\n"_qs);
    EXPECT_TRUE(result.bytes.isEmpty());
}

TEST_F(ConversionRunTest, writesTheTargetAndReportsTheProgressToTheEnd)
{
    const struct
    {
        TOutputFormat format;
        const char *name;
        // The first bytes expected in the file. The mark before the text output's header is a
        // literal of its own, since the F of Full would otherwise be read as one more hex digit of
        // the last escape.
        QByteArray start;
    } cases[] = {
        { TOutputFormat::Csv, "out.csv", "Full Name" },
        { TOutputFormat::Text, "out.txt",
            "\xEF\xBB\xBF"
            "Full Name\r\n" },
        { TOutputFormat::Xlsx, "out.xlsx", "PK\x03\x04" },
        { TOutputFormat::Xls, "out.xls", "\xD0\xCF\x11\xE0" },
        { TOutputFormat::VCard, "out.vcf", "BEGIN:VCARD\r\n" },
    };
    m_request.encoding = TCsvEncoding::Utf8;
    for (const auto &c : cases) {
        m_request.format = c.format;
        m_request.target = m_dir.filePath(QLatin1String(c.name));
        // Reset for each format, so that -1 left at the end means the progress was not reported at
        // all.
        qsizetype lastDone = -1;
        qsizetype lastTotal = -1;
        const TConversionResult result = Conversion::run(
            m_request,
            [&](qsizetype done, qsizetype total) {
                lastDone = done;
                lastTotal = total;
            },
            m_settings);
        EXPECT_TRUE(result.bytes.isEmpty()) << c.name;
        QFile file(m_request.target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_TRUE(file.readAll().startsWith(c.start)) << c.name;
        EXPECT_EQ(lastDone, 2) << c.name;
        EXPECT_EQ(lastTotal, 2) << c.name;
    }
}

// The caller names the file and says the sentence: the entry gives the cause alone.
TEST_F(ConversionRunTest, aFailureGivesTheCauseWithoutTheFileName)
{
    for (TOutputFormat format : { TOutputFormat::Csv, TOutputFormat::Xlsx, TOutputFormat::Xls, TOutputFormat::VCard }) {
        m_request.format = format;
        m_request.target = m_dir.filePath(u"no-such-folder/out.file"_qs);
        try {
            Conversion::run(m_request, {}, m_settings);
            ADD_FAILURE() << "no failure";
        } catch (const EConversionError &e) {
            EXPECT_FALSE(e.message().contains(u"out.file"_qs)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(u"Cannot"_qs)) << e.message().toStdString();
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
    // An existing file stays unless overwrite is set.
    const QString existing = m_dir.filePath(u"kept.csv"_qs);
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    // Closing writes the old bytes to disk before the run looks at the file, and lets the same
    // object open it again below.
    file.close();
    m_request.format = TOutputFormat::Csv;
    m_request.target = existing;
    EXPECT_THROW(Conversion::run(m_request, {}, m_settings), EConversionError);
    m_request.overwrite = true;
    Conversion::run(m_request, {}, m_settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_NE(file.readAll(), QByteArray("old"));
}

TEST_F(ConversionRunTest, anXlsOfMoreRowsThanASheetHoldsIsRefusedBeforeAnyWork)
{
    // The list repeats one pointer, so passing the limit by one costs no further contacts.
    QList<const TvContact *> many(Conversion::XlsContactLimit + 1, m_request.contacts.first());
    m_request.contacts = many;
    m_request.format = TOutputFormat::Xls;
    m_request.target = m_dir.filePath(u"many.xls"_qs);
    bool progressed = false;
    try {
        Conversion::run(
            m_request, [&](qsizetype, qsizetype) { progressed = true; }, m_settings);
        ADD_FAILURE() << "no failure";
    } catch (const EConversionError &e) {
        // The 65536 rows of a sheet less the header leave 65535 contacts, the number the message
        // must give.
        EXPECT_TRUE(e.message().contains(u"65535"_qs)) << e.message().toStdString();
    }
    EXPECT_FALSE(progressed);
    EXPECT_FALSE(QFile::exists(m_request.target));
}

} // namespace
