# Sourced by the Windows lane's Wine scripts, with prefix set to the prefix's
# folder: the environment every Wine process of the build tree runs in, and
# where the prefix's wineserver is.

export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs .NET or the HTML engine.
export WINEDLLOVERRIDES="mscoree,mshtml="

# find_wineserver VAR: sets VAR to the prefix's wineserver, as "pid N" or
# "none". A server runs in a folder named after its prefix's device and inode
# number. It reads every process on the machine, which costs a busy machine a
# good part of a second: wine-session.sh looks once for a whole test run.
find_wineserver()
{
    local folder pid
    folder=$(printf 'server-%x-%x' "$(stat -c %d "$prefix")" "$(stat -c %i "$prefix")")
    for pid in $(pgrep -x 'wineserver|wineserver64' || true); do
        if [[ "$(readlink "/proc/$pid/cwd" 2> /dev/null || true)" == */"$folder" ]]; then
            printf -v "$1" 'pid %s' "$pid"
            return
        fi
    done
    printf -v "$1" 'none'
}
