// SPDX-License-Identifier: GPL-3.0-or-later
// Block-parallel raw deflate. See ParallelDeflater.h.
#include "ParallelDeflater.h"

#include "CardimexError.h"
#include "Workers.h"

#include <QByteArray>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <libdeflate.h>
#include <mutex>
#include <zlib.h>

namespace {

// libdeflate at level 6 against zlib at its default level (memory level 9, each block
// primed with the 32 KB before it, which libdeflate cannot do) as this file used it before,
// on the parts of a generated 100,000-contact workbook in 128 KB blocks on one thread, the
// walk that joins the blocks included (bench/bench_deflate.sh): sheet XML 40.4 MB in 320 ms
// instead of 489 ms (1.53x) and 1.6 % smaller, shared strings 7.4 MB in 59 ms instead of
// 112 ms (1.89x) and 2.1 % smaller; level 5 is larger than zlib's. Whole conversions to
// XLSX, median of 7 runs interleaved (bench/bench_deflate.sh with the build before): 100,000
// contacts 0.571 s -> 0.452 s on 15 cores, 0.935 s -> 0.796 s pinned to two; 1,000,000
// contacts 9.71 s -> 8.34 s pinned to two (median of 5), the same within the noise on 15
// cores, where deflate was not the bottleneck (user time 16.8 s -> 14.9 s).
constexpr int CompressionLevel = 6;

[[noreturn]] void internalError()
{
    throw EXlsError(QStringLiteral("Internal error in zip writer."));
}

// One compressor (and one inflater to join its pieces), reused for every block a thread
// compresses.
class BlockCompressor
{
public:
    BlockCompressor()
        : m_compressor(libdeflate_alloc_compressor(CompressionLevel))
    {
        // Negative window bits: raw deflate, no zlib header or trailer.
        if (!m_compressor || inflateInit2(&m_walker, -MAX_WBITS) != Z_OK) {
            libdeflate_free_compressor(m_compressor);
            throw EXlsError(QStringLiteral("Cannot start the deflate compressor."));
        }
    }
    ~BlockCompressor()
    {
        inflateEnd(&m_walker);
        libdeflate_free_compressor(m_compressor);
    }
    BlockCompressor(const BlockCompressor &) = delete;
    BlockCompressor &operator=(const BlockCompressor &) = delete;

    // Compresses input on its own, as the stream's end if last; false on a failure.
    bool compress(const QByteArray &input, bool last, QByteArray &output)
    {
        output.resize(qsizetype(libdeflate_deflate_compress_bound(m_compressor, size_t(input.size()))));
        const size_t produced = libdeflate_deflate_compress(
            m_compressor, input.constData(), size_t(input.size()), output.data(), size_t(output.size()));
        if (produced == 0)
            return false;
        output.resize(qsizetype(produced));
        return last || continueAfter(output, input.size());
    }

private:
    // libdeflate ends its output with a final block. Clears the final flag of that block
    // and ends the piece on a byte boundary with an empty stored block, as a sync flush
    // does, so the next piece can follow. The last block's header is found by inflating
    // the piece block by block (Z_BLOCK stops after each block's end).
    bool continueAfter(QByteArray &piece, qsizetype inputSize)
    {
        if (inflateReset(&m_walker) != Z_OK)
            return false;
        m_inflated.resize(inputSize + 1);
        auto *bytes = reinterpret_cast<unsigned char *>(piece.data());
        m_walker.next_in = bytes;
        m_walker.avail_in = uInt(piece.size());
        m_walker.next_out = reinterpret_cast<Bytef *>(m_inflated.data());
        m_walker.avail_out = uInt(m_inflated.size());
        // A header's first bit is its final flag; the first header starts the piece.
        bool finalBlock = bytes[0] & 1;
        bytes[0] &= ~1u;
        for (;;) {
            if (inflate(&m_walker, Z_BLOCK) != Z_OK)
                return false; // the final flags are cleared: the stream never ends here
            if (!(m_walker.data_type & 128))
                continue; // stopped inside a block: should not happen with room for all
            if (finalBlock)
                break;
            // The next header starts in the unused high bits of the last byte read, if any.
            const int unusedBits = m_walker.data_type & 7;
            if (!unusedBits && m_walker.avail_in == 0)
                return false;
            unsigned char &header = unusedBits ? m_walker.next_in[-1] : m_walker.next_in[0];
            const unsigned flag = unusedBits ? 0x100u >> unusedBits : 1u;
            finalBlock = header & flag;
            header &= ~flag;
        }
        if (m_walker.avail_in != 0 || qsizetype(m_walker.total_out) != inputSize)
            return false;
        // The empty stored block: 3 header bits (zero) in the zeroed padding if they fit,
        // else in one more byte, then its lengths 0 and ~0 on the byte boundary.
        const int unusedBits = m_walker.data_type & 7;
        piece.back() = char(uchar(piece.back()) & (0xFFu >> unusedBits));
        if (unusedBits < 3)
            piece.append('\0');
        piece.append("\0\0\xff\xff", 4);
        return true;
    }

