#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets (clang with libFuzzer, AddressSanitizer and UBSan; the build
# folder build-fuzz) and runs them.
#   scripts/fuzz.sh [SECONDS]      open-ended fuzzing, by hand: every target at once (as many
#                                  at a time as the machine has cores) for SECONDS (default
#                                  600). New inputs go to tests/fuzz/corpus-found/<target>/
#                                  (not checked in); an input that fails is saved as
#                                  tests/fixtures/fuzz-crashes/<target>/<kind>-<sha1>, where
#                                  the normal build's replay (fuzz_tests) runs it from then on.
#   scripts/fuzz.sh --ci           the check CI runs, whose verdict depends only on the tree:
#                                  every checked-in seed and saved crash is replayed, then each
#                                  target runs a fixed number of inputs from a fixed seed (the
#                                  same inputs on any machine, however fast). Anything found
#                                  fails the run; its input goes to a scratch folder outside
#                                  the checkout and is printed in base64.
#   scripts/fuzz.sh --build-only   only build;  --no-build: only run
#   FUZZ_TARGETS="vcard_reader settings" scripts/fuzz.sh    some targets only
#   FUZZ_JOBS=N                    targets at a time (default: the number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
mode=run
build_step=1
run_step=1
seconds=600
for arg in "$@"; do
    case "$arg" in
        --ci) mode=ci ;;
        --build-only) run_step=0 ;;
        --no-build) build_step=0 ;;
        [0-9]*) seconds=$arg ;;
        *) sed -n '3,21p' "$0" >&2; exit 2 ;;
    esac
done

# The fixed run of each target in --ci: the number of inputs, about 20 s of one core of a
# developer's machine. A target not named here runs the default.
ci_runs() {
    case "$1" in
        vcard_roundtrip) echo 6000 ;;
        vcard_reader_parts) echo 2500 ;;
        vcard_file) echo 6000 ;; # a file written and mapped per input
        conversion) echo 500 ;;
        zip_reader) echo 150000 ;;
        update_package) echo 150000 ;;
        version_file) echo 300000 ;;
        settings) echo 8000 ;;
        table_xls) echo 1000 ;; # a child process per input (the XLS library runs apart)
        *) echo 30000 ;;
    esac
}
ci_seed=20270103
# In --ci the targets run with address-space randomization off: the fuzzer feeds the values
# a target compares back into its mutations, pointers among them, so with randomized
# addresses two runs of the same inputs from the same seed drift apart.
no_aslr=()
if [[ $mode == ci ]]; then
    if setarch -R true 2>/dev/null; then
        no_aslr=(setarch -R)
    else
        echo "fuzz.sh: setarch -R is refused here; the fixed runs may differ from another machine's" >&2
    fi
fi

if ((build_step)); then
    generator=()
    if [[ ! -f "$build/CMakeCache.txt" ]] && command -v ninja >/dev/null; then
        generator=(-G Ninja)
    fi
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" "${generator[@]}" -DCARDIMEX_FUZZ=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCARDIMEX_WERROR=ON >/dev/null
    cmake --build "$build" -j "$(nproc)"
fi
((run_step)) || exit 0

