#pragma once

#include <juce_core/juce_core.h>

namespace pages
{
/** The word the final question of an irreversible deletion asks for. */
inline constexpr const char* deleteWord = "DELETE";

/** True when what the user typed is the word DELETE: white space at both
    ends and letter case do not matter, anything else does. Pure. */
inline bool isTypedDeleteConfirmation (const juce::String& typed)
{
    return typed.trim().toUpperCase() == deleteWord;
}
} // namespace pages
