#!/usr/bin/env bash
# Checks the built Windows module the way a host and a user's machine see it:
# it exports exactly the three VST3 entry points, and it imports no DLL of the
# MinGW runtime, which a user's machine does not have.
#   check-module.sh Quillmere.vst3-DLL
set -euo pipefail

module=${1:?usage: check-module.sh MODULE_DLL}
# Only the headers up to the import and export tables; the unwind tables after
# them run to a hundred thousand lines.
headers=$(x86_64-w64-mingw32-objdump -p "$module" | sed '/^The Function Table/,$d')

exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<< "$headers" \
          | sed -nE 's/^[[:space:]]*\[[[:space:]]*[0-9]+\][[:space:]]+(.+)$/\1/p' | sort | tr '\n' ' ')
imports=$(sed -nE 's/^[[:space:]]*DLL Name:[[:space:]]*(.+)$/\1/p' <<< "$headers" | sort | tr '\n' ' ')

echo "exports: $exports"
echo "imports: $imports"

failed=0
if [[ "$exports" != "ExitDll GetPluginFactory InitDll " ]]; then
    echo "FAILED: the module must export exactly InitDll, ExitDll and GetPluginFactory" >&2
    failed=1
fi
if grep -qiE '(^| )(libgcc|libstdc\+\+|libwinpthread|zlib1|libpng|libjpeg)[^ ]*\.dll' <<< "$imports"; then
    echo "FAILED: the module needs a MinGW or library DLL that Windows does not ship" >&2
    failed=1
fi
[[ $failed -eq 0 ]] && echo "module exports and imports are as a host expects"
exit $failed
