// SPDX-License-Identifier: GPL-3.0-or-later
// The block-parallel deflater: its pieces must join into one raw deflate stream that
// inflates to the input, whatever the size, the way the input was written and the
// number of threads, and the bytes must not depend on the threads at all. The joins are
// checked by an independent inflater (zlib's).
#include "ParallelDeflater.h"
#include "Workers.h"
#include "ZipTestReader.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace {

constexpr qsizetype Block = ParallelDeflater::BlockSize;

// Sheet-like XML with stretches of random bytes: data that compresses well and data that
// does not, so that a block holds several deflate blocks of different kinds.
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

// The bits left unused in the last byte read at the end of each deflate block of a complete
// raw stream, found by zlib's inflate stopping after each block.
std::vector<int> blockEnds(const QByteArray &stream)
{
    std::vector<int> ends;
    QByteArray out(8 * Block, Qt::Uninitialized);
    z_stream inflater {};
    inflateInit2(&inflater, -MAX_WBITS);
    inflater.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    inflater.avail_in = uInt(stream.size());
    inflater.next_out = reinterpret_cast<Bytef *>(out.data());
    inflater.avail_out = uInt(out.size());
    while (inflate(&inflater, Z_BLOCK) == Z_OK) {
        if (!(inflater.data_type & 128))
            continue;
        ends.push_back(inflater.data_type & 7);
        if (inflater.data_type & 64)
            break; // the end of the final block
    }
    inflateEnd(&inflater);
    return ends;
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

TEST(ParallelDeflater, aBlockJoinsTheNextWhereverItsBitsEnd)
{
    // Each block but the last must end on a byte boundary after a non-final deflate block,
    // however many deflate blocks it holds and wherever in its last byte their bits end.
    // A block is compressed by itself, so deflating it alone shows both.
    QRandomGenerator random(11);
    QByteArray noise(Block, Qt::Uninitialized);
    for (char &c : noise)
        c = char(random.bounded(256));
    const QByteArray xml = sampleInput(2 * Block);
    const QByteArray text = QByteArray("<si><t>Jane Doe</t></si>").repeated(Block / 8);
    std::set<int> endings;
    std::set<qsizetype> blockCounts;
    for (int variant = 0; variant < 400; ++variant) {
        // Shifted slices: the same kinds of data, ending elsewhere.
        const QByteArray &source = variant % 3 == 0 ? noise : variant % 3 == 1 ? xml : text;
        const qsizetype from = (variant / 3) * 37 % (source.size() - Block + 1);
        const QByteArray first = source.mid(from, Block - (variant / 3) % 5).leftJustified(Block, 'z');
        const QByteArray input = first + xml.left(1000 + variant);
        // The first block alone: its deflate blocks, the empty stored block that ends it on a
        // byte boundary, then the stream's end, a piece of no input.
        const std::vector<int> ends = blockEnds(deflated(first, 0, Block));
        ASSERT_GE(ends.size(), 3u);
        const qsizetype blocks = qsizetype(ends.size()) - 2;
        const int unusedBits = ends[ends.size() - 3];
        endings.insert(unusedBits);
        blockCounts.insert(std::min<qsizetype>(blocks, 2));
        SCOPED_TRACE(testing::Message() << "variant " << variant << ": " << blocks << " deflate blocks, " << unusedBits
                                        << " bits left in the last byte");
        const QByteArray out = deflated(input, 2, Block);
        ASSERT_EQ(ZipTestReader::inflateRaw(out, input.size()), input);
    }
    EXPECT_EQ(endings, (std::set<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ(blockCounts, (std::set<qsizetype> { 1, 2 })) << "blocks of one and of several deflate blocks";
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
