option(QM_BUILD_TESTS "Build the tests and the test host" ON)

# Test-only seam: lets the tests and the local demo point the product at the
# loopback stand-ins. A shipped build leaves it empty and uses the fixed URLs.
set(QM_SERVICE_OVERRIDE_URL "" CACHE STRING "Base URL of local stand-ins (tests and demo builds only)")

# The SDK wants exactly one of these.
add_compile_definitions($<IF:$<CONFIG:Debug>,DEVELOPMENT=1,RELEASE=1>)

# Warnings for our own code only; JUCE and the SDK are compiled as they come.
add_library(qm_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(qm_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
endif()
