#compdef cardimex-convert
# SPDX-License-Identifier: GPL-3.0-or-later
# zsh completion for cardimex-convert

local -a codepages fields
codepages=(windows-{874,932,936,949,950} windows-125{0..8} iso-8859-{1..11} iso-8859-{13..16})
fields=(full-name first-name last-name nickname email-home email-work phone-home phone-cell
    phone-work company job-title profession birth-date website home-address work-address)

_arguments -s -S \
    '(-o --output)'{-o+,--output=}'[file to write (- for standard output)]:output file:_files -g "*.(csv|txt|tsv|xlsx|xls|vcf|vcard)(-.)"' \
    '(-t --to)'{-t+,--to=}'[output format, whatever the file name]:format:(csv txt tsv xlsx xls vcf vcard)' \
    '--layout=[columns of the table]:layout:(cardimex google outlook all)' \
    "--columns=[field choices of the cardimex layout]:field:_sequence compadd - ${fields[*]}" \
    '--separator=[cell separator of a CSV file]:separator:(tab , ";" "|")' \
    "--encoding=[character encoding of a CSV file]:encoding:(utf-8 utf-8-bom utf-16 utf-16be legacy ${codepages[*]})" \
    "--input-encoding=[code page of 8-bit inputs]:code page:(${codepages[*]})" \
    '--input-layout=[program whose header an address list has]:layout:(cardimex google outlook all thunderbird yahoo linkedin)' \
    '*--map=[columns of address lists to import (Header=field,...)]:mapping: ' \
    '--sheet=[sheet of workbook inputs, by name or number]:sheet: ' \
    '--raw[write CSV cells as they are, without the formula guard]' \
    '--vcard-version=[vCard version of a vcf output]:version:(2.1 3.0 4.0)' \
    '--phone-format=[how telephone numbers are written]:format:(as-written international e164)' \
    '--phone-region=[country of numbers without a country code (ISO 3166, such as DE)]:country code: ' \
    '--overwrite[replace an existing output file]' \
    '(-q --quiet)'{-q,--quiet}'[no progress line]' \
    '(- *)'{-h,--help}'[show the usage text]' \
    '(- *)'{-V,--version}'[show the program version]' \
    '*:vCard file or address list (- for standard input):_files -g "*.(vcf|vcard|VCF|csv|tsv|txt|xlsx|ods|xls|CSV|XLSX|XLS)(-.)"'
