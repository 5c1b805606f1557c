// SPDX-License-Identifier: GPL-3.0-or-later
// Batches made on worker threads and taken in order: every batch once, in order, made
// into a slot the taker no longer holds; a batch that cannot be made ends the taking
// with its error; the taker may stop early.
#include "OrderedBatches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

struct Batch
{
    qsizetype index = -1;
    std::vector<int> values;
};

} // namespace

TEST(OrderedBatches, everyBatchOnceAndInOrder)
{
    for (const qsizetype count : { 0, 1, 2, 3, 40, 500 }) {
        SCOPED_TRACE(count);
        std::atomic<int> made { 0 };
        const int makers = OrderedBatches<Batch>::makerCount(count);
        OrderedBatches<Batch> batches(count, [&](qsizetype batch, Batch &out, int maker) {
            ASSERT_GE(maker, 0);
            ASSERT_LT(maker, makers);
            // A slot is reused: what the batch before left in it is overwritten here.
            out.index = batch;
            out.values.assign(size_t(batch % 7 + 1), int(batch));
            ++made;
        });
        for (qsizetype i = 0; i < count; ++i) {
            const Batch &batch = batches.take(i);
            ASSERT_EQ(batch.index, i);
            ASSERT_EQ(batch.values, std::vector<int>(size_t(i % 7 + 1), int(i)));
        }
        EXPECT_EQ(made.load(), count);
        if (count <= 1) {
            EXPECT_EQ(OrderedBatches<Batch>::workerCount(count), 0); // the taker makes it
        }
    }
}

TEST(OrderedBatches, aBatchThatCannotBeMadeEndsTheTakingWithItsError)
{
    OrderedBatches<Batch> batches(100, [](qsizetype batch, Batch &out, int) {
        if (batch == 37)
            throw std::runtime_error("batch 37");
        out.index = batch;
    });
    for (qsizetype i = 0; i < 37; ++i)
        ASSERT_EQ(batches.take(i).index, i);
    EXPECT_THROW(batches.take(37), std::runtime_error);
}

TEST(OrderedBatches, theTakerMayStopEarly)
{
    std::atomic<int> made { 0 };
    {
        OrderedBatches<Batch> batches(10000, [&](qsizetype batch, Batch &out, int) {
            out.index = batch;
            ++made;
        });
        ASSERT_EQ(batches.take(0).index, 0);
        ASSERT_EQ(batches.take(1).index, 1);
    } // the workers stop: only the ring's worth of batches ahead is made
    EXPECT_LT(made.load(), 10000);
}
