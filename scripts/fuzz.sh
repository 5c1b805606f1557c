#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets (clang with libFuzzer, AddressSanitizer and UBSan; the build
# folder build-fuzz) and runs each for a while.
#   scripts/fuzz.sh [SECONDS]         every target for SECONDS (default 60), two at a time
#   scripts/fuzz.sh --ci [SECONDS]    replay each target's checked-in corpus, then SECONDS
#                                     (default 30) of fresh fuzzing; new inputs are dropped.
#                                     A corpus or saved crash that fails is a failure, and so
#                                     is a new finding of the fresh fuzzing (its input is
#                                     printed in base64 as well as saved); FUZZ_STRICT=0
#                                     only reports such a finding, for a run that must not
#                                     fail on what the change under test did not cause
#   scripts/fuzz.sh --build-only      only build;  --no-build: only run
#   FUZZ_TARGETS="vcard_reader settings" scripts/fuzz.sh    some targets only
#
# Seeds: tests/fuzz/corpus/<target>/ (checked in). New inputs the fuzzer keeps go to
# tests/fuzz/corpus-found/<target>/ (not checked in; delete it at will). An input that
# crashes, hangs or breaks a target's check is saved as
# tests/fixtures/fuzz-crashes/<target>/<kind>-<sha1>, where the replay test of the normal
# build (fuzz_tests) runs it from then on; the run then fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
mode=run
build_step=1
run_step=1
seconds=
for arg in "$@"; do
    case "$arg" in
        --ci) mode=ci ;;
        --build-only) run_step=0 ;;
        --no-build) build_step=0 ;;
        [0-9]*) seconds=$arg ;;
        *) sed -n '2,15p' "$0" >&2; exit 2 ;;
    esac
done
if [[ -z "$seconds" ]]; then
    seconds=$([[ $mode == ci ]] && echo 30 || echo 60)
fi

if ((build_step)); then
    generator=()
    if [[ ! -f "$build/CMakeCache.txt" ]] && command -v ninja >/dev/null; then
        generator=(-G Ninja)
    fi
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" "${generator[@]}" -DCARDIMEX_FUZZ=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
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
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
# Targets that write files (the settings file) write them to memory where there is such a folder.
[[ -d /dev/shm && -w /dev/shm ]] && export TMPDIR=/dev/shm

# fuzz_one NAME: one target's run, its output in $logs/NAME.log; fails when it found something.
fuzz_one() {
    local name=$1 program=$build/tests/fuzz/fuzz_$1
    local seeds=$root/tests/fuzz/corpus/$name crashes=$root/tests/fixtures/fuzz-crashes/$name
    local found=$root/tests/fuzz/corpus-found/$name
    [[ $mode == ci ]] && found=$scratch/$name
    mkdir -p "$seeds" "$found" "$crashes"
    # An input is saved as slow only when it reaches the timeout: on a busy machine a fast
    # one was once held up for 11 s and saved as slow (alone it runs in well under a second).
    local options=(-max_len=16384 -timeout=25 -report_slow_units=25 -rss_limit_mb=2048 -malloc_limit_mb=2048
                   -print_final_stats=1 -artifact_prefix="$crashes/")
    [[ -f $root/tests/fuzz/$name.dict ]] && options+=(-dict="$root/tests/fuzz/$name.dict")
    [[ $name == vcard_* && -f $root/tests/fuzz/vcard.dict ]] && options+=(-dict="$root/tests/fuzz/vcard.dict")
    {
        if [[ $mode == ci ]]; then
            echo "== $name: replaying the checked-in corpus"
            "$program" "${options[@]}" -runs=0 "$seeds" || return 100
        fi
        echo "== $name: fuzzing for $seconds s"
        "$program" "${options[@]}" -max_total_time="$seconds" "$found" "$seeds"
    } >"$logs/$name.log" 2>&1
}

# Two targets at a time (each is one process): the machine's cores stay busy.
parallel=${FUZZ_JOBS:-$(( $(nproc) > 1 ? 2 : 1 ))}
declare -A pids=()
status=0
report() {
    local name=$1 rc=$2 stats
    stats=$(grep -E '^#[0-9]+.*(DONE|INITED)' "$logs/$name.log" | tail -1 || true)
    local execs per_second
    execs=$(grep -oP 'stat::number_of_executed_units: *\K[0-9]+' "$logs/$name.log" | tail -1 || true)
    per_second=$(grep -oP 'stat::average_exec_per_sec: *\K[0-9]+' "$logs/$name.log" | tail -1 || true)
    printf '%-22s %s  runs %s, %s/s  %s\n' "$name" "$([[ $rc == 0 ]] && echo ok || echo FAILED)" \
        "${execs:-?}" "${per_second:-?}" "$(grep -oE 'cov: [0-9]+ ft: [0-9]+' <<<"$stats" || true)"
    if [[ $rc != 0 ]]; then
        grep -E 'ERROR|SUMMARY|Test unit written|fuzz_[a-z_]+\.cpp:[0-9]+:|panic|ALARM' "$logs/$name.log" | head -20 | sed 's/^/    /'
        echo "    full output: $logs/$name.log"
    fi
}
# settle NAME RC: whether the run fails; in CI a fresh finding fails it unless FUZZ_STRICT=0.
settle() {
    local name=$1 rc=$2
    ((rc == 0)) && return 0
    if [[ $mode == ci && $rc != 100 ]]; then
        # The saved input is not kept by a CI machine: its bytes go to the output.
        local input
        input=$(ls -t "$root/tests/fixtures/fuzz-crashes/$name"/* 2>/dev/null | head -1 || true)
        echo "    NEW FINDING of the fresh fuzzing; its input in base64:"
        [[ -n $input ]] && echo "    $(base64 -w0 "$input")"
        if [[ ${FUZZ_STRICT:-1} == 0 ]]; then
            echo "    (FUZZ_STRICT=0: reported, not failing this run)"
            return 0
        fi
    fi
    status=1
}
for name in "${targets[@]}"; do
    while ((${#pids[@]} >= parallel)); do
        wait -n || true
        for done_name in "${!pids[@]}"; do
            if ! kill -0 "${pids[$done_name]}" 2>/dev/null; then
                wait "${pids[$done_name]}" && rc=0 || rc=$?
                report "$done_name" "$rc"
                settle "$done_name" "$rc"
                unset "pids[$done_name]"
            fi
        done
    done
    fuzz_one "$name" &
    pids[$name]=$!
done
for done_name in "${!pids[@]}"; do
    wait "${pids[$done_name]}" && rc=0 || rc=$?
    report "$done_name" "$rc"
    settle "$done_name" "$rc"
done
exit $status
