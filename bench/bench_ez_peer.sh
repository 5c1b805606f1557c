#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Side by side in one run: cardimex-convert against the ez-vcard peer (Java,
# ../shared/bench/ez_peer/run.sh), and optionally an earlier build of ours, on generated
# vCard files to CSV and XLSX (the peer writes XLS where its XLSX writer fails). Every
# process is pinned to the same two cores (taskset -c 0,1, the machine most users and
# the CI have) and the runs are interleaved, so that all see the same load. Prints
# every time, the medians, the peer's median over ours, and our peak memory (the
# largest resident size, /usr/bin/time) against twice the input's size.
#
#   bench/bench_ez_peer.sh [BUILD_DIR] [RUNS] [CONTACTS...]
#       (defaults: build, 5, 100000 1000000)
#   BEFORE=OTHER_BUILD bench/bench_ez_peer.sh ...   adds an earlier build's column
#
# The CSV is UTF-8 with a byte-order mark, what both write in a UTF-8 locale.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
shift $(($# < 2 ? $# : 2))
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(100000 1000000)
before=${BEFORE:-}
shared=$root/../shared/bench
peer=$shared/ez_peer/run.sh
[[ -x $peer ]] || {
    echo "bench_ez_peer.sh: the ez-vcard peer $peer is missing" >&2
    exit 1
}
work=${TMPDIR:-/tmp}/cardimex-bench-ez-peer
mkdir -p "$work"
export LC_ALL=C.UTF-8
unset CARDIMEX_CODEPAGE
pin=(taskset -c 0,1)
[[ -s $work/probe.vcf ]] || python3 "$shared/gen_vcards.py" "$work/probe.vcf" 10 >/dev/null

# Wall seconds and peak resident KB of one run: "SECONDS KB".
measured() { # command...
    local start end kb
    start=$(date +%s.%N)
    kb=$(/usr/bin/time -f %M "${pin[@]}" "$@" 2>&1 >/dev/null | tail -n 1)
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" -v k="$kb" 'BEGIN { printf "%.3f %s\n", b - a, k }'
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

echo "load before the run: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
printf '| %-28s | %-9s | %-9s |' "median of $runs, seconds" "ez-vcard" "cardimex"
[[ -n $before ]] && printf ' %-9s |' "before"
printf ' %-6s | %-14s | %-9s |\n' "ratio" "peak MiB" "2× input"
for count in "${sizes[@]}"; do
    vcf=$work/bench$count.vcf
    [[ -s $vcf ]] || python3 "$shared/gen_vcards.py" "$vcf" "$count" >/dev/null
    input_mib=$(awk -v b="$(stat -L -c %s "$vcf")" 'BEGIN { printf "%.1f", 2 * b / 1048576 }')
    for format in csv xlsx; do
        peer_format=$format
        # The peer's XLSX writer fails with Debian 12's Apache POI: it writes XLS then.
        if [[ $format == xlsx ]] && ! "$peer" xlsx "$work/probe.vcf" "$work/probe.xlsx" >/dev/null 2>&1; then
            peer_format=xls
        fi
        theirs="" mine="" earlier="" peak="" earlier_peak=""
        for ((i = 1; i <= runs; ++i)); do
            read -r t _ < <(measured "$peer" "$peer_format" "$vcf" "$work/peer.$peer_format")
            theirs+=" $t"
            # The run right after the peer's touches memory the peer just gave back, which
            # costs more: the two builds take that place in turn.
            for side in $( ((i % 2)) && echo "ours before" || echo "before ours"); do
                if [[ $side == ours ]]; then
                    read -r t kb < <(measured "$build/cli/cardimex-convert" "$vcf" -o "$work/ours.$format" --overwrite --quiet)
                    mine+=" $t" peak+=" $kb"
                elif [[ -n $before ]]; then
                    read -r t kb < <(measured "$before/cli/cardimex-convert" "$vcf" -o "$work/before.$format" --overwrite --quiet)
                    earlier+=" $t" earlier_peak+=" $kb"
                fi
            done
        done
        {
            echo "  $count $format ez-vcard ($peer_format):$theirs"
            echo "  $count $format cardimex:$mine  peak KB:$peak"
            [[ -z $before ]] || echo "  $count $format before:  $earlier  peak KB:$earlier_peak"
        } >&2
        m_theirs=$(echo "$theirs" | median)
        m_mine=$(echo "$mine" | median)
        peak_mib=$(echo "$peak" | tr ' ' '\n' | grep . | sort -g | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }')
        label="$count contacts to $format"
        [[ $peer_format == "$format" ]] || label+=" (peer: $peer_format)"
        printf '| %-28s | %-9s | %-9s |' "$label" "$m_theirs" "$m_mine"
        if [[ -n $before ]]; then
            earlier_mib=$(echo "$earlier_peak" | tr ' ' '\n' | grep . | sort -g | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }')
            printf ' %-9s |' "$(echo "$earlier" | median)"
            peak_mib="$peak_mib (before $earlier_mib)"
        fi
        printf ' %-6s | %-14s | %-9s |\n' "$(awk -v a="$m_theirs" -v b="$m_mine" 'BEGIN { printf "%.1f", a / b }')" \
            "$peak_mib" "$input_mib"
    done
done
echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
