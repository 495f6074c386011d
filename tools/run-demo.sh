#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and runs it in the test host.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if [[ $(id -u) -eq 0 ]]; then
    tools/install-deps.sh
fi

cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/linux -j "$(nproc)" --target plugin quillmere-testhost

export TEMP="${TEMP:-/tmp}"
build/linux/tools/testhost/quillmere-testhost build/linux/Quillmere.vst3 1
echo "log: $TEMP/quillmere.log"
