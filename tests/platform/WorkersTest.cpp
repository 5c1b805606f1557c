// SPDX-License-Identifier: GPL-3.0-or-later
#include "Workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(Workers, RunCallsEveryIndexOnceAndTheFirstOnTheCallingThread)
{
    for (int count : { 0, 1, 2, 7, 40 }) {
        std::vector<std::atomic<int>> calls(size_t(std::max(count, 1)));
        std::thread::id first;
        Workers::run(count, [&](int i) {
            if (i == 0)
                first = std::this_thread::get_id();
            ++calls[size_t(i)];
        });
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(calls[size_t(i)].load(), 1) << "count " << count << ", index " << i;
        if (count > 0) {
            EXPECT_EQ(first, std::this_thread::get_id());
        }
    }
}

TEST(Workers, RunThrowsATasksErrorAfterEveryTaskHasEnded)
{
    std::atomic<int> ended = 0;
    EXPECT_THROW(Workers::run(6,
                     [&](int i) {
                         ++ended;
                         if (i == 3)
                             throw std::runtime_error("part 3");
                     }),
        std::runtime_error);
    EXPECT_EQ(ended.load(), 6);
}

TEST(Workers, GroupWorkersMayWaitOnEachOtherBeyondTheThreadCount)
{
    // More workers than threadCount, each waiting until all have started: queued behind
    // the others they would never start.
    const int count = Workers::threadCount() * 3;
    std::mutex mutex;
    std::condition_variable allStarted;
    int started = 0;
    Workers::Group group;
    for (int i = 0; i < count; ++i) {
        group.start([&] {
            std::unique_lock lock(mutex);
            if (++started == count)
                allStarted.notify_all();
            allStarted.wait(lock, [&] { return started == count; });
        });
    }
    group.wait();
    EXPECT_EQ(started, count);
}

TEST(Workers, GroupWaitThrowsAWorkersError)
{
    Workers::Group group;
    group.start([] { throw std::runtime_error("worker"); });
    group.start([] {});
    EXPECT_THROW(group.wait(), std::runtime_error);
    EXPECT_NO_THROW(group.wait()); // reported once
}
