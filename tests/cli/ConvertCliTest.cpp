// SPDX-License-Identifier: GPL-3.0-or-later
// cardimex-convert end to end: the built program is run on small vCard fixtures and its
// outputs, messages and exit codes are checked (CSV bytes, tab-separated text,
// workbooks read back by the independent dumpers, vCard output, argument and file errors).
#include "BuildConfig.h"
#include "ColumnModel.h"
#include "MissingPiece.h"
#include "ProgramRun.h"
#include "TestConfig.h"
#include "vCard.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString Program = QStringLiteral(CARDIMEX_BINARY_DIR "/cli/cardimex-convert");
const QString Fixtures = QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/");
const QString TwoPeople = Fixtures + u"two-people-3.0.vcf"_qs;
const QString OnePerson = Fixtures + u"one-person-2.1.vcf"_qs;

using RunResult = ProgramRun;

class ConvertCliTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Runs the converter with the locale and code page pinned (a C locale gives "," as
    // the list separator and "17 May 1980" as the short date).
    RunResult run(const QStringList &arguments, rlim_t fileSizeLimit = RLIM_INFINITY) const
    {
        QProcess process;
        if (fileSizeLimit != RLIM_INFINITY) {
            // Files the converter writes stop growing there: a full disk, even for root.
            // The signal keeps its default (ending the process): the converter itself
            // must ignore it and report the failed write.
            process.setChildProcessModifier([fileSizeLimit] {
                std::signal(SIGXFSZ, SIG_DFL);
                rlimit limit {};
                getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = fileSizeLimit;
                setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"LC_ALL"_qs, u"C.UTF-8"_qs);
        environment.insert(u"LANG"_qs, u"C.UTF-8"_qs);
        environment.insert(u"CARDIMEX_CODEPAGE"_qs, u"1252"_qs);
        environment.insert(u"XDG_CONFIG_HOME"_qs, m_dir.path());
        for (auto it = m_environment.cbegin(); it != m_environment.cend(); ++it) {
            if (it.value().isNull())
                environment.remove(it.key());
            else
                environment.insert(it.key(), it.value());
        }
        process.setProcessEnvironment(environment);
        return runToEnd(process, Program, arguments);
    }

    static QByteArray readFile(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static void writeFile(const QString &fileName, const QByteArray &bytes)
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Runs a dumper of ../shared/tools on a workbook; empty when it is not installed.
    static std::optional<QString> dump(const QString &tool, const QString &fileName)
    {
        QProcess process;
        process.start(QStringLiteral(CARDIMEX_SHARED_DIR "/tools/") + tool, { u"--strict"_qs, u"-q"_qs, fileName });
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        if (process.exitCode() != 0) {
            ADD_FAILURE() << tool.toStdString()
                          << " rejected the file: " << process.readAllStandardError().toStdString();
            return QString();
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QTemporaryDir m_dir;
    QMap<QString, QString> m_environment; // changes to the pinned environment; null: unset
};

// The contacts of both files together in display-name order, ignoring case ("anna"
// before "Zoë"); twelve digits or more in quotes; Cyrillic replaced in code page 1252,
// with one warning line naming the contact affected, and exit code 0.
TEST_F(ConvertCliTest, csvHoldsTheTableInTheCodePageWithTheListSeparator)
{
    const QString out = path(u"contacts.csv"_qs);
    const RunResult result = run({ TwoPeople, OnePerson, u"-o"_qs, out, u"--columns"_qs,
        u"full-name,phone-home,phone-cell,home-address,birth-date,email-work,nickname"_qs });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.err,
        "cardimex-convert: warning: 1 contact has characters that code page 1252 cannot hold; they were written as "
        "\"?\" in \""
            + QDir::toNativeSeparators(out).toLocal8Bit() + "\" (use --encoding utf-8-bom to keep them)\n")
        << "no progress line when standard error is not a terminal";
    EXPECT_EQ(result.out, QByteArray());
    EXPECT_EQ(readFile(out),
        QByteArray("Full Name,Nickname,Work Email,Home Phone,Cell Phone,Birth Date,Home Street,Home City,"
                   "Home PostCode,Home Country\r\n"
                   "anna Smith,,anna@work.example,,,,,,,\r\n"
                   "Zo\xeb Nov\xe1k,007,,\"0049301234567\",+420 601 123 456,17 May 1980,\"Main St, 5\",Dresden,"
                   "01067,Germany\r\n"
                   "????? ????,,,,,,,,,\r\n"));
}

TEST_F(ConvertCliTest, aDeviceOrFifoInputIsRefusedByName)
{
    const QString fifo = path(u"pipe.vcf"_qs);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &input : { u"/dev/zero"_qs, fifo }) {
        const RunResult result = run({ input, u"-o"_qs, path(u"out.csv"_qs) });
        EXPECT_EQ(result.exitCode, 1) << input.toStdString();
        EXPECT_TRUE(result.err.contains(input.toUtf8())) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("not a regular file")) << result.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(u"out.csv"_qs)));
    }
}

