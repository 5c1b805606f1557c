#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the checks of .clang-tidy (bug-prone constructs, avoidable copies) over every C++
# source of the tree, with the compile commands of a configured build folder (build/, or
# BUILD_DIR). Fails on any finding.
#   scripts/tidy.sh [FILE-REGEX]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
[[ -f $build/compile_commands.json ]] || BUILD_DIR="$build" "$root/scripts/build.sh" >/dev/null
filter=${1:-"^$root/(platform|vcard|zip|workbook|convert|app|cli|localization|update|tests|bench)/.*\\.cpp\$"}
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "$filter"
