#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The hostile-input table of the tests at its full sizes (a 200 MB line, 1,000,000 TEL
# lines, 1,000,000 empty cards, 100 MB of NUL bytes, a 50 MB photo, ...): each case's
# input size, peak memory against four times the input plus 100 MB, and time.
#   bench/hostile_inputs.sh [build folder]      (default: build; needs vcard_tests)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
CARDIMEX_HOSTILE_FULL=1 QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 CARDIMEX_CODEPAGE=1252 \
    "$build/tests/vcard_tests" --gtest_filter='Cases/HostileInput.*:HostileFile.*' |
    grep -E 'input .* peak|FAILED|Failure|Expected|Which is|peak memory above' || true
