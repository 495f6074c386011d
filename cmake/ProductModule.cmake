# The product's Windows module, made in the Windows lane's test tree from the
# same objects as the module the tests load: only the service addresses
# differ. Its own copy of ServiceAddress.cpp, compiled without the stand-ins'
# address, is linked as an object file, so the serviceaddress library's copy
# is never pulled from its archive. A tree configured without
# QM_SERVICE_OVERRIDE_URL (the product build) makes the same module as
# `plugin`. Included from plugin/CMakeLists.txt, whose module_libraries and
# module_link_options it links with.
if(NOT QM_SERVICE_OVERRIDE_URL OR QM_DEMO_BROWSER)
    return()
endif()

set(product_dir "${CMAKE_BINARY_DIR}/product/Quillmere.vst3/Contents/x86_64-win")
add_library(plugin_product MODULE
    ModuleEntry.cpp
    exports.def
    "${CMAKE_SOURCE_DIR}/backend/address/ServiceAddress.cpp")
target_link_libraries(plugin_product PRIVATE ${module_libraries})
target_link_options(plugin_product PRIVATE ${module_link_options})
set_target_properties(plugin_product PROPERTIES
    PREFIX "" SUFFIX ".vst3" OUTPUT_NAME "Quillmere"
    LIBRARY_OUTPUT_DIRECTORY "${product_dir}"
    RUNTIME_OUTPUT_DIRECTORY "${product_dir}")
foreach(config IN ITEMS DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
    set_target_properties(plugin_product PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY_${config} "${product_dir}"
        RUNTIME_OUTPUT_DIRECTORY_${config} "${product_dir}")
endforeach()

set(checker "${CMAKE_SOURCE_DIR}/tools/windows/check-product-module.sh")
add_test(NAME module.product_carries_no_standin_address_and_exports_the_entry_points
         COMMAND "${checker}" "$<TARGET_FILE:plugin_product>")

# The same check finds the stand-ins' address in the module the tests load.
string(REGEX REPLACE "([.:/])" "\\\\\\1" override_pattern "${QM_SERVICE_OVERRIDE_URL}")
add_test(NAME module.check_finds_the_standin_address_in_a_test_build
         COMMAND "${checker}" "$<TARGET_FILE:plugin>")
set_tests_properties(module.check_finds_the_standin_address_in_a_test_build PROPERTIES
                     PASS_REGULAR_EXPRESSION "loopback service addresses:[^\n]*\n *${override_pattern}")
