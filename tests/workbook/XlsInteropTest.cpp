// SPDX-License-Identifier: GPL-3.0-or-later
// Files we write, opened by independent readers: xls_dump.py (olefile for the compound file
// and property streams, xlrd for the records) and, where installed, LibreOffice.
#include "MissingPiece.h"
#include "WorkbookTestSupport.h"
#include "XlsTestSupport.h"

#include "ScopedEnvironment.h"
#include "TestConfig.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QString toolsDir = QStringLiteral(CARDIMEX_SHARED_DIR "/tools");

// Why the readers cannot run here, or an empty string when they can.
QString readersMissing()
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("python3 is not installed");
    if (!QFile::exists(toolsDir + QStringLiteral("/xls_dump.py")))
        return QStringLiteral("xls_dump.py not found in ") + toolsDir;
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QStringLiteral("import xlrd, olefile") });
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return QStringLiteral("python3-xlrd or python3-olefile is not installed");
    return {};
}

struct DumpResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

DumpResult xlsDump(const QString &path)
{
    QProcess dump;
    dump.start(toolsDir + QStringLiteral("/xls_dump.py"), { QStringLiteral("--strict"), path });
    DumpResult result;
    if (!dump.waitForFinished(300000))
        return result;
    result.exitCode = dump.exitCode();
    result.out = QString::fromUtf8(dump.readAllStandardOutput());
    result.err = QString::fromUtf8(dump.readAllStandardError());
    return result;
}

// A text set in column A and what the reader shows for it.
struct InteropCase
{
    QString text;
    QString shown;
    bool detect = true; // SetCellFromText; false: SetCellValue (stored as text)
};

QList<InteropCase> interopCases()
{
    QString long8bit;
    for (int i = 0; long8bit.size() < 8200; ++i)
        long8bit += QStringLiteral("caf\u00e9 %1 ").arg(i);
    QString longMixed;
    for (int i = 0; longMixed.size() < 20000; ++i)
        longMixed += i % 50 == 49 ? QStringLiteral("\u0416\u0430\u043d\u043d\u0430 ") : QStringLiteral("plain words ");
    return {
        { QStringLiteral("Zo\u00eb \u00c5str\u00f6m"), QStringLiteral("Zo\u00eb \u00c5str\u00f6m") },
        { QStringLiteral("\u0416\u0430\u043d\u043d\u0430 \u041f\u0435\u0442\u0440\u043e\u0432\u0430"),
            QStringLiteral("\u0416\u0430\u043d\u043d\u0430 \u041f\u0435\u0442\u0440\u043e\u0432\u0430") },
        { QStringLiteral("\u6771\u4eac\u90fd \U0001F600"), QStringLiteral("\u6771\u4eac\u90fd \U0001F600") },
        { QStringLiteral("line one\nline two"), QStringLiteral("line one\\nline two") },
        { QStringLiteral("street\r\ncity"), QStringLiteral("street\\r\\ncity") },
        { QStringLiteral("tab\there"), QStringLiteral("tab\\there") },
        { long8bit, long8bit },
        { longMixed, longMixed },
        { QStringLiteral("12345"), QStringLiteral("12345") },
        { QStringLiteral("+15551234567"), QStringLiteral("15551234567") },
        { QStringLiteral("+1 555 0100"), QStringLiteral("+1 555 0100"), false },
        { QStringLiteral("12.5%"), QStringLiteral("0.125") },
        { QStringLiteral("1e3"), QStringLiteral("1000") },
        { QStringLiteral("-0.25"), QStringLiteral("-0.25") },
        { QStringLiteral("1234.56"), QStringLiteral("1234.56") },
        { QStringLiteral("03/05/2024"), QStringLiteral("2024-03-05") },
        { QStringLiteral("03/05/2024 13:45"), QStringLiteral("2024-03-05 13:45:00") },
        { QStringLiteral("8:30 AM"), QStringLiteral("08:30:00") },
        { QStringLiteral("TRUE"), QStringLiteral("TRUE") },
        { QStringLiteral("false"), QStringLiteral("FALSE") },
    };
}

class XlsInterop : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString missing = readersMissing();
        if (!missing.isEmpty())
            CARDIMEX_SKIP_MISSING(missing.toStdString());
        book.StartNewFile();
    }

    QString save(const QString &name)
    {
        const QString path = dir.filePath(name);
        book.SaveToFile(path);
        return path;
    }

    PinnedEnvironment environment;
    QTemporaryDir dir;
    TXlsFile book;
};

} // namespace

