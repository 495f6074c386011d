#!/usr/bin/env bash
# Checks the product's Windows module: no address of the local stand-ins (no
# http(s) URL on 127.0.0.1, localhost or [::1]) is compiled into it, and it
# exports exactly the three entry points and needs no MinGW DLL
# (check-module.sh). The one loopback URL a product carries is the sign-in's
# redirect, where the provider sends the browser back to the plug-in.
#   check-product-module.sh Quillmere.vst3-DLL
set -euo pipefail

here=$(dirname "$(realpath "$0")")
module=${1:?usage: check-product-module.sh MODULE_DLL}
[[ -f "$module" ]] || { echo "FAILED: no module at $module" >&2; exit 1; }

sign_in_redirect='http://127.0.0.1:8080/callback'
loopback_url='https?://(127\.0\.0\.1|localhost|\[::1\])([:/]|$)'

# Narrow and UTF-16 string literals alike.
found=$( { strings -a -n 8 "$module"; strings -a -n 8 -e l "$module"; } \
         | grep -oiE "${loopback_url}[^\"' ]*" | sort -u | grep -vxF "$sign_in_redirect" || true)

failed=0
if [[ -n "$found" ]]; then
    echo "FAILED: the product module carries loopback service addresses:" >&2
    sed 's/^/    /' <<< "$found" >&2
    failed=1
else
    echo "no loopback service address in the module"
fi
"$here/check-module.sh" "$module" || failed=1
exit $failed
