// SPDX-License-Identifier: GPL-3.0-or-later
// Raw deflate of one stream at a time on several threads.
//
// The input is cut into blocks of BlockSize bytes. Each block is compressed by itself with
// libdeflate and, but for the stream's last, ended on a byte boundary after a non-final
// block, as a sync flush ends it, so the pieces joined in order are one raw deflate stream
// that any inflater reads. A piece depends only on its block, never on the threads'
// timing: the same input always gives the same bytes, whatever the number of threads.
//
// The caller's thread hands out the blocks, keeps a few in flight, and passes the
// compressed pieces to the sink in order, so memory stays bounded however long the
// stream. A sink that throws leaves the deflater ready for the next begin().
#pragma once

#include "Workers.h"

#include <QtGlobal>

#include <functional>
#include <memory>

class ParallelDeflater
{
public:
    static constexpr qsizetype BlockSize = 128 * 1024;
    using Sink = std::function<void(const char *data, qsizetype size)>;

    // threads 0 compresses on the caller's thread only. The workers (of the program's
    // worker pool) start at the first stream longer than one block.
    explicit ParallelDeflater(int threads = Workers::threadCount());
    ~ParallelDeflater();
    ParallelDeflater(const ParallelDeflater &) = delete;
    ParallelDeflater &operator=(const ParallelDeflater &) = delete;

    // Starts a stream whose compressed bytes go to sink, always on the caller's thread.
    void begin(Sink sink);
    void write(const char *data, qsizetype size);
    // Compresses what is left, hands every remaining piece to the sink, ends the stream.
    void finish();

private:
    struct State;
    std::unique_ptr<State> d;
};
