#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The deflate of a workbook's parts: makes a generated workbook, takes its sheet and shared
# strings out and runs bench_deflate on them (zlib against libdeflate, one thread). Given
# another build too, then times whole conversions to XLSX of both builds, run by run
# interleaved, on all cores and pinned to two (taskset -c 0,1), and prints the medians.
#
#   bench/bench_deflate.sh [BUILD_DIR] [CONTACTS]                       (build, 100000)
#   bench/bench_deflate.sh BUILD_DIR CONTACTS BEFORE_BUILD [RUNS]       (RUNS: 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
count=${2:-100000}
before=${3:-}
runs=${4:-5}
shared=$root/../shared/bench
work=${TMPDIR:-/tmp}/cardimex-bench-deflate
mkdir -p "$work"
vcf=$work/bench$count.vcf
[[ -s $vcf ]] || python3 "$shared/gen_vcards.py" "$vcf" "$count"
export LC_ALL=C.UTF-8 CARDIMEX_CODEPAGE=1252

if [[ -z $before ]]; then
    rm -rf "$work/parts"
    "$build/cli/cardimex-convert" "$vcf" -o "$work/bench$count.xlsx" --overwrite --quiet
    unzip -q -o "$work/bench$count.xlsx" xl/worksheets/sheet1.xml xl/sharedStrings.xml -d "$work/parts"
    exec "$build/bench/bench_deflate" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
        "$work/parts/xl/worksheets/sheet1.xml" "$work/parts/xl/sharedStrings.xml"
fi

. "$root/bench/timing.sh"
convert() { "$@" "$vcf" -o "$work/out.xlsx" --overwrite --quiet; }
declare -A times
for run in $(seq "$runs"); do
    for pin in all two; do
        prefix=()
        [[ $pin == two ]] && prefix=(taskset -c 0,1)
        for side in before after; do
            dir=$build
            [[ $side == before ]] && dir=$before
            t=$(seconds convert "${prefix[@]}" "$dir/cli/cardimex-convert")
            times[$pin-$side]+="$t "
            echo "run $run, $pin cores, $side: $t s"
        done
    done
done
for pin in all two; do
    b=$(echo "${times[$pin-before]}" | median)
    a=$(echo "${times[$pin-after]}" | median)
    echo "$count contacts to XLSX, $pin cores: before $b s, after $a s (median of $runs), after/before" \
        "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')"
done
