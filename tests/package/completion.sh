#!/usr/bin/env bash
# The generated bash completion of q6aft and rmutil completes commands,
# options and option values as a user types them.
#   completion.sh Q6AFT_COMPLETION RMUTIL_COMPLETION
set -uo pipefail
source "$1"
source "$2"
fail=0

# words typed (the last one being completed) | a completion that must be offered
# (! a completion that must not be)
cases=(
  "q6aft ka|kapa"
  "q6aft kapa s|simulate"
  "q6aft kapa s|status"
  "q6aft init --b|--booking-mode"
  "q6aft list 02 --|--json"
  "q6aft list 02 --|--home"
  "q6aft --home /tm|/tmp"
  "q6aft --home /tmp ca|capture"
  "q6aft -y partial-invoice a|add"
  "q6aft currency s|show"
  "rmutil mi|migrate"
  "rmutil --root /tmp du|dump"
  "rmutil migrate x --to-s|--to-server"
  "q6aft --home |!init"
  "q6aft partial-invoice add |!add"
  "q6aft kapa |!init"
)
for c in "${cases[@]}"; do
  IFS='|' read -r typed want <<<"$c"
  read -ra COMP_WORDS <<<"$typed"
  [[ $typed == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  fn=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.*-F \([^ ]*\).*/\1/p')
  "$fn"
  offered=0
  printf '%s\n' "${COMPREPLY[@]}" | grep -qx -- "${want#!}" && offered=1
  if [[ $want == !* ]]; then
    [ $offered -eq 0 ] || { echo "FAIL: '$typed' offers ${want#!}"; fail=1; }
  elif [ $offered -eq 0 ]; then
    echo "FAIL: '$typed' offers [${COMPREPLY[*]}], not $want"
    fail=1
  fi
done
exit $fail
