// SPDX-License-Identifier: GPL-3.0-or-later
// cardimex-convert reading address lists: every kind of table (CSV, tab-separated text,
// XLSX, OpenDocument, XLS) becomes the same vCards, the columns left out are named, the
// options that map columns take effect, damaged rows are warnings naming the file and the
// line, and a file that is no address list is an error that writes nothing.
#include "ProgramRun.h"
#include "TestConfig.h"
#include "vCard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Program = QStringLiteral(CARDIMEX_BINARY_DIR "/cli/cardimex-convert");
const QString Tables = QStringLiteral(CARDIMEX_FIXTURES_DIR "/workbook/tables/");
const QString Fixtures = QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/");

class ConvertAddressListTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    ProgramRun run(const QStringList &arguments, const QString &standardInput = QString()) const
    {
        QProcess process;
        if (!standardInput.isEmpty())
            process.setStandardInputFile(standardInput);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"LC_ALL"_qs, u"C.UTF-8"_qs);
        environment.insert(u"LANG"_qs, u"C.UTF-8"_qs);
        environment.insert(u"CARDIMEX_CODEPAGE"_qs, u"1252"_qs);
        environment.insert(u"XDG_CONFIG_HOME"_qs, m_dir.path());
        process.setProcessEnvironment(environment);
        return runToEnd(process, Program, arguments);
    }

    static QByteArray readFile(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    // The contacts of a vCard file the converter wrote.
    static std::vector<const TvContact *> cardsOf(TvCard &card, const QString &fileName)
    {
        card.LoadFromFile(fileName);
        std::vector<const TvContact *> contacts;
        for (const TvContact *v : card.vContacts())
            contacts.push_back(v);
        return contacts;
    }

    QTemporaryDir m_dir;
};

// The same list as CSV, tab-separated .tsv and .txt, and as the XLSX, ODS and XLS that
// LibreOffice made of it: the same vCard 3.0 file, every value in it.
TEST_F(ConvertAddressListTest, everyKindOfListBecomesTheSameVCards)
{
    QByteArray tabs = readFile(Tables + u"contacts.csv"_qs);
    // The fixture's cells hold commas only in quoted fields; as tab-separated text the
    // same cells are joined with tabs.
    tabs.replace("\"Smith, John\",555-0100", "\"Smith, John\"\t555-0100");
    tabs.replace("Name,Phone,E-mail,Birthday,Notes", "Name\tPhone\tE-mail\tBirthday\tNotes");
    tabs.replace("Zoë Łódź,+49 30 1234567,zoe@example.org,1980-05-17,",
        "Zoë Łódź\t+49 30 1234567\tzoe@example.org\t1980-05-17\t");
    tabs.replace(",john@example.com,1975-12-31,", "\tjohn@example.com\t1975-12-31\t");
    tabs.replace("東京 太郎,12345,taro@example.jp,2001-01-01,", "東京 太郎\t12345\ttaro@example.jp\t2001-01-01\t");
    writeFile(u"list.tsv"_qs, tabs);
    writeFile(u"list.txt"_qs, tabs);
    const QStringList inputs = { Tables + u"contacts.csv"_qs, path(u"list.tsv"_qs), path(u"list.txt"_qs),
        Tables + u"contacts.xlsx"_qs, Tables + u"contacts.ods"_qs, Tables + u"contacts.xls"_qs };
    QByteArray first;
    for (const QString &input : inputs) {
        SCOPED_TRACE(input.toStdString());
        const QString out = path(QFileInfo(input).fileName() + u".vcf"_qs);
        const ProgramRun result = run({ input, u"-o"_qs, out, u"--vcard-version"_qs, u"3.0"_qs });
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.err, QByteArray()) << "every column is recognised and every row whole";
        const QByteArray bytes = readFile(out);
        TvCard card;
        const std::vector<const TvContact *> contacts = cardsOf(card, out);
        ASSERT_EQ(contacts.size(), 3u);
        // In display-name order.
        const TvContact &smith = *contacts[0];
        EXPECT_EQ(smith.FullName(), u"Smith, John"_qs);
        EXPECT_EQ(smith.PhoneNumbers().at(0)->PhoneNumber, u"555-0100"_qs);
        EXPECT_EQ(smith.Emails().at(0)->EmailAddress, u"john@example.com"_qs);
        EXPECT_EQ(smith.Note(), QStringList { u"He said \"hi\""_qs });
        const TvContact &zoe = *contacts[1];
        EXPECT_EQ(zoe.FullName(), u"Zoë Łódź"_qs);
        EXPECT_EQ(zoe.PhoneNumbers().at(0)->PhoneNumber, u"+49 30 1234567"_qs);
        EXPECT_EQ(zoe.Note(), (QStringList { u"line one"_qs, u"line two"_qs }));
        EXPECT_EQ(contacts[2]->FullName(), u"東京 太郎"_qs);
        EXPECT_EQ(contacts[2]->PhoneNumbers().at(0)->PhoneNumber, u"12345"_qs) << "a number cell keeps its digits";
        EXPECT_TRUE(bytes.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n")) << bytes.left(40).toStdString();
        for (const char *birthday : { "BDAY:19751231\r\n", "BDAY:19800517\r\n", "BDAY:20010101\r\n" })
            EXPECT_TRUE(bytes.contains(birthday)) << birthday << bytes.toStdString();
        if (first.isEmpty())
            first = bytes;
        else
            EXPECT_EQ(bytes, first);
    }
}

