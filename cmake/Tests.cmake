if(CMAKE_CROSSCOMPILING)
    # No GoogleTest for the target system is installed: build Debian's
    # googletest sources with the cross compiler. Only what a test links is
    # built.
    set(QM_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory("${QM_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
    foreach(lib IN ITEMS gtest gtest_main gmock gmock_main)
        if(TARGET ${lib} AND NOT TARGET GTest::${lib})
            add_library(GTest::${lib} ALIAS ${lib})
        endif()
    endforeach()
    # The tests list themselves under the emulator when ctest starts, not as a
    # build step: the build then never needs Wine, and a listing that fails
    # shows up in the test run.
    set(QM_GTEST_DISCOVERY_MODE PRE_TEST)
    # The program that keeps the prefix's desktop up through a test run
    # (tools/windows/wine-session.sh).
    add_subdirectory("${PROJECT_SOURCE_DIR}/tools/windows/keeper" "${CMAKE_BINARY_DIR}/tools/windows/keeper")
else()
    find_package(GTest REQUIRED)
    set(QM_GTEST_DISCOVERY_MODE POST_BUILD)
endif()
include(GoogleTest)

# Every test that reads or writes stored sign-ins takes this lock: the editor
# reads them whenever it opens. Under Wine all processes share the prefix's one
# Credential Manager; on Linux the name is taken the same way, so one list of
# tests holds it on both lanes.
set(QM_CREDENTIAL_STORE_LOCK quillmere_credential_store)

# How every test program is compiled. The code under test is built as the
# product builds it; the test programs' own files are built without
# optimisation and with line tables only (they are many and their speed does
# not matter), and share one precompiled header of the JUCE modules and
# GoogleTest, made once by qm_test_pch (tests/support/pch/), whose flags they
# all share.
set(QM_TEST_COMPILE_OPTIONS -O0)
# A test program's files are compiled together, as one translation unit
# (CMake's unity build): a test file alone costs about a third of what eight
# of them cost together, since most of the work is loading the precompiled
# header and emitting the framework's and GoogleTest's inline functions that
# it uses, which one unit does once. One unit per program, not batches of a
# few files: a file added to a program then never moves two others into one
# unit. The files of a program therefore keep their helpers apart (names of
# their own, or a shared header), and their `using namespace` inside their own
# scope.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # -Winvalid-pch: a program whose flags stop matching the header's says so
    # instead of quietly compiling every header again.
    list(APPEND QM_TEST_COMPILE_OPTIONS -Winvalid-pch)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # In one unit every test file is an included one, and GCC then warns
        # of each test class whose fixture is in the file's unnamed namespace,
        # as it would of a header's class that other units could see. Here no
        # other unit includes them: the fixtures stay the file's own.
        list(APPEND QM_TEST_COMPILE_OPTIONS -Wno-subobject-linkage)
    endif()
    if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
        list(APPEND QM_TEST_COMPILE_OPTIONS -g1)
    endif()
endif()

function(qm_use_test_build_settings name)
    target_compile_options(${name} PRIVATE ${QM_TEST_COMPILE_OPTIONS})
    target_precompile_headers(${name} REUSE_FROM qm_test_pch)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
endfunction()

# One test executable per subsystem, discovered case by case. GUI: the GUI
# framework runs for the whole test run (test_support_main's main).
# Every program ends each case once the module threads it started have ended
# and drains them at its end (test_thread_drain), and says which test it was
# in when it dies (test_failure_report).
# Under Wine, where every process start is costly, a program runs one process
# per suite (qm_discover_suites) instead.
function(qm_add_test_executable name)
    cmake_parse_arguments(arg "GUI" "" "SOURCES;LIBRARIES;PROPERTIES;PURE_SUITES" ${ARGN})
    if(arg_GUI)
        set(main test_support_main)
    else()
        set(main GTest::gtest_main)
    endif()
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest ${main} test_thread_drain test_failure_report
                          qm_warnings)
    qm_use_test_build_settings(${name})

    set(properties ${arg_PROPERTIES})
    set(pure_script "")
    if(arg_PURE_SUITES)
        qm_hold_shared_fixtures_outside(${name} "${arg_PURE_SUITES}" properties pure_script)
    else()
        qm_group_test_properties(keys value ${properties})
        qm_standins_cost(cost ${value_RESOURCE_LOCK})
        list(APPEND properties ${cost})
    endif()
    if(CMAKE_CROSSCOMPILING)
        qm_discover_suites(${name} PROPERTIES ${properties})
    else()
        # A case is named by its row's name or index, never by the printed
        # value: a row of pointers prints other bytes in every run, and a name
        # that changes from run to run cannot be run again by name.
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE ${QM_GTEST_DISCOVERY_MODE}
                             NO_PRETTY_VALUES PROPERTIES ${properties})
    endif()
    # Read after the listing, which names the tests.
    if(pure_script)
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${pure_script}")
    endif()
    if(NOT CMAKE_CROSSCOMPILING)
        qm_give_each_case_its_own_log(${name})
    endif()
