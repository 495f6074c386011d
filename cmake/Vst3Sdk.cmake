# The subset of the VST3 SDK that JUCE carries: the interfaces, the base
# library and the component / edit-controller bases. The audio-effect base,
# the factory and the missing interface ids are ours (plugin/sdk/).

set(QM_VST3_SDK_DIR "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
if(NOT EXISTS "${QM_VST3_SDK_DIR}/pluginterfaces/base/funknown.h")
    message(FATAL_ERROR "VST3 SDK subset not found under ${QM_VST3_SDK_DIR}")
endif()

set(sdk "${QM_VST3_SDK_DIR}")

add_library(vst3sdk STATIC
    ${sdk}/pluginterfaces/base/coreiids.cpp
    ${sdk}/pluginterfaces/base/conststringtable.cpp
    ${sdk}/pluginterfaces/base/funknown.cpp
    ${sdk}/pluginterfaces/base/ustring.cpp
    ${sdk}/base/source/baseiids.cpp
    ${sdk}/base/source/fbuffer.cpp
    ${sdk}/base/source/fdebug.cpp
    ${sdk}/base/source/fobject.cpp
    ${sdk}/base/source/fstreamer.cpp
    ${sdk}/base/source/fstring.cpp
    ${sdk}/base/source/updatehandler.cpp
    ${sdk}/base/thread/source/flock.cpp
    ${sdk}/public.sdk/source/common/memorystream.cpp
    ${sdk}/public.sdk/source/common/pluginview.cpp
    ${sdk}/public.sdk/source/vst/vstbus.cpp
    ${sdk}/public.sdk/source/vst/vstcomponent.cpp
    ${sdk}/public.sdk/source/vst/vstcomponentbase.cpp
    ${sdk}/public.sdk/source/vst/vsteditcontroller.cpp
    ${sdk}/public.sdk/source/vst/vstinitiids.cpp
    ${sdk}/public.sdk/source/vst/vstparameters.cpp)

target_include_directories(vst3sdk SYSTEM PUBLIC "${sdk}")
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(vst3sdk PRIVATE -w)
endif()
if(WIN32)
    target_link_libraries(vst3sdk PUBLIC ole32)
endif()
