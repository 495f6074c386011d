# ccache makes a rebuild of the JUCE library take seconds. juce_core embeds
# __DATE__ and __TIME__, so time macros must not defeat the cache.
find_program(QM_CCACHE ccache)

if(QM_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(launcher "${CMAKE_COMMAND}" -E env CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime "${QM_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER   ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
