#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the screenshot that the README and the AppStream metainfo show: the window, built
# in build/ (or BUILD_DIR), started under Xvfb on the sample address book, saved as a PNG.
#   scripts/screenshot.sh [OUTPUT.png]        (default docs/screenshot.png)
#   scripts/screenshot.sh --languages [DIR [LANGUAGE...]]
#       the window in English, German and Russian (or the languages named: "default" for
#       English, "fr", "pt-br"...), each as DIR/cardimex-<language>.png (default folder
#       /tmp/cardimex-shots), for checking that translated texts fit; not checked in
# Needs xvfb, x11-apps (xwd), netpbm and a font with CJK letters for the sample's names
# (scripts/install-deps.sh --test installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
program=$build/app/cardimex
[[ -x "$program" ]] || { echo "screenshot: build the cardimex target first ($program)" >&2; exit 1; }

work=$(mktemp -d /tmp/cardimex-screenshot.XXXXXX)
trap 'rm -rf "$work"' EXIT

# shoot OUTPUT.png [LANGUAGE]: the window on the sample file, in the language stored in a
# fresh settings folder (none: the program's own choice).
shoot() {
    local output=$1 language=${2:-}
    rm -rf "$work/config"
    if [[ -n "$language" ]]; then
        mkdir -p "$work/config/cardimex"
        printf '[main]\nlanguage=%s\n' "$language" >"$work/config/cardimex/cardimex.ini"
    fi
    cat >"$work/shoot.sh" <<INNER
set -e
# A fresh settings folder: no stored placement, recent files or language.
export XDG_CONFIG_HOME="$work/config" LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
"$program" "$root/examples/contacts.vcf" &
pid=\$!
for _ in \$(seq 50); do
    xwd -silent -name "Cardimex (\$("$program" --version | cut -d' ' -f2))" -out "$work/window.xwd" 2>/dev/null && break
    sleep 0.2
done
sleep 2 # the contacts listed and painted
xwd -silent -name "Cardimex (\$("$program" --version | cut -d' ' -f2))" -out "$work/window.xwd"
kill \$pid
INNER
    xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/shoot.sh"
    mkdir -p "$(dirname "$output")"
    xwdtopnm "$work/window.xwd" 2>/dev/null | pnmtopng -compression 9 >"$output"
    echo "$output"
}

if [[ "${1:-}" == "--languages" ]]; then
    folder=$(realpath -m "${2:-/tmp/cardimex-shots}")
    languages=("${@:3}")
    ((${#languages[@]})) || languages=(default de ru)
    for language in "${languages[@]}"; do
        shoot "$folder/cardimex-$language.png" "$language"
    done
    exit 0
fi
shoot "$(realpath -m "${1:-$root/docs/screenshot.png}")"