targets=()
for program in "$build"/tests/fuzz/fuzz_*; do
    [[ -x "$program" && -f "$program" ]] || continue
    name=${program##*/fuzz_}
    if [[ -n "${FUZZ_TARGETS:-}" && " $FUZZ_TARGETS " != *" $name "* ]]; then
        continue
    fi
    targets+=("$name")
done
((${#targets[@]})) || { echo "fuzz.sh: no fuzz targets in $build" >&2; exit 1; }

logs=$build/fuzz-logs
rm -rf "$logs"
mkdir -p "$logs"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Qt's hash tables take a fixed seed, so that an input takes the same path in every run.
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 QT_HASH_SEED=0
# Files written by the targets record this moment as their own, not the clock's.
export SOURCE_DATE_EPOCH=1700000000
# Targets that write files (the settings file) write them to memory where there is such a folder.
[[ -d /dev/shm && -w /dev/shm ]] && export TMPDIR=/dev/shm

# fuzz_one NAME: one target's run, its output in $logs/NAME.log. Exit 100: a checked-in
# input failed; any other failure: the fuzzing found something.
fuzz_one() {
    local name=$1 program=$build/tests/fuzz/fuzz_$1
    local seeds=$root/tests/fuzz/corpus/$name crashes=$root/tests/fixtures/fuzz-crashes/$name
    local found=$root/tests/fuzz/corpus-found/$name artifacts=$crashes/
    if [[ $mode == ci ]]; then
        found=$scratch/corpus/$name
        artifacts=$scratch/findings/$name/
    fi
    mkdir -p "$seeds" "$found" "$artifacts"
    # An input is saved as slow only when it reaches the timeout: on a busy machine a fast
    # one was once held up for 11 s and saved as slow (alone it runs in well under a second).
    local options=(-max_len=16384 -timeout=25 -report_slow_units=25 -rss_limit_mb=2048 -malloc_limit_mb=2048
        -print_final_stats=1 -reload=0 -artifact_prefix="$artifacts")
    [[ -f $root/tests/fuzz/$name.dict ]] && options+=(-dict="$root/tests/fuzz/$name.dict")
    [[ $name == vcard_* && -f $root/tests/fuzz/vcard.dict ]] && options+=(-dict="$root/tests/fuzz/vcard.dict")
    {
        if [[ $mode == ci ]]; then
            echo "== $name: replaying the checked-in seeds and saved crashes"
            "$program" "${options[@]}" -runs=0 "$seeds" || return 100
            local saved=("$crashes"/*)
            if [[ -e ${saved[0]} ]]; then
                "$program" "${options[@]}" "${saved[@]}" || return 100
            fi
            echo "== $name: $(ci_runs "$name") inputs from seed $ci_seed"
            "${no_aslr[@]}" "$program" "${options[@]}" -seed="$ci_seed" -runs="$(ci_runs "$name")" "$found" "$seeds"
        else
            echo "== $name: fuzzing for $seconds s"
            "$program" "${options[@]}" -max_total_time="$seconds" "$found" "$seeds"
        fi
    } >"$logs/$name.log" 2>&1
}

report() {
    local name=$1 rc=$2 stats execs per_second
    stats=$(grep -E '^#[0-9]+.*(DONE|INITED)' "$logs/$name.log" | tail -1 || true)
    execs=$(grep -oP 'stat::number_of_executed_units: *\K[0-9]+' "$logs/$name.log" | tail -1 || true)
    per_second=$(grep -oP 'stat::average_exec_per_sec: *\K[0-9]+' "$logs/$name.log" | tail -1 || true)
    if [[ $mode == ci ]]; then
        # What the same commit prints on every machine: no speed.
        printf '%-22s %s  runs %s  %s\n' "$name" "$([[ $rc == 0 ]] && echo ok || echo FAILED)" \
            "${execs:-?}" "$(grep -oE 'cov: [0-9]+ ft: [0-9]+' <<<"$stats" || true)"
    else
        printf '%-22s %s  runs %s, %s/s  %s\n' "$name" "$([[ $rc == 0 ]] && echo ok || echo FAILED)" \
            "${execs:-?}" "${per_second:-?}" "$(grep -oE 'cov: [0-9]+ ft: [0-9]+' <<<"$stats" || true)"
    fi
    if [[ $rc != 0 ]]; then
        grep -E 'ERROR|SUMMARY|Test unit written|fuzz_[a-z_]+\.cpp:[0-9]+:|panic|ALARM' "$logs/$name.log" | head -20 |
            sed 's/^/    /'
        echo "    full output: $logs/$name.log"
        if [[ $mode == ci ]]; then
            # The CI machine keeps nothing: the inputs found go to the output.
            local input
            for input in "$scratch/findings/$name"/*; do
                [[ -f $input ]] || continue
                echo "    found ${input##*/}, in base64:"
                echo "    $(base64 -w0 "$input")"
            done
        fi
    fi
}

parallel=${FUZZ_JOBS:-$(nproc)}
declare -A pids=() codes=()
collect() {
    local done_name
    for done_name in "${!pids[@]}"; do
        if ! kill -0 "${pids[$done_name]}" 2>/dev/null; then
            wait "${pids[$done_name]}" && codes[$done_name]=0 || codes[$done_name]=$?
            unset "pids[$done_name]"
        fi
    done
}
for name in "${targets[@]}"; do
    while ((${#pids[@]} >= parallel)); do
        wait -n || true
        collect
    done
    fuzz_one "$name" &
    pids[$name]=$!
done
while ((${#pids[@]})); do
    wait -n || true
    collect
done
# The report in the targets' order, whatever order they ended in.
status=0
for name in "${targets[@]}"; do
    report "$name" "${codes[$name]}"
    ((${codes[$name]} == 0)) || status=1
done
exit $status
