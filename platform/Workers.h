// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one pool of worker threads and its one rule for how many threads a job
// spreads over. Every parallel job (reading a large vCard text in parts, preparing
// workbook rows, deflating zip blocks, sorting contacts) runs its workers here.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

namespace Workers {

// How many threads a parallel job uses at most, its calling thread included: the
// processors this process may run on, at most 8 (past that a job's shared steps, the
// merge or the ordered write, take longer than the work spread).
int threadCount();

// Runs task(0) .. task(count - 1), task(0) on the calling thread and the others on the
// pool, and returns when all have ended. The first exception a task throws is thrown
// here once all have ended.
void run(int count, const std::function<void(int)> &task);

// Workers that run beside the calling thread until they return (a producer the caller
// consumes from, say): start each, then wait() or let the destructor wait. A started
// worker always gets a thread of its own, so workers may wait on the caller and on each
// other. An exception a worker throws is thrown by wait().
class Group
{
public:
    Group() = default;
    ~Group();
    Group(const Group &) = delete;
    Group &operator=(const Group &) = delete;

    void start(std::function<void()> worker);
    void wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    int m_running = 0;
    std::exception_ptr m_error;
};

} // namespace Workers
