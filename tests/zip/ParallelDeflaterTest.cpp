// SPDX-License-Identifier: GPL-3.0-or-later
// The block-parallel deflater: its pieces must join into one raw deflate stream that
// inflates to the input, whatever the size, the way the input was written and the
// number of threads, and the bytes must not depend on the threads at all.
#include "ParallelDeflater.h"
#include "Workers.h"
#include "ZipTestReader.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

constexpr qsizetype Block = ParallelDeflater::BlockSize;

// Sheet-like XML with stretches of random bytes: matches inside a block, matches that
// reach back into the block before (the dictionary), and data that does not compress.
QByteArray sampleInput(qsizetype size)
{
    QRandomGenerator random(7);
    QByteArray bytes;
    bytes.reserve(size);
    int row = 1;
    while (bytes.size() < size) {
        if (random.bounded(40) == 0) {
            for (int i = 0; i < 300; ++i)
                bytes.append(char(random.bounded(256)));
        } else {
            bytes += "<row r=\"" + QByteArray::number(row) + "\"><c r=\"A" + QByteArray::number(row) + "\" t=\"s\"><v>"
                + QByteArray::number(random.bounded(5000)) + "</v></c></row>";
            ++row;
        }
    }
    bytes.truncate(size);
    return bytes;
}

// Deflates input, written in pieces of writeSize, and returns the joined pieces.
QByteArray deflated(const QByteArray &input, int threads, qsizetype writeSize)
{
    ParallelDeflater deflater(threads);
    QByteArray out;
    deflater.begin([&out](const char *data, qsizetype size) { out.append(data, size); });
    for (qsizetype at = 0; at < input.size(); at += writeSize)
        deflater.write(input.constData() + at, std::min(writeSize, input.size() - at));
    deflater.finish();
    return out;
}

} // namespace

TEST(ParallelDeflater, piecesFormOneStreamThatInflatesToTheInput)
{
    const QByteArray reference = sampleInput(5 * Block + 123);
    const qsizetype sizes[] = { 0, 1, 1000, Block - 1, Block, Block + 1, 2 * Block, 5 * Block + 123 };
    for (const qsizetype size : sizes) {
        const QByteArray input = reference.left(size);
        QByteArray single;
        for (const int threads : { 0, 1, 3, Workers::threadCount() }) {
            for (const qsizetype writeSize : { qsizetype(777), Block, 3 * Block }) {
                SCOPED_TRACE(
                    testing::Message() << size << " bytes, " << threads << " threads, writes of " << writeSize);
                const QByteArray out = deflated(input, threads, std::max<qsizetype>(writeSize, 1));
                EXPECT_EQ(ZipTestReader::inflateRaw(out, input.size()), input);
                if (single.isNull())
                    single = out;
                EXPECT_EQ(out, single) << "the bytes depend on the threads or the writes";
            }
        }
        if (size >= 2 * Block) {
            EXPECT_LT(single.size(), size / 2) << "the blocks are compressed";
        }
    }
}

TEST(ParallelDeflater, laterBlocksUseTheEndOfTheBlockBeforeAsDictionary)
{
    // The first block ends with 16 KB of random bytes and the second starts with them
    // again: they compress to almost nothing only if the second block may refer back
    // into the first.
    QRandomGenerator random(3);
    QByteArray noise(16 * 1024, Qt::Uninitialized);
    for (char &c : noise)
        c = char(random.bounded(256));
    QByteArray input = QByteArray(Block - noise.size(), 'x') + noise;
    input += noise + QByteArray(Block - noise.size(), 'y');
    const QByteArray out = deflated(input, 2, Block);
    EXPECT_EQ(ZipTestReader::inflateRaw(out, input.size()), input);
    EXPECT_LT(out.size(), noise.size() + 2048);
}

TEST(ParallelDeflater, aStreamCutShortByTheSinkLeavesTheDeflaterUsable)
{
    const QByteArray input = sampleInput(8 * Block);
    ParallelDeflater deflater(2);
    int calls = 0;
    deflater.begin([&calls](const char *, qsizetype) {
        if (++calls == 2)
            throw std::runtime_error("disk full");
    });
    EXPECT_THROW(
        {
            deflater.write(input.constData(), input.size());
            deflater.finish();
        },
        std::runtime_error);

    QByteArray out;
    deflater.begin([&out](const char *data, qsizetype size) { out.append(data, size); });
    deflater.write(input.constData(), input.size());
    deflater.finish();
    EXPECT_EQ(ZipTestReader::inflateRaw(out, input.size()), input);
    EXPECT_EQ(out, deflated(input, 0, Block));
}
