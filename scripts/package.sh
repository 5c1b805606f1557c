#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of Cardimex with dpkg-buildpackage (debian/: debhelper, the
# flags of dpkg-buildflags, no test suite) from a copy of the source tree, so that the
# checkout gets no build products; the .deb, its debug symbols, .buildinfo and .changes
# land in PACKAGE_DIR, and the last line printed is the .deb's path.
#   scripts/package.sh                     -> build/package/cardimex_<version>-<revision>_<arch>.deb
#   PACKAGE_DIR=... JOBS=4 scripts/package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${PACKAGE_DIR:-$root/build/package}
jobs=${JOBS:-$(nproc)}
work=$(mktemp -d /tmp/cardimex-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
src=$work/cardimex-${version%-*}
mkdir -p "$src"
# What the checkout holds (committed or not, without what git ignores: build folders);
# a tree without git is copied without its build folders.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$root" ls-files -z --cached --others --exclude-standard |
        (cd "$root" && xargs -0 stat --printf='%n\0' 2>/dev/null) | tar -C "$root" -c --null -T - |
        tar -C "$src" -x
else
    tar -C "$root" -c --exclude='./build*' --exclude=./.git . | tar -C "$src" -x
fi

(cd "$src" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) || {
    tail -n 40 "$work/build.log" >&2
    echo "package.sh: dpkg-buildpackage failed (the last lines above)" >&2
    exit 1
}
mkdir -p "$out"
rm -f "$out"/cardimex_* "$out"/cardimex-dbgsym_*
mv "$work"/cardimex_* "$work"/cardimex-dbgsym_* "$out"/
ls "$out"/cardimex_*.deb
