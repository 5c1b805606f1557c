#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Side by side on one generated vCard file: cardimex-convert to XLSX and to XLS against
# the Python peers (vobject + xlsxwriter, vobject + xlwt) of ../shared/bench, whole
# processes timed the same way, interleaved run by run so that both see the same load.
# Prints every time, the medians and the ratio of the medians.
#
#   bench/bench_peer_ratio.sh [BUILD_DIR] [CONTACTS] [RUNS]     (defaults: build, 10000, 5)
#
# Each of our runs follows a peer run of several seconds, as in a one-off comparison;
# memory the system has not handed out for a while costs more to touch on a virtual
# machine, so these times are above those of back-to-back runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
count=${2:-10000}
runs=${3:-5}
shared=$root/../shared/bench
work=${TMPDIR:-/tmp}/cardimex-bench-peer
mkdir -p "$work"
vcf=$work/bench$count.vcf
[[ -s $vcf ]] || python3 "$shared/gen_vcards.py" "$vcf" "$count"

export LC_ALL=C.UTF-8 CARDIMEX_CODEPAGE=1252
. "$root/bench/timing.sh"

for format in xlsx:xlsxwriter xls:xlwt; do
    extension=${format%%:*}
    peer=${format##*:}
    ours_times="" peer_times=""
    for ((i = 1; i <= runs; ++i)); do
        peer_times+=" $(seconds /usr/bin/python3 "$shared/py_peer.py" "$peer" "$vcf" "$work/peer.$extension")"
        ours_times+=" $(seconds "$build/cli/cardimex-convert" "$vcf" -o "$work/ours.$extension" --overwrite --quiet)"
    done
    ours=$(echo "$ours_times" | median)
    theirs=$(echo "$peer_times" | median)
    echo "$extension, $count contacts"
    echo "  cardimex-convert:${ours_times}  median $ours s"
    echo "  py_peer.py $peer:${peer_times}  median $theirs s"
    echo "  ratio of the medians: $(awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "%.1f", a / b }')"
done
