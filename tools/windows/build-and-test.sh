#!/usr/bin/env bash
# The Windows lane: the same tree cross-built for 64-bit Windows with MinGW,
# its tests run under Wine.
#   tools/windows/build-and-test.sh [--build-only | --tests-only] [BUILD_DIR]
#       (default: both steps, in build-win)
# The cross-built image libraries (BUILD_DIR/deps) and the Wine prefix
# (BUILD_DIR/wineprefix) are made on the first run and reused after.
# tools/run-tests.sh builds at a low priority while the Linux tests run, and
# runs the tests after.
set -euo pipefail

steps="both"
case "${1:-}" in
    --build-only) steps="build"; shift ;;
    --tests-only) steps="tests"; shift ;;
esac

here=$(dirname "$(realpath "$0")")
repo=$(realpath "$here/../..")
build=$(realpath -m "${1:-$repo/build-win}")
export WINEPREFIX="$build/wineprefix"

# Every clone then shares ccache's results: paths under the clone are hashed
# relative to it. A fresh clone in another folder would otherwise compile
# JUCE again from nothing.
export CCACHE_BASEDIR="$repo"

# The tests' wineserver outlives them by design (it saves each test a start);
# stop it at the end so nothing of this run is left behind.
prefix_job=""
finish()
{
    [[ -n "$prefix_job" ]] && wait "$prefix_job" 2> /dev/null
    wineserver -k > /dev/null 2>&1 || true
}
trap finish EXIT

build_step()
{
    # A new prefix takes a while and needs nothing from the build: make it alongside.
    "$here/wine-prefix.sh" "$WINEPREFIX" &
    prefix_job=$!

    # Release: at -O0 the archive and link steps of this binutils take minutes.
    # The tree makes the product's module too, from the same objects with the
    # product's own service addresses (cmake/ProductModule.cmake).
    cmake -S "$repo" -B "$build" -G Ninja \
        --toolchain "$repo/cmake/toolchain-mingw64.cmake" \
        -DCMAKE_BUILD_TYPE=Release \
        -DQM_SERVICE_OVERRIDE_URL=http://127.0.0.1:47110
    cmake --build "$build"

    wait "$prefix_job"
    prefix_job=""
}

tests_step()
{
    # JUCE makes windows (its message window at the least), so Wine needs a
    # display. The session keeps the prefix's server and desktop up for the
    # whole run (and makes the prefix, if the build step has not).
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
        "$here/wine-session.sh" "$build" \
        ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)"
}

# (Called from an if's body, not from a || list: set -e stays in force inside.)
if [[ "$steps" != "tests" ]]; then
    build_step
fi
if [[ "$steps" != "build" ]]; then
    tests_step
fi
