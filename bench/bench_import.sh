#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Address lists to vCard 3.0, side by side with a Python peer (bench/py_import_peer.py:
# the csv module or openpyxl, and vobject, as a user would write it): a generated vCard
# file becomes our google CSV and an XLSX workbook of the same columns, and each is
# converted by cardimex-convert and by the peer, whole processes, interleaved run by run.
# Prints every time, the medians, the ratio of the medians, and each side's peak memory
# (maximum resident set) against the size of the input.
#
#   bench/bench_import.sh [BUILD_DIR] [CONTACTS] [RUNS]     (defaults: build, 100000, 3)
#
# Needs ../shared/bench/gen_vcards.py and Debian's python3-vobject and python3-openpyxl
# (scripts/install-deps.sh --test).
#
# Measured on a 15-core machine (100,000 rows, 3 runs, medians): the google CSV (37.6 MiB)
# in 1.31 s against the peer's 21.7 s (16.5x), peak 81 MiB (2.2x the input) against 14 MiB;
# the XLSX (15.1 MiB, 93 MiB of XML inflated) in 2.39 s against 29.6 s (12.4x), peak
# 107 MiB (7.1x) against openpyxl's 119 MiB. Each row becomes its card as it is read, and
# only the cards' text (43 MiB here) and display names are held for the sort by display
# name; the peer writes each card as it reads its row, in file order, so holds one row.
# Holding every row and then every contact, as before, the peaks were 214 MiB and
# 314 MiB, in 1.07 s and 2.29 s: there the cards were made on the worker pool, here on
# the reading thread (on the pool they took longer, see TVCardTexts::flush). Beyond the
# cards, the XLSX peak holds the shared strings (24 MB as UTF-8), the pieces of sheet XML
# read on the worker threads, and the process itself (15 MiB).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
count=${2:-100000}
runs=${3:-3}
shared=$root/../shared/bench
work=${TMPDIR:-/tmp}/cardimex-bench-import
mkdir -p "$work"
vcf=$work/bench$count.vcf
[[ -s $vcf ]] || /usr/bin/python3 "$shared/gen_vcards.py" "$vcf" "$count" >/dev/null
export LC_ALL=C.UTF-8 CARDIMEX_CODEPAGE=1252
convert=$build/cli/cardimex-convert
"$convert" "$vcf" -o "$work/google.csv" --layout google --overwrite --quiet
"$convert" "$vcf" -o "$work/google.xlsx" --layout google --overwrite --quiet

. "$root/bench/timing.sh"
# peak COMMAND...: the largest resident set of the command and the processes it waited
# for, in MiB (GNU time's %M).
peak() {
    /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null 2>&1
    awk '{ printf "%.0f", $1 / 1024 }' "$work/peak"
}
mib() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1048576 }'; }

for input in csv:csv xlsx:openpyxl; do
    extension=${input%%:*}
    reader=${input##*:}
    source=$work/google.$extension
    ours_times="" peer_times=""
    for ((i = 1; i <= runs; ++i)); do
        peer_times+=" $(seconds /usr/bin/python3 "$root/bench/py_import_peer.py" "$reader" "$source" "$work/peer.vcf")"
        ours_times+=" $(seconds "$convert" "$source" -o "$work/ours.vcf" --vcard-version 3.0 --overwrite --quiet)"
    done
    ours=$(echo "$ours_times" | median)
    theirs=$(echo "$peer_times" | median)
    ours_peak=$(peak "$convert" "$source" -o "$work/ours.vcf" --vcard-version 3.0 --overwrite --quiet)
    peer_peak=$(peak /usr/bin/python3 "$root/bench/py_import_peer.py" "$reader" "$source" "$work/peer.vcf")
    echo "$extension input ($count rows, $(mib "$source") MiB) to vCard 3.0"
    echo "  cardimex-convert:${ours_times}  median $ours s, peak $ours_peak MiB"
    echo "  py_import_peer.py $reader + vobject:${peer_times}  median $theirs s, peak $peer_peak MiB"
    echo "  ratio of the medians: $(awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "%.1f", a / b }'); our peak" \
        "$(awk -v p="$ours_peak" -v s="$(mib "$source")" 'BEGIN { printf "%.1f", p / s }')x the input"
    echo "  contacts written: ours $(grep -c '^BEGIN:VCARD' "$work/ours.vcf"), peer's $(grep -c '^BEGIN:VCARD' "$work/peer.vcf")"
done
