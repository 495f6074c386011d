#pragma once

#include "OAuthManager.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

/** Google sign-in. Google's tokens come through the backend's token proxy,
    which holds the client secret, so the plug-in has none.

    Message thread only. The callback-server thread touches only the atomics
    and, under pendingMutex, pendingCode and pendingError; the 100 ms timer
    takes its result up on the message thread. */
class GoogleOAuth : public OAuthManager,
                    public juce::Timer
{
public:
    GoogleOAuth();
    ~GoogleOAuth() override;

    void authenticate (std::function<void (const OAuthResult&)> callback) override;
    void refreshAccessToken (const std::string& refreshToken,
                             std::function<void (const OAuthResult&)> callback) override;

    /** Valid while more than 300 seconds remain; the token itself is not looked at. */
    bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const override;

    OAuthProvider getProviderType() const override { return OAuthProvider::google; }
    std::string getProviderName() const override   { return "Google"; }

private:
    void timerCallback() override;
    void stopCallbackServer();

    std::string clientId;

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
    JUCE_DECLARE_NON_COPYABLE (GoogleOAuth)
};
