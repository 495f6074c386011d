#pragma once

#include "OAuthManager.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

/** GitHub sign-in. The code exchange goes through the backend's token proxy,
    which holds the client secret; GitHub sessions are never refreshed.

    Message thread only. The callback-server thread touches only the atomics
    and, under pendingMutex, pendingCode and pendingError; the 100 ms timer
    takes its result up on the message thread. */
class GitHubOAuth : public OAuthManager,
                       public juce::Timer
{
public:
    GitHubOAuth();
    ~GitHubOAuth() override;

    void authenticate (std::function<void (const OAuthResult&)> callback) override;
    void refreshAccessToken (const std::string& refreshToken,
                             std::function<void (const OAuthResult&)> callback) override;

    /** Valid while the token is not empty and expiresAt is still ahead; an
        expiresAt of 0 or less means the token does not expire. */
    bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const override;

    OAuthProvider getProviderType() const override { return OAuthProvider::github; }
    std::string getProviderName() const override   { return "GitHub"; }

private:
    void timerCallback() override;
    void stopCallbackServer();

    std::string codeVerifier;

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

    // No leak detector: the shared object outlives the detector's own static,
    // which is created after the statics that hold the providers.
    JUCE_DECLARE_NON_COPYABLE (GitHubOAuth)
};
