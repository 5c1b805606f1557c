# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for cardimex-convert (loaded by bash-completion)

_cardimex_convert()
{
    local cur prev words cword split
    _init_completion -s || return

    local codepages='windows-874 windows-932 windows-936 windows-949 windows-950
        windows-1250 windows-1251 windows-1252 windows-1253 windows-1254 windows-1255
        windows-1256 windows-1257 windows-1258 iso-8859-1 iso-8859-2 iso-8859-3 iso-8859-4
        iso-8859-5 iso-8859-6 iso-8859-7 iso-8859-8 iso-8859-9 iso-8859-10 iso-8859-11
        iso-8859-13 iso-8859-14 iso-8859-15 iso-8859-16'

    case $prev in
        --output | -!(-*)o)
            _filedir '@(csv|txt|tsv|xlsx|xls|vcf|vcard)'
            return
            ;;
        --to | -!(-*)t)
            COMPREPLY=($(compgen -W 'csv txt tsv xlsx xls vcf vcard' -- "$cur"))
            return
            ;;
        --layout)
            COMPREPLY=($(compgen -W 'cardimex google outlook all' -- "$cur"))
            return
            ;;
        --columns)
            # A list separated by commas: complete its last item.
            local fields='full-name first-name last-name nickname email-home email-work
                phone-home phone-cell phone-work company job-title profession birth-date
                website home-address work-address'
            local done=
            [[ $cur == *,* ]] && done=${cur%,*},
            COMPREPLY=($(compgen -P "$done" -W "$fields" -- "${cur##*,}"))
            compopt -o nospace
            return
            ;;
        --separator)
            COMPREPLY=($(compgen -W 'tab , ";" "|"' -- "$cur"))
            return
            ;;
        --encoding)
            COMPREPLY=($(compgen -W "utf-8 utf-8-bom utf-16 utf-16be legacy $codepages" -- "$cur"))
            return
            ;;
        --input-encoding)
            COMPREPLY=($(compgen -W "$codepages" -- "$cur"))
            return
            ;;
        --input-layout)
            COMPREPLY=($(compgen -W 'cardimex google outlook all thunderbird yahoo linkedin' -- "$cur"))
            return
            ;;
        --map | --sheet)
            # Header=field pairs, and sheet names: the file's own, nothing to offer.
            return
            ;;
        --vcard-version)
            COMPREPLY=($(compgen -W '2.1 3.0 4.0' -- "$cur"))
            return
            ;;
        --phone-format)
            COMPREPLY=($(compgen -W 'as-written international e164' -- "$cur"))
            return
            ;;
        --phone-region)
            return
            ;;
        --help | --version | -!(-*)[hV])
            return
            ;;
    esac

    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--output --to --layout --columns --separator --encoding
            --input-encoding --input-layout --map --sheet --raw --vcard-version --phone-format --phone-region
            --overwrite --quiet --help --version
            -o -t -q -h -V' -- "$cur"))
        return
    fi
    _filedir '@(vcf|vcard|csv|tsv|txt|xlsx|ods|xls)'
} &&
    complete -F _cardimex_convert cardimex-convert
