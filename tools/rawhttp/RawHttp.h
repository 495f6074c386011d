#pragma once

#include "RawAnswer.h"

#include <cstdint>
#include <string>

namespace rawhttp
{
/** Sends bytes as they are to 127.0.0.1:port and reads until the server
    closes (10 s at most). */
RawAnswer sendRaw (std::uint16_t port, const std::string& bytes);

/** A GET of an http://127.0.0.1:<port>/... address, following nothing. Any
    other address is not asked: the answer is not connected. */
RawAnswer httpGetNoRedirect (const std::string& url);
} // namespace rawhttp
