#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of Cardimex (cardimex_<version>_<arch>.deb) with CPack from an
# existing build folder, building first what the package holds.
#   scripts/package.sh                 build/ -> build/package/
#   BUILD_DIR=... PACKAGE_DIR=... scripts/package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=${PACKAGE_DIR:-$build/package}
if [[ ! -f "$build/CPackConfig.cmake" ]]; then
    cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target cardimex cardimex-convert cardimex-convert-core cardimex_desktop_files \
    cardimex_language_files
mkdir -p "$out"
rm -f "$out"/cardimex_*.deb
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls "$out"/cardimex_*.deb
