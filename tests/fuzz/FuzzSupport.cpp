// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void checkFailed(const char *file, int line, const std::string &message)
{
#ifdef CARDIMEX_FUZZ_BUILD
    std::fprintf(stderr, "%s:%d: %s\n", file, line, message.c_str());
    std::abort(); // libFuzzer saves the input as a crash
#else
    throw CheckFailure(std::string(file) + ':' + std::to_string(line) + ": " + message);
#endif
}

} // namespace fuzz
