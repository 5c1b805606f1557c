#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two builds side by side on the vCard output: generated vCard files converted to vCard
# by whole cardimex-convert processes, pinned to two cores (taskset -c 0,1) and on all,
# run by run interleaved (the order of the two builds alternating) so that both see the
# same load. Prints every time and peak resident size (/usr/bin/time), the medians,
# after/before, and the load average before and after.
#
#   bench/bench_vcard_output.sh BEFORE_BUILD [AFTER_BUILD] [RUNS] [CONTACTS...]
#       (defaults: build, 5, 100000 1000000)
#   VERSION=4.0 bench/bench_vcard_output.sh ...   --vcard-version 4.0 (default: each
#                                                 contact's own)
#   VCF_DIR=/tmp/speed-bench bench/bench_vcard_output.sh ...   take benchCOUNT.vcf from
#                                                 there instead of generating it
#   PIN=6,7 bench/bench_vcard_output.sh ...       the two cores (default 0,1: pick two
#                                                 others when another job is pinned there)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
before=${1:?usage: bench_vcard_output.sh BEFORE_BUILD [AFTER_BUILD] [RUNS] [CONTACTS...]}
after=${2:-$root/build}
runs=${3:-5}
shift $(($# < 3 ? $# : 3))
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(100000 1000000)
shared=$root/../shared/bench
work=${TMPDIR:-/tmp}/cardimex-bench-vcard-output
mkdir -p "$work"
export LC_ALL=C.UTF-8
unset CARDIMEX_CODEPAGE
options=(--overwrite --quiet)
[[ -z ${VERSION:-} ]] || options+=(--vcard-version "$VERSION")

. "$root/bench/timing.sh"
# Wall seconds and peak resident KB of one run: "SECONDS KB".
measured() { # command...
    local start end kb
    start=$(date +%s.%N)
    kb=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1)
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" -v k="$kb" 'BEGIN { printf "%.3f %s\n", b - a, k }'
}

echo "load before the run: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors; two cores: ${PIN:-0,1}"
printf '| %-34s | %-8s | %-8s | %-6s | %-17s |\n' "median of $runs, seconds" before after ratio "peak MiB (before)"
printf '|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..36})" ---------- ---------- -------- -------------------
for count in "${sizes[@]}"; do
    vcf=${VCF_DIR:-$work}/bench$count.vcf
    [[ -s $vcf ]] || python3 "$shared/gen_vcards.py" "$vcf" "$count" >/dev/null
    for cores in two all; do
        pin=()
        [[ $cores == two ]] && pin=(taskset -c "${PIN:-0,1}")
        b="" a="" bk="" ak=""
        for ((i = 1; i <= runs; ++i)); do
            for side in $( ((i % 2)) && echo "before after" || echo "after before"); do
                build=$before
                [[ $side == after ]] && build=$after
                read -r t kb < <(measured "${pin[@]}" "$build/cli/cardimex-convert" "$vcf" -o "$work/$side.vcf" \
                    "${options[@]}")
                if [[ $side == before ]]; then b+=" $t" bk+=" $kb"; else a+=" $t" ak+=" $kb"; fi
            done
        done
        echo "  $count $cores cores before:$b  peak KB:$bk" >&2
        echo "  $count $cores cores after: $a  peak KB:$ak" >&2
        mb=$(echo "$b" | median) ma=$(echo "$a" | median)
        pb=$(echo "$bk" | median) pa=$(echo "$ak" | median)
        printf '| %-34s | %-8s | %-8s | %-6s | %-17s |\n' "$count contacts to vCard, $cores cores" "$mb" "$ma" \
            "$(awk -v a="$ma" -v b="$mb" 'BEGIN { printf "%.2f", a / b }')" \
            "$(awk -v a="$pa" -v b="$pb" 'BEGIN { printf "%.0f (%.0f)", a / 1024, b / 1024 }')"
    done
done
rm -f "$work/before.vcf" "$work/after.vcf"
echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
