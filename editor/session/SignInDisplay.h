#pragma once

#include "OAuthProvider.h"

#include <juce_core/juce_core.h>

#include <optional>

/** What the sign-in screen shows, all of it: the screen takes one of these
    and nothing else sets its widgets. The session controller makes it from
    its state. Plain data. */
struct SignInDisplay
{
    /** The status line's colour: a failed sign-in's countdown, a line that
        waits (connecting, restoring) or an error that stays. */
    enum class Tone { failure, progress, error };

    /** In the column above the buttons, or alone on a fixed line a third of
        the way down (where the connecting display puts it). */
    enum class Placement { column, fixedLine };

    bool providerColumn = false;                // title, subtitle and the four provider buttons
    bool buttonsEnabled = true;                 // enabled buttons read "Sign in with ..."
    std::optional<OAuthProvider> signingInWith; // that button reads "Signing in..."

    juce::String status;                        // hidden when empty
    Tone tone = Tone::failure;
    Placement placement = Placement::column;

    juce::String tip;                           // below a fixed status line; hidden when empty
    bool tryAgain = false;

    bool operator== (const SignInDisplay& other) const
    {
        return providerColumn == other.providerColumn && buttonsEnabled == other.buttonsEnabled
            && signingInWith == other.signingInWith && status == other.status && tone == other.tone
            && placement == other.placement && tip == other.tip && tryAgain == other.tryAgain;
    }
};
