#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks Cardimex as installed, from an existing build folder (run as root: it installs
# and removes the Debian package):
#   1. cmake --install into a staging folder (DESTDIR): the desktop entry, the AppStream
#      metainfo and the manual pages validate, and the staged cardimex-convert converts
#      the sample with the source and build folders out of its reach;
#   2. the .deb built by scripts/package.sh installs with apt, its cardimex-convert
#      answers --help and converts, dpkg -L lists the desktop files, and it is removed.
#   BUILD_DIR=build scripts/check-install.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
work=$(mktemp -d /tmp/cardimex-check-install.XXXXXX)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "check-install: $*" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || fail "run as root: the checks install and remove the Debian package"
step() { echo "== $*"; }

cmake --build "$build" --target cardimex cardimex-convert cardimex-convert-core cardimex_desktop_files \
    cardimex_language_files >/dev/null

step "install into a staging folder"
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
usr=$stage/usr
for f in bin/cardimex bin/cardimex-convert lib/cardimex/cardimex-convert-core \
         share/icons/hicolor/scalable/apps/cardimex.svg share/icons/hicolor/48x48/apps/cardimex.png \
         share/icons/hicolor/256x256/apps/cardimex.png share/man/man1/cardimex.1.gz \
         share/man/man1/cardimex-convert.1.gz; do
    [[ -e "$usr/$f" ]] || fail "not installed: /usr/$f"
done
desktop=$(ls "$usr"/share/applications/*.desktop)
metainfo=$(ls "$usr"/share/metainfo/*.metainfo.xml)
ls "$usr"/share/cardimex/lng/*.lng >/dev/null || fail "no language files installed"
file "$usr/share/icons/hicolor/48x48/apps/cardimex.png" | grep -q "48 x 48" || fail "the 48 pixel icon is not 48 x 48"

step "desktop-file-validate $(basename "$desktop")"
desktop-file-validate "$desktop"
grep -q '^Exec=cardimex %F$' "$desktop" || fail "the desktop entry does not pass files to cardimex"
[[ "$(basename "$desktop" .desktop)" == "$(basename "$metainfo" .metainfo.xml)" ]] \
    || fail "the desktop entry and the metainfo do not share the application id"

step "appstreamcli validate --no-net $(basename "$metainfo")"
appstreamcli validate --no-net "$metainfo"

step "manual pages"
for page in "$usr"/share/man/man1/*.1.gz; do
    # groff's own warnings (-ww) are what a broken page shows; man -l renders it as users see it.
    warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
    [[ -z "$warnings" ]] || fail "$(basename "$page"): $warnings"
    text=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "man -l $(basename "$page") failed"
    grep -q "EXIT STATUS" <<<"$text" || fail "$(basename "$page") shows no EXIT STATUS section"
done

step "the staged converter, away from the source and build folders"
mkdir "$work/run"
cp "$root/examples/contacts.vcf" "$work/run/"
# The converter runs from a copy of the staged tree under a fresh name, from the sample's
# folder, with a clean environment and the source and build folders hidden behind empty
# ones (a private mount namespace): what it needs must be installed.
cp -a "$stage" "$work/elsewhere"
cat >"$work/convert-hidden.sh" <<INNER
set -e
for hidden in "$build" "$root"; do # the build folder first: it may lie inside the source
    mount -t tmpfs -o ro,size=1k cardimex-hidden "\$hidden"
done
[ -z "\$(ls -A "$root")" ]
cd "$work/run"
for output in contacts.xlsx contacts.csv; do
    env -i PATH=/usr/bin:/bin HOME="$work/run" LC_ALL=C.UTF-8 \
        "$work/elsewhere/usr/bin/cardimex-convert" contacts.vcf -o "\$output" --quiet
done
INNER
if unshare --mount --propagation private true 2>/dev/null; then
    unshare --mount --propagation private sh "$work/convert-hidden.sh"
else
    echo "(no private mount namespace here: the source folder stays visible)"
    sed -i '/mount -t tmpfs/d; /ls -A/d' "$work/convert-hidden.sh"
    sh "$work/convert-hidden.sh"
fi
[[ -s "$work/run/contacts.xlsx" ]] || fail "the staged converter wrote no workbook"
rows=$(grep -c . "$work/run/contacts.csv")
contacts=$(grep -c '^BEGIN:VCARD' "$root/examples/contacts.vcf")
[[ "$rows" -eq $((contacts + 1)) ]] || fail "the staged converter wrote $rows lines for $contacts contacts"
"$work/elsewhere/usr/bin/cardimex-convert" --version | grep -q '^cardimex-convert [0-9]' || fail "no --version"
"$work/elsewhere/usr/bin/cardimex" --version | grep -q '^cardimex [0-9]' || fail "cardimex has no --version"

step "the Debian package"
deb=$(BUILD_DIR=$build PACKAGE_DIR="$work/package" "$root/scripts/package.sh" | tail -n 1)
dpkg-deb --field "$deb" Depends | grep -q libqt6core6 || fail "the package's dependencies were not computed"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q "$deb" >/dev/null
trap 'apt-get remove -y -q cardimex >/dev/null 2>&1 || true; cleanup' EXIT
listed=$(dpkg -L cardimex)
for f in /usr/bin/cardimex /usr/bin/cardimex-convert "/usr/share/applications/$(basename "$desktop")" \
         /usr/share/icons/hicolor/scalable/apps/cardimex.svg /usr/share/icons/hicolor/48x48/apps/cardimex.png \
         "/usr/share/metainfo/$(basename "$metainfo")" /usr/share/cardimex/lng/de.lng \
         /usr/share/man/man1/cardimex.1.gz /usr/share/man/man1/cardimex-convert.1.gz; do
    grep -qx "$f" <<<"$listed" || fail "dpkg -L cardimex does not list $f"
done
(
    cd "$work/run"
    /usr/bin/cardimex-convert --help | grep -q -- '--output' || fail "the installed cardimex-convert --help"
    /usr/bin/cardimex-convert contacts.vcf -o installed.csv --quiet
    cmp -s contacts.csv installed.csv || fail "the installed converter's CSV differs from the staged one's"
)
/usr/bin/cardimex --version | grep -q '^cardimex [0-9]' || fail "the installed cardimex --version"

step "remove the package"
apt-get remove -y -q cardimex >/dev/null
trap cleanup EXIT
[[ ! -e /usr/bin/cardimex-convert && ! -e /usr/lib/cardimex ]] || fail "files left after apt-get remove"
dpkg-query -W -f='${Status}' cardimex 2>/dev/null | grep -q "install ok installed" && fail "cardimex still installed"
echo "check-install: all checks passed"
