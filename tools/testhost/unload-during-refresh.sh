#!/usr/bin/env bash
# Stages an expired stored sign-in whose refresh the stand-in provider holds
# for HOLD_MS, runs the test host's unload during that refresh, and checks
# what the store holds afterwards: the rotated tokens when the answer came
# during the unload ("during"), the staged ones when it came after ("after").
# Runs against a private credential store only (see RefreshStager.cpp).
#   unload-during-refresh.sh HOLD_MS during|after STAGER_COMMAND... -- HOST_COMMAND...
set -euo pipefail

hold=${1:?usage: unload-during-refresh.sh HOLD_MS during|after STAGER... -- HOST...}
answer=${2:?}
shift 2

stager=()
while [[ $# -gt 0 && "$1" != "--" ]]; do
    stager+=("$1")
    shift
done
shift
[[ ${#stager[@]} -gt 0 && $# -gt 0 ]] || { echo "usage: unload-during-refresh.sh HOLD_MS during|after STAGER... -- HOST..." >&2; exit 2; }

case "$answer" in
    during) expected=rotated ;;
    after)  expected=unchanged ;;
    *)      echo "the answer comes during or after the unload" >&2; exit 2 ;;
esac

staged=$("${stager[@]}" stage "$hold" | tr -d '\r')
"$@" --unload-during-refresh "$hold" --refresh-answer "$answer"
"${stager[@]}" check "$staged" "$expected"
