#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The table layouts on the generated vCard file (10,000 contacts by default):
#  1. time: cardimex-convert to CSV in the google layout against the cardimex layout,
#     whole processes, interleaved run by run; the google layout must take at most 1.5
#     times as long (median against median);
#  2. check: the "all" layout to XLSX keeps every field of the generator's ground truth
#     (its 22 columns): each value is found in the row of its contact, in a column of the
#     same field (the e-mails among the "Email N Address" columns, and so on).
#
#   bench/bench_layouts.sh [BUILD_DIR] [CONTACTS] [RUNS]     (defaults: build, 10000, 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
count=${2:-10000}
runs=${3:-5}
shared=$root/../shared/bench
work=${TMPDIR:-/tmp}/cardimex-bench-layouts
mkdir -p "$work"
vcf=$work/bench$count.vcf
expected=$work/bench$count-expected.csv
[[ -s $vcf && -s $expected ]] || python3 "$shared/gen_vcards.py" "$vcf" "$count" --expected "$expected"

export LC_ALL=C.UTF-8 CARDIMEX_CODEPAGE=1252
. "$root/bench/timing.sh"
convert=$build/cli/cardimex-convert

cardimex_times="" google_times=""
for ((i = 1; i <= runs; ++i)); do
    cardimex_times+=" $(seconds "$convert" "$vcf" -o "$work/cardimex.csv" --overwrite --quiet)"
    google_times+=" $(seconds "$convert" "$vcf" -o "$work/google.csv" --layout google --overwrite --quiet)"
done
cardimex=$(echo "$cardimex_times" | median)
google=$(echo "$google_times" | median)
ratio=$(awk -v a="$google" -v b="$cardimex" 'BEGIN { printf "%.2f", a / b }')
echo "CSV, $count contacts"
echo "  --layout cardimex:${cardimex_times}  median $cardimex s"
echo "  --layout google:  ${google_times}  median $google s"
echo "  ratio google / cardimex: $ratio (target: at most 1.5)"
status=0
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.5) }' || { echo "FAIL: the google layout is too slow"; status=1; }

start=$(date +%s.%N)
"$convert" "$vcf" -o "$work/all.xlsx" --layout all --overwrite --quiet
echo "all layout to XLSX: $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }') s"

python3 - "$work/all.xlsx" "$expected" <<'PY' || status=1
import csv, datetime, re, sys, zipfile
import xml.etree.ElementTree as ET

xlsx_path, expected_path = sys.argv[1:]
ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
with zipfile.ZipFile(xlsx_path) as z:
    shared = []
    if "xl/sharedStrings.xml" in z.namelist():
        for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", ns):
            shared.append("".join(t.text or "" for t in si.iter("{%s}t" % ns["m"])))
    sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))

def column(ref):
    n = 0
    for ch in re.match(r"[A-Z]+", ref).group(0):
        n = n * 26 + ord(ch) - 64
    return n - 1

rows = []
for row in sheet.iter("{%s}row" % ns["m"]):
    cells = {}
    for c in row.findall("m:c", ns):
        kind = c.get("t")
        if kind == "s":
            value = shared[int(c.find("m:v", ns).text)]
        elif kind == "inlineStr":
            value = "".join(t.text or "" for t in c.iter("{%s}t" % ns["m"]))
        else:
            v = c.find("m:v", ns)
            value = v.text if v is not None else ""
        cells[column(c.get("r"))] = value
    rows.append([cells.get(i, "") for i in range(max(cells) + 1 if cells else 0)])
header, body = rows[0], rows[1:]

def cols(pattern):
    return [i for i, h in enumerate(header) if re.fullmatch(pattern, h)]

def one(name):
    return header.index(name)

def as_date(text):
    """A birthday cell: ISO text, or a serial number where the workbook typed it."""
    if re.fullmatch(r"\d+(\.\d+)?", text):
        return (datetime.date(1899, 12, 30) + datetime.timedelta(days=int(float(text)))).isoformat()
    return text

def expected_date(text):
    digits = re.sub(r"[^0-9]", "", text.split("T")[0])
    if text.startswith("--") or len(digits) < 8:
        return None  # no year: the contact model keeps no birth date
    return f"{digits[:4]}-{digits[4:6]}-{digits[6:8]}"

scalar = {0: "Full Name", 1: "First Name", 2: "Last Name", 3: "Nickname", 9: "Company", 10: "Job Title",
          11: "Profession"}
families = {13: cols(r"Website \d+"), 4: cols(r"Email \d+ Address"), 5: cols(r"Email \d+ Address"), 6: cols(r"Phone \d+ Number"),
            7: cols(r"Phone \d+ Number"), 8: cols(r"Phone \d+ Number"),
            14: cols(r"Address \d+ Street"), 15: cols(r"Address \d+ City"),
            16: cols(r"Address \d+ Postal Code"), 17: cols(r"Address \d+ Country"),
            18: cols(r"Address \d+ Street"), 19: cols(r"Address \d+ City"),
            20: cols(r"Address \d+ Postal Code"), 21: cols(r"Address \d+ Country")}
birthday = one("Birthday")

with open(expected_path, encoding="utf-8", newline="") as f:
    reader = csv.reader(f)
    names = next(reader)
    expected = list(reader)

by_name = {}
for row in body:
    by_name.setdefault(row[one("Full Name")] if len(row) > one("Full Name") else "", []).append(row)

def cell(row, i):
    return row[i] if i < len(row) else ""

def holds(row, want):
    for i, name in scalar.items():
        if want[i] and cell(row, one(name)) != want[i]:
            return False
    for i, family in families.items():
        if want[i] and want[i] not in {cell(row, c) for c in family}:
            return False
    date = expected_date(want[12])
    return date is None or as_date(cell(row, birthday)) == date

missing = 0
fields = 0
for want in expected:
    fields += sum(1 for v in want if v)
    candidates = by_name.get(want[0], [])
    match = next((r for r in candidates if holds(r, want)), None)
    if match is None:
        missing += 1
        if missing <= 5:
            print("  not found with all its fields:", want[:3], file=sys.stderr)
    else:
        candidates.remove(match)
print(f"all layout to XLSX: {len(body)} rows, {len(header)} columns; "
      f"{len(expected) - missing} of {len(expected)} contacts with every ground-truth field ({fields} values)")
if missing or len(body) != len(expected):
    print("FAIL: the all layout lost fields or contacts")
    sys.exit(1)
print("OK: every field of the ground truth is in the workbook")
PY
exit $status
