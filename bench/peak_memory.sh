#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The converter's peak memory (largest resident size, /usr/bin/time) for each output of
# each input, two builds side by side, run by run interleaved, pinned to two cores like
# the other two-core benchmarks; prints the medians in MiB, after/before and twice the
# input's size. An output the converter refuses (XLS beyond 65,535 contacts) shows "-".
#
#   bench/peak_memory.sh BEFORE_BUILD AFTER_BUILD RUNS INPUT.vcf...
#   bench/peak_memory.sh /tmp/before/build build 3 /tmp/speed-bench/bench100000.vcf
set -euo pipefail
before=${1:?usage: peak_memory.sh BEFORE_BUILD AFTER_BUILD RUNS INPUT...}
after=${2:?usage: peak_memory.sh BEFORE_BUILD AFTER_BUILD RUNS INPUT...}
runs=${3:?usage: peak_memory.sh BEFORE_BUILD AFTER_BUILD RUNS INPUT...}
shift 3
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/timing.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/cardimex-peak.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
pin=(taskset -c 0,1)

peak() { # build input extension : KiB, or nothing when the conversion fails
    "${pin[@]}" /usr/bin/time -f '%M' -o "$work/time" "$1/cli/cardimex-convert" "$2" -o "$work/out.$3" \
        --overwrite --quiet >/dev/null 2>&1 && cat "$work/time"
    rm -f "$work/out.$3"
}
mib() { awk '{ printf "%.0f", $1 / 1024 }'; }

printf '| %-28s | %-6s | %-8s | %-8s | %-6s | %-8s |\n' "input (median of $runs)" output before after ratio "2× input"
printf '|%s|%s|%s|%s|%s|%s|\n' ------------------------------ -------- ---------- ---------- -------- ----------
for input in "$@"; do
    twice=$(($(stat -c %s "$input") * 2 / 1048576))
    for extension in csv xlsx xls vcf; do
        b="" a=""
        for ((i = 0; i < runs; i++)); do
            b+=" $(peak "$before" "$input" "$extension" || true)"
            a+=" $(peak "$after" "$input" "$extension" || true)"
        done
        mb=- ma=-
        [[ -z ${b// /} ]] || mb=$(echo "$b" | median | mib)
        [[ -z ${a// /} ]] || ma=$(echo "$a" | median | mib)
        ratio=-
        [[ $mb == - || $ma == - ]] || ratio=$(awk -v a="$ma" -v b="$mb" 'BEGIN { printf "%.2f", a / b }')
        printf '| %-28s | %-6s | %-8s | %-8s | %-6s | %-8s |\n' "$(basename "$input")" "$extension" "$mb" "$ma" "$ratio" "$twice"
    done
done
