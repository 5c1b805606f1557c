#!/usr/bin/env zsh
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints, one a line, the matches zsh's completion system offers at the end of a command
# line, the way a user pressing Tab there gets them:
#   zsh -f zsh-complete.zsh FOLDER 'cardimex-convert --layout '
# FOLDER holds the completion function (_cardimex-convert). An interactive zsh without
# start-up files runs in a pseudo-terminal (zpty); compadd is wrapped there to print the
# matches it adds, and the shell exits once the completion is done.
emulate -L zsh
zmodload zsh/zpty || exit 2
local folder=$1 commandLine=$2

zpty capture zsh -f -i
local setup
setup='setopt interactive_comments
PS1="" PROMPT="" RPROMPT=""
fpath=('${(q)folder}' $fpath)
autoload -Uz compinit && compinit -u -D
zstyle ":completion:*" list-grouped false
compadd() {
    # What the completion system asks compadd for itself goes through unchanged.
    if [[ ${@[1,(i)(-|--)]} == *-[OAD]\ * ]]; then
        builtin compadd "$@"
        return
    fi
    local -a __matches
    builtin compadd -A __matches "$@"
    local __match
    for __match in $__matches; do
        print -r -- "MATCH:$__match"
    done
    builtin compadd "$@"
}
__capture_done() { print -r -- "END:MATCHES"; exit }
comppostfuncs=(__capture_done)
bindkey "^I" complete-word
print -r -- "READY:"CAPTURE'
zpty -w capture "$setup"
local line
while zpty -r capture line; do
    [[ $line == READY:CAPTURE* ]] && break
done
zpty -w -n capture "$commandLine"$'\t'
while zpty -r capture line; do
    line=${line%$'\r'}
    line=${line%$'\n'}
    line=${line%$'\r'}
    # The first match follows the echo of the command line, on its line.
    [[ $line == *END:MATCHES* ]] && break
    [[ $line == *MATCH:* ]] && print -r -- ${line##*MATCH:}
done
zpty -d capture
