# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for cardimex-convert

set -l codepages windows-874 windows-932 windows-936 windows-949 windows-950 \
    windows-1250 windows-1251 windows-1252 windows-1253 windows-1254 windows-1255 \
    windows-1256 windows-1257 windows-1258 iso-8859-{1,2,3,4,5,6,7,8,9,10,11,13,14,15,16}
set -l fields full-name first-name last-name nickname email-home email-work phone-home \
    phone-cell phone-work company job-title profession birth-date website home-address work-address

complete -c cardimex-convert -k -a '(__fish_complete_suffix .vcf .vcard .csv .tsv .txt .xlsx .ods .xls)'
complete -c cardimex-convert -s o -l output -r -F -d 'File to write (- for standard output)'
complete -c cardimex-convert -s t -l to -x -a 'csv txt tsv xlsx xls vcf vcard' -d 'Output format'
complete -c cardimex-convert -l layout -x -d 'Columns of the table' -a "cardimex\t'the window\'s 22 columns'
google\t'the CSV Google Contacts imports'
outlook\t'the CSV Outlook imports'
all\t'every field'"
complete -c cardimex-convert -l columns -x -d 'Field choices of the cardimex layout' \
    -a "(__fish_complete_list , 'string split \" \" -- $fields')"
complete -c cardimex-convert -l separator -x -a 'tab , \; \|' -d 'Cell separator of a CSV file'
complete -c cardimex-convert -l encoding -x -a "utf-8 utf-8-bom utf-16 utf-16be legacy $codepages" \
    -d 'Character encoding of a CSV file'
complete -c cardimex-convert -l input-encoding -x -a "$codepages" -d 'Code page of 8-bit inputs'
complete -c cardimex-convert -l input-layout -x -a 'cardimex google outlook all thunderbird yahoo linkedin' \
    -d 'Program whose header an address list has'
complete -c cardimex-convert -l map -x -d 'Columns of address lists to import (Header=field,...)'
complete -c cardimex-convert -l sheet -x -d 'Sheet of workbook inputs, by name or number'
complete -c cardimex-convert -l raw -d 'Write CSV cells as they are'
complete -c cardimex-convert -l vcard-version -x -a '2.1 3.0 4.0' -d 'vCard version of a vcf output'
complete -c cardimex-convert -l phone-format -x -a 'as-written international e164' -d 'How telephone numbers are written'
complete -c cardimex-convert -l phone-region -x -d 'Country of numbers without a country code (ISO 3166)'
complete -c cardimex-convert -l overwrite -d 'Replace an existing output file'
complete -c cardimex-convert -s q -l quiet -d 'No progress line'
complete -c cardimex-convert -s h -l help -d 'Show the usage text'
complete -c cardimex-convert -s V -l version -d 'Show the program version'
