# Read by ctest when it starts (through a program's <name>_suites.cmake made by
# qm_discover_suites): lists the program's suites under the emulator and adds
# one test per suite. A listing that fails becomes a failing test that shows
# what the program printed, so a program that no longer starts is never
# silently missing from the run.

execute_process(
    COMMAND ${qm_emulator} "${qm_executable}" --gtest_list_tests
    WORKING_DIRECTORY "${qm_working_directory}"
    OUTPUT_VARIABLE qm_listing
    ERROR_VARIABLE qm_listing_errors
    RESULT_VARIABLE qm_listing_result
    TIMEOUT 120)

set(${qm_program}_TESTS "")
if(NOT qm_listing_result EQUAL 0)
    string(REPLACE "\n" "\n    " qm_listing_errors "${qm_listing_errors}")
    message(WARNING "${qm_program}: listing its tests failed (${qm_listing_result}):\n    ${qm_listing_errors}")
    add_test("${qm_program}_NOT_LISTED" "${qm_executable}_could_not_be_listed")
    return()
endif()

# Suite lines are unindented and end in a full stop, or in ". # TypeParam..."
# for typed suites; case lines are indented.
string(REPLACE "\r" "" qm_listing "${qm_listing}")
string(REPLACE ";" "," qm_listing "${qm_listing}")
string(REPLACE "\n" ";" qm_listing_lines "${qm_listing}")
set(qm_suite "")
foreach(qm_line IN LISTS qm_listing_lines)
    if(qm_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
        set(qm_suite "${CMAKE_MATCH_1}")
        list(APPEND ${qm_program}_TESTS "${qm_suite}")
        set(qm_cases_${qm_suite} 0)
    elseif(qm_line MATCHES "^  [A-Za-z0-9_/]+" AND NOT qm_suite STREQUAL "")
        math(EXPR qm_cases_${qm_suite} "${qm_cases_${qm_suite}} + 1")
    endif()
endforeach()

foreach(qm_suite IN LISTS ${qm_program}_TESTS)
    add_test("${qm_suite}" ${qm_emulator} "${qm_executable}" "--gtest_filter=${qm_suite}.*")
    math(EXPR qm_timeout "${qm_case_timeout} * ${qm_cases_${qm_suite}}")
    if(qm_timeout GREATER qm_timeout_cap)
        set(qm_timeout ${qm_timeout_cap})
    endif()
    set_tests_properties("${qm_suite}" PROPERTIES
        WORKING_DIRECTORY "${qm_working_directory}"
        TIMEOUT ${qm_timeout}
        LABELS "${qm_program}")
    qm_set_suite_properties("${qm_suite}")
endforeach()
