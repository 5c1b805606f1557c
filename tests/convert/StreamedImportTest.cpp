// SPDX-License-Identifier: GPL-3.0-or-later
// Address lists read row by row into the vCard output (importFileStreamed, TVCardTexts)
// against the same lists read held (importFile, Conversion::run over the card sorted by
// display name): the same bytes, the same warnings with their lines, the same columns
// left out and the same errors, for every kind of table and the cases where the rows past
// the first ones change what the first ones decided.
#include "ContactImport.h"
#include "ConversionRequest.h"
#include "TestConfig.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Tables = QStringLiteral(CARDIMEX_FIXTURES_DIR "/workbook/tables/");

// What a conversion gave, to be compared whole.
struct Outcome
{
    QByteArray vcf;
    std::vector<std::pair<qsizetype, QString>> warnings;
    QStringList leftOut;
    std::vector<qsizetype> lines;
    QString error;
    qsizetype phonesAsWritten = 0;
};

std::vector<std::pair<qsizetype, QString>> warningsOf(const TImportResult &result)
{
    std::vector<std::pair<qsizetype, QString>> list;
    for (const TTableWarning &w : result.warnings)
        list.emplace_back(w.line, w.message);
    return list;
}

TConversionRequest vCardRequest(std::optional<TvCardVersion> version)
{
    TConversionRequest request;
    request.format = TOutputFormat::VCard;
    request.vCardVersion = version;
    return request;
}

Outcome held(const QString &path, const TImportOptions &options, std::optional<TvCardVersion> version,
    TPhoneFormat phones = TPhoneFormat::AsWritten)
{
    Outcome out;
    TvCard card;
    try {
        const TImportResult result = importFile(path, options, card);
        out.warnings = warningsOf(result);
        out.leftOut = result.leftOut;
        out.lines = result.lines;
    } catch (const CardimexError &e) {
        out.error = e.message();
        return out;
    }
    QList<TvContact *> all;
    for (int i = 0; i < card.vContacts().Count(); ++i)
        all.append(card.vContacts().GetvContact(i));
    out.phonesAsWritten = PhoneFormat::formatPhones(all, phones, QStringLiteral("DE"));
    TConversionRequest request = vCardRequest(version);
    request.contacts = Conversion::contactsByDisplayName(card);
    out.vcf = Conversion::run(request).bytes;
    return out;
}

// Counts what the sink is told, then passes it on.
class CountingSink final : public TContactSink
{
public:
    explicit CountingSink(TVCardTexts &texts)
        : m_texts(texts)
    { }
    void contact(std::unique_ptr<TvContact> contact, qsizetype line) override
    {
        ++contacts;
        m_texts.contact(std::move(contact), line);
    }
    void rewind() override
    {
        ++rewinds;
        m_texts.rewind();
    }
    int contacts = 0;
    int rewinds = 0;

private:
    TVCardTexts &m_texts;
};

Outcome streamed(const QString &path, const TImportOptions &options, std::optional<TvCardVersion> version,
    TPhoneFormat phones = TPhoneFormat::AsWritten, int *rewinds = nullptr)
{
    Outcome out;
    TVCardTexts texts(version, phones, QStringLiteral("DE"));
    CountingSink sink(texts);
    try {
        const TImportResult result = importFileStreamed(path, options, sink);
        out.warnings = warningsOf(result);
        out.leftOut = result.leftOut;
        out.lines = result.lines;
        EXPECT_TRUE(result.table.rows.empty());
    } catch (const CardimexError &e) {
        out.error = e.message();
        return out;
    }
    if (rewinds)
        *rewinds = sink.rewinds;
    EXPECT_EQ(texts.count(), qsizetype(out.lines.size()));
    out.phonesAsWritten = texts.phonesAsWritten();
    out.vcf = texts.write(vCardRequest(version)).bytes;
    return out;
}

void expectSame(const Outcome &a, const Outcome &b)
{
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.vcf, b.vcf);
    EXPECT_EQ(a.warnings, b.warnings);
    EXPECT_EQ(a.leftOut, b.leftOut);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.phonesAsWritten, b.phonesAsWritten);
}

