#pragma once

#include <string>

/** Makes outside text safe to write to the log: every URL loses its query
    and fragment (SAS signatures, codes, states), and the values of token,
    code, state, secret and signature fields are masked, whether they appear
    as key=value, as JSON members or as a bearer credential.

    Every URL and every piece of server-supplied text passes through this
    before it reaches the Logger. Thread-safe. */
std::string redactForLog (const std::string& text);
