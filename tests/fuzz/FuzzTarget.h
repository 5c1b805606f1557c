// SPDX-License-Identifier: GPL-3.0-or-later
// One fuzz target per file: CARDIMEX_FUZZ_TARGET(name) defines the function that takes
// one input. In the fuzz build (clang, libFuzzer, CARDIMEX_FUZZ_BUILD) it is the
// program's LLVMFuzzerTestOneInput; in the normal build it is registered under its name
// so that the replay test runs the checked-in corpus and every saved crash through it.
//
//   CARDIMEX_FUZZ_TARGET(language_file)
//   {
//       ... read data, size ...
//       FUZZ_CHECK(a == b, "what differs");
//   }
//
// A target fails only through FUZZ_CHECK or a sanitizer report: an exception that the
// code under test documents (a conversion error, a file it refuses) is a sound result and
// is caught by the target itself.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace fuzz {

using TargetFunction = void (*)(const uint8_t *data, size_t size);

// The targets of the replay test, by name.
inline std::map<std::string, TargetFunction> &targets()
{
    static std::map<std::string, TargetFunction> all;
    return all;
}

struct Registration
{
    Registration(const char *name, TargetFunction function) { targets()[name] = function; }
};

// A broken invariant: the fuzzer stops on it (abort, input saved); the replay test fails.
struct CheckFailure : std::logic_error
{
    using std::logic_error::logic_error;
};

[[noreturn]] void checkFailed(const char *file, int line, const std::string &message);

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

} // namespace fuzz

#define FUZZ_CHECK(condition, message)                                                                                 \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::fuzz::checkFailed(__FILE__, __LINE__, std::string(#condition ": ") + (message));                         \
    } while (false)

#ifdef CARDIMEX_FUZZ_BUILD
#define CARDIMEX_FUZZ_TARGET(name)                                                                                     \
    static void fuzz_##name(const uint8_t *data, size_t size);                                                         \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)                                            \
    {                                                                                                                  \
        fuzz_##name(data, size);                                                                                       \
        return 0;                                                                                                      \
    }                                                                                                                  \
    static void fuzz_##name(const uint8_t *data, size_t size)
#else
#define CARDIMEX_FUZZ_TARGET(name)                                                                                     \
    static void fuzz_##name(const uint8_t *data, size_t size);                                                         \
    static const ::fuzz::Registration fuzz_registration_##name(#name, fuzz_##name);                                    \
    static void fuzz_##name(const uint8_t *data, size_t size)
#endif