// Columns that are not recognised are named on standard error and left out; --map
// imports them (by header or column number), and "none" leaves a recognised one out.
TEST_F(ConvertAddressListTest, leftOutColumnsAreNamedAndMapImportsThem)
{
    writeFile(u"list.csv"_qs,
        "Name,Kundennummer,Schuhgröße,E-Mail\r\n"
        "Jane Roe,K-17,38,jane@example.org\r\n"
        "Max Muster,K-18,,max@example.org\r\n");
    const QString out = path(u"out.vcf"_qs);
    ProgramRun result = run({ path(u"list.csv"_qs), u"-o"_qs, out });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.err,
        "cardimex-convert: warning: \"" + path(u"list.csv"_qs).toUtf8()
            + "\": columns \"Kundennummer\", \"Schuhgröße\" were not imported (import them with --map "
              "\"Header=field\")\n");
    EXPECT_FALSE(readFile(out).contains("K-17"));

    QFile::remove(out);
    result = run({ path(u"list.csv"_qs), u"-o"_qs, out, u"--map"_qs, u"Kundennummer=notes,3=nickname"_qs, u"--map"_qs,
        u"E-Mail=none"_qs });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("column \"E-Mail\" was not imported")) << result.err.toStdString();
    TvCard card;
    const std::vector<const TvContact *> contacts = cardsOf(card, out);
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0]->FullName(), u"Jane Roe"_qs);
    EXPECT_EQ(contacts[0]->Note(), QStringList { u"K-17"_qs });
    EXPECT_EQ(contacts[0]->NickName(), u"38"_qs);
    EXPECT_EQ(contacts[0]->Emails().Count(), 0);
}

// A list without a header row: --input-layout names the columns; without it the file is
// no address list the converter can read, and nothing is written.
TEST_F(ConvertAddressListTest, inputLayoutNamesTheColumnsOfAHeaderlessList)
{
    // The cardimex layout's columns: full name, first name, last name, nickname, ...
    writeFile(u"rows.csv"_qs, "Jane Roe,Jane,Roe,JR\r\nMax Muster,Max,Muster,\r\n");
    const QString out = path(u"out.vcf"_qs);
    ProgramRun result = run({ path(u"rows.csv"_qs), u"-o"_qs, out });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("no column is recognised as a contact field")) << result.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    result = run({ path(u"rows.csv"_qs), u"-o"_qs, out, u"--input-layout"_qs, u"cardimex"_qs });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    TvCard card;
    const std::vector<const TvContact *> contacts = cardsOf(card, out);
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0]->FirstName(), u"Jane"_qs);
    EXPECT_EQ(contacts[0]->LastName(), u"Roe"_qs);
    EXPECT_EQ(contacts[0]->NickName(), u"JR"_qs);
}

