// SPDX-License-Identifier: GPL-3.0-or-later
// Batches of a table's rows made on the worker pool ahead of the one thread that takes
// them in order: the CSV file's bytes, the workbook's prepared cells, the sheet's XML. A few workers
// make batch after batch into a ring of slots; the taker waits only for the batch it
// needs next, and a slot is made again once its batch is taken.
#pragma once

#include "Workers.h"

#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#ifdef CARDIMEX_REPEATABLE_RUNS
// The fuzz build: the taker makes every batch, in order, as Workers::run runs its tasks on
// the calling thread, so that a run's coverage does not depend on how threads are scheduled.
inline constexpr bool OrderedBatchesOnTheTaker = true;
#else
inline constexpr bool OrderedBatchesOnTheTaker = false;
#endif

template <typename Batch> class OrderedBatches
{
public:
    // make(batch, out, maker) fills out with the rows of batch number batch; maker is
    // 0 .. makerCount(batchCount) - 1, one number per thread that makes batches, for
    // state of its own (a copy of the settings, a scratch list). A slot's Batch is
    // reused: make overwrites it.
    using Make = std::function<void(qsizetype batch, Batch &out, int maker)>;

    // The threads that make batchCount batches: none beside the taker for a single batch
    // (the taker makes it), else up to the pool's thread count.
    static int workerCount(qsizetype batchCount)
    {
        if (OrderedBatchesOnTheTaker)
            return 0;
        return int(std::clamp<qsizetype>(batchCount - 1, 0, Workers::threadCount()));
    }
    static int makerCount(qsizetype batchCount) { return std::max(workerCount(batchCount), 1); }

    OrderedBatches(qsizetype batchCount, Make make)
        : m_make(std::move(make))
        , m_batchCount(batchCount)
        , m_workerCount(workerCount(batchCount))
    {
        m_slots.resize(size_t(std::max(m_workerCount, 1)) * SlotsPerWorker);
        for (int i = 0; i < m_workerCount; ++i)
            m_workers.start([this, i] { work(i); });
    }

    ~OrderedBatches()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_workers.wait();
    }

    OrderedBatches(const OrderedBatches &) = delete;
    OrderedBatches &operator=(const OrderedBatches &) = delete;

    qsizetype batchCount() const { return m_batchCount; }

    // Batch number batch, taken in order from 0; valid until the next call. Throws what
    // make threw for it, or for the first batch before it that could not be made.
    Batch &take(qsizetype batch)
    {
        Slot &slot = m_slots[size_t(batch) % m_slots.size()];
        if (m_workerCount == 0) {
            m_make(batch, slot.batch, 0);
            return slot.batch;
        }
        std::unique_lock lock(m_mutex);
        m_taken = batch; // the slot of the batch before is free again
        m_wake.notify_all();
        // A batch after one that could not be made is never made: the taker gets the
        // error in its place, and every batch before it as made.
        m_ready.wait(lock, [&] { return slot.index == batch || (m_error && m_errorBatch <= batch); });
        if (slot.index != batch)
            std::rethrow_exception(m_error);
        return slot.batch;
    }

private:
    static constexpr int SlotsPerWorker = 3;

    struct Slot
    {
        qsizetype index = -1; // the batch made in it
        Batch batch;
    };

    void work(int worker)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] {
                return m_stopping || m_next >= m_batchCount || m_next < m_taken + qsizetype(m_slots.size());
            });
            if (m_stopping || m_next >= m_batchCount)
                return;
            const qsizetype batch = m_next++;
            Slot &slot = m_slots[size_t(batch) % m_slots.size()];
            lock.unlock();
            std::exception_ptr error;
            try {
                m_make(batch, slot.batch, worker);
            } catch (...) {
                error = std::current_exception(); // for the taker, which waits for this batch
            }
            lock.lock();
            if (error) {
                if (!m_error || batch < m_errorBatch) {
                    m_error = error;
                    m_errorBatch = batch;
                }
                m_ready.notify_all();
                return;
            }
            slot.index = batch;
            m_ready.notify_all();
        }
    }

    const Make m_make;
    const qsizetype m_batchCount;
    const int m_workerCount;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_wake; // for the workers: a slot came free, or stop
    std::condition_variable m_ready; // for the taker: a batch is ready
    qsizetype m_next = 0; // the next batch a worker makes
    qsizetype m_taken = 0; // batches before this one are taken: their slots are free
    bool m_stopping = false;
    std::exception_ptr m_error; // why the first batch a worker could not make failed
    qsizetype m_errorBatch = 0; // that batch
    Workers::Group m_workers; // last: its workers end before the members they use
};
