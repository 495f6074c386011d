# JUCE's modules are INTERFACE targets, so every target that linked one would
# compile JUCE again. They are compiled once here into juce_static, whose
# configuration is PUBLIC so every translation unit agrees on it.

if(CMAKE_CROSSCOMPILING)
    # JUCE's CMake files are the build machine's, in its multiarch folder,
    # which a cross build neither re-roots nor searches.
    file(GLOB juce_config_dirs "/usr/lib/*/cmake/JUCE-*")
    find_package(JUCE 7.0.5 CONFIG REQUIRED NO_CMAKE_FIND_ROOT_PATH HINTS ${juce_config_dirs})
else()
    find_package(JUCE 7.0.5 CONFIG REQUIRED)
endif()

if(QM_FUZZ)
    # The fuzz targets read text and files: no graphics, no windows.
    set(QM_JUCE_MODULES juce_core juce_events)
else()
    set(QM_JUCE_MODULES
        juce_core juce_events juce_data_structures juce_graphics
        juce_gui_basics juce_gui_extra juce_cryptography)
endif()

add_library(juce_static STATIC)

foreach(module IN LISTS QM_JUCE_MODULES)
    target_link_libraries(juce_static PRIVATE juce::${module})
    target_include_directories(juce_static SYSTEM PUBLIC
        $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(juce_static PUBLIC
        $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()

target_compile_definitions(juce_static PUBLIC
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
    $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)

# JUCE's recommended flags are only the build type's optimisation again
# (-O3 in Release): given to every user they came after, and so overrode, the
# test programs' own -O0, which made the Windows lane compile its tests at -O3.
target_link_libraries(juce_static PRIVATE juce::juce_recommended_config_flags)

# Debian's JUCE leaves out its bundled image and compression code and uses the
# system's libraries instead.
if(WIN32)
    # MinGW has no such system libraries. zlib is Debian's libz-mingw-w64-dev;
    # libpng and libjpeg-turbo are cross-built from Debian's sources into the
    # build tree once, and reused after.
    set(QM_WIN_DEPS_DIR "${CMAKE_BINARY_DIR}/deps" CACHE PATH "Cross-built image libraries for Windows")
    execute_process(
        COMMAND "${CMAKE_SOURCE_DIR}/tools/windows/build-image-libs.sh" "${QM_WIN_DEPS_DIR}"
        RESULT_VARIABLE image_libs_result)
    if(NOT image_libs_result EQUAL 0)
        message(FATAL_ERROR "Cross-building libpng and libjpeg-turbo failed")
    endif()
    list(PREPEND CMAKE_FIND_ROOT_PATH "${QM_WIN_DEPS_DIR}/prefix")

    # The static zlib: the import library would make the DLL need zlib1.dll.
    set(ZLIB_USE_STATIC_LIBS ON)
    find_package(ZLIB REQUIRED)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    target_link_libraries(juce_static PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB)

    # juce_core's MinGW libraries include Windows' "version", which CMake
    # takes for our own `version` target (the generated version header), so
    # the system library never reaches the link line: name it as a flag.
    target_link_libraries(juce_static PUBLIC -lversion)

    # Must come before libjpeg's own jpeglib.h; see the header.
    target_include_directories(juce_static BEFORE PRIVATE "${CMAKE_SOURCE_DIR}/tools/windows/include")
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(QM_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg zlib libcurl)
    target_link_libraries(juce_static PUBLIC PkgConfig::QM_IMAGE_LIBS)
endif()

set_target_properties(juce_static PROPERTIES POSITION_INDEPENDENT_CODE ON)
