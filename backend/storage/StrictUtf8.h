#pragma once

#include <string_view>

namespace storage
{
/** True when text is UTF-8 as RFC 3629 has it (no overlong forms, no
    surrogates, nothing past U+10FFFF) and holds no NUL. Pure; any thread. */
bool isStrictUtf8WithoutNul (std::string_view text) noexcept;
} // namespace storage
