#pragma once

#include "BrowserLauncher.h"

#include <string>

namespace auth
{
/** A browser that is a program: each address is handed to it as its one
    argument, with no shell in between. The launcher returns as soon as the
    program started (false when it could not be); it is not waited for, and
    its output goes nowhere. Demo builds use it for their stand-in browser. */
BrowserLauncher programAsBrowser (std::string programPath);
} // namespace auth
