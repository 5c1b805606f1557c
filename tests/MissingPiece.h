// SPDX-License-Identifier: GPL-3.0-or-later
// Tests that need a piece from outside the tree: ../shared beside the repository (the
// output validators of ../shared/tools, the benchmark generator of ../shared/bench, the
// corpus of ../shared/corpus) or a program that scripts/install-deps.sh --test installs
// (python3 and its readers, LibreOffice). Without it such a test is skipped and says which
// piece is missing; in CI (CI=true), which has every piece, it fails instead, so that CI
// never passes over a test it did not run.
//
//   if (!QFile::exists(dump))
//       CARDIMEX_SKIP_MISSING("no " << dump.toStdString() << " (../shared/tools)");
#pragma once

#include <QString>

#include <gtest/gtest.h>
#include <sstream>

namespace cardimex_test {

inline bool inCi()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

} // namespace cardimex_test

#define CARDIMEX_SKIP_MISSING(what)                                                                                    \
    do {                                                                                                               \
        std::ostringstream missing_;                                                                                   \
        missing_ << what; /* NOLINT(bugprone-macro-parentheses): what is a chain of << */                              \
        if (cardimex_test::inCi())                                                                                     \
            GTEST_FAIL() << "CI has every piece the tests use, but: " << missing_.str();                               \
        else                                                                                                           \
            GTEST_SKIP() << missing_.str();                                                                            \
    } while (0)
