# Cross-builds the tree for 64-bit Windows with Debian's MinGW-w64 compilers.
# The posix thread model is the one that works: GCC 12's win32 model has no
# std::mutex or std::thread, which JUCE and our own code use.
#
#   cmake -S . -B build-win -G Ninja --toolchain cmake/toolchain-mingw64.cmake
#
# Test executables run under Wine through tools/windows/wine-run.sh, with a
# Wine prefix kept in the build tree.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(QM_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER   ${QM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${QM_MINGW_TRIPLE}-windres)
set(CMAKE_AR           ${QM_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB       ${QM_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the MinGW sysroot (zlib is Debian's
# libz-mingw-w64-dev there) and from the image-library prefix the build tree
# makes for itself; programs always from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows executables built here run under Wine: gtest discovery, ctest and
# anything else that runs a target's file. The prefix lives in the build tree.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    get_filename_component(qm_wine_run "${CMAKE_CURRENT_LIST_DIR}/../tools/windows/wine-run.sh" ABSOLUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${qm_wine_run};${CMAKE_BINARY_DIR}/wineprefix")
endif()

# Every executable and DLL carries the compiler's runtime (libgcc, libstdc++,
# winpthread) inside it, so none needs a MinGW DLL beside it, on a user's
# machine or in the Wine prefix.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# lld's MinGW driver links a test program in about a seventh of GNU ld's time.
# The compiler finds it only beside its own linker under the target's name
# (tools/install-deps.sh makes that link); without it GNU ld links.
if(EXISTS /usr/bin/${QM_MINGW_TRIPLE}-ld.lld)
    foreach(kind IN ITEMS EXE SHARED MODULE)
        string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " -fuse-ld=lld")
    endforeach()
endif()
