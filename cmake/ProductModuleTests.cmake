# The product's Windows module is built in a tree of its own, configured
# without the stand-ins' address or the tests (tools/windows/build-and-test.sh
# makes it and names it here). Its build and its check are tests of the
# Windows lane, so the build runs beside the tests under Wine.
set(QM_PRODUCT_BUILD_DIR "" CACHE PATH "Build tree of the product's Windows module, checked by the tests")
if(NOT QM_PRODUCT_BUILD_DIR)
    return()
endif()

set(checker "${CMAKE_SOURCE_DIR}/tools/windows/check-product-module.sh")
add_test(NAME module.product_build
         COMMAND "${CMAKE_COMMAND}" --build "${QM_PRODUCT_BUILD_DIR}" --target plugin --parallel 2)
set_tests_properties(module.product_build PROPERTIES FIXTURES_SETUP product_module TIMEOUT 1800)

add_test(NAME module.product_carries_no_standin_address_and_exports_the_entry_points
         COMMAND "${checker}" "${QM_PRODUCT_BUILD_DIR}/Quillmere.vst3/Contents/x86_64-win/Quillmere.vst3")
set_tests_properties(module.product_carries_no_standin_address_and_exports_the_entry_points
                     PROPERTIES FIXTURES_REQUIRED product_module)

# The same check finds the stand-ins' address in this tree's own module.
if(QM_SERVICE_OVERRIDE_URL)
    string(REGEX REPLACE "([.:/])" "\\\\\\1" override_pattern "${QM_SERVICE_OVERRIDE_URL}")
    add_test(NAME module.check_finds_the_standin_address_in_a_test_build
             COMMAND "${checker}" "$<TARGET_FILE:plugin>")
    set_tests_properties(module.check_finds_the_standin_address_in_a_test_build PROPERTIES
                         PASS_REGULAR_EXPRESSION "loopback service addresses:[^\n]*\n *${override_pattern}")
endif()
