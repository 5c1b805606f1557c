#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs every test: the normal build, then the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
#   scripts/test.sh              both configurations
#   SANITIZE=0 scripts/test.sh   the normal build only
#   FUZZ=0 scripts/test.sh       without the fuzz targets' run
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --test
if [[ -x "$root/../shared/tools/install-validators.sh" ]]; then
    "$root/../shared/tools/install-validators.sh" >/dev/null
fi
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

BUILD_DIR="$root/build" "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
BUILD_DIR="$root/build" "$root/scripts/check-install.sh"

# The fuzz targets (clang, libFuzzer, build-fuzz): each replays its checked-in corpus, then
# fuzzes for 30 s. FUZZ=0 leaves them out.
if [[ "${FUZZ:-1}" != "0" ]]; then
    "$root/scripts/fuzz.sh" --ci 30
fi

if [[ "${SANITIZE:-1}" != "0" ]]; then
    BUILD_DIR="$root/build-asan" "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Debug -DCARDIMEX_SANITIZE=ON \
        -DCARDIMEX_BUILD_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
fi
