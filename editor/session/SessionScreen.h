#pragma once

#include "OAuthProvider.h"
#include "SessionState.h"
#include "SignInDisplay.h"

#include <juce_core/juce_core.h>

/** What the session keeps for the sign-in screen beside its state: the texts
    and counts the current state shows. Each transition sets what its state
    shows; displayFor turns state and these into the one SignInDisplay the
    screen takes. Plain data and a pure function. */
struct SessionScreen
{
    enum class RestoreStep { firstMessage, refreshing, waitingToRetry };

    OAuthProvider signingInWith = OAuthProvider::google;
    juce::String errorText;             // signed out after a failure that stays on screen
    juce::String returnToLoginMessage;  // before the failure countdown's number
    int returnToLoginShown = 0;
    RestoreStep restoreStep = RestoreStep::firstMessage;
    bool restoreRetrying = false;       // the attempt under way follows a failed one
    int connectingCountdown = 0;
    bool showsTips = false;
    int tipIndex = 0;

    SignInDisplay displayFor (SessionState state) const;
};
