#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12 machine.
# Run as root. Safe to run again: apt skips what is already there.
#   tools/install-deps.sh [--system-only]
# --system-only leaves out the stand-ins' npm packages, which only the tests
# need: tools/run-tests.sh installs them beside the build
# (tools/standins/install.sh, which the stand-ins' start runs too).
set -euo pipefail

system_only=no
case "${1:-}" in
    --system-only) system_only=yes ;;
    "") ;;
    *) echo "usage: $0 [--system-only]" >&2; exit 2 ;;
esac

export DEBIAN_FRONTEND=noninteractive

# ---------------------------------------------------------------------------
# Core: the compiler, CMake, JUCE with the VST3 SDK subset it carries, the
# libraries Debian's JUCE links, GoogleTest, Xvfb for windows, and Ardour as
# the real VST3 host of the tests.
# ---------------------------------------------------------------------------
CORE_PACKAGES=(
    g++ cmake ninja-build ccache pkg-config git lld
    juce-modules-source
    libcurl4-openssl-dev libssl-dev
    libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev zlib1g-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libgtest-dev googletest
    xvfb xauth
    ardour
)

# Runs apt-get update once, and only when something is actually missing.
# One look into dpkg's database for the whole list: each look reads all of
# it, which for one package at a time took most of a run with nothing to do.
apt_updated=0
apt_install_missing()
{
    local missing=() package
    local -A installed=()
    while read -r package; do
        installed[$package]=1
    done < <(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2> /dev/null \
             | awk '$2 " " $3 " " $4 == "install ok installed" { print $1 }' || true)
    for package in "$@"; do
        [[ -n "${installed[$package]:-}" ]] || missing+=("$package")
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

WINDOWS_LANE_PACKAGES=(
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
    wine wine64
    # Of wine's recommends, the ones its X11 driver, TLS (WinINet https) and
    # D-Bus use; the rest (GStreamer, OpenCL, Vulkan, Mono, Gecko) stays out.
    libgnutls30 libdbus-1-3 libgl1
    libxrender1 libxrandr2 libxi6 libxcursor1 libxfixes3 libxinerama1 libxcomposite1 libxxf86vm1
    xvfb xauth
    dpkg-dev patch xz-utils
    googletest
)

install_windows_lane_deps()
{
    apt_install_missing "${WINDOWS_LANE_PACKAGES[@]}"

    # MinGW's GCC takes -fuse-ld=lld only from beside its own linker, under
    # the target's name; lld (a core package) links the lane's programs in
    # about a seventh of GNU ld's time. The toolchain file uses it when the
    # link is there.
    local mingw_lld=/usr/bin/x86_64-w64-mingw32-ld.lld
    if [[ ! -e "$mingw_lld" && -x /usr/bin/ld.lld ]]; then
        ln -s ld.lld "$mingw_lld"
    fi

    # The image libraries are cross-built from Debian's sources, so apt needs
    # the source lists as well.
    if enable_deb_src || ! apt-cache showsrc libpng1.6 > /dev/null 2>&1; then
        apt-get update -q
    fi
}
# --------------------------- end of Windows lane ---------------------------

# ---------------------------------------------------------------------------
# Stand-ins: Node.js for the fake backend and sign-in providers, Azurite from
# the npm registry (pinned in tools/standins/package-lock.json), curl for the
# stand-ins' own tests.
# ---------------------------------------------------------------------------
install_standins_deps()
{
    apt_install_missing curl ca-certificates
    if ! command -v node > /dev/null || ! command -v npm > /dev/null; then
        apt_install_missing nodejs npm
    fi
    [[ "$system_only" == yes ]] || "$(dirname "$0")/standins/install.sh"
}
# ---------------------------- end of stand-ins -----------------------------

# ---------------------------------------------------------------------------
# Sign-in: libsecret for the Linux side of the credential store, and for its
# tests a private Secret Service (gnome-keyring in a D-Bus session of its own,
# started by tests/auth/run-with-keyring.sh); Chromium, which the Linux lane
# runs headless for one sign-in through a real browser.
# ---------------------------------------------------------------------------
install_auth_deps()
{
    apt_install_missing libsecret-1-dev gnome-keyring dbus dbus-daemon dbus-bin
    apt_install_missing chromium
}
# ----------------------------- end of sign-in ------------------------------

# ---------------------------------------------------------------------------
# Fuzzing lane: clang with its sanitizer and libFuzzer runtimes.
# ---------------------------------------------------------------------------
FUZZ_LANE_PACKAGES=(
    clang-14 libclang-rt-14-dev
)

install_fuzz_lane_deps()
{
    apt_install_missing "${FUZZ_LANE_PACKAGES[@]}"
}
# --------------------------- end of fuzzing lane ---------------------------

main()
{
    install_core_deps
    install_standins_deps
    install_windows_lane_deps
    install_auth_deps
    install_fuzz_lane_deps
}

main "$@"