    libdeflate_compressor *m_compressor;
    z_stream m_walker {};
    QByteArray m_inflated;
};

struct Job
{
    QByteArray input;
    bool last = false;
    QByteArray output;
    bool done = false;
    bool failed = false;
};

} // namespace

struct ParallelDeflater::State
{
    int threadCount = 0;
    Sink sink;
    QByteArray block; // input not yet handed out
    bool blockSubmitted = false;
    std::unique_ptr<BlockCompressor> ownCompressor;

    std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable jobDone;
    std::deque<std::shared_ptr<Job>> queue; // not yet taken by a worker
    std::deque<std::shared_ptr<Job>> pending; // in stream order, not yet given to the sink
    // Workers for as long as the deflater lives: they wait for blocks between streams.
    Workers::Group workers;
    bool workersStarted = false;
    bool stopping = false;

    void startWorkers()
    {
        if (workersStarted || threadCount == 0)
            return;
        workersStarted = true;
        for (int i = 0; i < threadCount; ++i)
            workers.start([this] { work(); });
    }

    void stopWorkers()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        workAvailable.notify_all();
        workers.wait();
    }

    void work()
    {
        std::unique_ptr<BlockCompressor> compressor;
        bool usable = true;
        try {
            compressor = std::make_unique<BlockCompressor>();
        } catch (...) {
            usable = false; // its blocks fail, and the caller reports that
        }
        std::unique_lock lock(mutex);
        for (;;) {
            workAvailable.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping)
                return;
            const std::shared_ptr<Job> job = queue.front();
            queue.pop_front();
            lock.unlock();
            const bool ok = usable && compressor->compress(job->input, job->last, job->output);
            lock.lock();
            job->failed = !ok;
            job->done = true;
            jobDone.notify_all();
        }
    }

    BlockCompressor &compressor()
    {
        if (!ownCompressor)
            ownCompressor = std::make_unique<BlockCompressor>();
        return *ownCompressor;
    }

    // Hands the buffered input out as one block of the stream.
    void submit(bool last)
    {
        auto job = std::make_shared<Job>();
        job->input = std::move(block);
        job->last = last;
        block = QByteArray();
        block.reserve(BlockSize);
        if (threadCount == 0 || (last && !blockSubmitted)) {
            // No workers, or the whole stream is one block: no hand-over is faster.
            emitAll();
            if (!compressor().compress(job->input, job->last, job->output))
                internalError();
            sink(job->output.constData(), job->output.size());
            return;
        }
        blockSubmitted = true;
        startWorkers();
        {
            std::lock_guard lock(mutex);
            queue.push_back(job);
            pending.push_back(job);
        }
        workAvailable.notify_one();
        // Two blocks per worker keep them busy while the oldest is written out.
        emitReady(qsizetype(threadCount) * 2);
    }

    // Gives finished pieces to the sink in order, waiting while more than maxPending remain.
    void emitReady(qsizetype maxPending)
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex);
                if (pending.empty())
                    return;
                if (qsizetype(pending.size()) > maxPending)
                    jobDone.wait(lock, [this] { return pending.front()->done; });
                else if (!pending.front()->done)
                    return;
                job = pending.front();
                pending.pop_front();
            }
            if (job->failed)
                internalError();
            sink(job->output.constData(), job->output.size());
        }
    }

    void emitAll() { emitReady(0); }

    // Forgets a stream cut short by an exception: queued blocks are dropped, blocks being
    // compressed finish unseen.
    void abandon()
    {
        std::unique_lock lock(mutex);
        for (const std::shared_ptr<Job> &job : queue)
            job->done = true;
        queue.clear();
        jobDone.wait(lock,
            [this] { return std::all_of(pending.begin(), pending.end(), [](const auto &job) { return job->done; }); });
        pending.clear();
    }
};

ParallelDeflater::ParallelDeflater(int threads)
    : d(std::make_unique<State>())
{
#ifdef CARDIMEX_REPEATABLE_RUNS
    // The fuzz build: every block on the caller's thread, so that a run takes the same path
    // on every machine and in every run.
    threads = 0;
#endif
    d->threadCount = std::max(0, threads);
}

ParallelDeflater::~ParallelDeflater()
{
    d->stopWorkers();
}

void ParallelDeflater::begin(Sink sink)
{
    d->abandon();
    d->sink = std::move(sink);
    d->block = QByteArray();
    d->block.reserve(BlockSize);
    d->blockSubmitted = false;
}

void ParallelDeflater::write(const char *data, qsizetype size)
{
    while (size > 0) {
        const qsizetype piece = std::min(size, BlockSize - d->block.size());
        d->block.append(data, piece);
        data += piece;
        size -= piece;
        if (d->block.size() == BlockSize)
            d->submit(false);
    }
}

void ParallelDeflater::finish()
{
    d->submit(true);
    d->emitAll();
}
