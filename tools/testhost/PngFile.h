#pragma once

#include "HostWindow.h"

#include <string>

namespace testhost
{
/** Writes a screenshot as an 8-bit RGB PNG. False when the file cannot be written. */
bool writePng (const Screenshot& shot, const std::string& path);
} // namespace testhost
