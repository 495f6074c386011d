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

# One test executable per subsystem, discovered case by case. GUI: the GUI
# framework runs for the whole test run (test_support_main's main).
# Every program drains the module threads at its end (test_thread_drain).
function(qm_add_test_executable name)
    cmake_parse_arguments(arg "GUI" "" "SOURCES;LIBRARIES;PROPERTIES" ${ARGN})
    if(arg_GUI)
        set(main test_support_main)
    else()
        set(main GTest::gtest_main)
    endif()
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest ${main} test_thread_drain qm_warnings)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE ${QM_GTEST_DISCOVERY_MODE}
                         PROPERTIES ${arg_PROPERTIES})
endfunction()

# Resource locks on every case of a discovered test executable. Through
# gtest_discover_tests' PROPERTIES a list keeps only its first item, so a
# script that ctest reads after the listing sets them. Call it after
# qm_add_test_executable.
function(qm_lock_discovered_tests name)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake")
    file(WRITE "${script}"
         "if(${name}_TESTS)\n"
         "    set_tests_properties(\${${name}_TESTS} PROPERTIES RESOURCE_LOCK \"${ARGN}\")\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