// A list longer than the rows the header is decided by, with what a hand-made list holds:
// quoted separators, quotes and line breaks, names out of order, blank lines, an
// unbalanced quote near the end and rows of the wrong width; every 7th row without a name.
QByteArray longList(char separator, int rows, bool header = true)
{
    const QByteArray s(1, separator);
    QByteArray text = header ? "Name" + s + "Phone" + s + "E-mail" + s + "Notes" + s + "Kundennummer\r\n" : "";
    for (int i = 0; i < rows; ++i) {
        const QByteArray n = QByteArray::number((i * 37) % rows);
        QByteArray row = (i % 7 == 3 ? QByteArray() : "Person " + n) + s + "030 123" + n + s + "p" + n + "@example.org"
            + s + "\"said \"\"hi\"\"" + s + "and\r\nleft\"" + s + "K" + n;
        if (i == 70)
            row += s + "surplus";
        if (i == 20)
            row += "\r\n";
        text += row + "\r\n";
    }
    text += "Last One" + s + "\"0301 unclosed\r\n";
    return text;
}

struct Case
{
    const char *name;
    QByteArray bytes; // written as file; empty: fixture names a table fixture
    const char *file;
    const char *fixture;
    TTableHeader header;
    const char *map;
    std::optional<TInputLayout> layout;
    qsizetype xlsxPieceSize;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class StreamedImportTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString input(const Case &c)
    {
        if (c.fixture)
            return Tables + QLatin1String(c.fixture);
        const QString path = m_dir.filePath(QLatin1String(c.file));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_P(StreamedImportTest, givesTheBytesWarningsAndErrorsOfTheHeldImport)
{
    const Case &c = GetParam();
    const QString path = input(c);
    TImportOptions options;
    options.table.header = c.header;
    options.table.xlsxPieceSize = c.xlsxPieceSize;
    options.userMapping = QLatin1String(c.map);
    options.layout = c.layout;
    for (const std::optional<TvCardVersion> version : { std::optional<TvCardVersion>(), std::optional(vv30) }) {
        SCOPED_TRACE(version ? "3.0" : "as read");
        const Outcome a = held(path, options, version);
        const Outcome b = streamed(path, options, version);
        expectSame(a, b);
        if (a.error.isEmpty()) {
            EXPECT_FALSE(a.vcf.isEmpty());
        }
    }
    const Outcome a = held(path, options, vv40, TPhoneFormat::International);
    const Outcome b = streamed(path, options, vv40, TPhoneFormat::International);
    expectSame(a, b);
}

const QByteArray Short = "Name,Phone,E-mail\r\n\"Roe, Jane\",030 1234567,jane@example.org\r\n"
                         "\"Doe \"\"JD\"\" John\",\"0171\r\n555\",john@example.org\r\nAnn,,\r\n";

INSTANTIATE_TEST_SUITE_P(Lists, StreamedImportTest,
    ::testing::Values(Case { "csvShort", Short, "short.csv", nullptr, TTableHeader::Detect, "", {}, 0 },
        Case { "csvLong", longList(',', 500), "long.csv", nullptr, TTableHeader::Detect, "", {}, 0 },
        Case { "tsvLong", longList('\t', 300), "long.tsv", nullptr, TTableHeader::Detect, "", {}, 0 },
        Case { "csvMapped", longList(';', 200), "long.csv", nullptr, TTableHeader::Present,
            "Kundennummer=notes,Notes=none", {}, 0 },
        // Without a header, mapped by numbers: the 71st row's surplus sixth column is
        // mapped, a column the first rows do not have (read held again).
        Case { "headerlessWiderLater", longList(',', 200, false), "noheader.csv", nullptr, TTableHeader::Absent,
            "1=full-name,2=phone,6=notes", {}, 0 },
        Case { "headerlessPositional", longList(',', 120, false), "noheader.csv", nullptr, TTableHeader::Detect, "",
            TInputLayout::Cardimex, 0 },
        Case { "noteAboveHeader",
            "Notes:\r\n\"Some connections hide their e-mail address.\"\r\n\r\nFirst Name,Last Name,Email Address,"
            "Company,Position,Connected On\r\nAnn,One,a@x.org,ACME,Boss,01 Jan 2020\r\nBob,Two,,,,\r\nCy,Three,c@x,"
            "Co,CEO,02 Feb 2021,extra\r\n",
            "Connections.csv", nullptr, TTableHeader::Detect, "", {}, 0 },
        Case { "xlsx", "", nullptr, "contacts.xlsx", TTableHeader::Detect, "", {}, 0 },
        Case { "xlsxInPieces", "", nullptr, "handmade.xlsx", TTableHeader::Detect, "", {}, 64 },
        Case { "ods", "", nullptr, "contacts.ods", TTableHeader::Detect, "", {}, 0 },
        Case { "odsHandmade", "", nullptr, "handmade.ods", TTableHeader::Detect, "", {}, 0 },
        Case { "xlsHandmade", "", nullptr, "handmade.xls", TTableHeader::Absent, "1=full-name", {}, 0 },
        Case { "noColumnKnown", "Foo,Bar\r\nx,y\r\n", "odd.csv", nullptr, TTableHeader::Detect, "", {}, 0 },
        Case { "mapUnknownHeader", Short, "short.csv", nullptr, TTableHeader::Detect, "Handy=phone-cell", {}, 0 },
        Case { "blankLines", "\r\n,,\r\n\r\n", "blank.csv", nullptr, TTableHeader::Detect, "", {}, 0 },
        Case { "binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "photo.csv", nullptr, TTableHeader::Detect,
            "", {}, 0 },
        Case { "headerlessGoogle", "Jane Roe,Jane,Roe\r\n", "list.csv", nullptr, TTableHeader::Detect, "",
            TInputLayout::Google, 0 }),
    [](const ::testing::TestParamInfo<Case> &param) { return std::string(param.param.name); });

// A long list is streamed, not held and then handed over: the sink takes the contacts
// without a rewind. Where a later row widens the table under a mapping by number, the
// contacts handed are void and handed again from the table read held.
TEST(StreamedImport, ALongListIsStreamedAndAWiderLaterRowReadsItAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(longList(',', 300, false));
    file.close();
    TImportOptions options;
    options.table.header = TTableHeader::Absent;
    options.userMapping = QStringLiteral("1=full-name,2=phone");
    int rewinds = -1;
    Outcome out = streamed(path, options, vv30, TPhoneFormat::AsWritten, &rewinds);
    EXPECT_EQ(out.error, QString());
    EXPECT_EQ(rewinds, 0);
    EXPECT_EQ(out.lines.size(), size_t(301));
    EXPECT_EQ(out.leftOut,
        (QStringList { QStringLiteral("Column 3"), QStringLiteral("Column 4"), QStringLiteral("Column 5"),
            QStringLiteral("Column 6") }));

    options.userMapping = QStringLiteral("1=full-name,6=notes");
    out = streamed(path, options, vv30, TPhoneFormat::AsWritten, &rewinds);
    EXPECT_EQ(out.error, QString());
    EXPECT_EQ(rewinds, 1);
    EXPECT_TRUE(out.vcf.contains("NOTE:surplus")) << out.vcf.left(400).toStdString();
}

// Every card once, in display-name order, whatever order the rows came in; with no
// target, the bytes come back.
TEST(StreamedImport, CardTextsAreWrittenInDisplayNameOrder)
{
    TVCardTexts texts(vv30);
    for (const char *name : { "Zoe", "bob", "Ann", "Émile" }) {
        auto contact = std::make_unique<TvContact>();
        contact->SetFullName(QString::fromUtf8(name));
        texts.contact(std::move(contact), 1);
    }
    EXPECT_EQ(texts.count(), 4);
    const QByteArray vcf = texts.write(vCardRequest(vv30)).bytes;
    EXPECT_EQ(vcf.count("BEGIN:VCARD"), 4);
    const qsizetype ann = vcf.indexOf("FN:Ann"), bob = vcf.indexOf("FN:bob"), zoe = vcf.indexOf("FN:Zoe");
    EXPECT_TRUE(ann >= 0 && ann < bob && bob < zoe) << vcf.toStdString();
    EXPECT_TRUE(vcf.endsWith("END:VCARD\r\n")) << vcf.right(20).toStdString();
}

} // namespace
