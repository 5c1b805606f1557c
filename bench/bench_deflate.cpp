// SPDX-License-Identifier: GPL-3.0-or-later
// Deflate of a workbook's parts on one thread: zlib the way ParallelDeflater used it
// against libdeflate, which it uses now, both in ParallelDeflater's pieces, and the CRC-32
// of both libraries.
//
//   bench/bench_deflate.sh [BUILD_DIR] [CONTACTS]    (makes the parts and runs this)
//   build/bench/bench_deflate [--benchmark_filter=...] PART...
//
// zlib (default level, memory level 9) compresses each piece after the 32 KB before it as
// its dictionary and ends it with a sync flush (the stream's last piece with the final
// flag): the pieces joined are one stream. libdeflate has no dictionary and ends every call
// with a final block, so its pieces are shown twice: as they come (Libdeflate, the size and
// speed of the library alone), and made joinable (LibdeflateJoined) the way ParallelDeflater
// does it: each piece but the last walked with zlib's inflate to find its final block,
// whose flag is cleared, and ended with an empty stored block on a byte boundary. Before
// timing, ParallelDeflater's bytes are matched to one of the joined levels (printed), and
// every stream is inflated back to the part.
#include "ParallelDeflater.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr qsizetype PieceSize = ParallelDeflater::BlockSize;
constexpr qsizetype DictionarySize = 32 * 1024;
constexpr int ZlibMemoryLevel = 9; // as ParallelDeflater had it

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench_deflate: %s\n", what);
    std::exit(1);
}

QByteArrayView pieceAt(const QByteArray &part, qsizetype start)
{
    return QByteArrayView(part).sliced(start, std::min(PieceSize, part.size() - start));
}

class ZlibPieces
{
public:
    ZlibPieces()
    {
        if (deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, ZlibMemoryLevel, Z_DEFAULT_STRATEGY)
            != Z_OK)
            fail("deflateInit2");
    }
    ~ZlibPieces() { deflateEnd(&m_stream); }

    // The whole part as joined pieces; their total size is returned, out gets the bytes.
    qsizetype compress(const QByteArray &part, QByteArray *out)
    {
        qsizetype total = 0;
        for (qsizetype start = 0; start < part.size(); start += PieceSize) {
            const QByteArrayView piece = pieceAt(part, start);
            const bool last = start + piece.size() == part.size();
            deflateReset(&m_stream);
            if (start > 0) {
                const qsizetype from = start - DictionarySize;
                deflateSetDictionary(
                    &m_stream, reinterpret_cast<const Bytef *>(part.constData() + from), uInt(DictionarySize));
            }
            m_buffer.resize(qsizetype(deflateBound(&m_stream, uLong(piece.size()))) + 16);
            m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.data()));
            m_stream.avail_in = uInt(piece.size());
            m_stream.next_out = reinterpret_cast<Bytef *>(m_buffer.data());
            m_stream.avail_out = uInt(m_buffer.size());
            const int result = deflate(&m_stream, last ? Z_FINISH : Z_SYNC_FLUSH);
            if (result != (last ? Z_STREAM_END : Z_OK) || m_stream.avail_in != 0)
                fail("deflate");
            const qsizetype produced = m_buffer.size() - qsizetype(m_stream.avail_out);
            total += produced;
            if (out)
                out->append(m_buffer.constData(), produced);
        }
        return total;
    }

private:
    z_stream m_stream {};
    QByteArray m_buffer;
};

