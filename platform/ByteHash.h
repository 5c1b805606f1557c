// A fast hash of a run of bytes for the program's own hash tables (shared texts of the
// reader, shared strings of a workbook): eight bytes at a time, then a 64-bit finalizer
// that mixes every input bit into the low bits a table masks with. Not for anything
// stored or compared across runs.
#pragma once

#include <QtGlobal>

#include <cstring>

inline quint64 HashBytes(const void *data, qsizetype size)
{
    const char *p = static_cast<const char *>(data);
    quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(size);
    for (; size >= 8; p += 8, size -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    quint64 last = 0;
    std::memcpy(&last, p, size_t(size));
    h ^= last;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}
