#pragma once

#include "OAuthProvider.h"
#include "SessionState.h"
#include "SignInDisplay.h"

#include <juce_core/juce_core.h>

/** What the session keeps for the sign-in screen beside its state: the texts
    and counts the current state shows, and how the editor's one-second timer
    moves them. Each transition sets what its state shows; displayFor turns
    state and these into the one SignInDisplay the screen takes. Plain data
    and pure functions. */
struct SessionScreen
{
    enum class RestoreStep { firstMessage, refreshing, waitingToRetry };

    /** What the opening shows (SessionOpening keeps it): the line of a slow
        store and the restore's refresh step. */
    struct Opening
    {
        bool slowly = false;            // the opening has waited for the store longer than a moment
        RestoreStep step = RestoreStep::firstMessage;
        bool retrying = false;          // the attempt under way follows a failed one
    };

    OAuthProvider signingInWith = OAuthProvider::google;
    Opening opening;
    juce::String errorText;             // signed out after a failure that stays on screen
    juce::String returnToLoginMessage;  // before the failure countdown's number
    int returnToLoginShown = 0;
    int connectingCountdown = 0;
    bool showsTips = false;
    int tipIndex = 0;
    int returnToLoginCountdown = 0;     // ticks left before a failed sign-in returns to the buttons

    SignInDisplay displayFor (SessionState state) const;

    /** A failed sign-in with errorMessage: its text counts down from 5. */
    void startFailureCountdown (const std::string& errorMessage);
    void clearFailureCountdown();

    /** The connecting display from its first second: 20 s, tips or not. */
    void startConnecting (bool withTips);

    /** What one tick of the editor's timer does in state: the connecting
        countdown and its tips, the failure countdown (the number shown stays
        for a whole tick: 5 from the failure, then 5 again, 4, 3, 2 and 1;
        the tick after that returns to the buttons), and a sign-in that goes
        on in the browser gives the buttons back so another can start. */
    enum class Tick { nothing, refresh, backToButtons };
    Tick tick (SessionState state);
};
