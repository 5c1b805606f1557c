// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipWriter.h"
#include "CardimexError.h"
#include "DeflatedEntry.h"
#include "ParallelDeflater.h"
#include "TestConfig.h"
#include "ZipTestDevices.h"
#include "ZipTestReader.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct EntryCase
{
    const char *name;
    QByteArray data;
    quint16 method;
};

QByteArray zipOf(const std::vector<EntryCase> &cases)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ZipWriter zip(buffer);
    for (const EntryCase &entry : cases) {
        QIODevice &device = zip.beginEntry(QString::fromUtf8(entry.name));
        device.write(entry.data);
        zip.endEntry();
    }
    zip.finish();
    return buffer.data();
}

constexpr qsizetype ParallelDeflaterBlock = ParallelDeflater::BlockSize;

QByteArray noise(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

} // namespace

TEST(ZipWriter, entriesKeepTheirOrderNamesMethodsAndFixedTimeStamps)
{
    const std::vector<EntryCase> cases = {
        { "xl/workbook.xml", QByteArray("<workbook/>").repeated(50), ZipWriter::Deflated },
        { "xl/media/image1.PNG", noise(3000, 7), ZipWriter::Stored },
        { "xl/", QByteArray(), ZipWriter::Stored },
        { "docProps/données é.xml", QByteArray("\xC3\xA9t\xC3\xA9"), ZipWriter::Deflated },
        { "[Content_Types].xml", QByteArray(), ZipWriter::Deflated },
    };
    const QByteArray zip = zipOf(cases);
    const ZipTestReader reader(zip);
    ASSERT_TRUE(reader.ok());
    ASSERT_EQ(reader.entries().size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const ZipTestEntry &entry = reader.entries()[i];
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(entry.name, QString::fromUtf8(cases[i].name));
        EXPECT_EQ(entry.method, cases[i].method);
        EXPECT_EQ(entry.data, cases[i].data);
        EXPECT_EQ(entry.versionNeeded, 20);
        EXPECT_EQ(entry.flags, 0x0800) << "UTF-8 names, no data descriptor";
        EXPECT_EQ(entry.time, 0);
        EXPECT_EQ(entry.date, 0x0021) << "1 January 1980";
    }
    // The first entry starts the file: nothing is written before its local header.
    EXPECT_EQ(reader.entries().front().headerOffset, 0u);
    // Deflated data is really compressed, stored data is copied.
    EXPECT_LT(reader.entries()[0].compressedSize, reader.entries()[0].uncompressedSize);
    EXPECT_EQ(reader.entries()[1].compressedSize, reader.entries()[1].uncompressedSize);
}

TEST(ZipWriter, crcAndSizesMatchKnownValues)
{
    // CRC-32 of "123456789" is the check value of the polynomial, CBF43926.
    const QByteArray zip = zipOf({ { "check.txt", QByteArray("123456789"), ZipWriter::Deflated } });
    const ZipTestReader reader(zip);
    ASSERT_TRUE(reader.ok());
    const ZipTestEntry &entry = reader.entries().front();
    EXPECT_EQ(entry.crc, 0xCBF43926u);
    EXPECT_EQ(entry.uncompressedSize, 9u);
    EXPECT_EQ(entry.data, QByteArray("123456789"));
}

TEST(ZipWriter, twoRunsGiveTheSameBytes)
{
    const std::vector<EntryCase> cases = { { "a.xml", QByteArray("<a>1</a>"), ZipWriter::Deflated } };
    EXPECT_EQ(zipOf(cases), zipOf(cases));
}

TEST(ZipWriter, streamsLargeEntriesInBoundedBlocks)
{
    // 9 MB in many small writes, half of it incompressible: the output device must only
    // ever get blocks of the writer's fixed buffer, never a whole entry.
    BlockRecordingDevice output;
    output.open(QIODevice::ReadWrite);
    ZipWriter zip(output);
    QIODevice &device = zip.beginEntry(QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray text = QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>").repeated(100);
    QByteArray expected;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray block = i % 2 ? noise(text.size(), quint32(i)) : text;
        device.write(block);
        if (i < 20)
            expected += block;
    }
    zip.endEntry();
    zip.finish();
    const qint64 uncompressed = qint64(text.size()) * 2000;
    EXPECT_LE(output.largestWrite(), 256 * 1024);
    EXPECT_GT(output.totalWritten(), 8 * output.largestWrite());
    const ZipTestReader reader(output.data());
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(qint64(reader.entries().front().uncompressedSize), uncompressed);
    EXPECT_EQ(reader.entries().front().data.left(expected.size()), expected);
}

TEST(ZipWriter, writesAtTheDevicePositionWithAbsoluteOffsets)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    buffer.write("PREFIX");
    ZipWriter zip(buffer);
    zip.beginEntry(QStringLiteral("a.txt")).write("alpha");
    zip.endEntry();
    zip.beginEntry(QStringLiteral("b.txt")).write("beta");
    zip.endEntry();
    zip.finish();
    const QByteArray bytes = buffer.data();
    EXPECT_TRUE(bytes.startsWith("PREFIXPK\x03\x04"));
    const ZipTestReader reader(bytes);
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(reader.entries()[0].headerOffset, 6u);
    EXPECT_EQ(reader.data(QStringLiteral("b.txt")), QByteArray("beta"));
}

