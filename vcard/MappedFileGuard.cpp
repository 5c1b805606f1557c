// SPDX-License-Identifier: GPL-3.0-or-later
#include "MappedFileGuard.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The guarded ranges, looked at by the signal handler: a fixed table of atomics, as a
// handler may not lock or allocate. Several readers (threads, nested loads) each take one.
struct Slot
{
    std::atomic<uintptr_t> begin { 0 };
    std::atomic<uintptr_t> end { 0 };
    std::atomic<bool> hit { false };
};
constexpr int s_slotCount = 32;
Slot s_slots[s_slotCount];
std::mutex s_slotsMutex;
struct sigaction s_previous
{
};
uintptr_t s_pageSize = 4096;

void onSigbus(int signal, siginfo_t *info, void *context)
{
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Slot &slot : s_slots) {
        const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= slot.end.load(std::memory_order_acquire))
            continue;
        // A page of zeros in place of the one the file lost; the read is then repeated.
        void *page = reinterpret_cast<void *>(address & ~(s_pageSize - 1));
        if (mmap(page, s_pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            slot.hit.store(true, std::memory_order_release);
            return;
        }
    }
    // Not a guarded range: what would have happened without us.
    if (s_previous.sa_flags & SA_SIGINFO) {
        if (s_previous.sa_sigaction)
            s_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (s_previous.sa_handler != SIG_DFL && s_previous.sa_handler != SIG_IGN) {
        s_previous.sa_handler(signal);
        return;
    }
    std::signal(signal, SIG_DFL); // the faulting read runs again and ends the process
}

void installHandler()
{
    s_pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action
    {
    };
    action.sa_sigaction = onSigbus;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &s_previous);
}

} // namespace

MappedFileGuard::MappedFileGuard(const void *begin, qsizetype size)
{
    static std::once_flag installed;
    std::call_once(installed, installHandler);
    const std::lock_guard lock(s_slotsMutex);
    for (int i = 0; i < s_slotCount; ++i) {
        if (s_slots[i].begin.load() != 0)
            continue;
        s_slots[i].hit.store(false);
        s_slots[i].end.store(reinterpret_cast<uintptr_t>(begin) + static_cast<uintptr_t>(size));
        s_slots[i].begin.store(reinterpret_cast<uintptr_t>(begin), std::memory_order_release);
        m_slot = i;
        return;
    }
}

MappedFileGuard::~MappedFileGuard()
{
    if (m_slot < 0)
        return;
    const std::lock_guard lock(s_slotsMutex);
    s_slots[m_slot].begin.store(0, std::memory_order_release);
}

bool MappedFileGuard::truncated() const
{
    return m_slot >= 0 && s_slots[m_slot].hit.load(std::memory_order_acquire);
}
