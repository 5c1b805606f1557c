// SPDX-License-Identifier: GPL-3.0-or-later
// The hash index. See HashIndex.h.
#include "HashIndex.h"

#include <QRandomGenerator>

// XXH3 compiled in here rather than called in its shared library: one library fewer for
// the converter to load at start, and the short keys' hash inlined.
#define XXH_INLINE_ALL
#include <xxhash.h>

HashIndex::Hash HashIndex::hashOf(const void *data, qsizetype size)
{
#ifdef CARDIMEX_REPEATABLE_RUNS
    // The fuzz build: the same input takes the same path in every run, so a fuzzing run of
    // a fixed number of inputs from a fixed seed gives the same result on any machine.
    static const XXH64_hash_t seed = 0x5eed;
#else
    static const XXH64_hash_t seed = QRandomGenerator::system()->generate64();
#endif
    return Hash(XXH3_64bits_withSeed(data, size_t(size), seed));
}

void HashIndex::grow()
{
    std::vector<Slot> old(m_slots.empty() ? 1024 : m_slots.size() * 2);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Slot &slot : old) {
        if (slot.entryPlusOne == 0)
            continue;
        size_t i = slot.hash & mask;
        while (m_slots[i].entryPlusOne != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}
