# The theme, the rounded look-and-feels and the icon button: the drawing pieces
# the editor view and the pages share.
add_library(editorui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ThemeState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ThemeColours.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RoundedLookAndFeel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ToggleLookAndFeel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IconTextButton.cpp)

target_include_directories(editorui PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(editorui PUBLIC foundation juce_static PRIVATE qm_warnings)