// Clears the final flag of a complete raw deflate stream's last block and ends the stream
// on a byte boundary with an empty stored block, so another stream can follow it.
class Joiner
{
public:
    Joiner()
    {
        if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK)
            fail("inflateInit2");
    }
    ~Joiner() { inflateEnd(&m_stream); }

    void makeJoinable(QByteArray &piece, qsizetype inputSize)
    {
        inflateReset(&m_stream);
        m_scratch.resize(inputSize + 1);
        auto *bytes = reinterpret_cast<unsigned char *>(piece.data());
        m_stream.next_in = bytes;
        m_stream.avail_in = uInt(piece.size());
        m_stream.next_out = reinterpret_cast<Bytef *>(m_scratch.data());
        m_stream.avail_out = uInt(m_scratch.size());
        // The first block's header starts the stream; Z_BLOCK stops after each block.
        bool last = bytes[0] & 1;
        if (last)
            bytes[0] &= ~1u;
        for (;;) {
            const int result = inflate(&m_stream, Z_BLOCK);
            if (result != Z_OK && result != Z_STREAM_END)
                fail("inflate while joining");
            if (!(m_stream.data_type & 128))
                continue;
            if (last)
                break;
            // The next block's header: in the unused bits of the last byte read, or the next byte.
            const int unused = m_stream.data_type & 7;
            unsigned char *header = unused ? m_stream.next_in - 1 : m_stream.next_in;
            const unsigned bit = unused ? 0x100u >> unused : 1u;
            last = *header & bit;
            if (last)
                *header &= ~bit;
        }
        // After the last block's end: zero its padding, then an empty stored block.
        const int unused = m_stream.data_type & 7;
        piece.resize(m_stream.next_in - bytes);
        if (unused)
            piece.back() = char(piece.back() & (0xFF >> unused));
        if (unused < 3)
            piece.append('\0'); // the stored block's 3 header bits do not fit in the padding
        piece.append("\0\0\xff\xff", 4);
    }

private:
    z_stream m_stream {};
    QByteArray m_scratch;
};

class LibdeflatePieces
{
public:
    explicit LibdeflatePieces(int level)
        : m_compressor(libdeflate_alloc_compressor(level))
    {
        if (!m_compressor)
            fail("libdeflate_alloc_compressor");
    }
    ~LibdeflatePieces() { libdeflate_free_compressor(m_compressor); }

    qsizetype compress(const QByteArray &part, bool joined, QByteArray *out)
    {
        qsizetype total = 0;
        const qsizetype bound = qsizetype(libdeflate_deflate_compress_bound(m_compressor, size_t(PieceSize)));
        for (qsizetype start = 0; start < part.size(); start += PieceSize) {
            const QByteArrayView piece = pieceAt(part, start);
            const bool last = start + piece.size() == part.size();
            m_buffer.resize(bound);
            const size_t produced = libdeflate_deflate_compress(
                m_compressor, piece.data(), size_t(piece.size()), m_buffer.data(), size_t(m_buffer.size()));
            if (produced == 0)
                fail("libdeflate_deflate_compress");
            m_buffer.resize(qsizetype(produced));
            if (joined && !last)
                m_joiner.makeJoinable(m_buffer, piece.size());
            total += m_buffer.size();
            if (out)
                out->append(m_buffer);
        }
        return total;
    }

private:
    libdeflate_compressor *m_compressor;
    QByteArray m_buffer;
    Joiner m_joiner;
};

void checkInflatesTo(const QByteArray &stream, const QByteArray &part, const char *what)
{
    z_stream s {};
    inflateInit2(&s, -MAX_WBITS);
    QByteArray back(part.size() + 1, '\0');
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    s.avail_in = uInt(stream.size());
    s.next_out = reinterpret_cast<Bytef *>(back.data());
    s.avail_out = uInt(back.size());
    const int result = inflate(&s, Z_FINISH);
    const bool ok = result == Z_STREAM_END && s.avail_in == 0 && qsizetype(s.total_out) == part.size()
        && std::memcmp(back.constData(), part.constData(), size_t(part.size())) == 0;
    inflateEnd(&s);
    if (!ok)
        fail(what);
}

struct Part
{
    std::string name;
    QByteArray bytes;
    qsizetype zlibSize = 0;
};
std::vector<Part> parts;

void setCounters(benchmark::State &state, const Part &part, qsizetype size)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * part.bytes.size());
    state.counters["out_bytes"] = double(size);
    state.counters["ratio"] = double(part.bytes.size()) / double(size);
    state.counters["vs_zlib_pct"] = 100.0 * double(size - part.zlibSize) / double(part.zlibSize);
}