// Without --encoding the CSV file is in the system's character set: UTF-8 with a byte-order
// mark in a UTF-8 locale, the legacy code page in a legacy one (the one the locale names,
// or its language's) or where CARDIMEX_CODEPAGE or the settings file choose one.
TEST_F(ConvertCliTest, csvDefaultsToTheLocalesCharacterSet)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray utf8 = "Full Name\r\nanna Smith\r\nZo\xC3\xAB Nov\xC3\xA1k\r\n"
                            "\xD0\x91\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xBE \xD0\x9E\xD0\xBB\xD0\xB5\xD0\xB3\r\n";
    const QByteArray cp1252 = "Full Name\r\nanna Smith\r\nZo\xEB Nov\xE1k\r\n????? ????\r\n";
    // (A Russian collation puts Cyrillic names first.)
    const QByteArray cp1251 = "Full Name\r\n\xC1\xEE\xE9\xEA\xEE \xCE\xEB\xE5\xE3\r\nanna Smith\r\nZo? Nov?k\r\n";
    const QByteArray cp1250 = "Full Name\r\nanna Smith\r\nZo\xEB Nov\xE1k\r\n????? ????\r\n";
    struct Case
    {
        const char *label;
        QMap<QString, QString> environment;
        QStringList options;
        const char *settings; // cardimex.ini, or nullptr
        QByteArray bytes;
    };
    const QString none; // null: the variable is unset
    const Case cases[] = {
        { "UTF-8 locale", { { u"LC_ALL"_qs, u"de_DE.UTF-8"_qs }, { u"CARDIMEX_CODEPAGE"_qs, none } }, {}, nullptr,
            bom + utf8 },
        { "UTF-8 named by LANG alone",
            { { u"LC_ALL"_qs, none }, { u"LC_CTYPE"_qs, none }, { u"LANG"_qs, u"fr_FR.utf8"_qs },
                { u"CARDIMEX_CODEPAGE"_qs, none } },
            {}, nullptr, bom + utf8 },
        { "a Windows code page stays a choice",
            { { u"LC_ALL"_qs, u"de_DE.UTF-8"_qs }, { u"CARDIMEX_CODEPAGE"_qs, none } },
            { u"--encoding"_qs, u"windows-1252"_qs }, nullptr, cp1252 },
        { "legacy locale: its language's code page",
            { { u"LC_ALL"_qs, u"en_US.ISO-8859-1"_qs }, { u"CARDIMEX_CODEPAGE"_qs, none } }, {}, nullptr, cp1252 },
        { "legacy locale naming its code page",
            { { u"LC_ALL"_qs, u"ru_RU.CP1251"_qs }, { u"CARDIMEX_CODEPAGE"_qs, none } }, {}, nullptr, cp1251 },
        { "CARDIMEX_CODEPAGE chooses one", { { u"LC_ALL"_qs, u"C.UTF-8"_qs } }, {}, nullptr, cp1252 },
        { "the settings file chooses one", { { u"LC_ALL"_qs, u"de_DE.UTF-8"_qs }, { u"CARDIMEX_CODEPAGE"_qs, none } },
            {}, "[main]\ncodepage=1250\n", cp1250 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        m_environment = c.environment;
        const QString ini = path(u"cardimex/cardimex.ini"_qs);
        QFile::remove(ini);
        if (c.settings) {
            ASSERT_TRUE(QDir(m_dir.path()).mkpath(u"cardimex"_qs));
            writeFile(ini, c.settings);
        }
        const QString out = path(u"default.csv"_qs);
        const RunResult result = run(
            QStringList { TwoPeople, OnePerson, u"-o"_qs, out, u"--overwrite"_qs, u"--columns"_qs, u"full-name"_qs }
            + c.options);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(readFile(out), c.bytes);
        EXPECT_EQ(result.err.contains("warning:"), !c.bytes.startsWith(bom)) << result.err.toStdString();
    }
}

TEST_F(ConvertCliTest, separatorOptionJoinsTheCsvCells)
{
    const struct
    {
        const char *argument;
        QByteArray zoeLine;
    } cases[] = {
        { ";", "Zo\xeb Nov\xe1k;\"0049301234567\";Main St, 5;Dresden;01067;Germany\r\n" },
        { "tab", "Zo\xeb Nov\xe1k\t\"0049301234567\"\tMain St, 5\tDresden\t01067\tGermany\r\n" },
        { "|", "Zo\xeb Nov\xe1k|\"0049301234567\"|Main St, 5|Dresden|01067|Germany\r\n" },
    };
    for (const auto &c : cases) {
        const QString out = path(u"sep.csv"_qs);
        const RunResult result = run({ TwoPeople, u"-o"_qs, out, u"--overwrite"_qs, u"--separator"_qs,
            QString::fromLatin1(c.argument), u"--columns=full-name,phone-home,home-address"_qs });
        ASSERT_EQ(result.exitCode, 0) << c.argument << ": " << result.err.toStdString();
        const QList<QByteArray> lines = readFile(out).split('\n');
        ASSERT_EQ(lines.size(), 4) << c.argument; // header, two contacts, nothing after the last CR LF
        EXPECT_EQ(lines.at(1) + '\n', c.zoeLine) << c.argument;
    }
}

// The tab-separated text holds the cells as read (once it went through the workbook's
// type detection, and the nickname "007" came out as 7); digit runs are not quoted.
TEST_F(ConvertCliTest, txtIsTabSeparatedUtf8WithTheCellsAsRead)
{
    const QString out = path(u"contacts.txt"_qs);
    const RunResult result = run(
        { TwoPeople, OnePerson, u"-o"_qs, out, u"--columns"_qs, u"full-name,nickname,phone-home,home-address"_qs });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(readFile(out),
        "\xEF\xBB\xBF"
            + u"Full Name\tNickname\tHome Phone\tHome Street\tHome City\tHome PostCode\tHome Country\r\n"
              "anna Smith\t\t\t\t\t\t\r\n"
              "Zoë Novák\t007\t0049301234567\tMain St, 5\tDresden\t01067\tGermany\r\n"
              "Бойко Олег\t\t\t\t\t\t\r\n"_qs.toUtf8());
}

// The nickname "007" stays text too (once the number 7).
TEST_F(ConvertCliTest, workbooksKeepTelephonesAndPostcodesAsText)
{
    const struct
    {
        const char *name;
        const char *dumper;
    } cases[] = { { "contacts.xlsx", "xlsx_dump.py" }, { "contacts.xls", "xls_dump.py" } };
    for (const auto &c : cases) {
        const QString out = path(QLatin1String(c.name));
        const RunResult result = run(
            { TwoPeople, OnePerson, u"-o"_qs, out, u"--columns"_qs, u"full-name,nickname,phone-home,home-address"_qs });
        ASSERT_EQ(result.exitCode, 0) << c.name << ": " << result.err.toStdString();
        const std::optional<QString> table = dump(QLatin1String(c.dumper), out);
        if (!table)
            CARDIMEX_SKIP_MISSING("../shared/tools/" << c.dumper << " did not run (the output validators)");
        EXPECT_EQ(*table,
            u"Full Name\tNickname\tHome Phone\tHome Street\tHome City\tHome PostCode\tHome Country\n"
            "anna Smith\t\t\t\t\t\t\n"
            "Zoë Novák\t007\t0049301234567\tMain St, 5\tDresden\t01067\tGermany\n"
            "Бойко Олег\t\t\t\t\t\t\n"_qs)
            << c.name;
    }
}

