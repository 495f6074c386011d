#pragma once

#include <juce_core/juce_core.h>

namespace dragout
{
/** A file name made from a name the server gave, safe to create on Windows
    and POSIX alike and showing what it is: no path separators, drive letters
    or ':' streams, no control characters (C0, DEL, C1), no bidi controls that
    would make the name read otherwise than it is, no characters Windows
    refuses (each of these becomes '_'); no leading '~' (a home folder to
    POSIX paths: it becomes '_'); no trailing dots or spaces; no name
    Windows takes for a device (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9,
    COM¹-COM³, LPT¹-LPT³, CONIN$, CONOUT$, in any case, with or without an
    extension, get a leading '_'); at most maxLeafLength characters with a
    short extension kept. Never empty, never "." or "..". */
juce::String makeSafeLeafName (const juce::String& serverName);

/** folder's child of that name, or an empty File when the result would not lie
    directly inside folder (the last guard; makeSafeLeafName already keeps it so). */
juce::File childInside (const juce::File& folder, const juce::String& leafName);

constexpr int maxLeafLength = 120;
} // namespace dragout
