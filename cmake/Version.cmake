# The one source of the plug-in's version: project(VERSION). Every target that
# needs it links `pluginversion` and includes "PluginVersion.h".
configure_file("${CMAKE_CURRENT_LIST_DIR}/PluginVersion.h.in"
               "${CMAKE_BINARY_DIR}/generated/version/PluginVersion.h" @ONLY)

add_library(pluginversion INTERFACE)
target_include_directories(pluginversion INTERFACE "${CMAKE_BINARY_DIR}/generated/version")