// Values a spreadsheet's type detection would change stay as read in every output; in
// the workbooks only the birth date is a date, in a format without a time of day.
TEST_F(ConvertCliTest, everyOutputKeepsTheCellsAsReadAndTheBirthDateAsADate)
{
    const QString input = path(u"numbers.vcf"_qs);
    writeFile(input,
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Novak;Zoe;;;\r\nFN:Zoe Novak\r\nNICKNAME:007\r\nTITLE:1e3\r\n"
        "ROLE:3.0\r\nORG:1.50\r\nTEL;TYPE=HOME:+0100\r\nURL:TRUE\r\nBDAY:1980-05-17\r\nEND:VCARD\r\n");
    const QString columns = u"full-name,nickname,phone-home,company,job-title,profession,website,birth-date"_qs;
    const QString header = u"Full Name\tNickname\tHome Phone\tCompany\tJob Title\tProfession\tBirth Date\tWebsite"_qs;
    auto row = [](const char *date) {
        return u"Zoe Novak\t007\t+0100\t1.50\t1e3\t3.0\t"_qs + QLatin1String(date) + u"\tTRUE"_qs;
    };

    const QString txt = path(u"numbers.txt"_qs);
    RunResult result = run({ input, u"-o"_qs, txt, u"--columns"_qs, columns });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(readFile(txt), "\xEF\xBB\xBF" + (header + u"\r\n"_qs + row("17 May 1980") + u"\r\n"_qs).toUtf8());

    const struct
    {
        const char *name;
        const char *dumper;
        const char *dateFormat; // the dumper's name of the built-in short date
    } cases[] = { { "numbers.xlsx", "xlsx_dump.py", "mm-dd-yy" }, { "numbers.xls", "xls_dump.py", "m/d/yy" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = path(QLatin1String(c.name));
        result = run({ input, u"-o"_qs, out, u"--columns"_qs, columns });
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        const QString tool = QStringLiteral(CARDIMEX_SHARED_DIR "/tools/") + QLatin1String(c.dumper);
        if (!QFile::exists(tool))
            GTEST_SKIP() << tool.toStdString() << " is not there (../shared is absent)";
        QProcess process;
        process.start(tool, { u"--strict"_qs, out });
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString summary = QString::fromUtf8(process.readAllStandardError());
        ASSERT_EQ(process.exitCode(), 0) << summary.toStdString();
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), header + u"\n"_qs + row("1980-05-17") + u"\n"_qs);
        // Column G: the header as text, the date in the date-only format.
        EXPECT_TRUE(summary.contains(u"G: General x1, "_qs + QLatin1String(c.dateFormat) + u" x1"_qs))
            << summary.toStdString();
        for (const char *column : { "B", "C", "D", "E", "F", "H" })
            EXPECT_TRUE(summary.contains(QLatin1String(column) + u": General x2"_qs)) << column;
    }
}

// A revision is a moment in UTC: in a time zone whose clocks skip the hour it names (the
// night Berlin moves to summer time), its cell still shows it.
TEST_F(ConvertCliTest, aRevisionInAnHourTheLocalClockSkipsKeepsItsTime)
{
    const QString input = path(u"revision.vcf"_qs);
    writeFile(input, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nREV:20190331T023000Z\r\nEND:VCARD\r\n");
    m_environment.insert(u"TZ"_qs, u"Europe/Berlin"_qs);
    const QString out = path(u"revision.txt"_qs);
    const RunResult result = run({ input, u"-o"_qs, out, u"--layout"_qs, u"all"_qs });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList lines = QString::fromUtf8(readFile(out)).split(u"\r\n"_qs);
    ASSERT_GE(lines.size(), 2);
    const qsizetype column = lines.at(0).split(u'\t').indexOf(u"Revision"_qs);
    ASSERT_GE(column, 0) << lines.at(0).toStdString();
    EXPECT_EQ(lines.at(1).split(u'\t').value(column), u"2019-03-31T02:30:00"_qs);
}

// What the Outlook columns cannot hold is counted in one warning line; the file is
// written all the same, and the layouts that grow with the data say nothing.
TEST_F(ConvertCliTest, outlookLayoutCountsWhatItsColumnsCannotHold)
{
    const QString input = path(u"many.vcf"_qs);
    writeFile(input,
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Many\r\nNICKNAME:M\r\nEMAIL:1@x.example\r\nEMAIL:2@x.example\r\n"
        "EMAIL:3@x.example\r\nEMAIL:4@x.example\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Nick\r\nNICKNAME:N\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Plain\r\nEND:VCARD\r\n");
    struct Case
    {
        const char *layout;
        const char *output;
        QByteArray warning;
    };
    const Case cases[] = {
        { "outlook", "outlook.csv", "3 values of 2 contacts have no column in the outlook layout; they were left out" },
        { "outlook", "outlook.xlsx",
            "3 values of 2 contacts have no column in the outlook layout; they were left out" },
        { "google", "google.csv", "" },
        { "all", "all.csv", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        const QString out = path(QLatin1String(c.output));
        const RunResult result = run({ input, u"-o"_qs, out, u"--layout"_qs, QLatin1String(c.layout) });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(QFile::exists(out));
        if (c.warning.isEmpty()) {
            EXPECT_EQ(result.err, QByteArray());
        } else {
            EXPECT_EQ(result.err,
                "cardimex-convert: warning: " + c.warning + " of \"" + QDir::toNativeSeparators(out).toLocal8Bit()
                    + "\" (use --layout all to keep them)\n");
        }
    }
}

// A workbook cell holds 32,767 characters: the all layout's photo data longer than that is
// left out of a workbook, and one warning line says so; a CSV file holds it and says nothing.
TEST_F(ConvertCliTest, aTextLongerThanAWorkbookCellIsLeftOutAndSaid)
{
    const QString input = path(u"photo.vcf"_qs);
    const QByteArray data = QByteArray(30000, 'A').toBase64(); // 40,000 characters
    writeFile(input,
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Big Photo\r\nPHOTO;ENCODING=b;TYPE=JPEG:" + data
            + "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Small\r\nEND:VCARD\r\n");
    for (const char *output : { "all.xlsx", "all.xls", "all.csv" }) {
        SCOPED_TRACE(output);
        const QString out = path(QLatin1String(output));
        const RunResult result = run({ input, u"-o"_qs, out, u"--layout"_qs, u"all"_qs });
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        ASSERT_TRUE(QFile::exists(out));
        if (QByteArray(output).endsWith(".csv")) {
            EXPECT_EQ(result.err, QByteArray());
            EXPECT_TRUE(readFile(out).contains(data));
        } else {
            EXPECT_EQ(result.err,
                "cardimex-convert: warning: 1 value of 1 contact is longer than a workbook cell holds (32,767 "
                "characters); it was left out of \""
                    + QDir::toNativeSeparators(out).toLocal8Bit() + "\" (a CSV output keeps it)\n");
        }
    }
}

TEST_F(ConvertCliTest, vcfOutputWritesTheContactsInDisplayNameOrder)
{
    const QString out = path(u"all.vcf"_qs);
    const RunResult result = run({ TwoPeople, OnePerson, u"-o"_qs, out, u"--vcard-version"_qs, u"4.0"_qs });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(readFile(out)).count(u"\nVERSION:4.0"_qs), 3);
    TvCard card;
    card.LoadFromFile(out);
    QStringList names;
    for (const TvContact *v : card.vContacts())
        names << v->FullName();
    EXPECT_EQ(names, (QStringList { u"anna Smith"_qs, u"Zoë Novák"_qs, u"Бойко Олег"_qs }));
}

TEST_F(ConvertCliTest, helpNamesEveryFieldChoice)
{
    const RunResult result = run({ u"--help"_qs });
    EXPECT_EQ(result.exitCode, 0);
    const QString help = QString::fromUtf8(result.out);
    for (const TFieldChoiceInfo &info : FieldChoices())
        EXPECT_TRUE(help.contains(QLatin1String(info.shortName))) << info.shortName;
    for (const char *option :
        { "--output", "--columns", "--separator", "--overwrite", "--quiet", "--vcard-version", "--version", "--layout",
            "--encoding", "--raw", "utf-8-bom", "google", "outlook", "--to", "--input-encoding", "utf-16" })
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
}

TEST_F(ConvertCliTest, versionIsOneLineWithTheProgramVersionAndNeedsNoFiles)
{
    for (const QStringList &arguments :
        { QStringList { u"--version"_qs }, QStringList { u"--version"_qs, u"-o"_qs } }) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const RunResult result = run(arguments);
        if (arguments.size() > 1) {
            EXPECT_EQ(result.exitCode, 2) << "a bad argument is still an error";
            continue;
        }
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, QByteArray("cardimex-convert " CARDIMEX_VERSION "\n"));
        EXPECT_TRUE(result.err.isEmpty()) << result.err.constData();
    }
}

