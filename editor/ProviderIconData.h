#pragma once

#include <cstddef>

/** The sign-in providers' logos, as PNG files compiled into the plug-in from
    editor/icons/. All are 8-bit RGBA. */
enum class ProviderIcon
{
    discordLight,       // 528 x 400
    discordDark,        // 528 x 400
    githubLight,        // 294 x 288
    githubDark,         // 294 x 288
    google,             // 128 x 128, both themes
    microsoftLight,     // 215 x 41: the mark, then the word
    microsoftDark,      // 215 x 41
    count
};

struct EmbeddedPng
{
    const unsigned char* data;
    std::size_t size;
};

/** Indexed by ProviderIcon. */
extern const EmbeddedPng providerIconPngs[static_cast<std::size_t> (ProviderIcon::count)];
