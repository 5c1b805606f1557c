// SPDX-License-Identifier: GPL-3.0-or-later
// The worker pool. See Workers.h.
#include "Workers.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace Workers {

namespace {

// A pool of our own rather than Qt's global one: a worker of a Group may wait for the
// caller, so a started worker must never queue behind others that wait too. Threads
// stay for a while after their work, so the next job starts without creating them.
QThreadPool &pool()
{
    static QThreadPool *instance = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(256);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *instance;
}

} // namespace

int threadCount()
{
#ifdef CARDIMEX_REPEATABLE_RUNS
    // The fuzz build: one thread on every machine, so that a run's coverage does not depend
    // on the number of cores.
    static const int count = 1;
#else
    static const int count = std::clamp(QThread::idealThreadCount(), 1, 8);
#endif
    return count;
}

void run(int count, const std::function<void(int)> &task)
{
    if (count <= 0)
        return;
#ifdef CARDIMEX_REPEATABLE_RUNS
    // The fuzz build: the tasks one after the other on the calling thread, in order.
    for (int i = 0; i < count; ++i)
        task(i);
#else
    Group group;
    for (int i = 1; i < count; ++i)
        group.start([&task, i] { task(i); });
    std::exception_ptr own;
    try {
        task(0);
    } catch (...) {
        own = std::current_exception();
    }
    group.wait(); // the others run on references to this frame: wait for them first
    if (own)
        std::rethrow_exception(own);
#endif
}

Group::~Group()
{
    try {
        wait();
    } catch (...) {
        // A destructor cannot throw; a caller that wants the error calls wait().
    }
}

void Group::start(std::function<void()> worker)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_running;
    }
    pool().start([this, worker = std::move(worker)] {
        std::exception_ptr error;
        try {
            worker();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(m_mutex);
        if (error && !m_error)
            m_error = error;
        if (--m_running == 0)
            m_done.notify_all();
    });
}

void Group::wait()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_running == 0; });
    if (m_error) {
        std::exception_ptr error = m_error;
        m_error = nullptr;
        std::rethrow_exception(error);
    }
}

} // namespace Workers