endfunction()

# On Linux the cases of a program run side by side, each in a process of its
# own: each logs to a TEMP folder of its own, so that no case reads, counts or
# shows another's quillmere.log lines. A program that starts others hands
# them its TEMP. (Under Wine a program's suites take turns in the prefix's
# TEMP.) The folders are made afresh when ctest starts.
function(qm_give_each_case_its_own_log name)
    set(root "${CMAKE_CURRENT_BINARY_DIR}/case-temp/${name}")
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_case_logs.cmake")
    file(WRITE "${script}"
         "file(REMOVE_RECURSE \"${root}\")\n"
         "foreach(test IN LISTS ${name}_TESTS)\n"
         "    string(MD5 folder \"\${test}\")\n"
         "    file(MAKE_DIRECTORY \"${root}/\${folder}\")\n"
         "    set_tests_properties(\${test} PROPERTIES ENVIRONMENT_MODIFICATION\n"
         "                         \"TEMP=set:${root}/\${folder};TMP=set:${root}/\${folder}\")\n"
         "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# Groups a flattened test property list by key into out_keys and
# <out_prefix>_<KEY>: an ENVIRONMENT of several entries arrives as several
# items after its key.
function(qm_group_test_properties out_keys out_prefix)
    set(known_keys "^(TIMEOUT|ENVIRONMENT|FIXTURES_REQUIRED|RESOURCE_LOCK|LABELS|RUN_SERIAL|WORKING_DIRECTORY|WILL_FAIL|PROCESSORS|COST)$")
    set(keys "")
    set(key "")
    foreach(item IN LISTS ARGN)
        if(item MATCHES "${known_keys}")
            set(key "${item}")
            list(APPEND keys "${key}")
            set(value_${key} "")
        elseif(key STREQUAL "")
            message(FATAL_ERROR "test property value '${item}' without a key")
        else()
            list(APPEND value_${key} "${item}")
        endif()
    endforeach()
    foreach(key IN LISTS keys)
        set(${out_prefix}_${key} "${value_${key}}" PARENT_SCOPE)
    endforeach()
    set(${out_keys} "${keys}" PARENT_SCOPE)
endfunction()

# PURE_SUITES of qm_add_test_executable: suites that touch neither the
# stand-ins nor any other shared fixed port or store (tables and rules over
# values, loopback servers of their own on free ports). The program's
# RESOURCE_LOCK and FIXTURES_REQUIRED are taken out of its properties
# (properties_var) and given, once its tests are listed, to every test but
# those of the pure suites, which run beside the rest instead of taking turns.
# script_var names the script that does it, for the directory's
# TEST_INCLUDE_FILES after the listing's own.
function(qm_hold_shared_fixtures_outside name pure_suites properties_var script_var)
    qm_group_test_properties(keys value ${${properties_var}})
    set(remaining "")
    foreach(key IN LISTS keys)
        if(NOT key MATCHES "^(RESOURCE_LOCK|FIXTURES_REQUIRED)$")
            list(APPEND remaining ${key} ${value_${key}})
        endif()
    endforeach()
    set(${properties_var} "${remaining}" PARENT_SCOPE)

    list(JOIN pure_suites "|" alternatives)
    # (On Linux every case logs to a folder of its own: see
    # qm_give_each_case_its_own_log.)
    set(pure_case "")
    set(locked "${value_RESOURCE_LOCK}")
    qm_standins_cost(cost ${locked})
    if(CMAKE_CROSSCOMPILING)
        # Under the emulator pure suites take turns with the rest too (see
        # qm_discover_suites); they still save their processes' start-ups.
        list(APPEND locked ${QM_WINE_SUITE_LOCK})
        list(REMOVE_DUPLICATES locked)
        string(CONCAT pure_case
            "        set_tests_properties(\${test} PROPERTIES RESOURCE_LOCK \"${QM_WINE_SUITE_LOCK}\")\n")
    endif()
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_pure_suites.cmake")
    # A case on Linux is [Instance/]Suite.Case[/Param]; a suite under Wine is
    # one test, [Instance/]Suite.
    file(WRITE "${script}"
         "foreach(test IN LISTS ${name}_TESTS)\n"
         "    if(test MATCHES \"^([A-Za-z0-9_]+/)?(${alternatives})(\\\\..*)?\$\")\n"
         "${pure_case}"
         "    else()\n"
         "        set_tests_properties(\${test} PROPERTIES RESOURCE_LOCK \"${locked}\" FIXTURES_REQUIRED \"${value_FIXTURES_REQUIRED}\" ${cost})\n"
         "    endif()\n"
         "endforeach()\n")
    set(${script_var} "${script}" PARENT_SCOPE)
endfunction()

# Resource locks on every case of a discovered test executable. Through
# gtest_discover_tests' PROPERTIES a list keeps only its first item, so a
# script that ctest reads after the listing sets them. Call it after
# qm_add_test_executable.
function(qm_lock_discovered_tests name)
    set(locks ${ARGN})
    if(CMAKE_CROSSCOMPILING)
        list(APPEND locks ${QM_WINE_SUITE_LOCK})
        list(REMOVE_DUPLICATES locks)
    endif()
    qm_standins_cost(cost ${locks})
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake")
    file(WRITE "${script}"
         "if(${name}_TESTS)\n"
         "    set_tests_properties(\${${name}_TESTS} PROPERTIES RESOURCE_LOCK \"${locks}\" ${cost})\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# Under Wine a process start costs about a second: each suite of a program is
# one test that runs all its cases in one process (--gtest_filter=Suite.*).
# The suites are listed when ctest starts, like gtest_discover_tests'
# PRE_TEST mode, and ${name}_TESTS names them for the scripts above.
# PROPERTIES are those of gtest_discover_tests; a suite's time-out is the
# per-case one for each of its cases, at most QM_SUITE_TIMEOUT_CAP seconds.
set(QM_SUITE_TIMEOUT_CAP 1500)
set(QM_WINE_SUITE_LOCK quillmere_standins)
function(qm_discover_suites name)
    cmake_parse_arguments(arg "" "" "PROPERTIES" ${ARGN})
    qm_group_test_properties(keys value ${arg_PROPERTIES})
    set(case_timeout 300)
    if(value_TIMEOUT)
        set(case_timeout ${value_TIMEOUT})
    endif()
    # Under the emulator every process shares one desktop (cursor, clipboard,
    # drag loop) and the prefix's TEMP, where each program's log is read
    # back: the suites take turns. Only the module checks run beside them.
    if(NOT "RESOURCE_LOCK" IN_LIST keys)
        list(APPEND keys RESOURCE_LOCK)
    endif()
    list(APPEND value_RESOURCE_LOCK ${QM_WINE_SUITE_LOCK})
    list(REMOVE_DUPLICATES value_RESOURCE_LOCK)
    set(properties "")
    foreach(key IN LISTS keys)
        if(NOT key STREQUAL "TIMEOUT")
            string(APPEND properties " ${key} [==[${value_${key}}]==]")
        endif()
    endforeach()
    set(set_properties "")
    if(properties)
        set(set_properties "set_tests_properties(\${test} PROPERTIES${properties})")
    endif()

    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
    file(GENERATE OUTPUT "${script}" CONTENT
"set(qm_program [==[${name}]==])
set(qm_executable [==[$<TARGET_FILE:${name}>]==])
set(qm_emulator [==[${CMAKE_CROSSCOMPILING_EMULATOR}]==])
set(qm_working_directory [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(qm_case_timeout ${case_timeout})
set(qm_timeout_cap ${QM_SUITE_TIMEOUT_CAP})
macro(qm_set_suite_properties test)
    ${set_properties}
endmacro()
include([==[${PROJECT_SOURCE_DIR}/cmake/DiscoverSuites.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
