// cardimex-convert: starts the converter (cardimex-convert-core, beside this program)
// with glibc's heap tuned for an address book of hundreds of thousands of small
// allocations. glibc reads these settings only when a process starts, and starting the
// converter itself twice would load Qt twice; this program loads nothing but the C
// library. Everything else, arguments and exit code included, is the converter's.
//
// The heap is backed by transparent huge pages, which take a fraction of the page faults
// (100,000 contacts to CSV: 1.6 s, with them 1.2 s), and grows 32 MB at a time: grown
// by the default 128 KB, the reading threads' heaps got no huge pages and stalled on
// each other's growth (10,000 contacts read in 68 ms instead of 39). The user's own
// GLIBC_TUNABLES, if any, are left as they are.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// No C++ library here: loading it would cost more than the rest of this program.
int main(int, char **argv)
{
    static const char coreName[] = "cardimex-convert-core";
    char core[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", core, sizeof core);
    const char *slash = length > 0 ? static_cast<const char *>(memrchr(core, '/', size_t(length))) : nullptr;
    const size_t folder = slash ? size_t(slash - core) + 1 : 0;
    if (!slash || folder + sizeof coreName > sizeof core) {
        std::fprintf(stderr, "cardimex-convert: cannot find the folder of this program\n");
        return 1;
    }
    std::memcpy(core + folder, coreName, sizeof coreName);
    if (!std::getenv("GLIBC_TUNABLES"))
        setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=33554432", 1);
    execv(core, argv);
    std::fprintf(stderr, "cardimex-convert: cannot start \"%s\": %s\n", core, std::strerror(errno));
    return 1;
}
