#pragma once

#include <juce_core/juce_core.h>

namespace dragout
{
/** A file name made from a name the server gave, safe to create on Windows
    and POSIX alike: no path separators, drive letters or ':' streams (each
    becomes '_'), no control characters or characters Windows refuses, no
    trailing dots or spaces, no reserved device name (CON, PRN, AUX, NUL,
    COM1-9, LPT1-9, with or without an extension, get a leading '_'), at most
    maxLeafLength characters with the extension kept. Never empty, never "."
    or "..". */
juce::String makeSafeLeafName (const juce::String& serverName);

/** folder's child of that name, or an empty File when the result would not lie
    directly inside folder (the last guard; makeSafeLeafName already keeps it so). */
juce::File childInside (const juce::File& folder, const juce::String& leafName);

constexpr int maxLeafLength = 120;
} // namespace dragout