// The manual page documents every option that --help lists, and the exit codes.
TEST_F(ConvertCliTest, manualPageNamesEveryOptionOfTheHelp)
{
    QFile page(QStringLiteral(CARDIMEX_SOURCE_DIR "/man/cardimex-convert.1.in"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(page.readAll()).remove(u'\\');
    const QString help = QString::fromUtf8(run({ u"--help"_qs }).out);
    const QRegularExpression option(QStringLiteral("(?<![\\w-])--?[a-z][a-z-]*"));
    int found = 0;
    for (auto match = option.globalMatch(help); match.hasNext(); ++found) {
        const QString name = match.next().captured();
        EXPECT_TRUE(manual.contains(name)) << name.toStdString();
    }
    EXPECT_GE(found, 8) << "the help lists its options";
    EXPECT_TRUE(manual.contains(u".SH EXIT STATUS"_qs));
    EXPECT_TRUE(manual.contains(u".SH EXAMPLES"_qs));
}

// The manual's ENVIRONMENT section names every environment variable and the settings
// file that change the output: the locale's, the code page's, and each one the engine
// libraries read (found in their sources, so that a new one cannot go unmentioned).
TEST_F(ConvertCliTest, manualPageNamesWhatChangesTheOutput)
{
    QFile page(QStringLiteral(CARDIMEX_SOURCE_DIR "/man/cardimex-convert.1.in"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(page.readAll()).remove(u'\\');
    const qsizetype start = manual.indexOf(u".SH ENVIRONMENT"_qs);
    ASSERT_GE(start, 0);
    const QString section = manual.mid(start, manual.indexOf(u"\n.SH "_qs, start + 1) - start);
    QStringList names { u"LC_ALL"_qs, u"LC_CTYPE"_qs, u"LANG"_qs, u"XDG_CONFIG_HOME"_qs, u"cardimex.ini"_qs,
        u"codepage"_qs };
    const QRegularExpression read(QStringLiteral("(?:qgetenv|qEnvironmentVariable)\\(\"([A-Z_]+)\""));
    for (const char *folder : { "convert", "platform", "vcard", "workbook" }) {
        const QDir dir(QStringLiteral(CARDIMEX_SOURCE_DIR "/") + QLatin1String(folder));
        for (const QString &file : dir.entryList({ u"*.cpp"_qs, u"*.h"_qs }, QDir::Files)) {
            QFile source(dir.filePath(file));
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            for (auto match = read.globalMatch(QString::fromUtf8(source.readAll())); match.hasNext();)
                names << match.next().captured(1);
        }
    }
    EXPECT_TRUE(names.contains(u"CARDIMEX_CODEPAGE"_qs)) << "the code page's variable is read where it is searched";
    for (const QString &name : std::as_const(names))
        EXPECT_TRUE(section.contains(name)) << name.toStdString();
}

struct FailureCase
{
    const char *name;
    QStringList arguments;
    int exitCode;
    QString mentioned; // a text the one-line message must hold
    // "OUT" stands for out.csv in the test's folder, "OUT.json" for out.json there
};

void PrintTo(const FailureCase &failureCase, std::ostream *os)
{
    *os << failureCase.name;
}

class ConvertCliFailureTest : public ConvertCliTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(ConvertCliFailureTest, endsWithOneLineAndItsExitCode)
{
    const FailureCase &c = GetParam();
    QStringList arguments;
    for (const QString &argument : c.arguments) {
        if (argument == u"OUT")
            arguments << path(u"out.csv"_qs);
        else
            arguments << (argument.startsWith(u"OUT") ? path(u"out"_qs + argument.mid(3)) : argument);
    }
    const RunResult result = run(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    const QString message = QString::fromLocal8Bit(result.err);
    EXPECT_TRUE(message.startsWith(u"cardimex-convert: "_qs)) << message.toStdString();
    EXPECT_EQ(message.count(u'\n'), 1) << message.toStdString();
    EXPECT_TRUE(message.contains(c.mentioned))
        << message.toStdString() << " should mention " << c.mentioned.toStdString();
    EXPECT_FALSE(QFile::exists(path(u"out.csv"_qs)));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Arguments, ConvertCliFailureTest,
    ::testing::Values(FailureCase { "noArguments", {}, 2, u"no input file"_qs },
        FailureCase { "noOutput", { TwoPeople }, 2, u"-o OUTPUT"_qs },
        FailureCase { "outputWithoutValue", { TwoPeople, u"-o"_qs }, 2, u"-o needs a value"_qs },
        FailureCase { "twoOutputs", { TwoPeople, u"-o"_qs, u"OUT"_qs, u"-o"_qs, u"OUT"_qs }, 2, u"one output"_qs },
        FailureCase { "unknownOption", { TwoPeople, u"-o"_qs, u"OUT"_qs, u"--fast"_qs }, 2, u"--fast"_qs },
        FailureCase { "unknownColumn", { TwoPeople, u"-o"_qs, u"OUT"_qs, u"--columns"_qs, u"full-name,shoe-size"_qs },
            2, u"shoe-size"_qs },
        FailureCase {
            "longSeparator", { TwoPeople, u"-o"_qs, u"OUT"_qs, u"--separator"_qs, u";;"_qs }, 2, u"one character"_qs },
        FailureCase {
            "quoteSeparator", { TwoPeople, u"-o"_qs, u"OUT"_qs, u"--separator=\""_qs }, 2, u"double quote"_qs },
        FailureCase { "separatorForWorkbook", { TwoPeople, u"-o"_qs, u"out.xlsx"_qs, u"--separator"_qs, u";"_qs }, 2,
            u".csv"_qs },
        FailureCase {
            "badVCardVersion", { TwoPeople, u"-o"_qs, u"out.vcf"_qs, u"--vcard-version"_qs, u"5.0"_qs }, 2, u"5.0"_qs },
        FailureCase {
            "flagWithValue", { TwoPeople, u"-o"_qs, u"OUT"_qs, u"--overwrite=yes"_qs }, 2, u"takes no value"_qs },
        FailureCase {
            "unknownLayout", { TwoPeople, u"-o"_qs, u"OUT"_qs, u"--layout"_qs, u"excel"_qs }, 2, u"excel"_qs },
        FailureCase { "columnsWithGoogle",
            { TwoPeople, u"-o"_qs, u"OUT"_qs, u"--layout=google"_qs, u"--columns"_qs, u"full-name"_qs }, 2,
            u"cardimex layout"_qs },
        FailureCase {
            "layoutForVCard", { TwoPeople, u"-o"_qs, u"out.vcf"_qs, u"--layout"_qs, u"all"_qs }, 2, u"--layout"_qs },
        FailureCase {
            "unknownEncoding", { TwoPeople, u"-o"_qs, u"OUT"_qs, u"--encoding"_qs, u"latin-9"_qs }, 2, u"latin-9"_qs },
        FailureCase { "unknownCodePage", { TwoPeople, u"-o"_qs, u"OUT"_qs, u"--encoding=cp437"_qs }, 2, u"cp437"_qs },
        FailureCase { "encodingForWorkbook", { TwoPeople, u"-o"_qs, u"out.xlsx"_qs, u"--encoding"_qs, u"utf-8"_qs }, 2,
            u"--encoding"_qs },
        FailureCase { "rawForWorkbook", { TwoPeople, u"-o"_qs, u"out.xlsx"_qs, u"--raw"_qs }, 2, u"--raw"_qs },
        FailureCase { "unknownExtension", { TwoPeople, u"-o"_qs, u"OUT.json"_qs }, 2, u"--to csv"_qs },
        FailureCase { "noExtension", { TwoPeople, u"-o"_qs, u"OUT.d/contacts"_qs }, 2, u"no extension"_qs },
        FailureCase { "unknownFormat", { TwoPeople, u"-o"_qs, u"OUT"_qs, u"--to"_qs, u"json"_qs }, 2, u"\"json\""_qs },
        FailureCase { "toWithoutValue", { TwoPeople, u"-o"_qs, u"OUT"_qs, u"-t"_qs }, 2, u"-t needs a value"_qs },
        FailureCase {
            "longWithoutValue", { TwoPeople, u"-o"_qs, u"OUT"_qs, u"--lay"_qs }, 2, u"--layout needs a value"_qs },
        FailureCase { "ambiguousPrefix", { TwoPeople, u"--o"_qs, u"OUT"_qs }, 2, u"--output, --overwrite"_qs },
        FailureCase { "unknownShortOption", { TwoPeople, u"-qx"_qs, u"-o"_qs, u"OUT"_qs }, 2, u"\"-x\""_qs },
        FailureCase { "prefixWithValue", { TwoPeople, u"-o"_qs, u"OUT"_qs, u"--over=1"_qs }, 2,
            u"--overwrite takes no value"_qs },
        FailureCase { "standardInputTwice", { u"-"_qs, u"-"_qs, u"-o"_qs, u"OUT"_qs }, 2, u"only once"_qs },
        FailureCase { "unknownInputEncoding", { TwoPeople, u"-o"_qs, u"OUT"_qs, u"--input-encoding"_qs, u"utf-7"_qs },
            2, u"utf-7"_qs },
        FailureCase {
            "iso885912", { TwoPeople, u"-o"_qs, u"OUT"_qs, u"--encoding=iso-8859-12"_qs }, 2, u"iso-8859-12"_qs },
        FailureCase { "encodingForVCard",
            { TwoPeople, u"-o"_qs, u"OUT"_qs, u"-t"_qs, u"vcf"_qs, u"--encoding=utf-16"_qs }, 2, u"--encoding"_qs }),
    [](const ::testing::TestParamInfo<FailureCase> &param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(Files, ConvertCliFailureTest,
    ::testing::Values(FailureCase { "missingInput", { Fixtures + u"no-such-file.vcf"_qs, u"-o"_qs, u"OUT"_qs }, 1,
                          u"no-such-file.vcf"_qs },
        FailureCase { "folderInput", { Fixtures, u"-o"_qs, u"OUT"_qs }, 1, u"folder"_qs },
        FailureCase { "invalidUtf8Input", { TwoPeople, Fixtures + u"bad-utf8-after-bom.vcf"_qs, u"-o"_qs, u"OUT"_qs },
            1, u"bad-utf8-after-bom.vcf"_qs },
        // A file with no card (a CSV named .vcf, an empty file) is no address book: an
        // error, not a table of headers alone.
        FailureCase { "tableNamedVcf", { Fixtures + u"table-named-vcf.vcf"_qs, u"-o"_qs, u"OUT"_qs }, 1,
            u"no contact found in \""_qs + Fixtures + u"table-named-vcf.vcf\""_qs },
        FailureCase { "emptyVcf", { TwoPeople, Fixtures + u"empty.vcf"_qs, u"-o"_qs, u"OUT"_qs }, 1,
            u"no contact found in \""_qs + Fixtures + u"empty.vcf\""_qs },
        FailureCase { "csvInMissingFolder", { TwoPeople, u"-o"_qs, u"/nonexistent-cardimex-dir/out.csv"_qs }, 1,
            u"/nonexistent-cardimex-dir/out.csv"_qs },
        FailureCase { "xlsxInMissingFolder", { TwoPeople, u"-o"_qs, u"/nonexistent-cardimex-dir/out.xlsx"_qs }, 1,
            u"/nonexistent-cardimex-dir/out.xlsx"_qs }),
    [](const ::testing::TestParamInfo<FailureCase> &param) { return std::string(param.param.name); });

TEST_F(ConvertCliTest, existingOutputIsReplacedOnlyWithOverwrite)
{
    const QByteArray old = "keep me\r\n";
    for (const char *name : { "kept.csv", "kept.txt", "kept.xlsx", "kept.vcf" }) {
        const QString out = path(QLatin1String(name));
        writeFile(out, old);
        const RunResult refused = run({ TwoPeople, u"-o"_qs, out });
        EXPECT_EQ(refused.exitCode, 1) << name;
        EXPECT_TRUE(QString::fromLocal8Bit(refused.err).contains(out)) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains("--overwrite")) << refused.err.toStdString();
        EXPECT_EQ(readFile(out), old) << name;

        const RunResult replaced = run({ TwoPeople, u"-o"_qs, out, u"--overwrite"_qs });
        EXPECT_EQ(replaced.exitCode, 0) << name << ": " << replaced.err.toStdString();
        EXPECT_NE(readFile(out), old) << name;
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4) << "no temporary file left";
}

// Standard error on a terminal (a pseudo-terminal here) gets the progress line and a
// closing summary; --quiet, like a pipe, gets nothing.
TEST_F(ConvertCliTest, progressGoesToATerminalOnly)
{
    for (bool quiet : { false, true }) {
        int master = -1;
        int slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        QProcess process;
        process.setChildProcessModifier([slave] { dup2(slave, STDERR_FILENO); });
        QStringList arguments { TwoPeople, OnePerson, u"-o"_qs, path(u"tty.csv"_qs), u"--overwrite"_qs,
            u"--encoding"_qs, u"utf-8"_qs };
        if (quiet)
            arguments << u"--quiet"_qs;
        process.start(Program, arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        ::close(slave);
        QByteArray terminal;
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            terminal.append(buffer, n);
        ::close(master);
        EXPECT_EQ(process.exitCode(), 0);
        if (quiet) {
            EXPECT_EQ(terminal, QByteArray());
        } else {
            EXPECT_TRUE(terminal.contains("Reading two-people-3.0.vcf (1 of 2)")) << terminal.toStdString();
            EXPECT_TRUE(terminal.contains("3 contacts written to")) << terminal.toStdString();
        }
    }
}

TEST_F(ConvertCliTest, writeCutShortLeavesTheExistingOutputAndNoPartialFile)
{
    const QByteArray old(100, 'x');
    for (const char *name : { "full.csv", "full.txt", "full.xlsx", "full.xls", "full.vcf" }) {
        const QString out = path(QLatin1String(name));
        writeFile(out, old);
        const RunResult result = run({ TwoPeople, OnePerson, u"-o"_qs, out, u"--overwrite"_qs }, 200);
        EXPECT_EQ(result.exitCode, 1) << name;
        // The file and the sentence once, the cause after them.
        const QString message = QString::fromLocal8Bit(result.err);
        EXPECT_TRUE(message.startsWith(u"cardimex-convert: cannot write \""_qs + out + u"\": "_qs))
            << message.toStdString();
        EXPECT_EQ(message.count(out), 1) << message.toStdString();
        EXPECT_EQ(message.count(u"annot "_qs), 1) << message.toStdString();
        EXPECT_EQ(readFile(out), old) << name;
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5) << "no temporary file left";
}

const QString SeveralItems = Fixtures + u"several-items.vcf"_qs;

// Each layout's default encoding and separator, and what --encoding, --separator and
// --raw change: the first bytes and the line of the contact whose name is a formula.
TEST_F(ConvertCliTest, csvEncodingSeparatorAndGuardFollowTheLayoutAndTheOptions)
{
    const struct
    {
        const char *name;
        QStringList options;
        QByteArray start; // the file's first bytes
        QByteArray formulaCell; // how the name "=HYPERLINK(...)" is written
        QByteArray greek; // how "Γιώργος" is written
        int lossy; // contacts named in the warning; 0: no warning
    } cases[] = {
        { "cardimex", {}, "Full Name,First Name,", "\"'=HYPERLINK(", "???????", 2 },
        { "cardimexSemicolon", { u"--separator"_qs, u";"_qs }, "Full Name;First Name;", "'=HYPERLINK(", "???????", 2 },
        { "cardimexRaw", { u"--raw"_qs }, "Full Name,", "\"=HYPERLINK(", "???????", 2 },
        { "cardimexGreekCodePage", { u"--encoding"_qs, u"windows-1253"_qs }, "Full Name,", "\"'=HYPERLINK(",
            "\xc3\xe9\xfe\xf1\xe3\xef\xf2", 1 },
        { "cardimexUtf8Bom", { u"--encoding"_qs, u"utf-8-bom"_qs },
            "\xEF\xBB\xBF"
            "Full Name,",
            "\"'=HYPERLINK(", "Γιώργος", 0 },
        { "google", { u"--layout"_qs, u"google"_qs }, "First Name,Middle Name,", "\"'=HYPERLINK(", "Γιώργος", 0 },
        { "googleInLegacy", { u"--layout"_qs, u"google"_qs, u"--encoding"_qs, u"legacy"_qs }, "First Name,",
            "\"'=HYPERLINK(", "???????", 2 },
        { "outlook", { u"--layout=outlook"_qs },
            "\xEF\xBB\xBF"
            "Title,First Name,",
            "\"'=HYPERLINK(", "Γιώργος", 0 },
        { "all", { u"--layout=all"_qs, u"--encoding=utf-8"_qs }, "Full Name,Name Prefix,", "\"'=HYPERLINK(", "Γιώργος",
            0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = path(QLatin1String(c.name) + u".csv"_qs);
        const RunResult result = run(QStringList { SeveralItems, u"-o"_qs, out } + c.options);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        const QByteArray bytes = readFile(out);
        EXPECT_TRUE(bytes.startsWith(c.start)) << bytes.left(60).toStdString();
        EXPECT_TRUE(bytes.contains(c.formulaCell)) << bytes.toStdString();
        EXPECT_TRUE(bytes.contains(c.greek)) << bytes.toStdString();
        if (c.lossy == 0 && QByteArray(c.name) == "outlook") // no nickname, no birthday without a year
            EXPECT_TRUE(result.err.startsWith("cardimex-convert: warning: 2 values of 2 contacts have no column"))
                << result.err.toStdString();
        else if (c.lossy == 0)
            EXPECT_EQ(result.err, QByteArray());
        else
            EXPECT_TRUE(result.err.startsWith("cardimex-convert: warning: " + QByteArray::number(c.lossy) + " contact"))
                << result.err.toStdString();
    }
}

// Python's csv module reads the Google and Outlook files back to the values the contact
// model holds: quoting, line breaks in notes, commas in names and UTF-8 all survive.
TEST_F(ConvertCliTest, pythonCsvReadsTheGoogleAndOutlookFilesBackToTheModel)
{
    QProcess probe;
    probe.start(u"python3"_qs, { u"-c"_qs, u"import csv, json"_qs });
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        CARDIMEX_SKIP_MISSING("python3 is not installed");
    TvCard card;
    card.LoadFromFile(SeveralItems);
    const TvContact *giorgos = card.vContacts().at(0);
    const TvContact *xiaoming = card.vContacts().at(1);
    const struct
    {
        const char *layout;
        QMap<QString, QString> giorgos; // header -> value, from the model
        QMap<QString, QString> xiaoming;
    } cases[] = {
        { "google",
            { { u"First Name"_qs, giorgos->FirstName() }, { u"Last Name"_qs, giorgos->LastName() },
                { u"Organization Name"_qs, giorgos->Company() },
                { u"Organization Department"_qs, giorgos->Department() }, { u"Notes"_qs, giorgos->Note().join(u'\n') },
                { u"E-mail 3 - Value"_qs, giorgos->Emails().at(2)->EmailAddress },
                { u"Phone 5 - Value"_qs, giorgos->PhoneNumbers().at(4)->PhoneNumber },
                { u"Address 3 - Street"_qs, giorgos->Addresses().at(2)->Street } },
            { { u"File As"_qs, xiaoming->FullName() }, { u"Address 1 - City"_qs, xiaoming->Addresses().at(0)->City },
                { u"Phone 1 - Value"_qs, xiaoming->PhoneNumbers().at(0)->PhoneNumber },
                { u"Birthday"_qs, u"--05-17"_qs } } },
        { "outlook",
            { { u"First Name"_qs, giorgos->FirstName() }, { u"Company"_qs, giorgos->Company() },
                { u"Department"_qs, giorgos->Department() }, { u"Notes"_qs, giorgos->Note().join(u'\n') },
                { u"E-mail 2 Address"_qs, giorgos->Emails().at(1)->EmailAddress },
                { u"Home Phone 2"_qs, giorgos->PhoneNumbers().at(2)->PhoneNumber },
                { u"Business Fax"_qs, giorgos->PhoneNumbers().at(4)->PhoneNumber },
                { u"Other Street"_qs, giorgos->Addresses().at(2)->Street } },
            { { u"Last Name"_qs, xiaoming->LastName() }, { u"Business City"_qs, xiaoming->Addresses().at(0)->City },
                { u"Mobile Phone"_qs, xiaoming->PhoneNumbers().at(0)->PhoneNumber } } },
    };
    // One JSON object per row, keyed by the header; utf-8-sig drops Outlook's byte-order mark.
    const QString script = u"import csv, json, sys\n"
                           "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                           "    rows = list(csv.DictReader(f))\n"
                           "json.dump(rows, sys.stdout, ensure_ascii=True)\n"_qs;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        const QString out = path(QLatin1String(c.layout) + u".csv"_qs);
        ASSERT_EQ(run({ SeveralItems, u"-o"_qs, out, u"--layout"_qs, QLatin1String(c.layout) }).exitCode, 0);
        QProcess python;
        const ProgramRun read = runToEnd(python, u"python3"_qs, { u"-c"_qs, script, out });
        ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
        const QJsonArray rows = QJsonDocument::fromJson(read.out).array();
        ASSERT_EQ(rows.size(), 3);
        // Display-name order: "=HYPERLINK..." first, then the Greek name, then the Chinese one.
        for (const auto &[index, expected] : { std::pair { 1, c.giorgos }, std::pair { 2, c.xiaoming } }) {
            const QJsonObject row = rows.at(index).toObject();
            for (auto it = expected.begin(); it != expected.end(); ++it)
                EXPECT_EQ(row.value(it.key()).toString(), it.value()) << it.key().toStdString();
        }
    }
}

// A UTF-8 file with a byte-order mark opened by LibreOffice (headless, where installed):
// the Greek and Chinese names are intact and the mark is not taken for a character.
TEST_F(ConvertCliTest, libreOfficeReadsTheUtf8CsvWithItsNamesIntact)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_qs);
    if (soffice.isEmpty())
        CARDIMEX_SKIP_MISSING("LibreOffice is not installed");
    const QString out = path(u"contacts.csv"_qs);
    ASSERT_EQ(run({ SeveralItems, u"-o"_qs, out, u"--encoding"_qs, u"utf-8-bom"_qs, u"--columns"_qs,
                      u"full-name,first-name,last-name"_qs })
                  .exitCode,
        0);
    // LibreOffice writes the sheet back as UTF-8 CSV (76), comma and quote, from a private profile.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_qs, m_dir.path());
    process.setProcessEnvironment(environment);
    const QString converted = path(u"lo"_qs);
    const ProgramRun result = runToEnd(process, soffice,
        { u"-env:UserInstallation=file://"_qs + path(u"profile"_qs), u"--headless"_qs,
            u"--infilter=Text - txt - csv (StarCalc):44,34,76,1"_qs, u"--convert-to"_qs,
            u"csv:Text - txt - csv (StarCalc):44,34,76,1"_qs, u"--outdir"_qs, converted, out },
        180000);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString text = QString::fromUtf8(readFile(converted + u"/contacts.csv"_qs));
    EXPECT_TRUE(text.startsWith(u"Full Name,"_qs) || text.startsWith(u"\"Full Name\","_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Γιώργος Παπαδόπουλος"_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"王小明"_qs)) << text.toStdString();
}

} // namespace

TEST_F(ConvertCliTest, starterWithoutTheConverterBesideItSaysSo)
{
    // The program users start only starts the converter proper, found beside it.
    const QString alone = path(u"cardimex-convert"_qs);
    ASSERT_TRUE(QFile::copy(Program, alone));
    QProcess process;
    process.start(alone, { TwoPeople, u"-o"_qs, path(u"out.csv"_qs) });
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_TRUE(err.contains(u"cannot start"_qs) && err.contains(u"cardimex-convert-core"_qs)) << err.toStdString();
    EXPECT_FALSE(QFile::exists(path(u"out.csv"_qs)));
}

namespace {

const QByteArray Phones = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\nTEL;TYPE=CELL:030 1234567\r\n"
                          "TEL;TYPE=WORK:+1 (650) 253-0000 ext. 12\r\nTEL;TYPE=HOME:call the office\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Boris\r\nTEL;TYPE=CELL:8 (495) 123-45-67\r\nEND:VCARD\r\n";

QStringList telLines(const QByteArray &vcf)
{
    QStringList lines;
    for (const QByteArray &line : vcf.split('\n')) {
        if (line.startsWith("TEL"))
            lines << QString::fromUtf8(line.trimmed());
    }
    return lines;
}

} // namespace

// --phone-format rewrites the numbers of every output alike (vCard TEL values, every
// layout's cells), reads national numbers in the chosen region or the locale's, leaves
// what it cannot read as written and counts those in one warning line.
TEST_F(ConvertCliTest, phoneFormatRewritesTheNumbersOfEveryOutput)
{
    const QString input = path(u"phones.vcf"_qs);
    writeFile(input, Phones);
    struct Case
    {
        const char *name;
        QStringList options;
        const char *locale; // LC_ALL; nullptr: the pinned C.UTF-8
        QStringList tel;
        QByteArray warning; // after "warning: ", up to " in OUTPUT"
    };
    const Case cases[] = {
        { "as written by default", {}, nullptr,
            { u"TEL;TYPE=CELL:030 1234567"_qs, u"TEL;TYPE=WORK:+1 (650) 253-0000 ext. 12"_qs,
                u"TEL;TYPE=HOME:call the office"_qs, u"TEL;TYPE=CELL:8 (495) 123-45-67"_qs },
            "" },
        { "international in a chosen region",
            { u"--phone-format"_qs, u"international"_qs, u"--phone-region"_qs, u"de"_qs }, nullptr,
            { u"TEL;TYPE=CELL:+49 30 1234567"_qs, u"TEL;TYPE=WORK:+1 650-253-0000 ext. 12"_qs,
                u"TEL;TYPE=HOME:call the office"_qs, u"TEL;TYPE=CELL:8 (495) 123-45-67"_qs },
            "2 telephone numbers could not be read as numbers of DE or with a country code and were left as "
            "written" },
        { "E.164 in the locale's region", { u"--phone-format"_qs, u"e164"_qs }, "ru_RU.UTF-8",
            { u"TEL;TYPE=CELL:030 1234567"_qs, u"TEL;TYPE=WORK:+16502530000 ext. 12"_qs,
                u"TEL;TYPE=HOME:call the office"_qs, u"TEL;TYPE=CELL:+74951234567"_qs },
            "2 telephone numbers could not be read as numbers of RU or with a country code and were left as "
            "written" },
        { "a locale without a country", { u"--phone-format"_qs, u"E164"_qs }, nullptr,
            { u"TEL;TYPE=CELL:030 1234567"_qs, u"TEL;TYPE=WORK:+16502530000 ext. 12"_qs,
                u"TEL;TYPE=HOME:call the office"_qs, u"TEL;TYPE=CELL:8 (495) 123-45-67"_qs },
            "3 telephone numbers could not be read as numbers with a country code (the locale names no country: "
            "use --phone-region) and were left as written" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_environment.clear();
        if (c.locale)
            m_environment.insert(u"LC_ALL"_qs, QLatin1String(c.locale));
        const QString out = path(u"phones.vcf.out"_qs);
        QFile::remove(out);
        const RunResult result = run(QStringList { input, u"-o"_qs, out, u"-t"_qs, u"vcf"_qs } + c.options);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(telLines(readFile(out)), c.tel);
        if (c.warning.isEmpty())
            EXPECT_EQ(result.err, QByteArray());
        else
            EXPECT_EQ(result.err,
                "cardimex-convert: warning: " + c.warning + " in \"" + QDir::toNativeSeparators(out).toLocal8Bit()
                    + "\"\n");
    }
    m_environment.clear();

    // The table layouts take the same numbers: the cardimex columns and Google's.
    const QString csv = path(u"phones.csv"_qs);
    RunResult result = run({ input, u"-o"_qs, csv, u"--columns"_qs, u"full-name,phone-home,phone-cell,phone-work"_qs,
        u"--phone-format"_qs, u"e164"_qs, u"--phone-region"_qs, u"RU"_qs });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(readFile(csv),
        "Full Name,Home Phone,Cell Phone,Work Phone\r\nAnna,call the office,030 1234567,'+16502530000 ext. 12\r\n"
        "Boris,,+74951234567,\r\n");
    const QString google = path(u"google.csv"_qs);
    result = run({ input, u"-o"_qs, google, u"--layout"_qs, u"google"_qs, u"--phone-format"_qs, u"international"_qs,
        u"--phone-region"_qs, u"DE"_qs });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QByteArray googleCsv = readFile(google);
    EXPECT_TRUE(googleCsv.contains(",Mobile,+49 30 1234567,")) << googleCsv.toStdString();
    EXPECT_TRUE(googleCsv.contains(",Work,'+1 650-253-0000 ext. 12,")) << googleCsv.toStdString();
    EXPECT_TRUE(googleCsv.contains(",Mobile,8 (495) 123-45-67,")) << googleCsv.toStdString();
}

TEST_F(ConvertCliTest, phoneOptionsRefuseWhatTheyDoNotKnow)
{
    const struct
    {
        QStringList options;
        QByteArray message;
    } cases[] = {
        { { u"--phone-format"_qs, u"national"_qs },
            "--phone-format takes as-written, international or e164, not \"national\"" },
        { { u"--phone-region"_qs, u"XX"_qs },
            "--phone-region takes a country's two-letter ISO 3166 code such as DE or US, not \"XX\"" },
        { { u"--phone-region"_qs, u"DEU"_qs },
            "--phone-region takes a country's two-letter ISO 3166 code such as DE or US, not \"DEU\"" },
    };
    for (const auto &c : cases) {
        const QString out = path(u"refused.csv"_qs);
        const RunResult result = run(QStringList { TwoPeople, u"-o"_qs, out } + c.options);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, "cardimex-convert: " + c.message + "\n");
        EXPECT_FALSE(QFile::exists(out));
    }
}
