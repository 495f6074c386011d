#pragma once

#include "HostWindow.h"

#include <string>

namespace testhost
{
/** Writes a screenshot as an 8-bit RGB PNG. False when the file cannot be written. */
bool writePng (const Screenshot& shot, const std::string& path);

/** Reads back a PNG file as a screenshot (opaque pixels); an empty one
    (0 x 0) when the file is missing or not a readable PNG. */
Screenshot readPng (const std::string& path);
} // namespace testhost