// A row of the wrong width and an unbalanced quote are warnings naming the file and the
// line; every other row is converted, and vCards and lists mix in one output.
TEST_F(ConvertAddressListTest, damagedRowsAreWarningsNamingTheLineAndLoseNoOtherRow)
{
    writeFile(u"damaged.csv"_qs,
        "Name,Phone\r\n"
        "Ann One,111\r\n"
        "Bob Two,222,surplus\r\n"
        "Cem Three,333\r\n"
        "\"Dee Four,444\r\n");
    const QString out = path(u"out.csv"_qs);
    const ProgramRun result = run({ path(u"damaged.csv"_qs), Fixtures + u"two-people-3.0.vcf"_qs, u"-o"_qs, out,
        u"--columns"_qs, u"full-name,phone-home"_qs, u"--encoding=utf-8"_qs });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString err = QString::fromUtf8(result.err);
    const QStringList lines = err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << err.toStdString();
    // The surplus cell is a column of its own, and not imported.
    EXPECT_TRUE(lines[0].contains(u"damaged.csv\": column \"Column 3\" was not imported"_qs)) << err.toStdString();
    EXPECT_TRUE(lines[1].contains(u"damaged.csv\", line 3: "_qs)) << err.toStdString();
    EXPECT_TRUE(lines[2].contains(u"damaged.csv\", line 5: "_qs)) << err.toStdString();
    const QByteArray csv = readFile(out);
    for (const char *name : { "Ann One", "Bob Two", "Cem Three", "Dee Four" })
        EXPECT_TRUE(csv.contains(name)) << name << "\n" << csv.toStdString();
    EXPECT_EQ(csv.count("\r\n"), 1 + 4 + 2) << csv.toStdString();
}

struct FailureCase
{
    const char *name;
    QByteArray content; // written as the input, named by file
    const char *file;
    QStringList options;
    int exitCode;
    const char *mentioned;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConvertAddressListFailureTest : public ConvertAddressListTest, public ::testing::WithParamInterface<FailureCase>
{
};

// A file that is no address list, or a mapping that does not fit: one line naming the
// cause, its exit code, and no file written.
TEST_P(ConvertAddressListFailureTest, writesNothingAndSaysWhy)
{
    const FailureCase &c = GetParam();
    writeFile(QLatin1String(c.file), c.content);
    const QString out = path(u"out.vcf"_qs);
    const ProgramRun result = run(QStringList { path(QLatin1String(c.file)), u"-o"_qs, out } + c.options);
    EXPECT_EQ(result.exitCode, c.exitCode);
    const QString err = QString::fromUtf8(result.err);
    EXPECT_TRUE(err.startsWith(u"cardimex-convert: "_qs)) << err.toStdString();
    EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.mentioned))) << err.toStdString() << " should say " << c.mentioned;
    EXPECT_EQ(files(), QStringList { QLatin1String(c.file) });
}

const QByteArray Png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90wS\xde", 33);

