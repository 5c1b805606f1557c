#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs every test: the format check, the normal build
# (warnings are errors), the install check, the fixed fuzz runs, then the whole suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer. Each phase's time is printed.
#   scripts/test.sh              everything
#   SANITIZE=0 scripts/test.sh   without the sanitizer build
#   FUZZ=0 scripts/test.sh       without the fuzz targets' run
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
phase_start=$SECONDS
# phase NAME: the time of the phase that just ended.
phase() {
    printf '== test.sh: %s took %d s (%d s in all)\n' "$1" $((SECONDS - phase_start)) $((SECONDS - started))
    phase_start=$SECONDS
}

"$root/scripts/install-deps.sh" --test
if [[ -x "$root/../shared/tools/install-validators.sh" ]]; then
    "$root/../shared/tools/install-validators.sh" >/dev/null
fi
phase "installing what is missing"
"$root/scripts/check-format.sh"
phase "the format check"

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
BUILD_DIR="$root/build" "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCARDIMEX_WERROR=ON
phase "the build"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
phase "the tests"
BUILD_DIR="$root/build" "$root/scripts/check-install.sh"
phase "the install check"

# The fuzz targets (clang, libFuzzer, build-fuzz): every checked-in seed and saved crash,
# then a fixed number of inputs from a fixed seed for each target. FUZZ=0 leaves them out.
if [[ "${FUZZ:-1}" != "0" ]]; then
    "$root/scripts/fuzz.sh" --ci
    phase "the fuzz targets"
fi

if [[ "${SANITIZE:-1}" != "0" ]]; then
    BUILD_DIR="$root/build-asan" "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Debug -DCARDIMEX_SANITIZE=ON \
        -DCARDIMEX_BUILD_BENCH=OFF -DCARDIMEX_WERROR=ON
    phase "the sanitizer build"
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
    phase "the tests under the sanitizers"
fi
