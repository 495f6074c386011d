#pragma once

#include <juce_core/juce_core.h>

namespace ui
{
/** The word the final question of an irreversible deletion (a project, from
    the Files or the Projects page; the account) asks the user to type. */
inline constexpr const char* deleteWord = "DELETE";

/** True when what the user typed is the word DELETE: white space at both
    ends and letter case do not matter, anything else does. Every deletion
    that asks for the word decides with this one rule. Pure. */
inline bool isTypedDeleteConfirmation (const juce::String& typed)
{
    return typed.trim().toUpperCase() == deleteWord;
}
} // namespace ui