TEST_F(XlsInterop, readerShowsStringsNumbersDatesAndBooleansAsTyped)
{
    const QList<InteropCase> cases = interopCases();
    QString expected;
    for (int i = 0; i < cases.size(); ++i) {
        if (cases.at(i).detect)
            book.SetCellFromText(i + 1, 1, cases.at(i).text);
        else
            book.SetCellValue(i + 1, 1, cases.at(i).text);
        expected += cases.at(i).shown + u'\n';
    }
    const ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1700000000"); // 14 November 2023, 22:13:20 UTC
    const DumpResult dump = xlsDump(save(QStringLiteral("interop.xls")));
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    const QStringList got = dump.out.split(u'\n');
    const QStringList want = expected.split(u'\n');
    ASSERT_EQ(got.size(), want.size()) << dump.out.left(2000).toStdString();
    for (int i = 0; i < want.size(); ++i)
        EXPECT_EQ(got.at(i), want.at(i)) << "row " << i + 1;
    // The property streams name this program and the time of writing.
    EXPECT_TRUE(dump.err.contains(QStringLiteral("creating_application=Cardimex"))) << dump.err.toStdString();
    EXPECT_TRUE(dump.err.contains(QStringLiteral("create_time=2023-11-14"))) << dump.err.toStdString();
}

TEST_F(XlsInterop, converterTableWithManyStringsAndSeveralSheetsReadsBack)
{
    book.StartNewFile(2);
    QString expected;
    for (int row = 1; row <= 1500; ++row) {
        QStringList line;
        for (int col = 1; col <= 6; ++col) {
            const QString text
                = col == 6 ? QString::number(row * 7) : QStringLiteral("r%1 c%2 \u00e9\u0416").arg(row).arg(col);
            book.SetCellFromText(row, col, text);
            line << text;
        }
        expected += line.join(u'\t') + u'\n';
    }
    const DumpResult dump = xlsDump(save(QStringLiteral("table.xls")));
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    EXPECT_TRUE(dump.out == expected) << dump.out.left(500).toStdString();

    // The second (empty) sheet is there and readable too.
    QProcess second;
    second.start(toolsDir + QStringLiteral("/xls_dump.py"),
        { QStringLiteral("--strict"), QStringLiteral("--sheet"), QStringLiteral("Sheet2"),
            dir.filePath(QStringLiteral("table.xls")) });
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
}

TEST_F(XlsInterop, fileNeedingDifatOpensInTheReaders)
{
    // 240 distinct strings of 25000 characters, every other one 16-bit: an SST of about
    // 9 MB in some 1100 CONTINUE records, more than 109 FAT sectors can map.
    QStringList texts;
    for (int row = 1; row <= 240; ++row) {
        const QString unit
            = row % 2 ? QStringLiteral("%1 abc\u00e9 ").arg(row) : QStringLiteral("%1 \u0416\u0436 ").arg(row);
        QString text = unit.repeated(25000 / int(unit.size()) + 1).left(25000);
        book.SetCellFromText(row, 1, text);
        texts << text;
    }
    const QString path = save(QStringLiteral("large.xls"));
    ASSERT_GT(QFile(path).size(), 109 * 128 * 512);
    const DumpResult dump = xlsDump(path);
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    EXPECT_TRUE(dump.out == texts.join(u'\n') + u'\n');
}

TEST_F(XlsInterop, libreOfficeOpensTheFile)
{
    book.SetCellFromText(1, 1, QStringLiteral("Zo\u00eb \u0416\u0430\u043d\u043d\u0430"));
    book.SetCellFromText(1, 2, QStringLiteral("line one\nline two"));
    book.SetCellFromText(2, 1, QStringLiteral("12345"));
    book.SetCellFromText(2, 2, QStringLiteral("TRUE"));
    const QString path = save(QStringLiteral("office.xls"));
    QProcess convert;
    convert.start(toolsDir + QStringLiteral("/lo_convert.sh"), { path, dir.filePath(QStringLiteral("lo")) });
    ASSERT_TRUE(convert.waitForFinished(180000));
    if (convert.exitCode() == 77)
        CARDIMEX_SKIP_MISSING("LibreOffice is not installed");
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().constData();
    QFile csv(QString::fromUtf8(convert.readAllStandardOutput()).trimmed());
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    // LibreOffice shows booleans from BOOLERR records as 1 or TRUE depending on the version.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Zo\u00eb \u0416\u0430\u043d\u043d\u0430,\"line one\nline two\"\n12345,")))
        << text.toStdString();
}
