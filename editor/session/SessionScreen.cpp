#include "SessionScreen.h"

#include "SessionTexts.h"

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
            shown.status = returnToLoginMessage + juce::String (returnToLoginShown) + "s";
            shown.tone = Tone::failure;
            shown.tryAgain = true;
            break;

        case SessionState::restoring:
            shown.tone = Tone::progress;
            shown.placement = Placement::fixedLine;
            if (restoreStep == RestoreStep::refreshing)
                shown.status = restoreRetrying ? "Retrying session restore..." : "Restoring session...";
            else if (restoreStep == RestoreStep::waitingToRetry)
                shown.status = "Retrying...";
            break;

        case SessionState::connecting:
            shown.tone = Tone::progress;
            shown.placement = Placement::fixedLine;
            shown.status = connectingCountdown > 0 ? "Connecting to server... " + juce::String (connectingCountdown) + "s"
                                                   : juce::String ("Connecting to server...");
            if (showsTips)
                shown.tip = sessiontexts::upsellTips()[tipIndex];
            break;

        case SessionState::opening:
        case SessionState::gated:
        case SessionState::signedIn:
            break;
    }

    return shown;
}
