// SPDX-License-Identifier: GPL-3.0-or-later
#include "CfbWriter.h"
#include "CfbTestReader.h"

#include "CardimexError.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// Writes documents with Cfb::write into memory and reads them back with CfbTestReader, so the
// writer is judged by an independent reading of its bytes. One test checks the header, the
// directory tree and the contents of a workbook-like document; a parameterised one repeats the
// round trip at sizes where the file's structure changes. The last two check which error type
// comes from a failing device and from a name that is too long.
QByteArray pattern(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The i * 31 term alone repeats every 256 bytes, which would make all full sectors alike; i /
    // 251 shifts the pattern, so neighbouring sectors that were swapped show up.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

QByteArray writeToBytes(const Cfb::CfbDocument &document)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Cfb::write(document, buffer);
    return buffer.data();
}

// The workbook's layout: the summary stream is the root's child, with the workbook on its
// left and the document summary on its right.
Cfb::CfbDocument workbookLikeDocument(qsizetype workbookSize)
{
    Cfb::CfbDocument document;
    document.rootClassId = Cfb::classIdBytes(QStringLiteral("00020820-0000-0000-C000-000000000046"));
    // Ids count from 1 in the order of the streams, as the root takes entry 0; 2 is therefore the
    // summary stream.
    document.rootChild = 2;
    // After name and data come the left and right sibling ids. The streams that give none are
    // expected to read back with NoStream.
    document.streams = {
        { QStringLiteral("Workbook"), pattern(workbookSize, 1) },
        { QStringLiteral("\005SummaryInformation"), pattern(168, 2), 1, 3 },
        { QStringLiteral("\005DocumentSummaryInformation"), pattern(4096, 3) },
    };
    return document;
}

} // namespace

TEST(CfbWriter, writesHeaderDirectoryAndStreamsAReaderFollows)
{
    const QByteArray file = writeToBytes(workbookLikeDocument(5000));
    CfbTestReader reader(file);
    ASSERT_TRUE(reader.errors.isEmpty()) << reader.errors.join('\n').toStdString();

    EXPECT_EQ(reader.majorVersion, 3);
    EXPECT_EQ(reader.sectorShift, 9);
    EXPECT_EQ(reader.miniSectorShift, 6);
    EXPECT_EQ(reader.miniCutoff, 4096u);
    EXPECT_EQ(reader.difatSectors, 0u);
    EXPECT_EQ(reader.miniFatSectors, 1u);

    ASSERT_EQ(reader.entries.size(), 4);
    const CfbTestEntry &root = reader.entries.at(0);
    EXPECT_EQ(root.name, QStringLiteral("Root Entry"));
    EXPECT_EQ(root.classId.toHex(), QByteArray("2008020000000000c000000000000046"));
    EXPECT_EQ(root.child, 2u);
    EXPECT_EQ(root.size, 192u); // the 168-byte stream in three mini sectors

    const Cfb::CfbDocument expected = workbookLikeDocument(5000);
    // Stream i is directory entry i + 1, after the root.
    for (int i = 0; i < 3; ++i) {
        const CfbTestEntry &entry = reader.entries.at(i + 1);
        SCOPED_TRACE(entry.name.toStdString());
        EXPECT_EQ(entry.name, expected.streams.at(i).name);
        EXPECT_EQ(entry.type, 2);
        EXPECT_EQ(entry.color, 1); // black
        EXPECT_EQ(entry.data, expected.streams.at(i).data);
        EXPECT_EQ(entry.child, Cfb::NoStream);
    }
    EXPECT_EQ(reader.entries.at(2).left, 1u);
    EXPECT_EQ(reader.entries.at(2).right, 3u);
    EXPECT_EQ(reader.entries.at(1).left, Cfb::NoStream);
    EXPECT_EQ(reader.entries.at(3).right, Cfb::NoStream);
}

// Sizes around every boundary: the mini-stream cutoff, sector multiples, the point where
// the header's 109 FAT slots run out (109 * 128 sectors) and a second DIFAT sector.
struct StreamSizeCase
{
    const char *name;
    qsizetype size;
    // The number of DIFAT sectors expected beyond the header's own 109 slots.
    quint32 difatSectors;
};

