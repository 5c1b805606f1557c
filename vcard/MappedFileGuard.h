// SPDX-License-Identifier: GPL-3.0-or-later
// A file mapped for reading can be cut short by another program while it is read; a
// page it no longer backs then raises SIGBUS, which would end the program. While a
// MappedFileGuard holds a mapped range, such a page reads as zeros instead (a NUL ends a
// vCard text) and truncated() tells the reader that the file changed under it.
#pragma once

#include <QtGlobal>

class MappedFileGuard
{
public:
    MappedFileGuard(const void *begin, qsizetype size);
    ~MappedFileGuard();
    MappedFileGuard(const MappedFileGuard &) = delete;
    MappedFileGuard &operator=(const MappedFileGuard &) = delete;

    // Whether a page of the range was found cut off.
    bool truncated() const;

private:
    int m_slot = -1; // -1: every slot taken, the range is not guarded
};
