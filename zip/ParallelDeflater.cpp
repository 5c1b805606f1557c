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
#include <mutex>
#include <zlib.h>

namespace {

constexpr qsizetype DictionarySize = 32 * 1024; // the deflate window
// The largest hash table (memory level 9, 256 KB more than the usual 8) makes the default
// level about a sixth faster on sheet XML, whose short repeats crowd the smaller table.
constexpr int DeflateMemoryLevel = 9;

static_assert(ParallelDeflater::BlockSize >= DictionarySize, "a block's dictionary is the tail of the one before");

[[noreturn]] void internalError()
{
    throw EXlsError(QStringLiteral("Internal error in zip writer."));
}

// One z_stream, reused for every block a thread compresses.
class BlockCompressor
{
public:
    BlockCompressor()
    {
        // Negative window bits: raw deflate, no zlib header or trailer.
        if (deflateInit2(
                &m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DeflateMemoryLevel, Z_DEFAULT_STRATEGY)
            != Z_OK)
            throw EXlsError(QStringLiteral("Cannot start the deflate compressor."));
    }
    ~BlockCompressor() { deflateEnd(&m_stream); }
    BlockCompressor(const BlockCompressor &) = delete;
    BlockCompressor &operator=(const BlockCompressor &) = delete;

    // Compresses input on its own after the dictionary; false on a zlib failure.
    bool compress(const QByteArray &dictionary, const QByteArray &input, bool last, QByteArray &output)
    {
        if (deflateReset(&m_stream) != Z_OK)
            return false;
        if (!dictionary.isEmpty()
            && deflateSetDictionary(
                   &m_stream, reinterpret_cast<const Bytef *>(dictionary.constData()), uInt(dictionary.size()))
                != Z_OK)
            return false;
        // The bound covers the final flush; a sync flush adds at most an empty stored block.
        output.resize(qsizetype(deflateBound(&m_stream, uLong(input.size()))) + 16);
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
        m_stream.avail_in = uInt(input.size());
        qsizetype produced = 0;
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            m_stream.next_out = reinterpret_cast<Bytef *>(output.data() + produced);
            m_stream.avail_out = uInt(output.size() - produced);
            const int result = deflate(&m_stream, flush);
            if (result == Z_STREAM_ERROR)
                return false;
            produced = output.size() - qsizetype(m_stream.avail_out);
            const bool complete = last ? result == Z_STREAM_END : m_stream.avail_in == 0 && m_stream.avail_out > 0;
            if (complete)
                break;
            if (m_stream.avail_out == 0)
                output.resize(output.size() * 2);
            else if (result == Z_BUF_ERROR)
                return false; // no progress possible: should not happen
        }
        output.resize(produced);
        return true;
    }

private:
    z_stream m_stream {};
};

struct Job
{
    QByteArray dictionary;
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
    QByteArray dictionary; // the last 32 KB handed out in this stream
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
            const bool ok = usable && compressor->compress(job->dictionary, job->input, job->last, job->output);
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
        job->dictionary = dictionary;
        job->input = std::move(block);
        job->last = last;
        const qsizetype keep = std::min(DictionarySize, job->input.size());
        dictionary = job->input.right(keep);
        block = QByteArray();
        block.reserve(BlockSize);
        if (threadCount == 0 || (last && !blockSubmitted)) {
            // No workers, or the whole stream is one block: no hand-over is faster.
            emitAll();
            if (!compressor().compress(job->dictionary, job->input, job->last, job->output))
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
    d->dictionary = QByteArray();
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
