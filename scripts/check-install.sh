#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks Cardimex as installed, from an existing build folder (run as root: it installs
# and removes the Debian package):
#   1. cmake --install into a staging folder (DESTDIR): the desktop entry, the AppStream
#      metainfo and the manual pages validate, and the staged cardimex-convert converts
#      the sample with the source and build folders out of its reach;
#   2. the .deb built by scripts/package.sh (dpkg-buildpackage) passes lintian without an
#      error or a warning, each of its programs passes hardening-check, it installs with
#      apt, its cardimex-convert converts, its window starts under a headless Weston
#      (natively on Wayland), and apt removes it without a trace.
#   BUILD_DIR=build scripts/check-install.sh         (JOBS=N: the package build's jobs)
set -euo pipefail
# Output is piped into grep without -q: grep -q stops reading at the first match, and the
# writer, cut off, would fail the pipeline (pipefail) on a busy machine.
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
for f in bin/cardimex bin/cardimex-convert libexec/cardimex/cardimex-convert-core \
         libexec/cardimex/cardimex-update-install share/bash-completion/completions/cardimex-convert \
         share/zsh/vendor-completions/_cardimex-convert share/fish/vendor_completions.d/cardimex-convert.fish \
         share/icons/hicolor/scalable/apps/cardimex.svg share/icons/hicolor/48x48/apps/cardimex.png \
         share/icons/hicolor/256x256/apps/cardimex.png share/man/man1/cardimex.1.gz \
         share/man/man1/cardimex-convert.1.gz; do
    [[ -e "$usr/$f" ]] || fail "not installed: /usr/$f"