void BM_Zlib(benchmark::State &state, const Part *part)
{
    ZlibPieces zlib;
    qsizetype size = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(size = zlib.compress(part->bytes, nullptr));
    setCounters(state, *part, size);
}

void BM_Libdeflate(benchmark::State &state, const Part *part, bool joined)
{
    LibdeflatePieces libdeflate(int(state.range(0)));
    qsizetype size = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(size = libdeflate.compress(part->bytes, joined, nullptr));
    setCounters(state, *part, size);
}

void BM_Crc32Zlib(benchmark::State &state, const Part *part)
{
    for (auto _ : state) {
        uLong crc = crc32(0, nullptr, 0);
        for (qsizetype start = 0; start < part->bytes.size(); start += PieceSize) {
            const QByteArrayView piece = pieceAt(part->bytes, start);
            crc = crc32(crc, reinterpret_cast<const Bytef *>(piece.data()), uInt(piece.size()));
        }
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * part->bytes.size());
}

void BM_Crc32Libdeflate(benchmark::State &state, const Part *part)
{
    for (auto _ : state) {
        uint32_t crc = 0;
        for (qsizetype start = 0; start < part->bytes.size(); start += PieceSize) {
            const QByteArrayView piece = pieceAt(part->bytes, start);
            crc = libdeflate_crc32(crc, piece.data(), size_t(piece.size()));
        }
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * part->bytes.size());
}

// Every stream must inflate to the part, and ParallelDeflater's bytes must be those of one
// level of the joined libdeflate pieces: the one timed here as what it does.
void check(Part &part)
{
    QByteArray ours;
    ParallelDeflater deflater(0);
    deflater.begin([&ours](const char *data, qsizetype size) { ours.append(data, size); });
    deflater.write(part.bytes.constData(), part.bytes.size());
    deflater.finish();
    QByteArray zlibStream;
    part.zlibSize = ZlibPieces().compress(part.bytes, &zlibStream);
    checkInflatesTo(zlibStream, part.bytes, "the zlib stream does not inflate to the part");
    int oursLevel = 0;
    for (int level = 1; level <= 9; ++level) {
        QByteArray joined;
        LibdeflatePieces(level).compress(part.bytes, true, &joined);
        checkInflatesTo(joined, part.bytes, "the joined libdeflate stream does not inflate to the part");
        if (joined == ours)
            oursLevel = level;
    }
    if (oursLevel == 0)
        fail("ParallelDeflater's bytes are none of the joined libdeflate levels");
    std::printf("%s: ParallelDeflater's bytes are LibdeflateJoined at level %d\n", part.name.c_str(), oursLevel);
    if (uint32_t(crc32(0, reinterpret_cast<const Bytef *>(part.bytes.constData()), uInt(part.bytes.size())))
        != libdeflate_crc32(0, part.bytes.constData(), size_t(part.bytes.size())))
        fail("the CRC-32 values differ");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc < 2)
        fail("name the parts to compress (bench/bench_deflate.sh makes them)");
    parts.reserve(size_t(argc - 1));
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly))
            fail("cannot read a part");
        parts.push_back({ QFileInfo(file).fileName().toStdString(), file.readAll() });
        check(parts.back());
    }
    for (const Part &part : parts) {
        benchmark::RegisterBenchmark(("Zlib6/" + part.name).c_str(), BM_Zlib, &part)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Libdeflate/" + part.name).c_str(), BM_Libdeflate, &part, false)
            ->DenseRange(1, 9)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LibdeflateJoined/" + part.name).c_str(), BM_Libdeflate, &part, true)
            ->DenseRange(1, 9)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Crc32Zlib/" + part.name).c_str(), BM_Crc32Zlib, &part)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Crc32Libdeflate/" + part.name).c_str(), BM_Crc32Libdeflate, &part)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
