#pragma once

// What every whole sign-in against the stand-ins shares: the provider and
// backend addresses pointed at the stand-ins, their state reset, and a
// sign-in run from authenticate to its one callback. Tests that use it hold
// the real callback port 8080.

#include "OAuthManager.h"
#include "StandInControl.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <utility>

namespace authtests
{
juce::var objectOf (std::initializer_list<std::pair<const char*, juce::var>> members);

/** Completion of one sign-in, counted. */
struct Outcome
{
    int calls = 0;
    OAuthResult result;

    std::function<void (const OAuthResult&)> callback()
    {
        return [this] (const OAuthResult& r) { ++calls; result = r; };
    }
};

class StandInSignIn : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** The stand-in signs the next user in as this one. */
    void nextUserIs (const char* email, const char* id);

    /** authenticate, then the message loop until its callback ran (20 s). */
    OAuthResult signIn (OAuthManager& provider);

    /** refreshAccessToken, then the message loop until its callback ran
        (20 s); the callback must not run inside the call, and only once. */
    static OAuthResult refresh (OAuthManager& provider, const std::string& refreshToken);

    juce::ScopedJuceInitialiser_GUI gui;
    backendtests::StandInControl standIn;
};
} // namespace authtests