INSTANTIATE_TEST_SUITE_P(Inputs, ConvertAddressListFailureTest,
    ::testing::Values(FailureCase { "letter", "Dear Jane,\nthank you for the flowers.\nYours, Max\n", "letter.txt", {},
                          1, "letter.txt: no column is recognised as a contact field" },
        FailureCase { "picture", Png, "photo.csv", {}, 1, "photo.csv" },
        FailureCase { "emptyFile", "", "empty.csv", {}, 1, "empty.csv" },
        FailureCase { "headerAlone", "Name,E-mail\r\n", "header.csv", {}, 1, "no contact found in" },
        FailureCase { "mapUnknownHeader", "Name\r\nJane\r\n", "list.csv", { u"--map"_qs, u"Handy=phone-cell"_qs }, 1,
            "list.csv: the table has no column \"Handy\"" },
        FailureCase { "mapUnknownField", "Name\r\nJane\r\n", "list.csv", { u"--map"_qs, u"Name=shoe-size"_qs }, 2,
            "unknown field \"shoe-size\" in --map" },
        FailureCase {
            "mapNotAPair", "Name\r\nJane\r\n", "list.csv", { u"--map"_qs, u"Name"_qs }, 2, "Header=field pairs" },
        FailureCase { "otherCodePage", "\xC8\xEC\xFF,\xD2\xE5\xEB\xE5\xF4\xEE\xED\r\n\xC8\xE2\xE0\xED,1\r\n", "ru.csv",
            {}, 1,
            "ru.csv: no column is recognised as a contact field; name the columns with --map \"Header=field,...\" or "
            "give --input-layout (the file was read as windows-1252; give its code page with --input-encoding if "
            "its headers are not as written)" },
        FailureCase { "blankLines", "\r\n,,\r\n\r\n", "blank.csv", {}, 1, "blank.csv: the list is empty" },
        FailureCase { "headerlessGoogleList", "Jane Roe,Jane,Roe\r\n", "list.csv", { u"--input-layout=google"_qs }, 1,
            "list.csv: the list has no header row, and the google layout has no fixed column order" },
        FailureCase { "mapTypingError", "Nom,Prénom,Téléphone portable\r\nDupont,Jean,06 12\r\n", "list.csv",
            { u"--map"_qs, u"Telephone portabel=phone-cell"_qs }, 1,
            "list.csv: the table has no column \"Telephone portabel\"; its columns are \"Nom\", \"Prénom\", "
            "\"Téléphone portable\"" },
        FailureCase { "unknownInputLayout", "Name\r\nJane\r\n", "list.csv", { u"--input-layout=excel"_qs }, 2,
            "--input-layout takes cardimex, google, outlook, all, thunderbird, yahoo, linkedin, not \"excel\"" },
        FailureCase { "mapForVCards", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jane\r\nEND:VCARD\r\n", "cards.txt",
            { u"--map"_qs, u"Name=full-name"_qs }, 2, "apply only to address lists" }),
    [](const ::testing::TestParamInfo<FailureCase> &param) { return std::string(param.param.name); });

// A workbook's sheet by number or name; a sheet that does not exist is named in the error.
TEST_F(ConvertAddressListTest, sheetChoosesTheWorkbooksSheet)
{
    const QString out = path(u"out.vcf"_qs);
    ProgramRun result = run({ Tables + u"contacts.xlsx"_qs, u"-o"_qs, out, u"--sheet"_qs, u"1"_qs });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(readFile(out).count("BEGIN:VCARD"), 3);
    result = run({ Tables + u"contacts.xlsx"_qs, u"-o"_qs, path(u"two.vcf"_qs), u"--sheet"_qs, u"2"_qs });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("no sheet named \"2\"")) << result.err.toStdString();
    result = run({ Tables + u"contacts.xlsx"_qs, u"-o"_qs, path(u"two.vcf"_qs), u"--sheet"_qs, u"Adressen"_qs });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("contacts.xlsx") && result.err.contains("Adressen")) << result.err.toStdString();
    EXPECT_FALSE(QFile::exists(path(u"two.vcf"_qs)));
}

