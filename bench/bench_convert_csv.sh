#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times cardimex-convert turning the generated 100,000-contact vCard file into CSV (the
# whole process, reading included; median of three runs) and checks its table against
# the one the generator expects.
#
#   bench/bench_convert_csv.sh [BUILD_DIR] [CONTACTS]     (defaults: build, 100000)
#
# The CSV is in the legacy code page (1252 here) and in display-name order; the expected
# table is UTF-8 in file order. So both are brought to one form before the comparison:
# the expected cells get the replacement character "?" wherever code page 1252 has no
# character (one per UTF-16 code unit, as the converter writes them), our bytes are
# decoded from 1252, and both tables are sorted by their rows. check_output.py then
# compares every cell; only the Birth Date column may differ (it follows the regional
# short date format, the expected table keeps the text of the file).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
count=${2:-100000}
shared=$root/../shared/bench
work=${TMPDIR:-/tmp}/cardimex-bench-convert
mkdir -p "$work"
vcf=$work/bench$count.vcf
expected=$work/bench$count-expected.csv
out=$work/out.csv

if [[ ! -s $vcf || ! -s $expected ]]; then
    python3 "$shared/gen_vcards.py" "$vcf" "$count" --expected "$expected"
fi

export LC_ALL=C.UTF-8 CARDIMEX_CODEPAGE=1252
times=()
for run in 1 2 3; do
    # The last line: the converter's warning about letters 1252 lacks comes before it.
    t=$( { /usr/bin/time -f "%e %U %S" "$build/cli/cardimex-convert" "$vcf" -o "$out" --overwrite --quiet; } 2>&1 | tail -n 1 )
    echo "run $run: ${t% * *} s wall, user+sys $(echo "$t" | awk '{print $2 + $3}') s"
    times+=("${t%% *}")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)
echo "median wall time: $median s for $count contacts (target: at most 1.5 s for 100,000)"

python3 - "$out" "$expected" "$work/got-sorted.csv" "$work/expected-sorted.csv" <<'PY'
import csv, sys
got_path, exp_path, got_out, exp_out = sys.argv[1:]
BIRTH = 12

def in_1252(cell):
    out = []
    for c in cell:
        if ord(c) > 0xFFFF:
            out.append("??")  # a surrogate pair: two code units, two replacements
            continue
        try:
            c.encode("cp1252")
            out.append(c)
        except UnicodeEncodeError:
            out.append("?")
    return "".join(out)

def key(row):
    return row[:BIRTH] + row[BIRTH + 1:]

with open(got_path, encoding="cp1252", newline="") as f:
    got = list(csv.reader(f))
with open(exp_path, encoding="utf-8", newline="") as f:
    exp = [[in_1252(c) for c in r] for r in csv.reader(f)]
for rows, path in ((got, got_out), (exp, exp_out)):
    with open(path, "w", encoding="utf-8", newline="") as f:
        csv.writer(f, lineterminator="\r\n").writerows([rows[0]] + sorted(rows[1:], key=key))
PY

report=$(/usr/bin/python3 "$shared/check_output.py" "$work/got-sorted.csv" --expected "$work/expected-sorted.csv") \
    || { echo "$report"; echo "FAIL: contacts lost or header wrong"; exit 1; }
echo "$report"
if echo "$report" | grep -E '^  ' | grep -v '^  Birth Date ' >/dev/null; then
    echo "FAIL: cells other than the birth dates differ"
    exit 1
fi
echo "OK: the table equals the expected one, birth dates aside"
