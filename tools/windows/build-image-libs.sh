#!/usr/bin/env bash
# Cross-builds libpng and libjpeg-turbo for 64-bit Windows from Debian's own
# source packages, as static libraries in DEPS_DIR/prefix. JUCE as Debian
# packages it takes its image codecs from the system, and MinGW has no such
# system; zlib for MinGW is a Debian package already (libz-mingw-w64-dev).
#   build-image-libs.sh DEPS_DIR
# Reuses a finished prefix. Needs deb-src entries (tools/install-deps.sh).
set -euo pipefail

here=$(dirname "$(realpath "$0")")
root=$(realpath -m "${1:?usage: build-image-libs.sh DEPS_DIR}")
prefix="$root/prefix"
marker="$prefix/.quillmere-image-libs-ready"
toolchain="$here/../../cmake/toolchain-mingw64.cmake"

[[ -f "$marker" ]] && exit 0

mkdir -p "$root"
exec 9> "$root/.lock"
flock 9
[[ -f "$marker" ]] && exit 0

rm -rf "$root/src" "$root/build" "$prefix"
mkdir -p "$root/src" "$root/build"
log="$root/build.log"
: > "$log"

# The newest source version whose files the archive still serves: a security
# update's sources can be missing from a mirror while its binaries are there.
fetch_source()
{
    local package=$1 version
    for version in $(apt-cache showsrc "$package" | awk '/^Version:/ { print $2 }' | sort -Vru); do
        if (cd "$root/src" && apt-get -q source "$package=$version") >> "$log" 2>&1; then
            echo "$package $version" >> "$root/src/versions"
            return 0
        fi
    done
    echo "Could not fetch the Debian source of $package; see $log" >&2
    echo "(deb-src entries are needed: run tools/install-deps.sh)" >&2
    return 1
}

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache)
    # Sources and builds all live under DEPS_DIR: hashed relative to it, a
    # build tree in another folder reuses the cached objects.
    export CCACHE_BASEDIR="$root"
fi

# Configures one library and builds only its static library target: the
# libraries' tools, tests and documentation would double the time.
cross_build()
{
    local name=$1 source=$2 target=$3
    shift 3
    cmake -S "$source" -B "$root/build/$name" -G Ninja \
        --toolchain "$toolchain" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        "${launcher[@]}" "$@" > "$root/build/$name.log" 2>&1 \
    && cmake --build "$root/build/$name" --target "$target" >> "$root/build/$name.log" 2>&1 \
    || { echo "Cross-building $name failed; see $root/build/$name.log" >&2; return 1; }
}

echo "Fetching Debian's libpng and libjpeg-turbo sources"
fetch_source libpng1.6
fetch_source libjpeg-turbo
png_src=$(find "$root/src" -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
jpeg_src=$(find "$root/src" -mindepth 1 -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)

echo "Cross-building libpng and libjpeg-turbo into $prefix"
# The two builds share nothing, so they run side by side.
cross_build libpng "$png_src" png_static \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
    -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include &
png_job=$!
cross_build libjpeg "$jpeg_src" jpeg-static \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF &
jpeg_job=$!
failed=0
wait $png_job || failed=1
wait $jpeg_job || failed=1
(( failed == 0 ))

# Installed by hand, as only the libraries were built. JUCE's JPEG loader
# compiles with JPEG_INTERNALS, which needs jpegint.h as well.
mkdir -p "$prefix/include" "$prefix/lib"
install -m 644 "$png_src"/png.h "$png_src"/pngconf.h "$root/build/libpng/pnglibconf.h" "$prefix/include/"
install -m 644 "$root/build/libpng/libpng16.a" "$prefix/lib/libpng.a"
install -m 644 "$jpeg_src"/jpeglib.h "$jpeg_src"/jerror.h "$jpeg_src"/jmorecfg.h "$jpeg_src"/jpegint.h \
    "$root/build/libjpeg/jconfig.h" "$prefix/include/"
install -m 644 "$root/build/libjpeg/libjpeg.a" "$prefix/lib/libjpeg.a"

cp "$root/src/versions" "$marker"
