# SPDX-License-Identifier: GPL-3.0-or-later
# Shell functions the side-by-side benchmark scripts share; sourced, not run.

seconds() { # command... : wall seconds of one run, output discarded
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
# The median of the numbers on standard input, separated by blanks or line breaks.
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