// A list given by name is converted row by row; the same list on standard input is read
// whole first. Both give the same bytes and say the same, but for the name they give the
// input; a file that fails halfway writes nothing either way.
TEST_F(ConvertAddressListTest, aListByNameGivesWhatTheSameListReadWholeGives)
{
    QByteArray csv = "Name,Phone,E-mail,Notes,Kundennummer\r\n";
    for (int i = 0; i < 300; ++i) {
        const QByteArray n = QByteArray::number((i * 37) % 300);
        csv += (i % 9 == 4 ? QByteArray() : "Person " + n) + ",030 123" + n + ",p" + n
            + "@example.org,\"a \"\"b\"\"\r\nc\",K" + n + (i == 150 ? ",surplus" : "") + "\r\n";
    }
    csv += "Last,\"0301\r\n";
    writeFile(u"long.csv"_qs, csv);
    // The same sheet, damaged halfway through its XML.
    QByteArray damaged = readFile(Tables + u"contacts.xlsx"_qs);
    const qsizetype sheet = damaged.indexOf("xl/worksheets/sheet1.xml");
    ASSERT_GT(sheet, 0);
    for (qsizetype k = sheet + 60; k < sheet + 90 && k < damaged.size(); ++k)
        damaged[k] = char(damaged[k] ^ 0x5A);
    writeFile(u"damaged.xlsx"_qs, damaged);
    const struct
    {
        QString input;
        QStringList options;
    } cases[] = {
        { path(u"long.csv"_qs), { u"--vcard-version"_qs, u"3.0"_qs } },
        { path(u"long.csv"_qs), { u"--phone-format"_qs, u"international"_qs, u"--phone-region"_qs, u"DE"_qs } },
        { path(u"long.csv"_qs), { u"--map"_qs, u"Kundennummer=notes,Notes=none"_qs, u"--vcard-version=4.0"_qs } },
        { Tables + u"contacts.xlsx"_qs, { u"--vcard-version"_qs, u"3.0"_qs } },
        { Tables + u"handmade.xlsx"_qs, {} },
        { Tables + u"contacts.ods"_qs, { u"--vcard-version"_qs, u"4.0"_qs } },
        { path(u"damaged.xlsx"_qs), {} },
    };
    // The messages without the names of the input.
    const auto said = [](const QByteArray &err, const QString &input) {
        QString text = QString::fromUtf8(err);
        for (const QString &name : { u'"' + input + u'"', u"\"standard input\""_qs, u"standard input"_qs, input })
            text.replace(name, u"INPUT"_qs);
        // Standard input's errors say which input failed before the reader's message does.
        return text.replace(u"cannot read INPUT: "_qs, QString());
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.toStdString() + " " + c.options.join(u' ').toStdString());
        // One output name for both, as the messages name it.
        const QString out = path(u"out.vcf"_qs), byName = path(u"by-name.vcf"_qs), whole = path(u"whole.vcf"_qs);
        const ProgramRun a = run(QStringList { c.input, u"-o"_qs, out } + c.options);
        QFile::rename(out, byName);
        const ProgramRun b = run(QStringList { u"-"_qs, u"-o"_qs, out } + c.options, c.input);
        QFile::rename(out, whole);
        EXPECT_EQ(a.exitCode, b.exitCode);
        EXPECT_EQ(said(a.err, c.input).toStdString(), said(b.err, c.input).toStdString());
        EXPECT_EQ(QFile::exists(byName), a.exitCode == 0);
        EXPECT_EQ(QFile::exists(whole), b.exitCode == 0);
        if (a.exitCode == 0) {
            EXPECT_EQ(readFile(byName), readFile(whole));
            EXPECT_TRUE(readFile(byName).contains("BEGIN:VCARD"));
        }
        QFile::remove(byName);
        QFile::remove(whole);
    }
    // What each case said, in the end: the warnings name the lines.
    const ProgramRun longList = run({ path(u"long.csv"_qs), u"-o"_qs, path(u"again.vcf"_qs) });
    EXPECT_TRUE(longList.err.contains("\"Kundennummer\", \"Column 6\" were not imported"))
        << longList.err.toStdString();
    EXPECT_TRUE(longList.err.contains("line 302: the row has 6 fields")) << longList.err.toStdString();
    EXPECT_TRUE(longList.err.contains("line 602: a quote opens a field")) << longList.err.toStdString();
    const ProgramRun broken = run({ path(u"damaged.xlsx"_qs), u"-o"_qs, path(u"broken.vcf"_qs) });
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.err.contains("damaged.xlsx")) << broken.err.toStdString();
}

} // namespace
