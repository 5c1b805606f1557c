#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whether the starter's heap settings pay: cardimex-convert (the starter, which sets
# glibc's heap tunables and starts the core) against cardimex-convert-core started
# directly, converting 100,000 generated contacts to CSV and XLSX. The runs interleave
# (starter, core, starter, core, ...) so that both see the same load; each is one
# hyperfine run of a whole process. Prints every time and the medians.
#   bench/bench_starter.sh [BUILD_DIR] [ROUNDS]        (defaults: build, 5)
#   FOLLOW="COMMAND" bench/bench_starter.sh ...  runs COMMAND (untimed) before each run,
#       as when the conversion follows another program; the order of starter and core
#       alternates then, since the run right after COMMAND pays for the memory it freed
#   PIN="0,1" bench/bench_starter.sh ...          pins every run to those processors
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-5}
shared=$root/../shared/bench
work=${TMPDIR:-/tmp}/cardimex-bench-starter
mkdir -p "$work"
input=$work/bench100000.vcf
if [[ ! -s $input ]]; then
    [[ -f $shared/gen_vcards.py ]] || { echo "bench_starter: needs ../shared/bench/gen_vcards.py" >&2; exit 1; }
    python3 "$shared/gen_vcards.py" "$input" 100000
fi
command -v hyperfine >/dev/null || { echo "bench_starter: needs hyperfine" >&2; exit 1; }
export LC_ALL=C.UTF-8 CARDIMEX_CODEPAGE=1252
declare -A times
for ((round = 1; round <= rounds; ++round)); do
    for format in csv xlsx; do
        order="starter core"
        [[ -n ${FOLLOW:-} ]] && ((round % 2 == 0)) && order="core starter"
        for program in $order; do
            exe=$build/cli/cardimex-convert
            [[ $program == core ]] && exe=$build/cli/cardimex-convert-core
            [[ -n ${PIN:-} ]] && exe="taskset -c $PIN $exe"
            [[ -z ${FOLLOW:-} ]] || bash -c "$FOLLOW" >/dev/null 2>&1 || true
            hyperfine -N --runs 1 --export-json "$work/run.json" \
                "$exe $input -o $work/out.$format --overwrite --quiet" >/dev/null 2>&1
            t=$(python3 -c 'import json,sys; print("%.3f" % json.load(open(sys.argv[1]))["results"][0]["mean"])' \
                "$work/run.json")
            printf '%d %-4s %-7s %s s\n' "$round" "$format" "$program" "$t"
            times[$format.$program]+="$t "
        done
    done
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for format in csv xlsx; do
    s=$(median <<<"${times[$format.starter]}")
    c=$(median <<<"${times[$format.core]}")
    printf 'median %-4s starter %s s, core alone %s s, starter/core %.3f\n' "$format" "$s" "$c" \
        "$(awk -v s="$s" -v c="$c" 'BEGIN { print s / c }')"
done
