// SPDX-License-Identifier: GPL-3.0-or-later
// cardimex-convert in a pipe: standard input and output, a FIFO and the shell's >(...)
// written in place, write errors on them, --to and the formats it names, the GNU option
// conventions (bundling, --opt=value, prefixes), --input-encoding, and the ISO 8859 and
// UTF-16 outputs read back by Python. The built program is run on small fixtures.
#include "BuildConfig.h"
#include "ProgramRun.h"
#include "TestConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Program = QStringLiteral(CARDIMEX_BINARY_DIR "/cli/cardimex-convert");
const QString Fixtures = QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/");
const QString TwoPeople = Fixtures + u"two-people-3.0.vcf"_qs;
const QString OnePerson = Fixtures + u"one-person-2.1.vcf"_qs;
const QString SeveralItems = Fixtures + u"several-items.vcf"_qs;

class ConvertCliStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The environment every run has: locale, code page and time stamp pinned, no user
    // settings.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"LC_ALL"_qs, u"C.UTF-8"_qs);
        environment.insert(u"LANG"_qs, u"C.UTF-8"_qs);
        environment.insert(u"CARDIMEX_CODEPAGE"_qs, u"1252"_qs);
        environment.insert(u"XDG_CONFIG_HOME"_qs, m_dir.path());
        // One time stamp for every workbook: two runs a second apart would deflate
        // different digits of the creation time into parts of different sizes.
        environment.insert(u"SOURCE_DATE_EPOCH"_qs, u"1700000000"_qs);
        return environment;
    }

    // Runs the converter in the test's folder with input on its standard input.
    ProgramRun run(const QStringList &arguments, const QByteArray &input = QByteArray()) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(m_dir.path());
        process.start(Program, arguments);
        if (!process.waitForStarted(30000)) {
            ADD_FAILURE() << "the converter did not start";
            return {};
        }
        process.write(input);
        process.closeWriteChannel();
        ProgramRun result;
        if (!process.waitForFinished(60000)) {
            ADD_FAILURE() << "the converter did not finish";
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    // Runs a shell command line with $0 the converter and $1... the arguments.
    ProgramRun shell(const QString &shellProgram, const QString &script, const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(m_dir.path());
        return runToEnd(process, shellProgram, QStringList { u"-c"_qs, script, Program } + arguments);
    }

    // What the converter writes into a new file of that name: the reference output.
    QByteArray fileOutput(const QStringList &inputs, const QString &name, const QStringList &options = {}) const
    {
        const QString out = path(u"reference-"_qs + name);
        QFile::remove(out);
        const ProgramRun result = run(inputs + QStringList { u"-o"_qs, out } + options);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        const QByteArray bytes = readFile(out);
        QFile::remove(out);
        return bytes;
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
    // A vCard output without its REV lines, which hold the time of the writing; any other
    // output as it is.
    static QByteArray withoutRevisions(const QByteArray &bytes)
    {
        QByteArray kept;
        for (const QByteArray &line : bytes.split('\n')) {
            if (!line.startsWith("REV:"))
                kept += line + '\n';
        }
        return kept;
    }
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir m_dir;
};

// "-" reads standard input as it reads a file: alone, and among files in their order.
TEST_F(ConvertCliStreamTest, standardInputIsReadAsAFile)
{
    const QByteArray twoPeople = readFile(TwoPeople);
    const QByteArray reference = fileOutput({ OnePerson, TwoPeople }, u"all.csv"_qs, { u"--encoding=utf-8"_qs });
    const struct
    {
        const char *name;
        QStringList inputs;
    } cases[] = {
        { "alone", { u"-"_qs, OnePerson } },
        { "second", { OnePerson, u"-"_qs } },
        { "afterTheOptions", { u"--"_qs, u"-"_qs, OnePerson } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = path(u"from-stdin.csv"_qs);
        QFile::remove(out);
        const bool endsOptions = c.inputs.first() == u"--";
        const QStringList arguments = endsOptions ? QStringList { u"-o"_qs, out, u"--encoding=utf-8"_qs } + c.inputs
                                                  : c.inputs + QStringList { u"-o"_qs, out, u"--encoding=utf-8"_qs };
        const ProgramRun result = run(arguments, twoPeople);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(readFile(out), reference);
    }
}

TEST_F(ConvertCliStreamTest, badStandardInputIsNamedInTheError)
{
    const ProgramRun result
        = run({ u"-"_qs, u"-o"_qs, u"out.csv"_qs }, readFile(Fixtures + u"bad-utf8-after-bom.vcf"_qs));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.startsWith("cardimex-convert: cannot read standard input: ")) << result.err.toStdString();
    EXPECT_EQ(result.err.count('\n'), 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("line")) << "the reader's message says where: " << result.err.toStdString();
    EXPECT_EQ(files(), QStringList());
}

// "-o -" writes each format to standard output, the bytes the file gets (the workbooks
// carry the time they were made: their kind and length instead), and no file named "-".
TEST_F(ConvertCliStreamTest, standardOutputCarriesEveryFormat)
{
    const struct
    {
        const char *format;
        QByteArray start; // for the workbooks
    } cases[] = {
        { "csv", {} },
        { "txt", {} },
        { "vcf", {} },
        { "xlsx", QByteArray("PK\x03\x04", 4) },
        { "xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        const QString format = QLatin1String(c.format);
        const QByteArray reference = fileOutput({ TwoPeople, OnePerson }, u"out."_qs + format);
        const ProgramRun result = run({ TwoPeople, OnePerson, u"-o"_qs, u"-"_qs, u"--to"_qs, format });
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        if (c.start.isEmpty()) {
            EXPECT_EQ(withoutRevisions(result.out), withoutRevisions(reference));
        } else {
            EXPECT_TRUE(result.out.startsWith(c.start));
            EXPECT_EQ(result.out.size(), reference.size());
        }
        EXPECT_EQ(files(), QStringList()) << "nothing written into the folder";
    }
}

// Standard output has no name to take a format from: it gets CSV, as "-o x.csv" does.
TEST_F(ConvertCliStreamTest, standardOutputWithoutToIsCsv)
{
    for (const QString &output : { u"-"_qs, u"/dev/stdout"_qs }) {
        SCOPED_TRACE(output.toStdString());
        const ProgramRun result = run({ TwoPeople, u"-o"_qs, output, u"--encoding"_qs, u"utf-8-bom"_qs });
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.out, fileOutput({ TwoPeople }, u"out.csv"_qs, { u"--encoding"_qs, u"utf-8-bom"_qs }));
    }
}

// Through real shells: a pipe into wc, /dev/stdout sent to a file (which it is not
// allowed to replace: it is written as standard output), and bash's >(...), a pipe that
// has no extension and so needs --to.
TEST_F(ConvertCliStreamTest, shellsPipeAndRedirectTheOutput)
{
    const QByteArray reference = fileOutput({ TwoPeople }, u"out.csv"_qs);
    ASSERT_GT(reference.size(), 100);

    const ProgramRun counted = shell(u"sh"_qs, u"\"$0\" \"$1\" -o - | wc -c"_qs, { TwoPeople });
    ASSERT_EQ(counted.exitCode, 0) << counted.err.toStdString();
    EXPECT_EQ(counted.out.trimmed().toLongLong(), reference.size());

    const ProgramRun redirected
        = shell(u"sh"_qs, u"\"$0\" \"$1\" -o /dev/stdout > \"$2\""_qs, { TwoPeople, path(u"redirected.csv"_qs) });
    ASSERT_EQ(redirected.exitCode, 0) << redirected.err.toStdString();
    EXPECT_EQ(readFile(path(u"redirected.csv"_qs)), reference);

    if (QStandardPaths::findExecutable(u"bash"_qs).isEmpty())
        GTEST_SKIP() << "bash is not installed";
    // "wait $!" waits for the process substitution to finish writing.
    const ProgramRun substituted = shell(u"bash"_qs, u"\"$0\" \"$1\" -o >(cat > \"$2\") --to csv && wait $!"_qs,
        { TwoPeople, path(u"substituted.csv"_qs) });
    ASSERT_EQ(substituted.exitCode, 0) << substituted.err.toStdString();
    EXPECT_EQ(readFile(path(u"substituted.csv"_qs)), reference);

    const ProgramRun unnamed = shell(u"bash"_qs, u"\"$0\" \"$1\" -o >(cat > /dev/null)"_qs, { TwoPeople });
    EXPECT_EQ(unnamed.exitCode, 2);
    EXPECT_TRUE(unnamed.err.contains("--to")) << unnamed.err.toStdString();
}

// An existing FIFO is opened and written as it is: its reader gets the output, and the
// FIFO is still there afterwards, not replaced by a file, with no temporary file beside it.
TEST_F(ConvertCliStreamTest, fifoIsWrittenInPlace)
{
    const QString fifo = path(u"contacts.csv"_qs);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray reference = fileOutput({ TwoPeople }, u"out.csv"_qs);

    // The reader is there first, so the converter's open does not wait, and a converter
    // that never opens the FIFO leaves the test nothing to wait for. The output fits in
    // the pipe's buffer, read once the converter has ended.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    QProcess process;
    process.setProcessEnvironment(environment());
    const ProgramRun result = runToEnd(process, Program, { TwoPeople, u"-o"_qs, fifo });
    QByteArray received;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        received.append(buffer, n);
    ::close(fd);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(received, reference);

    struct stat status
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO was replaced";
    EXPECT_EQ(files(), QStringList { u"contacts.csv"_qs });
}

// Standard output on a terminal (a pseudo-terminal here) takes text but no workbook.
TEST_F(ConvertCliStreamTest, aWorkbookIsNotWrittenToATerminal)
{
    const struct
    {
        const char *format;
        int exitCode;
    } cases[] = { { "csv", 0 }, { "vcf", 0 }, { "xlsx", 2 }, { "xls", 2 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        int master = -1;
        int slave = -1;
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setChildProcessModifier([slave] { ::dup2(slave, STDOUT_FILENO); });
        const ProgramRun result
            = runToEnd(process, Program, { TwoPeople, u"-o"_qs, u"-"_qs, u"-t"_qs, QLatin1String(c.format) });
        ::close(slave);
        QByteArray terminal;
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            terminal.append(buffer, n);
        ::close(master);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        if (c.exitCode == 0) {
            EXPECT_TRUE(terminal.contains("Novák") || terminal.contains("Nov\xE1k")) << terminal.toStdString();
        } else {
            EXPECT_EQ(terminal, QByteArray());
            EXPECT_TRUE(result.err.contains("not written to a terminal")) << result.err.toStdString();
        }
    }
}

// A write that fails on a stream is an error: /dev/full as the output, and as the
// standard output behind "-o -".
TEST_F(ConvertCliStreamTest, aFailedStreamWriteIsAnError)
{
    const ProgramRun named = run({ TwoPeople, u"-o"_qs, u"/dev/full"_qs, u"--to"_qs, u"vcf"_qs });
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_TRUE(named.err.contains("\"/dev/full\"")) << named.err.toStdString();
    EXPECT_TRUE(named.err.contains("No space left")) << named.err.toStdString();

    QProcess process;
    process.setProcessEnvironment(environment());
    process.setStandardOutputFile(u"/dev/full"_qs);
    const ProgramRun piped = runToEnd(process, Program, { TwoPeople, u"-o"_qs, u"-"_qs, u"--to=xlsx"_qs });
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_EQ(piped.err, "cardimex-convert: cannot write standard output: No space left on device\n");
}

// --to chooses the format whatever the name says; without it the extension does.
TEST_F(ConvertCliStreamTest, toChoosesTheFormatWhateverTheName)
{
    const QByteArray csv = fileOutput({ TwoPeople }, u"out.csv"_qs);
    const QByteArray txt = fileOutput({ TwoPeople }, u"out.txt"_qs);
    const QByteArray vcf = fileOutput({ TwoPeople }, u"out.vcf"_qs);
    ASSERT_TRUE(txt.startsWith("\xEF\xBB\xBF"));
    const struct
    {
        const char *name;
        QStringList options;
        QByteArray expected; // empty: a workbook, checked by its first bytes
        QByteArray start;
    } cases[] = {
        { "data.json", { u"--to"_qs, u"csv"_qs }, csv, {} },
        { "contacts", { u"-t"_qs, u"vcf"_qs }, vcf, {} },
        { "list.csv", { u"--to=txt"_qs }, txt, {} },
        { "list.tsv", {}, txt, {} },
        { "list.TSV", {}, txt, {} },
        { "people.vcard", {}, vcf, {} },
        { "people.vcard.bak", { u"-tcsv"_qs }, csv, {} },
        { "book.xls", { u"--to"_qs, u"XLSX"_qs }, {}, QByteArray("PK\x03\x04", 4) },
        { "book.dat", { u"-t"_qs, u"xls"_qs }, {}, QByteArray("\xD0\xCF\x11\xE0", 4) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = path(QLatin1String(c.name));
        const ProgramRun result = run(QStringList { TwoPeople, u"-o"_qs, out } + c.options);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        const QByteArray bytes = readFile(out);
        if (c.expected.isEmpty())
            EXPECT_TRUE(bytes.startsWith(c.start)) << bytes.left(8).toHex().toStdString();
        else
            EXPECT_EQ(withoutRevisions(bytes), withoutRevisions(c.expected));
        QFile::remove(out);
    }
}

// An extension that names no format, or none, is refused before anything is read or
// written, and the message names the formats and --to.
TEST_F(ConvertCliStreamTest, anUnknownExtensionIsAnErrorNamingTheFormats)
{
    for (const char *name : { "contacts.json", "contacts", "contacts.xlsm", "contacts.csv.gz" }) {
        SCOPED_TRACE(name);
        const ProgramRun result = run({ TwoPeople, u"-o"_qs, path(QLatin1String(name)) });
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err.count('\n'), 1);
        for (const char *word : { "--to", "csv", "txt", "tsv", "xlsx", "xls", "vcf", name })
            EXPECT_TRUE(result.err.contains(word)) << word << " in " << result.err.toStdString();
        EXPECT_EQ(files(), QStringList());
    }
}

// Every spelling of the same command gives the same file: short options alone, bundled
// and with their values attached, long options with "=" and shortened, in any order.
TEST_F(ConvertCliStreamTest, optionsFollowTheGnuConventions)
{
    const QByteArray reference = fileOutput(
        { TwoPeople }, u"out.csv"_qs, { u"--layout"_qs, u"google"_qs, u"--separator"_qs, u";"_qs, u"--quiet"_qs });
    ASSERT_TRUE(reference.startsWith("First Name;")) << reference.left(40).toStdString();
    const QString out = path(u"spelled.csv"_qs);
    const QString dat = path(u"spelled.dat"_qs);
    const struct
    {
        const char *name;
        QStringList arguments; // the input, the output and the options, in any order
        QString output;
    } cases[] = {
        { "short", { TwoPeople, u"-o"_qs, out, u"-q"_qs, u"--layout"_qs, u"google"_qs, u"--separator"_qs, u";"_qs },
            out },
        { "bundled", { TwoPeople, u"-qo"_qs, out, u"--layout=google"_qs, u"--separator=;"_qs }, out },
        { "attached", { TwoPeople, u"-qo"_qs + out, u"--layout=google"_qs, u"--separator=;"_qs }, out },
        { "prefixes", { TwoPeople, u"--out="_qs + out, u"--lay"_qs, u"google"_qs, u"--sep=;"_qs, u"--qu"_qs }, out },
        { "optionsFirst",
            { u"-q"_qs, u"--layout"_qs, u"google"_qs, u"-o"_qs, out, u"--separator"_qs, u";"_qs, TwoPeople }, out },
        { "toBundled", { TwoPeople, u"-qtcsv"_qs, u"-o"_qs, dat, u"--layout=google"_qs, u"--separator=;"_qs }, dat },
        { "toLong",
            { TwoPeople, u"--output"_qs, dat, u"--to=csv"_qs, u"-q"_qs, u"--layout=google"_qs, u"--separator=;"_qs },
            dat },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(c.output);
        QProcess process;
        QProcessEnvironment posix = environment();
        posix.insert(u"POSIXLY_CORRECT"_qs, u"1"_qs); // options after the input all the same
        process.setProcessEnvironment(posix);
        const ProgramRun result = runToEnd(process, Program, c.arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(readFile(c.output), reference);
    }
}

TEST_F(ConvertCliStreamTest, shortVersionAndHelpOptions)
{
    const ProgramRun version = run({ u"-V"_qs });
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QByteArray("cardimex-convert " CARDIMEX_VERSION "\n"));
    EXPECT_EQ(run({ u"--vers"_qs }).out, version.out) << "an unambiguous prefix";
    const ProgramRun help = run({ u"-h"_qs });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, run({ u"--help"_qs }).out);
    for (const char *option : { "-t, --to", "--input-encoding", "-V, --version", "utf-16", "iso-8859-1" })
        EXPECT_TRUE(help.out.contains(option)) << option;
}

// A legacy 8-bit file without CHARSET is read in the code page --input-encoding names;
// a value with a CHARSET keeps its own; a legacy CSV output stays in the code page in
// force (1252 here), not the input's.
TEST_F(ConvertCliStreamTest, inputEncodingReadsAnEightBitFile)
{
    const QString input = path(u"legacy.vcf"_qs);
    writeFile(input,
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:\xCE\xEB\xE5\xE3 \xC1\xEE\xE9\xEA\xEE\r\n" // "Олег Бойко" in 1251
        "NOTE;CHARSET=ISO-8859-1:Caf\xE9\r\nEND:VCARD\r\n");
    const struct
    {
        const char *name;
        QStringList options;
        QString fullName;
    } cases[] = {
        { "codePageInForce", {}, u"Îëåã Áîéêî"_qs },
        { "windows1251", { u"--input-encoding"_qs, u"windows-1251"_qs }, u"Олег Бойко"_qs },
        { "cp1251Prefix", { u"--input-e=cp1251"_qs }, u"Олег Бойко"_qs },
        { "iso88595", { u"--input-encoding=iso-8859-5"_qs }, u"Юыху Сющъю"_qs },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun result
            = run(QStringList { input, u"-o"_qs, u"-"_qs, u"--to=vcf"_qs, u"--vcard-version=4.0"_qs } + c.options);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        const QString text = QString::fromUtf8(result.out);
        const QRegularExpression fullName(u"^FN:(.*?)\r?$"_qs, QRegularExpression::MultilineOption);
        EXPECT_EQ(fullName.match(text).captured(1), c.fullName) << text.toStdString();
        EXPECT_TRUE(text.contains(u"NOTE:Café"_qs)) << text.toStdString();
    }
    const ProgramRun csv
        = run({ input, u"-o"_qs, u"-"_qs, u"--input-encoding=windows-1251"_qs, u"--columns=full-name"_qs });
    ASSERT_EQ(csv.exitCode, 0);
    EXPECT_EQ(csv.out, "Full Name\r\n???? ?????\r\n");
    EXPECT_TRUE(csv.err.contains("code page 1252")) << csv.err.toStdString();
}

// The ISO 8859 and UTF-16 outputs read back by Python's codecs and csv module: the names
// the encoding holds come back as they were, the rest as "?" with the warning.
TEST_F(ConvertCliStreamTest, isoAndUtf16OutputsReadBack)
{
    QProcess probe;
    probe.start(u"python3"_qs, { u"-c"_qs, u"import csv, json"_qs });
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "python3 is not installed";
    const QString script = u"import csv, json, sys\n"
                           "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                           "    rows = list(csv.reader(f))\n"
                           "json.dump([row[0] for row in rows], sys.stdout, ensure_ascii=True)\n"_qs;
    const QString Formula = u"'=HYPERLINK(\"http://evil.example\",\"Click\")"_qs;
    const struct
    {
        const char *encoding; // ours
        const char *codec; // Python's
        QByteArray start;
        QStringList names; // the Full Name column, header first
        bool warning;
    } cases[] = {
        { "iso-8859-7", "iso-8859-7", "Full Name,", { u"Full Name"_qs, Formula, u"Γιώργος Παπαδόπουλος"_qs, u"???"_qs },
            true },
        { "iso8859-15", "iso-8859-15", "Full Name,",
            { u"Full Name"_qs, Formula, u"??????? ????????????"_qs, u"???"_qs }, true },
        { "utf-16", "utf-16",
            QByteArray("\xFF\xFE"
                       "F\0",
                4),
            { u"Full Name"_qs, Formula, u"Γιώργος Παπαδόπουλος"_qs, u"王小明"_qs }, false },
        { "utf-16be", "utf-16", QByteArray("\xFE\xFF\0F", 4),
            { u"Full Name"_qs, Formula, u"Γιώργος Παπαδόπουλος"_qs, u"王小明"_qs }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.encoding);
        const QString out = path(QLatin1String(c.encoding) + u".csv"_qs);
        const ProgramRun result = run({ SeveralItems, u"-o"_qs, out, u"--encoding"_qs, QLatin1String(c.encoding) });
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.err.contains("warning"), c.warning) << result.err.toStdString();
        EXPECT_TRUE(readFile(out).startsWith(c.start)) << readFile(out).left(8).toHex().toStdString();
        QProcess python;
        const ProgramRun read = runToEnd(python, u"python3"_qs, { u"-c"_qs, script, out, QLatin1String(c.codec) });
        ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
        QStringList names;
        for (const auto &name : QJsonDocument::fromJson(read.out).array())
            names << name.toString();
        EXPECT_EQ(names, c.names);
    }
}

} // namespace