TEST(ZipWriter, rejectsBadNamesMethodsAndDevices)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ZipWriter zip(buffer);
    const QString longName(65536, u'a');
    try {
        zip.beginEntry(longName);
        FAIL() << "a 65536-byte name was accepted";
    } catch (const EXlsError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("File name is too long."));
    }
    // 65535 bytes is still a valid name.
    zip.beginEntry(QString(65535, u'b'));
    zip.endEntry();
    try {
        zip.beginEntry(QStringLiteral("x.bin"), 12);
        FAIL() << "method 12 was accepted";
    } catch (const EXlsError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Compression mode not supported."));
    }

    SequentialDevice pipe;
    pipe.open(QIODevice::WriteOnly);
    EXPECT_THROW(ZipWriter { pipe }, EXlsError);
}

TEST(ZipWriter, deviceFailurePassesOnAsAStreamError)
{
    FailingDevice full(1000);
    full.open(QIODevice::ReadWrite);
    try {
        ZipWriter zip(full);
        zip.beginEntry(QStringLiteral("big.bin")).write(noise(600 * 1024, 3));
        zip.endEntry();
        zip.finish();
        FAIL() << "the failing device was not noticed";
    } catch (const EXlsError &) {
        FAIL() << "a device failure is not a workbook error";
    } catch (const CardimexError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("No space left on device"))) << error.what();
    }
}

TEST(ZipWriter, independentReaderAcceptsTheArchive)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.zip"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    {
        ZipWriter zip(file);
        zip.beginEntry(QStringLiteral("dir/ünï.xml")).write(QByteArray("<x>é</x>").repeated(1000));
        zip.endEntry();
        zip.beginEntry(QStringLiteral("pic.png")).write(noise(5000, 5));
        zip.endEntry();
        zip.finish();
    }
    file.close();
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "print('|'.join(i.filename + ':' + str(i.compress_type) + ':' + str(i.date_time) for i in z.infolist()))\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), script, path });
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
        QStringLiteral("dir/ünï.xml:8:(1980, 1, 1, 0, 0, 0)|pic.png:0:(1980, 1, 1, 0, 0, 0)"));
}

// An entry deflated ahead of its place (a sheet made while its rows are set) must give the
// package the same bytes as the entry streamed in place: the same blocks, pieces and
// CRC-32, at one block and across several, in many writes or in one, beside entries
// streamed before and after it.
TEST(ZipWriter, entryDeflatedAheadIsTheSameBytesAsStreamedInPlace)
{
    const QByteArray text = QByteArray("<row r=\"7\"><c r=\"A7\" t=\"s\"><v>12</v></c></row>").repeated(9000);
    struct Case
    {
        const char *name;
        QByteArray data;
        qsizetype writeSize; // the data handed over this many bytes at a time
    };
    const Case cases[] = {
        { "empty", QByteArray(), 1 },
        { "one block", text.left(5000), 5000 },
        { "several blocks, small writes", text + noise(300 * 1024, 11) + text, 777 },
        { "several blocks, one write", text.repeated(2), text.size() * 2 },
        { "exactly two blocks", text.left(2 * ParallelDeflaterBlock), 4096 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<EntryCase> streamed = {
            { "before.xml", QByteArray("<a/>"), ZipWriter::Deflated },
            { "xl/worksheets/sheet1.xml", c.data, ZipWriter::Deflated },
            { "after.xml", QByteArray("<b/>"), ZipWriter::Deflated },
        };
        DeflatedEntry ahead;
        for (qsizetype at = 0; at < c.data.size(); at += c.writeSize)
            ahead.write(c.data.mid(at, c.writeSize));
        ahead.finish();
        EXPECT_EQ(ahead.uncompressedSize(), quint64(c.data.size()));
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        ZipWriter zip(buffer);
        zip.beginEntry(QStringLiteral("before.xml")).write("<a/>");
        zip.endEntry();
        zip.writeDeflated(QStringLiteral("xl/worksheets/sheet1.xml"), ahead);
        zip.beginEntry(QStringLiteral("after.xml")).write("<b/>");
        zip.endEntry();
        zip.finish();
        const QByteArray expected = zipOf(streamed);
        ASSERT_EQ(buffer.data().size(), expected.size());
        EXPECT_TRUE(buffer.data() == expected);
        const ZipTestReader reader(buffer.data());
        ASSERT_TRUE(reader.ok());
        ASSERT_EQ(reader.entries().size(), 3u);
        EXPECT_EQ(reader.entries()[1].data, c.data);
    }
}

TEST(ZipWriter, entryDeflatedAheadMustBeFinishedAndThenTakesNoMore)
{
    DeflatedEntry ahead;
    ahead.write("<x/>");
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ZipWriter zip(buffer);
    EXPECT_THROW(zip.writeDeflated(QStringLiteral("x.xml"), ahead), EXlsError);
    EXPECT_EQ(zip.entryCount(), 0);
    ahead.finish();
    EXPECT_EQ(ahead.write("more"), -1) << "closed once finished";
    zip.writeDeflated(QStringLiteral("x.xml"), ahead);
    // Not while an entry is open.
    zip.beginEntry(QStringLiteral("open.xml"));
    EXPECT_THROW(zip.writeDeflated(QStringLiteral("y.xml"), ahead), EXlsError);
    zip.endEntry();
    zip.finish();
    const ZipTestReader reader(buffer.data());
    ASSERT_TRUE(reader.ok());
    ASSERT_EQ(reader.entries().size(), 2u);
    EXPECT_EQ(reader.entries()[0].data, QByteArray("<x/>"));
}
