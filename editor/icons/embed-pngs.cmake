# Writes a C++ source that defines providerIconPngs from PNG files.
#   cmake -DOUTPUT=<file.cpp> "-DINPUTS=<a.png;b.png;...>" -P embed-pngs.cmake
# The inputs are taken in ProviderIcon order.

set(source "// Generated from editor/icons by embed-pngs.cmake; do not edit.\n\n#include \"ProviderIconData.h\"\n\nnamespace\n{\n")
set(table "")
set(index 0)

foreach(input IN LISTS INPUTS)
    file(READ "${input}" hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Break the byte list into lines of 24 values.
    string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n    " bytes "${bytes}")
    string(APPEND source "const unsigned char png${index}[] = {\n    ${bytes}\n};\n\n")
    string(APPEND table "    { png${index}, ${size} },\n")
    math(EXPR index "${index} + 1")
endforeach()

string(APPEND source "} // namespace\n\nconst EmbeddedPng providerIconPngs[static_cast<std::size_t> (ProviderIcon::count)] = {\n${table}};\n")

# Rewritten only when it changes, so an unchanged icon set recompiles nothing.
file(WRITE "${OUTPUT}.tmp" "${source}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
