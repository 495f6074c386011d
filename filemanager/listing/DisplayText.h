#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Server text on its way to the screen. Pure functions; any thread. */
namespace listing
{
    /** The text without control characters (C0, DEL, C1) and bidi control
        characters, which could reorder or hide what a row, a dialog or the
        status line shows; a byte that is not part of valid UTF-8 becomes
        U+FFFD. For file, folder, project and member names from the server. */
    std::string cleanForDisplay (const std::string& serverText);

    /** The same for text already held as a juce::String. */
    juce::String cleanForDisplay (const juce::String& serverText);

    /** The cleaned UTF-8 text as a juce::String, ready for a dialog or the
        status line: a server's name or message. */
    juce::String displayTextOf (const std::string& serverText);
}
