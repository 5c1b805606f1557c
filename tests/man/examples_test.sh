#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs each command of the EXAMPLES of the manual pages as a user would copy it: every
# line between .EX and .EE must appear unchanged in the page as man shows it at 80
# columns (not wrapped, no typographic dash), and then run in a scratch folder that holds
# the sample address book, with the built programs first on PATH. A conversion must end
# with status 0 and write its output; a command that opens the window is not run, but the
# files it names must be there.
#   examples_test.sh BIN_DIR... -- MAN_PAGE... -- SAMPLE.vcf
set -euo pipefail
bins=() pages=()
while [[ $1 != -- ]]; do bins+=("$(cd "$1" && pwd)"); shift; done
shift
while [[ $1 != -- ]]; do pages+=("$1"); shift; done
sample=$2
if ! command -v man >/dev/null; then
    echo "SKIP: man (man-db) is not installed"
    exit 77
fi
work=$(mktemp -d /tmp/cardimex-man-examples.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$sample" "$work/"
path=$(IFS=:; echo "${bins[*]}"):$PATH
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for page in "${pages[@]}"; do
    name=$(basename "$page")
    shown=$(LC_ALL=C.UTF-8 MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$page" 2>/dev/null | col -b)
    # The source lines of the example blocks, groff's escapes undone.
    mapfile -t commands < <(sed -n '/^\.EX$/,/^\.EE$/{/^\./d;p}' "$page" |
        sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\(dq/"/g' -e 's/\\e/\\/g')
    [[ ${#commands[@]} -gt 0 ]] || fail "$name: no example between .EX and .EE"
    for command in "${commands[@]}"; do
        grep -qxF "       $command" <<<"$shown" || fail "$name: not shown as one line as written: $command"
        read -r -a words <<<"$command"
        if [[ ${words[0]} == cardimex && ! " ${words[*]} " =~ \ --(version|help)\  ]]; then
            for word in "${words[@]:1}"; do
                [[ $word == -* || -e $work/$word ]] || fail "$name: $command: no file $word"
            done
            echo "ok (opens the window, not run): $command"
            continue
        fi
        output=
        for ((i = 1; i < ${#words[@]}; ++i)); do
            [[ ${words[i]} == -o ]] && output=${words[i + 1]}
        done
        if ! (cd "$work" && PATH=$path eval "$command" </dev/null >"$work/stdout" 2>"$work/stderr"); then
            fail "$name: $command: $(cat "$work/stderr")"
            continue
        fi
        if [[ -n $output && ! -s $work/$output ]]; then
            fail "$name: $command: wrote no $output"
            continue
        fi
        echo "ok: $command"
    done
done
exit $((failures > 0))
