#!/usr/bin/env bash
# Installs the stand-ins' npm packages exactly as package-lock.json pins them,
# when they are missing or older than the lock file. Quiet when nothing to do.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
stamp="$here/node_modules/.quillmere-lock-sha256"

command -v node >/dev/null || { echo "stand-ins: node is not installed (Node.js 20 is needed)" >&2; exit 1; }
command -v npm >/dev/null || { echo "stand-ins: npm is not installed" >&2; exit 1; }

# Two starts at once must not run npm ci over each other.
exec 9>"${TMPDIR:-/tmp}/quillmere-standins-install-$(id -u).lock"
flock 9

wanted="$(sha256sum "$here/package-lock.json" | cut -d' ' -f1)"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$wanted" ]]; then
    exit 0
fi

echo "stand-ins: installing npm packages (npm ci)"
(cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
echo "$wanted" > "$stamp"
