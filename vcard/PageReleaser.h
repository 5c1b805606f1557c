// SPDX-License-Identifier: GPL-3.0-or-later
// Giving back the pages of a mapped file that reading has passed.
#pragma once

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

// Gives back the pages of a mapped file that reading has passed, so a large file does
// not add its whole size to the memory its contacts take. The mapping stays valid: a
// page given back is read again from the file if it is touched.
class PageReleaser
{
public:
    PageReleaser(const char *begin, qsizetype size)
        : m_released(begin)
        , m_end(begin + size)
    { }

    void releaseBefore(const char *position)
    {
        if (position - m_released < s_step)
            return;
        releaseRange(position);
    }
    void releaseAll() { releaseRange(m_end); }

private:
    // Every 2 MB: a reading thread holds at most that much of the file besides its
    // contacts. With 8 MB, 100,000 contacts read in parts peaked at 26 MiB of the file's
    // pages against 19 (180 against 176 MiB in all); the calls cost nothing measurable.
    static constexpr qsizetype s_step = 2 << 20;

    void releaseRange(const char *position)
    {
#if defined(Q_OS_LINUX)
        const auto page = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
        const quintptr from = (reinterpret_cast<quintptr>(m_released) + page - 1) / page * page;
        const quintptr to = reinterpret_cast<quintptr>(position) / page * page;
        if (to > from)
            madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
#endif
        m_released = position;
    }

    const char *m_released;
    const char *m_end;
};
