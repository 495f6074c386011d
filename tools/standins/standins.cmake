# The local stand-ins (blob storage, backend, sign-in provider fakes) as a
# CTest fixture: `ctest` starts them before the first test that needs them and
# stops them after the last one.
#
# A test that needs them:
#     qm_use_standins(<test> ...)
# which sets FIXTURES_REQUIRED, the environment below and a resource lock
# (the tests share one stand-in state, and most of them reset it). One that
# needs the loaded bundle to talk to them is registered only when
# QM_BUNDLE_USES_STANDINS (below) is on.
# For tests registered by gtest_discover_tests, pass the same properties:
#     gtest_discover_tests(<target> PROPERTIES
#         FIXTURES_REQUIRED standins RESOURCE_LOCK quillmere_standins
#         ENVIRONMENT "${QM_STANDINS_ENV_ONE_STRING}")
# QM_STANDINS_ENV is the environment as a CMake list; the test sees
# QM_BACKEND_URL, QM_AZURITE_URL, QM_AZURITE_PORT, QM_BACKEND_PORT and
# QM_STANDINS_RUN_DIR.

set(QM_STANDINS_DIR "${CMAKE_CURRENT_LIST_DIR}")
get_filename_component(QM_STANDINS_TESTS_DIR "${CMAKE_CURRENT_LIST_DIR}/../../tests/standins" ABSOLUTE)

set(QM_AZURITE_PORT 47100 CACHE STRING "Port of the blob storage stand-in on 127.0.0.1")
set(QM_BACKEND_PORT 47110 CACHE STRING "Port of the backend and sign-in provider stand-ins on 127.0.0.1")
if(QM_AZURITE_PORT EQUAL 8080 OR QM_BACKEND_PORT EQUAL 8080)
    message(FATAL_ERROR "Port 8080 is the plug-in's sign-in callback port; choose other stand-in ports")
endif()
set(QM_STANDINS_RUN_DIR "${CMAKE_BINARY_DIR}/standins-run")

set(QM_STANDINS_ENV
    "QM_AZURITE_PORT=${QM_AZURITE_PORT}"
    "QM_BACKEND_PORT=${QM_BACKEND_PORT}"
    "QM_STANDINS_RUN_DIR=${QM_STANDINS_RUN_DIR}"
    "QM_BACKEND_URL=http://127.0.0.1:${QM_BACKEND_PORT}"
    "QM_AZURITE_URL=http://127.0.0.1:${QM_AZURITE_PORT}/devstoreaccount1")
# The same list with escaped separators, for property lists that are passed on
# once more (gtest_discover_tests PROPERTIES).
string(REPLACE ";" "\\;" QM_STANDINS_ENV_ONE_STRING "${QM_STANDINS_ENV}")

add_test(NAME standins_start COMMAND bash "${QM_STANDINS_DIR}/start.sh")
# The first start on a fresh machine installs the npm packages.
set_tests_properties(standins_start PROPERTIES
    FIXTURES_SETUP standins
    ENVIRONMENT "${QM_STANDINS_ENV}"
    TIMEOUT 300)

add_test(NAME standins_stop COMMAND bash "${QM_STANDINS_DIR}/stop.sh")
set_tests_properties(standins_stop PROPERTIES
    FIXTURES_CLEANUP standins
    ENVIRONMENT "${QM_STANDINS_ENV}"
    TIMEOUT 30)

# The tests that hold the stand-ins' lock run one at a time, a chain as long
# as a third of the Linux lane's tests: ctest starts them first (the highest
# COST), so that one of them runs from the start while the rest fill the
# other cores, instead of a tail of them running alone at the end. (ctest's
# own timings of an earlier run, where it has them, take the place of COST.)
set(QM_STANDINS_LOCK quillmere_standins)
set(QM_STANDINS_TEST_COST 1000)

# Sets out_var to the COST property (key and value) for a test that holds the
# locks given, or to nothing.
function(qm_standins_cost out_var)
    set(cost "")
    if(QM_STANDINS_LOCK IN_LIST ARGN)
        set(cost COST ${QM_STANDINS_TEST_COST})
    endif()
    set(${out_var} "${cost}" PARENT_SCOPE)
endfunction()

function(qm_use_standins)
    set_tests_properties(${ARGN} PROPERTIES
        FIXTURES_REQUIRED standins
        RESOURCE_LOCK ${QM_STANDINS_LOCK}
        COST ${QM_STANDINS_TEST_COST}
        ENVIRONMENT "${QM_STANDINS_ENV}")
endfunction()

# Whether the bundle this tree builds talks to the stand-ins. Test programs
# name the stand-ins' address themselves and run in any tree; a test that
# drives the loaded bundle against them (the test host's demo tour and its
# unload with a request in flight) needs a tree configured with
# QM_SERVICE_OVERRIDE_URL, and is registered only there: a product tree's
# bundle talks to the product's services, which the stand-in browser refuses
# and the stand-in backend never sees.
if(QM_SERVICE_OVERRIDE_URL)
    set(QM_BUNDLE_USES_STANDINS ON)
else()
    set(QM_BUNDLE_USES_STANDINS OFF)
endif()

# The stand-ins' own checks need no Windows binary: the Linux lane runs them.
if(CMAKE_CROSSCOMPILING)
    return()
endif()

# Each runs stand-ins of its own on free ports (private_standins in
# tests/standins/lib.sh): they hold no lock and run beside the others.
foreach(name pkce_round_trip blob_sas_round_trip backend_rules seed_demo)
    add_test(NAME standins_${name} COMMAND bash "${QM_STANDINS_TESTS_DIR}/${name}.sh")
    set_tests_properties(standins_${name} PROPERTIES TIMEOUT 300)
endforeach()

# Runs an instance of its own on free ports, so it needs no fixture.
add_test(NAME standins_start_stop COMMAND bash "${QM_STANDINS_TESTS_DIR}/start_stop.sh")
set_tests_properties(standins_start_stop PROPERTIES TIMEOUT 300)
