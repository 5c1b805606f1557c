#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whether two builds write the same bytes: every input converted by both builds to every
# table format (CSV in each encoding, tab-separated text, XLSX, XLS) in every layout, and
# to vCard (each contact's own version, 2.1, 3.0 and 4.0), with SOURCE_DATE_EPOCH set so
# that the workbooks' creation times agree; the exit status and the messages are
# compared too. Prints each difference and a count.
#
#   bench/compare_builds.sh BEFORE_BUILD AFTER_BUILD INPUT.vcf...
#   bench/compare_builds.sh /tmp/before/build build ../shared/corpus/vcards/*/*.vcf
#   ONLY='^cardimex\.' bench/compare_builds.sh ...   only the outputs whose name matches
#   ONLY='\.vcf$' bench/compare_builds.sh ...        only the vCard outputs
set -uo pipefail
before=${1:?usage: compare_builds.sh BEFORE_BUILD AFTER_BUILD INPUT...}
after=${2:?usage: compare_builds.sh BEFORE_BUILD AFTER_BUILD INPUT...}
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/cardimex-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH=1700000000
unset CARDIMEX_CODEPAGE

# Each output: a name and the converter's options.
outputs=()
for layout in cardimex google outlook all; do
    for encoding in utf-8-bom utf-8 utf-16 utf-16be windows-1252 windows-1251; do
        outputs+=("$layout.$encoding.csv|--layout $layout --encoding $encoding")
    done
    outputs+=("$layout.raw.csv|--layout $layout --raw --encoding utf-8")
    outputs+=("$layout.txt|--layout $layout")
    outputs+=("$layout.xlsx|--layout $layout")
    outputs+=("$layout.xls|--layout $layout")
done
outputs+=("cards.vcf|" "cards21.vcf|--vcard-version 2.1" "cards30.vcf|--vcard-version 3.0" "cards40.vcf|--vcard-version 4.0")

compared=0 differ=0
for input in "$@"; do
    for output in "${outputs[@]}"; do
        name=${output%%|*}
        [[ -z ${ONLY:-} || $name =~ $ONLY ]] || continue
        read -ra options <<<"${output#*|}"
        for side in before after; do
            build=$before
            [[ $side == after ]] && build=$after
            "$build/cli/cardimex-convert" "$input" -o "$work/$side.$name" --overwrite --quiet "${options[@]}" \
                >"$work/$side.out" 2>&1
            echo "exit $?" >>"$work/$side.out"
            sed -i "s|$work/$side|OUT|g" "$work/$side.out"
        done
        compared=$((compared + 1))
        if ! cmp -s "$work/before.out" "$work/after.out" \
            || { [[ -e $work/before.$name || -e $work/after.$name ]] \
                && ! cmp -s "$work/before.$name" "$work/after.$name"; }; then
            differ=$((differ + 1))
            echo "differs: $input -> $name ${output#*|}"
        fi
        rm -f "$work/before.$name" "$work/after.$name"
    done
done
echo "$compared outputs compared, $differ differ"
[[ $differ -eq 0 ]]
