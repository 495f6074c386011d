# Sourced by the stand-in scripts and their tests: exports every setting of
# standins.conf that the environment does not already set, and the derived
# run directory and URLs.

QM_STANDINS_HOME="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export QM_STANDINS_HOME

while IFS= read -r line || [[ -n "$line" ]]; do
    [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
    [[ "$line" =~ ^[[:space:]]*([A-Z][A-Z0-9_]*)[[:space:]]*=[[:space:]]*(.*[^[:space:]])?[[:space:]]*$ ]] || continue
    key="${BASH_REMATCH[1]}"
    if [[ -z "${!key+set}" ]]; then
        export "$key=${BASH_REMATCH[2]}"
    fi
done < "$QM_STANDINS_HOME/standins.conf"
unset line key

# One run directory per backend port, so two checkouts on different ports do
# not share PID files.
export QM_STANDINS_RUN_DIR="${QM_STANDINS_RUN_DIR:-${TMPDIR:-/tmp}/quillmere-standins-$(id -u)-${QM_BACKEND_PORT}}"
export QM_BACKEND_URL="http://127.0.0.1:${QM_BACKEND_PORT}"
export QM_AZURITE_URL="http://127.0.0.1:${QM_AZURITE_PORT}/${QM_AZURITE_ACCOUNT}"
