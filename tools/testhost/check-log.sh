#!/usr/bin/env bash
# Checks the log a test-host run left behind: first and last lines of each
# process, CR LF line ends and the time-stamped line format throughout.
set -euo pipefail

log="$1/quillmere.log"
[[ -s "$log" ]] || { echo "no log at $log"; exit 1; }

pattern=$'^\\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\\] \\[(DEBUG|INFO |WARN |ERROR)\\] .*\r$'
bad=$(grep -Evc "$pattern" "$log" || true)
if [[ "$bad" != 0 ]]; then
    echo "lines not in the log format:"
    grep -Ev "$pattern" "$log" | head -5 | cat -A
    exit 1
fi

head -n 1 "$log" | grep -q '\[INFO \] === Logger initialized ===' || { echo "first line is not the logger's"; exit 1; }
tail -n 1 "$log" | grep -q '\[INFO \] === Logger shutdown ===' || { echo "last line is not the logger's"; exit 1; }
grep -q 'MyFileController constructor called (count: 1)' "$log" || { echo "controller line missing"; exit 1; }

echo "log format ok: $(wc -l < "$log") lines in $log"
