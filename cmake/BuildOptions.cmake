option(QM_BUILD_TESTS "Build the tests and the test host" ON)

# Test-only seam: lets the tests and the local demo point the product at the
# loopback stand-ins. A shipped build leaves it empty and uses the fixed URLs.
set(QM_SERVICE_OVERRIDE_URL "" CACHE STRING "Base URL of local stand-ins (tests and demo builds only)")

# Where the update notices send the user for a newer version (the About page's
# notice and the session's "Update Required" box). Compiled into
# PluginVersion.h beside the version; no user setting changes it.
set(QM_DOWNLOAD_PAGE_URL "https://quillmere.app/download" CACHE STRING "Download page of newer plug-in versions")

# The SDK wants exactly one of these.
add_compile_definitions($<IF:$<CONFIG:Debug>,DEVELOPMENT=1,RELEASE=1>)

# Warnings for our own code only; JUCE and the SDK are compiled as they come.
add_library(qm_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(qm_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
endif()

# A sanitizer build, in a build folder of its own (build/asan, build/tsan):
# every target is instrumented, JUCE and the SDK included.
#   address  AddressSanitizer with its leak checker: a leak or a use-after-free
#            anywhere in an editor's life shows up in the tests.
#   thread   ThreadSanitizer: a data race between two threads shows up.
# tools/run-sanitized.sh builds such a tree and runs the Linux suite under it.
set(QM_SANITIZE "" CACHE STRING "Build everything with a sanitizer: address or thread (empty: none)")
set_property(CACHE QM_SANITIZE PROPERTY STRINGS "" address thread)
if(QM_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address)
elseif(QM_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(QM_SANITIZE)
    message(FATAL_ERROR "QM_SANITIZE is address, thread or empty, not '${QM_SANITIZE}'")
endif()

# The fuzzing lane, in a build folder of its own and with clang: the parsers of
# outside input under libFuzzer, AddressSanitizer and UBSan (tests/fuzz/). Such
# a build holds the fuzz targets and what they link, nothing else.
option(QM_FUZZ "Build the libFuzzer targets (clang) instead of the product" OFF)
if(QM_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "QM_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14")
    endif()
    set(QM_BUILD_TESTS OFF CACHE BOOL "" FORCE)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
