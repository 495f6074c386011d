#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12 machine.
# Run as root. Safe to run again: apt skips what is already there.
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive

# ---------------------------------------------------------------------------
# Core: the compiler, CMake, JUCE with the VST3 SDK subset it carries, the
# libraries Debian's JUCE links, GoogleTest, Xvfb for windows, and Ardour as
# the real VST3 host of the tests.
# ---------------------------------------------------------------------------
CORE_PACKAGES=(
    g++ cmake ninja-build ccache pkg-config git
    juce-modules-source
    libcurl4-openssl-dev libssl-dev
    libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev zlib1g-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libgtest-dev googletest
    xvfb xauth
    ardour
)

# Runs apt-get update once, and only when something is actually missing.
apt_updated=0
apt_install_missing()
{
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0

    if [[ $apt_updated -eq 0 ]]; then
        apt-get update -q
        apt_updated=1
    fi
    apt-get install -y -q --no-install-recommends "${missing[@]}"
}

install_core_deps()
{
    apt_install_missing "${CORE_PACKAGES[@]}"
}
# ------------------------------ end of core --------------------------------

# ---------------------------------------------------------------------------
# Windows lane: the MinGW cross compiler (posix threads: the win32 thread model
# has no std::mutex in GCC 12), zlib for MinGW, Wine to run the Windows tests,
# Xvfb for the windows they make, and what `apt-get source` needs to fetch and
# unpack Debian's libpng and libjpeg-turbo sources for cross-building.
# ---------------------------------------------------------------------------
enable_deb_src()
{
    local sources=/etc/apt/sources.list.d/debian.sources
    local changed=0

    if [[ -f "$sources" ]] && grep -qE '^Types:[[:space:]]*deb[[:space:]]*$' "$sources"; then
        sed -i -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb deb-src/' "$sources"
        changed=1
    fi

    if [[ -f /etc/apt/sources.list ]] && grep -qE '^deb[[:space:]]' /etc/apt/sources.list \
        && ! grep -qE '^deb-src[[:space:]]' /etc/apt/sources.list; then
        grep -E '^deb[[:space:]]' /etc/apt/sources.list | sed -E 's/^deb/deb-src/' >> /etc/apt/sources.list
        changed=1
    fi

    return $(( changed == 0 ))
}

install_windows_lane_deps()
{
    if enable_deb_src || ! apt-get source --print-uris libpng1.6 > /dev/null 2>&1; then
        apt-get update
    fi

    apt-get install -y --no-install-recommends \
        g++-mingw-w64-x86-64-posix \
        libz-mingw-w64-dev \
        wine wine64 \
        xvfb xauth \
        dpkg-dev patch xz-utils \
        googletest
}
# --------------------------- end of Windows lane ---------------------------

main()
{
    install_core_deps
    install_windows_lane_deps
}

main "$@"
