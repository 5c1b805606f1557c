#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two builds side by side, run by run interleaved so that both see the same load: the
# conversions of the earlier benchmarks (100,000 contacts to CSV and XLSX, 60,000 to
# XLS, whole cardimex-convert processes), the load alone (bench_vcard_load) and the
# window's open (bench_open_window). Prints every time, the medians and after/before.
#
#   bench/bench_before_after.sh BEFORE_BUILD [AFTER_BUILD] [RUNS]   (defaults: build, 5)
#
# BEFORE_BUILD is another checkout's build folder, e.g. of the previous release:
#   git worktree add /tmp/before v1.0 && cmake -S /tmp/before -B /tmp/before/build -G Ninja \
#       -DCARDIMEX_BUILD_TESTS=OFF && cmake --build /tmp/before/build
#
#   PIN=0,1 bench/bench_before_after.sh ...      pins every run to those processors
#   CASES="load load1m csv csv1m" bench/...      only these cases (the 1,000,000-contact
#       ones, load1m and csv1m, run only when named)
#   INPUTS=/some/folder bench/...                takes benchNNN.vcf from there, made if missing
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
before=${1:?usage: bench_before_after.sh BEFORE_BUILD [AFTER_BUILD] [RUNS]}
after=${2:-$root/build}
runs=${3:-5}
shared=$root/../shared/bench
work=${TMPDIR:-/tmp}/cardimex-bench-before-after
inputs=${INPUTS:-$work}
mkdir -p "$work"
read -ra cases <<<"${CASES:-csv xlsx xls load window}"
counts=()
for c in "${cases[@]}"; do
    case $c in
    xls) counts+=(60000) ;;
    *1m) counts+=(1000000) ;;
    *) counts+=(100000) ;;
    esac
done
for count in $(printf '%s\n' "${counts[@]}" | sort -u); do
    [[ -s $inputs/bench$count.vcf ]] || python3 "$shared/gen_vcards.py" "$inputs/bench$count.vcf" "$count"
done
pin=()
[[ -n ${PIN:-} ]] && pin=(taskset -c "$PIN")
export LC_ALL=C.UTF-8 CARDIMEX_CODEPAGE=1252 QT_QPA_PLATFORM=offscreen

. "$root/bench/timing.sh"
# The figure a benchmark program prints on the line that starts with its first argument.
printed() { # prefix awk-field command...
    local prefix=$1 field=$2
    shift 2
    "$@" 2>/dev/null | awk -v p="$prefix" -v f="$field" 'index($0, p) == 1 { print $f; exit }'
}

convert() { "${pin[@]}" "$1/cli/cardimex-convert" "$2" -o "$3" --overwrite --quiet; }
load() { printed "load time:" 4 "${pin[@]}" "$1/bench/bench_vcard_load" "$2" /dev/null 1; }
open_window() { printed "best open" 7 "${pin[@]}" "$1/bench/bench_open_window" "$inputs/bench100000.vcf" 1; }

describe() {
    case $1 in
    csv) echo "100,000 contacts to CSV (cardimex-convert)" ;;
    csv1m) echo "1,000,000 contacts to CSV (cardimex-convert)" ;;
    xlsx) echo "100,000 contacts to XLSX (cardimex-convert)" ;;
    xls) echo "60,000 contacts to XLS (cardimex-convert)" ;;
    load) echo "load 100,000 contacts (bench_vcard_load)" ;;
    load1m) echo "load 1,000,000 contacts (bench_vcard_load)" ;;
    window) echo "open 100,000 contacts in the window (bench_open_window)" ;;
    esac
}
one() { # case build : seconds
    case $1 in
    csv) seconds convert "$2" "$inputs/bench100000.vcf" "$work/out.csv" ;;
    csv1m) seconds convert "$2" "$inputs/bench1000000.vcf" "$work/out.csv" ;;
    xlsx) seconds convert "$2" "$inputs/bench100000.vcf" "$work/out.xlsx" ;;
    xls) seconds convert "$2" "$inputs/bench60000.vcf" "$work/out.xls" ;;
    load) load "$2" "$inputs/bench100000.vcf" ;;
    load1m) load "$2" "$inputs/bench1000000.vcf" ;;
    window) open_window "$2" ;;
    esac
}

printf '| %-56s | %-8s | %-8s | %-6s |\n' "benchmark (median of $runs, seconds)" before after ratio
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..58})" ---------- ---------- --------
for c in "${cases[@]}"; do
    b="" a=""
    for ((i = 1; i <= runs; ++i)); do
        b+=" $(one "$c" "$before")"
        a+=" $(one "$c" "$after")"
    done
    echo "  $c before:$b" >&2
    echo "  $c after: $a" >&2
    mb=$(echo "$b" | median)
    ma=$(echo "$a" | median)
    printf '| %-56s | %-8s | %-8s | %-6s |\n' "$(describe "$c")" "$mb" "$ma" \
        "$(awk -v a="$ma" -v b="$mb" 'BEGIN { printf "%.2f", a / b }')"
done
