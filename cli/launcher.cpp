// SPDX-License-Identifier: GPL-3.0-or-later
// cardimex-convert: starts the converter (cardimex-convert-core) with glibc's heap tuned
// for an address book of hundreds of thousands of small allocations. glibc reads these
// settings only when a process starts, and starting the converter itself twice would load
// Qt twice; this program loads nothing but the C library. Everything else, arguments and
// exit code included, is the converter's.
//
// The heap grows 64 MB at a time: grown by the default 128 KB, the reading threads'
// heaps stalled on each other's growth (10,000 contacts read in 68 ms instead of 39).
// A reading thread's heap other than the first is 64 MB at most; it starts at this size
// and grows one page (and one mprotect call) at a time past it, so 32 MB left 96,000
// such calls for 1,000,000 contacts and 64 MB leaves 37. Each run after a program that
// touched and freed 1 GB, pinned to two cores, medians of 5, interleaved, against 32 MB:
// 1,000,000 contacts to CSV 4.98 against 5.12 s, 100,000 to CSV 0.448 against 0.478 s,
// to XLSX 0.915 against 1.121 s; peak memory the same within 2 MB.
// Measured again where a conversion follows another program (each run right after the
// ez-vcard peer, interleaved, 100,000 contacts, medians of 5-6; bench/bench_starter.sh
// with FOLLOW for the starter against the converter alone), 32 MB against no setting: to CSV 0.469 against 0.525 s
// pinned to two cores, 0.200 against 0.233 s on 15; to XLSX the same within the noise (0.929/0.920 s, 0.553/0.533 s).
// The heap once also asked for transparent huge pages (glibc.malloc.hugetlb=1), which took a fraction of the page
// faults back to back, but after another program they cost: to XLSX 1.149 against 0.920 s
// pinned, 0.638 against 0.533 s on 15 cores; so no longer. The settings are appended to
// the user's own GLIBC_TUNABLES, whose values win; the converter puts the user's back at
// its start (HeapTunables::restoreUsers), so programs it starts never see ours.
#include "HeapTunables.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr char CoreName[] = "cardimex-convert-core";
constexpr char HeapSettings[] = "glibc.malloc.top_pad=67108864";

// Starts the converter at folder + relative + CoreName; returns only when it cannot.
void startCore(char *path, size_t folder, const char *relative, char **argv)
{
    const size_t relativeLength = std::strlen(relative);
    if (folder + relativeLength + sizeof CoreName > PATH_MAX) {
        errno = ENAMETOOLONG;
        return;
    }
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the next copy ends it with CoreName's NUL
    std::memcpy(path + folder, relative, relativeLength);
    std::memcpy(path + folder + relativeLength, CoreName, sizeof CoreName);
    execv(path, argv);
}

} // namespace

// No C++ library here: loading it would cost more than the rest of this program.
int main(int, char **argv)
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    const char *slash = length > 0 ? static_cast<const char *>(memrchr(path, '/', size_t(length))) : nullptr;
    if (!slash) {
        std::fprintf(stderr, "cardimex-convert: cannot find the folder of this program\n");
        return 1;
    }
    const size_t folder = size_t(slash - path) + 1;

    const char *user = std::getenv("GLIBC_TUNABLES");
    if (char *tunables = HeapTunables::merged(user, HeapSettings)) {
        setenv(HeapTunables::UserVariable, user ? user : "", 1);
        setenv("GLIBC_TUNABLES", tunables, 1);
    }

    // Beside this program (the build folder), else where the install puts it; the message
    // names the last one tried.
    startCore(path, folder, "", argv);
    if (errno == ENOENT)
        startCore(path, folder, CARDIMEX_CORE_FROM_BIN "/", argv);
    std::fprintf(stderr, "cardimex-convert: cannot start \"%s\": %s\n", path, std::strerror(errno));
    return 1;
}
