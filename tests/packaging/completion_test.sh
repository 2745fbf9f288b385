#!/usr/bin/env bash
# The bash completion of skeram-cli, sourced on its own as bash-completion would load it: what
# it offers for a table of command lines typed so far, in a folder of known files.
# Usage: completion_test.sh COMPLETION_FILE [SKERAM_CLI]
# With the program, the commands offered must be the commands its --help lists.
set -uo pipefail
completion=$(realpath "$1")
cli=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir site "old site"
touch a.skr B.SKR notes.txt names.json "with blank.skr" old.xlsx libusb-0.1.so.4 site/c.skr
# shellcheck source=/dev/null
source "$completion" || { echo "FAIL: $completion cannot be sourced" >&2; exit 1; }
complete -p skeram-cli >/dev/null || { echo "FAIL: no completion for skeram-cli" >&2; exit 1; }

failures=0
# check 'LINE TYPED SO FAR' 'EXPECTED CANDIDATES, SORTED, |-SEPARATED'
check() {
  local line=$1 expected=$2 got
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line COMP_POINT=${#line}
  COMPREPLY=()
  _skeram_cli skeram-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort -u | paste -sd'|')
  if [[ $got != "$expected" ]]; then
    echo "FAIL: '$line' offers '$got', expected '$expected'" >&2
    failures=$((failures + 1))
  fi
}

check 'skeram-cli ' 'clock|convert|doctor|download|export|help|materials|objects|report|screenshot|show|stats'
check 'skeram-cli d' 'doctor|download'
check 'skeram-cli --' '--help|--lang|--unit|--usb-library|--usb-log|--version'
check 'skeram-cli --unit ' 'kgf|mpa'
check 'skeram-cli --lang e' 'en'
check 'skeram-cli --lang ru --unit kgf sh' 'show'
check 'skeram-cli --usb-library li' 'libusb-0.1.so.4'
# Archives to read: *.skr in either case, and folders.
check 'skeram-cli show ' 'B.SKR|a.skr|old site|site|with blank.skr'
check 'skeram-cli show site/' 'site/c.skr'
check 'skeram-cli show a.skr ' '--csv|--json|--separator'
check 'skeram-cli stats ' 'B.SKR|a.skr|old site|site|with blank.skr'
check 'skeram-cli stats a.skr --unit ' 'kgf|mpa'
check 'skeram-cli show a.skr --csv --separator ' ',|;|tab'
check 'skeram-cli stats a.skr -' '--by-object|--json|--unit'
check 'skeram-cli export a.skr out.csv -' '--separator'
check 'skeram-cli report a.skr out.pdf -' '--force'
check 'skeram-cli --unit mpa export a.skr ' 'old site|old.xlsx|site'
# A file to make: the name so far with each suffix the command writes.
check 'skeram-cli export a.skr out' 'out.csv|out.xls|out.xlsx'
check 'skeram-cli export a.skr out.xl' 'out.xls|out.xlsx'
check 'skeram-cli export a.skr ol' 'ol.csv|ol.xls|ol.xlsx|old site|old.xlsx'
check 'skeram-cli report a.skr r' 'r.pdf'
check 'skeram-cli screenshot s' 's.bmp|s.png|site'
check 'skeram-cli screenshot s.png ' '--wait'
check 'skeram-cli download ' 'B.SKR|a.skr|old site|site|with blank.skr'
check 'skeram-cli download new' 'new.skr'
check 'skeram-cli download a.skr --' '--wait'
check 'skeram-cli download a.skr --wait ' ''
check 'skeram-cli convert a.skr b.skr ' '--binary|--text'
check 'skeram-cli objects ' 'read|write'
check 'skeram-cli objects -' '--wait'
check 'skeram-cli --lang en objects read -' '--json|--wait'
check 'skeram-cli materials write ' 'names.json|old site|site'
check 'skeram-cli materials write --wait 5 ' 'names.json|old site|site'
check 'skeram-cli clock ' '--wait'
check 'skeram-cli doctor ' ''
check 'skeram-cli help s' 'screenshot|show|stats'
check 'skeram-cli help show ' ''

if [[ -n $cli ]]; then
  # "help" is the tool's own word, not a command of the list.
  listed=$({ QT_QPA_PLATFORM=offscreen "$cli" --help 2>&1 | sed -nE 's/^  skeram-cli ([a-z]+).*/\1/p'; echo help; } |
    LC_ALL=C sort -u | paste -sd'|')
  [[ -n $listed ]] || { echo "FAIL: $cli --help lists no command" >&2; failures=$((failures + 1)); }
  check 'skeram-cli ' "$listed"
fi

if ((failures)); then
  echo "completion test: $failures failed" >&2
  exit 1
fi
echo "completion test: all cases passed"
