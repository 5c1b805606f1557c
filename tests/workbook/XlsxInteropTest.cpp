// SPDX-License-Identifier: GPL-3.0-or-later
// Files written by the converter's save, opened by independent readers: the strict
// package checker with openpyxl, xlrd, and LibreOffice where it is installed.
#include "ExcelFile.h"
#include "MissingPiece.h"
#include "RegionalSettings.h"
#include "TestConfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString python = QStringLiteral("/usr/bin/python3");

struct ProgramRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ProgramRun runProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForFinished(180000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

bool pythonHas(const char *module)
{
    return QFile::exists(python)
        && runProgram(python, { QStringLiteral("-c"), QStringLiteral("import %1").arg(QLatin1StringView(module)) })
               .exitCode
        == 0;
}

struct InteropCell
{
    int row;
    int col;
    QString text; // given to SetCellFromText
    QString rendered; // as the dump tools print it
};

// Cells of every kind the converter writes, with how the readers render them.
std::vector<InteropCell> interopCells()
{
    return {
        { 1, 1, QStringLiteral("Zoë Łódź 東京 😀"), QStringLiteral("Zoë Łódź 東京 😀") },
        { 1, 2, QStringLiteral("line one\nline two"), QStringLiteral("line one\\nline two") },
        { 1, 3, QStringLiteral("Street 1\r\nTown"), QStringLiteral("Street 1\\r\\nTown") },
        { 1, 4, QStringLiteral("  lead and trail  "), QStringLiteral("  lead and trail  ") },
        { 1, 5, QStringLiteral("a&<>\"'b"), QStringLiteral("a&<>\"'b") },
        { 1, 6, QStringLiteral("tab\there"), QStringLiteral("tab\\there") },
        { 1, 7, QStringLiteral("Smith"), QStringLiteral("Smith") },
        { 1, 8, QStringLiteral("Smith"), QStringLiteral("Smith") },
        { 2, 1, QStringLiteral("12345"), QStringLiteral("12345") },
        { 2, 2, QStringLiteral("+15551234567"), QStringLiteral("15551234567") },
        { 2, 3, QStringLiteral("-3.25"), QStringLiteral("-3.25") },
        { 2, 4, QStringLiteral("12%"), QStringLiteral("0.12") },
        { 2, 5, QStringLiteral("1e3"), QStringLiteral("1000") },
        { 2, 6, QStringLiteral("03/15/2024"), QStringLiteral("2024-03-15") },
        { 2, 7, QStringLiteral("12/31/1999 13:45"), QStringLiteral("1999-12-31 13:45:00") },
        { 2, 8, QStringLiteral("TRUE"), QStringLiteral("TRUE") },
        { 2, 9, QStringLiteral("false"), QStringLiteral("FALSE") },
        { 3, 1, QString(32767, u'x'), QString(32767, u'x') },
        { 3, 28, QStringLiteral("beyond Z"), QStringLiteral("beyond Z") },
    };
}

QString expectedTable(const std::vector<InteropCell> &cells)
{
    int rows = 0;
    int cols = 0;
    for (const InteropCell &cell : cells) {
        rows = std::max(rows, cell.row);
        cols = std::max(cols, cell.col);
    }
    std::vector<QStringList> grid(size_t(rows), QStringList(cols, QString()));
    for (const InteropCell &cell : cells)
        grid[size_t(cell.row - 1)][cell.col - 1] = cell.rendered;
    QString table;
    for (const QStringList &row : grid)
        table += row.join(u'\t') + u'\n';
    return table;
}

class XlsxInterop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegionalSettings::set(TFormatSettings());
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("contacts.xlsx"));
        TXlsFile book;
        book.StartNewFile();
        for (const InteropCell &cell : interopCells())
            book.SetCellFromText(cell.row, cell.col, cell.text);
        book.SaveToFile(path);
    }

    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(XlsxInterop, strictCheckerAndOpenpyxlReadTheValues)
{
    if (!pythonHas("openpyxl"))
        CARDIMEX_SKIP_MISSING("python3 with openpyxl is not installed (../shared/tools/install-validators.sh)");
    const QString dump = QStringLiteral(CARDIMEX_SHARED_DIR "/tools/xlsx_dump.py");
    if (!QFile::exists(dump))
        CARDIMEX_SKIP_MISSING("no ../shared/tools beside the repository (the output validators)");
    const ProgramRun run = runProgram(dump, { QStringLiteral("--strict"), path });
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(QString::fromUtf8(run.out), expectedTable(interopCells()));
    // The checker's summary agrees on the shared strings and the dimension.
    EXPECT_TRUE(run.err.contains("count=10 uniqueCount=9")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("declared <dimension ref=\"A1:AB3\">")) << run.err.constData();
}

TEST_F(XlsxInterop, xlrdReadsTypesAndValues)
{
    if (!pythonHas("xlrd"))
        CARDIMEX_SKIP_MISSING("python3 with xlrd is not installed (../shared/tools/install-validators.sh)");
    // One line per cell of interest: reference, xlrd's cell type, value.
    const QString script
        = QStringLiteral("import sys, xlrd\n"
                         "book = xlrd.open_workbook(sys.argv[1])\n"
                         "sheet = book.sheet_by_index(0)\n"
                         "for r, c in [(0, 0), (0, 2), (0, 3), (1, 0), (1, 3), (1, 5), (1, 7), (2, 0), (2, 27)]:\n"
                         "    cell = sheet.cell(r, c)\n"
                         "    value = cell.value if cell.ctype != 1 or len(cell.value) < 100 else len(cell.value)\n"
                         "    if cell.ctype == 3:\n"
                         "        value = xlrd.xldate_as_tuple(value, book.datemode)[:3]\n"
                         "    print(r, c, cell.ctype, ascii(value))\n");
    const ProgramRun run = runProgram(python, { QStringLiteral("-c"), script, path });
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(QString::fromUtf8(run.out),
        QStringLiteral("0 0 1 'Zo\\xeb \\u0141\\xf3d\\u017a \\u6771\\u4eac \\U0001f600'\n"
                       "0 2 1 'Street 1\\r\\nTown'\n"
                       "0 3 1 '  lead and trail  '\n"
                       "1 0 2 12345.0\n"
                       "1 3 2 0.12\n"
                       "1 5 3 (2024, 3, 15)\n"
                       "1 7 4 1\n"
                       "2 0 1 32767\n"
                       "2 27 1 'beyond Z'\n"));
}

TEST_F(XlsxInterop, libreOfficeOpensTheFile)
{
    const QString convert = QStringLiteral(CARDIMEX_SHARED_DIR "/tools/lo_convert.sh");
    if (!QFile::exists(convert))
        CARDIMEX_SKIP_MISSING("no ../shared/tools beside the repository (the output validators)");
    const ProgramRun run = runProgram(
        convert, { QStringLiteral("--to"), QStringLiteral("csv"), path, dir.filePath(QStringLiteral("lo")) });
    if (run.exitCode == 77)
        CARDIMEX_SKIP_MISSING("LibreOffice is not installed");
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QFile csv(dir.filePath(QStringLiteral("lo/contacts.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Zoë Łódź 東京 😀,\"line one\nline two\",")))
        << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("12345,15551234567,-3.25,"))) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("beyond Z")));
}
