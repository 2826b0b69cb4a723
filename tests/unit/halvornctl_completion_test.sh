#!/usr/bin/env bash
# halvornctl's bash completion: what it offers after each kind of word, with
# halvornctl stood in for by a function that answers as the running program.
set -u
source "$1"

halvornctl() {
    case "$1 ${2-} ${3-}" in
        "status  ") printf 'keyboard\n  Kind             keyboard\nmouse\n  Kind             mouse\n' ;;
        "get keyboard Effects") echo "static, breathing" ;;
        "profile keyboard list") printf '* profile1\n  Games night\n' ;;
    esac
}

failures=0
expect() {
    local want=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _halvornctl
    local got="${COMPREPLY[*]}"
    if [[ $got != "$want" ]]; then
        echo "FAIL: [$*] offered '$got', not '$want'"
        failures=$((failures + 1))
    fi
}

expect "profile" halvornctl pro
expect "keyboard" halvornctl light key
expect "keyboard mouse" halvornctl status ""
expect "--brightness" halvornctl light keyboard --b
expect "0 1 2 3 4" halvornctl light keyboard --speed ""
expect "on off" halvornctl light keyboard --multicolour=o
expect "static" halvornctl light keyboard --effect st
expect "list select add copy rename delete reset import export" halvornctl profile keyboard ""
expect "Games night" halvornctl profile keyboard select G
expect "default" halvornctl assign keyboard 64 d
expect "--json" halvornctl --js
[[ $failures == 0 ]] && echo "PASS"
exit "$failures"