void PrintTo(const StreamSizeCase &streamSizeCase, std::ostream *os)
{
    *os << streamSizeCase.name;
}

class CfbStreamSizes : public testing::TestWithParam<StreamSizeCase>
{
};

TEST_P(CfbStreamSizes, streamsRoundTripAndTheFatCoversEverySector)
{
    const StreamSizeCase &param = GetParam();
    Cfb::CfbDocument document;
    document.rootChild = 1;
    // Big is entry 1 and points right to Small, entry 2. Small stays below the cutoff, so even a
    // large file also has a mini stream and a mini FAT.
    document.streams = { { QStringLiteral("Big"), pattern(param.size, 5), Cfb::NoStream, 2 },
        { QStringLiteral("Small"), pattern(100, 6) } };
    const QByteArray file = writeToBytes(document);
    CfbTestReader reader(file);
    ASSERT_TRUE(reader.errors.isEmpty()) << reader.errors.mid(0, 5).join('\n').toStdString();
    ASSERT_NE(reader.find(QStringLiteral("Big")), nullptr);
    EXPECT_EQ(reader.find(QStringLiteral("Big"))->size, quint64(param.size));
    EXPECT_TRUE(reader.find(QStringLiteral("Big"))->data == document.streams.at(0).data);
    EXPECT_EQ(reader.find(QStringLiteral("Small"))->data, document.streams.at(1).data);
    EXPECT_EQ(reader.difatSectors, param.difatSectors);
    // Every sector the file holds needs one FAT entry, the FAT's own sectors included.
    const quint32 sectors = quint32((file.size() - 512) / 512);
    // Rounds up to whole FAT sectors of 128 entries: 128 sectors need one, 129 need two.
    EXPECT_EQ(reader.fatSectors, (sectors + 127) / 128);
}

// The header's slots cover 109 * 128 = 13952 sectors. "lastWithoutDifat" leaves 120 of them for
// the FAT, directory, mini FAT and mini stream; "firstWithDifat" fills them all with data, so a
// 110th FAT sector is needed. One DIFAT sector adds 127 numbers, 236 in all, and the last case
// needs more than 236.
INSTANTIATE_TEST_SUITE_P(Sizes, CfbStreamSizes,
    testing::Values(StreamSizeCase { "empty", 0, 0 }, StreamSizeCase { "belowCutoff", 4095, 0 },
        StreamSizeCase { "atCutoff", 4096, 0 }, StreamSizeCase { "oneByteOver", 4097, 0 },
        StreamSizeCase { "fullFatSector", 126 * 512, 0 },
        StreamSizeCase { "lastWithoutDifat", (109 * 128 - 120) * 512, 0 },
        StreamSizeCase { "firstWithDifat", (109 * 128) * 512, 1 },
        StreamSizeCase { "secondDifatSector", qsizetype(109 + 128) * 128 * 512, 2 }),
    [](const testing::TestParamInfo<StreamSizeCase> &param) { return std::string(param.param.name); });

TEST(CfbWriter, failedDeviceWriteIsReported)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadOnly); // every write fails
    // EXlsError is caught first, so that type fails the test even if it is a kind of CardimexError
    // too.
    try {
        Cfb::write(workbookLikeDocument(4096), buffer);
        FAIL() << "no error";
    } catch (const EXlsError &) {
        FAIL() << "a device failure is not a workbook error";
    } catch (const CardimexError &error) {
        // The device's reason alone, no name: the caller names the file.
        EXPECT_EQ(error.message(), buffer.errorString());
    }
}

TEST(CfbWriter, rejectsNamesTheDirectoryCannotHold)
{
    Cfb::CfbDocument document;
    // 32 characters and the terminator take 66 bytes, but the directory's name field has 64, so 31
    // characters are the most it can hold.
    document.streams = { { QString(32, QLatin1Char('n')), QByteArray("x") } };
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_THROW(Cfb::write(document, buffer), EXlsError);
}
