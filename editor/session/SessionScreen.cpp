/*
 * Holds the sign-in screen's counters and texts. The editor's one-second timer moves them through
 * tick, whose answer tells the caller to redraw, return to the buttons, or do nothing. displayFor
 * turns the current state and these fields into one SignInDisplay. The start functions reset the
 * fields a state needs before that state is entered.
 */
#include "SessionScreen.h"

#include "SessionTexts.h"
#include "SignInRules.h"

namespace
{
constexpr int connectingSeconds = 20;
constexpr int returnToLoginSeconds = 5;
} // namespace

void SessionScreen::startFailureCountdown (const std::string& errorMessage)
{
    // Clears the error line so the countdown text is the only status shown.
    errorText.clear();
    returnToLoginMessage = signin::returnToLoginMessageFor (errorMessage);
    // Both the count and the shown number start at 5. The first tick shows 5 again and takes the
    // count to 4; the tick that finds 0 returns to the buttons.
    returnToLoginCountdown = returnToLoginSeconds;
    returnToLoginShown = returnToLoginSeconds;
}

void SessionScreen::clearFailureCountdown()
{
    returnToLoginCountdown = 0;
    returnToLoginMessage.clear();
}

void SessionScreen::startConnecting (bool withTips)
{
    connectingCountdown = connectingSeconds;
    showsTips = withTips;
    tipIndex = 0;
    errorText.clear();
}

SessionScreen::Tick SessionScreen::tick (SessionState current)
{
    switch (current)
    {
        case SessionState::connecting:
            if (connectingCountdown > 0)
            {
                --connectingCountdown;
                // From 20 the tip changes at 16, 12, 8, 4 and 0, and the modulo wraps the index
                // back to the first tip.
                if (showsTips && connectingCountdown % 4 == 0)
                    tipIndex = (tipIndex + 1) % sessiontexts::upsellTips().size();
            }
            // The display is redrawn each tick, even once the count has reached 0.
            return Tick::refresh;

        case SessionState::failureCountdown:
            if (returnToLoginCountdown > 0)
            {
                // Shows the value before the decrement. For example, a count of 3 shows 3 and
                // leaves 2.
                returnToLoginShown = returnToLoginCountdown--;
                return Tick::refresh;
            }
            return Tick::backToButtons;

        case SessionState::signingIn:
            // Each tick while signing in returns the buttons, so a sign-in left in the browser
            // does not block another.
            return Tick::backToButtons;

        case SessionState::opening:
        case SessionState::signedOut:
        case SessionState::restoring:
        case SessionState::gated:
        case SessionState::signedIn:
            break;
    }
    return Tick::nothing;
}

SignInDisplay SessionScreen::displayFor (SessionState current) const
{
    using Tone = SignInDisplay::Tone;
    using Placement = SignInDisplay::Placement;

    SignInDisplay shown;

    switch (current)
    {
        case SessionState::signedOut:
            shown.providerColumn = true;
            shown.status = errorText;
            shown.tone = Tone::error;
            break;

        case SessionState::signingIn:
            shown.providerColumn = true;
            shown.buttonsEnabled = false;
            shown.signingInWith = signingInWith;
            break;

        case SessionState::failureCountdown:
            shown.providerColumn = true;
            // For example, the failure message followed by "5s".
            shown.status = returnToLoginMessage + juce::String (returnToLoginShown) + "s";
            shown.tone = Tone::failure;
            shown.tryAgain = true;
            break;

        case SessionState::restoring:
            shown.tone = Tone::progress;
            shown.placement = Placement::fixedLine;
            // The first-message step sets no status, so only the tone and fixed line apply.
            if (opening.step == RestoreStep::refreshing)
                shown.status = opening.retrying ? "Retrying session restore..." : "Restoring session...";
            else if (opening.step == RestoreStep::waitingToRetry)
                shown.status = "Retrying...";
            break;

        case SessionState::connecting:
            shown.tone = Tone::progress;
            shown.placement = Placement::fixedLine;
            // At 0 the seconds are dropped, but the line stays until the state changes.
            shown.status = connectingCountdown > 0 ? "Connecting to server... " + juce::String (connectingCountdown) + "s"
                                                   : juce::String ("Connecting to server...");
            if (showsTips)
                shown.tip = sessiontexts::upsellTips()[tipIndex];
            break;

        case SessionState::opening:
            if (opening.slowly)
            {
                shown.tone = Tone::progress;
                shown.placement = Placement::fixedLine;
                shown.status = "Restoring session...";
            }
            break;

        case SessionState::gated:
        case SessionState::signedIn:
            break;
    }

    return shown;
}
