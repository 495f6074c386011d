# Sourced by start.sh and stop.sh: the two processes of the stand-ins and how
# to tell that a PID in a PID file is still one of them (PIDs get reused).

AZURITE_MAIN="$QM_STANDINS_HOME/node_modules/azurite/dist/src/blob/main.js"
SERVER_MAIN="$QM_STANDINS_HOME/src/main.js"

# main_of NAME: the script that process NAME runs.
main_of() {
    case "$1" in
        azurite) echo "$AZURITE_MAIN" ;;
        server) echo "$SERVER_MAIN" ;;
    esac
}

# pid_of NAME: the PID from NAME's PID file when that process is still ours.
pid_of() {
    local file="$QM_STANDINS_RUN_DIR/$1.pid" pid
    [[ -f "$file" ]] || return 1
    pid="$(cat "$file")"
    [[ "$pid" =~ ^[0-9]+$ ]] || return 1
    [[ -r "/proc/$pid/cmdline" ]] || return 1
    tr '\0' '\n' < "/proc/$pid/cmdline" | grep -qxF "$(main_of "$1")" || return 1
    echo "$pid"
}
