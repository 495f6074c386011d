#pragma once

#include "OAuthManager.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

/** What the four browser sign-in providers have in common: the loopback
    callback server's state, the hand-over of its result to the message thread
    and the teardown. A provider adds its names, its expiry rule and whatever
    else is its own.

    Message thread only. The callback-server thread touches only the atomics
    and, under pendingMutex, pendingCode and pendingError; the 100 ms timer
    takes its result up on the message thread. */
class BrowserSignInProvider : public OAuthManager,
                              public juce::Timer
{
public:
    ~BrowserSignInProvider() override;

    void authenticate (std::function<void (const OAuthResult&)> callback) override;

    /** Fails at once: "Token refresh failed: <name> refresh is not available in this build". */
    void refreshAccessToken (const std::string& refreshToken,
                             std::function<void (const OAuthResult&)> callback) override;

protected:
    /** className names the provider in the constructor and destructor log
        lines. With logCallbackSteps the hand-over and the server's stop are
        logged as well. */
    BrowserSignInProvider (std::string className, bool logCallbackSteps);

private:
    void timerCallback() override;
    void stopCallbackServer();

    const std::string className;
    const bool logCallbackSteps;

    std::unique_ptr<std::thread> serverThread;
    std::atomic<bool> serverRunning { false };
    std::atomic<bool> stopRequested { false };
    int port = 8080;
    std::atomic<int> serverSocket { -1 };
    std::function<void (const OAuthResult&)> authCallback;
    std::atomic<bool> hasPendingResult { false };
    std::string pendingCode;
    std::string pendingError;
    std::mutex pendingMutex;
    std::string expectedState;

    std::string codeVerifier;

    // No leak detector: the shared object outlives the detector's own static,
    // which is created after the statics that hold the providers.
    JUCE_DECLARE_NON_COPYABLE (BrowserSignInProvider)
};