done
desktop=$(ls "$usr"/share/applications/*.desktop)
metainfo=$(ls "$usr"/share/metainfo/*.metainfo.xml)
ls "$usr"/share/cardimex/lng/*.lng >/dev/null || fail "no language files installed"
file "$usr/share/icons/hicolor/48x48/apps/cardimex.png" | grep "48 x 48" >/dev/null || fail "the 48 pixel icon is not 48 x 48"

# An optimised build from source is hardened as the package is (CARDIMEX_HARDENING).
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
hardening=$(sed -n 's/^CARDIMEX_HARDENING:[A-Z]*=//p' "$build/CMakeCache.txt")
if [[ $build_type =~ ^(Release|RelWithDebInfo|MinSizeRel)$ && $hardening == ON ]]; then
    step "hardening-check on the staged $build_type programs"
    for program in bin/cardimex bin/cardimex-convert libexec/cardimex/cardimex-convert-core \
        libexec/cardimex/cardimex-update-install; do
        hardening-check --nocfprotection "$usr/$program" >"$work/hardening.txt" \
            || { cat "$work/hardening.txt"; fail "the staged $program is not hardened"; }
    done
fi

step "desktop-file-validate $(basename "$desktop")"
desktop-file-validate "$desktop"
grep -q '^Exec=cardimex %F$' "$desktop" || fail "the desktop entry does not pass files to cardimex"
# "Open with" offers the program for vCard files and for the address lists it reads; each
# type is one the desktop's MIME database knows (a misspelt one matches no file).
for type in text/vcard text/csv text/tab-separated-values application/vnd.ms-excel \
    application/vnd.openxmlformats-officedocument.spreadsheetml.sheet application/vnd.oasis.opendocument.spreadsheet; do
    grep -q "^MimeType=.*\b${type//./\\.};" "$desktop" || fail "the desktop entry does not open $type"
    grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "the metainfo does not provide $type"
done
if [[ -r /usr/share/mime/types ]]; then
    for type in $(sed -n 's/^MimeType=//p' "$desktop" | tr ';' ' '); do
        grep -qxF "$type" /usr/share/mime/types || grep -q "alias type=\"$type\"" /usr/share/mime/packages/*.xml \
            || fail "the desktop entry names $type, which the MIME database does not know"
    done
fi
[[ "$(basename "$desktop" .desktop)" == "$(basename "$metainfo" .metainfo.xml)" ]] \
    || fail "the desktop entry and the metainfo do not share the application id"

step "appstreamcli validate --explain --no-net $(basename "$metainfo")"
# An error or a warning fails; information notes are shown. Those of the default build:
# cid-maybe-not-rdns (the .example domain of the default maker's address) and, with
# AppStream 0.16, unknown-tag developer (the element AppStream 1.0 made the standard; the
# file keeps developer_name for 0.16's readers).
validation=$(appstreamcli validate --explain --no-net "$metainfo" 2>&1) \
    || { echo "$validation"; fail "appstreamcli finds fault with $(basename "$metainfo")"; }
echo "$validation"
grep -Eq '^[EW]:' <<<"$validation" && fail "appstreamcli warns about $(basename "$metainfo")"

step "manual pages"
for page in "$usr"/share/man/man1/*.1.gz; do
    # groff's own warnings (-ww) are what a broken page shows; man -l renders it as users see it.
    warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
    [[ -z "$warnings" ]] || fail "$(basename "$page"): $warnings"
    text=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "man -l $(basename "$page") failed"
    for section in ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
        grep -q "^$section\$" <<<"$text" || fail "$(basename "$page") shows no $section section"
    done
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
"$work/elsewhere/usr/bin/cardimex-convert" --version | grep '^cardimex-convert [0-9]' >/dev/null || fail "no --version"
"$work/elsewhere/usr/bin/cardimex" --version | grep '^cardimex [0-9]' >/dev/null || fail "cardimex has no --version"

step "the Debian package (dpkg-buildpackage)"
deb=$(JOBS=${JOBS:-$(nproc)} PACKAGE_DIR="$work/package" "$root/scripts/package.sh" | tail -n 1)
dpkg-deb --field "$deb" Depends | grep libqt6core6 >/dev/null || fail "the package's dependencies were not computed"
dpkg-deb --field "$deb" Depends | grep qt6-qpa-plugins >/dev/null && fail "the package depends on qt6-qpa-plugins"
dpkg-deb --field "$deb" Recommends | grep qt6-wayland >/dev/null || fail "the package does not recommend qt6-wayland"

step "lintian"
# Errors and warnings fail; information tags and overrides are shown (debian/*.lintian-
# overrides says why each is kept).
lint=$(lintian --display-info --show-overrides "$work/package/"*.changes 2>&1) || true
[[ -z $lint ]] || echo "$lint"
grep -Eq '^[EW]:' <<<"$lint" && fail "lintian reports errors or warnings (above)"

step "hardening-check"
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
# Control-flow protection is left out: Debian 12's C library start files carry no CET note,
# so no program linked on it passes that test.
for program in usr/bin/cardimex usr/bin/cardimex-convert usr/libexec/cardimex/cardimex-convert-core \
    usr/libexec/cardimex/cardimex-update-install; do
    hardening-check --nocfprotection "$unpacked/$program" >"$work/hardening.txt" \
        || { cat "$work/hardening.txt"; fail "/$program is not hardened"; }
    echo "/$program: $(grep -c ': yes' "$work/hardening.txt") of the checks pass"
done
file "$unpacked/usr/bin/cardimex-convert" | grep 'dynamically linked' >/dev/null || fail "cardimex-convert is linked statically"

step "apt-get install"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q "$deb" >/dev/null
trap 'apt-get remove -y -q cardimex >/dev/null 2>&1 || true; cleanup' EXIT
listed=$(dpkg -L cardimex)
for f in /usr/bin/cardimex /usr/bin/cardimex-convert /usr/libexec/cardimex/cardimex-convert-core \
         /usr/libexec/cardimex/cardimex-update-install /usr/share/bash-completion/completions/cardimex-convert \
         /usr/share/zsh/vendor-completions/_cardimex-convert \
         /usr/share/fish/vendor_completions.d/cardimex-convert.fish \
         "/usr/share/applications/$(basename "$desktop")" \
         /usr/share/icons/hicolor/scalable/apps/cardimex.svg /usr/share/icons/hicolor/48x48/apps/cardimex.png \
         "/usr/share/metainfo/$(basename "$metainfo")" /usr/share/cardimex/lng/de.lng \
         /usr/share/man/man1/cardimex.1.gz /usr/share/man/man1/cardimex-convert.1.gz \
         /usr/share/doc/cardimex/copyright /usr/share/doc/cardimex/changelog.Debian.gz; do
    grep -qx "$f" <<<"$listed" || fail "dpkg -L cardimex does not list $f"
done
(
    cd "$work/run"
    /usr/bin/cardimex-convert --help | grep -- '--output' >/dev/null || fail "the installed cardimex-convert --help"
    /usr/bin/cardimex-convert contacts.vcf -o installed.csv --quiet
    cmp -s contacts.csv installed.csv || fail "the installed converter's CSV differs from the staged one's"
)
/usr/bin/cardimex --version | grep '^cardimex [0-9]' >/dev/null || fail "the installed cardimex --version"

step "the installed window under a headless Weston"
# A compositor of its own, on a socket in a private runtime folder; the window must come
# up through Qt's Wayland plugin (no X server exists here to fall back on).
runtime=$work/runtime
mkdir -m 700 "$runtime"
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=cardimex-check --idle-time=0 \
    --no-config >"$work/weston.log" 2>&1 &
weston_pid=$!
stop_weston() { kill "$weston_pid" 2>/dev/null || true; wait "$weston_pid" 2>/dev/null || true; }
trap 'stop_weston; apt-get remove -y -q cardimex >/dev/null 2>&1 || true; cleanup' EXIT
for _ in $(seq 100); do
    [[ -S $runtime/cardimex-check ]] && break
    kill -0 "$weston_pid" 2>/dev/null || { cat "$work/weston.log"; fail "weston did not start"; }
    sleep 0.1
done
[[ -S $runtime/cardimex-check ]] || fail "weston opened no socket"
mkdir "$work/home"
wayland=(env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=cardimex-check QT_QPA_PLATFORM=wayland
         HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config")
"${wayland[@]}" /usr/bin/cardimex --version | grep '^cardimex [0-9]' >/dev/null || fail "cardimex --version under Weston"
# The client's side of the protocol (WAYLAND_DEBUG) shows the main window made, titled
# and drawn; then the program is asked to end, as a session does at logout.
"${wayland[@]}" WAYLAND_DEBUG=client /usr/bin/cardimex "$work/run/contacts.vcf" >"$work/window.out" \
    2>"$work/window.log" &
window_pid=$!
for _ in $(seq 300); do
    grep -q 'xdg_toplevel@[0-9]*\.set_title("Cardimex' "$work/window.log" \
        && grep -q 'wl_surface@[0-9]*\.commit()' "$work/window.log" && break
    kill -0 "$window_pid" 2>/dev/null || break
    sleep 0.1
done
shown=0
grep -q 'xdg_toplevel@[0-9]*\.set_title("Cardimex' "$work/window.log" && shown=1
kill -TERM "$window_pid" 2>/dev/null || true
status=0
wait "$window_pid" || status=$?
if [[ $shown -ne 1 ]]; then
    grep -v '^\[' "$work/window.log" >&2 || true
    fail "the window did not come up under Weston (exit status $status)"
fi
# Ended by the signal (143), not by a crash or an error of its own.
[[ $status -eq 0 || $status -eq 143 ]] || fail "the window ended with status $status under Weston"
# Qt's notes on what Wayland does not offer (window activation, placement) are no fault;
# a plugin that does not load, or a connection that fails, is.
if grep -v '^\[' "$work/window.log" | grep -Eiq 'qt\.qpa\.plugin|could not|failed|error'; then
    grep -v '^\[' "$work/window.log" >&2
    fail "the window complained under Weston"
fi
stop_weston
echo "the window came up on Wayland: $(grep -o 'set_title("[^"]*")' "$work/window.log" | head -n 1)"

step "apt-get remove"
apt-get remove -y -q cardimex >/dev/null
trap cleanup EXIT
for gone in /usr/bin/cardimex /usr/bin/cardimex-convert /usr/libexec/cardimex /usr/share/cardimex \
            "/usr/share/applications/$(basename "$desktop")" "/usr/share/metainfo/$(basename "$metainfo")"; do
    [[ ! -e $gone ]] || fail "$gone is left after apt-get remove"
done
dpkg-query -W -f='${Status}' cardimex 2>/dev/null | grep "install ok installed" >/dev/null && fail "cardimex still installed"
echo "check-install: all checks passed"
