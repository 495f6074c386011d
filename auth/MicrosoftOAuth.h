#pragma once

#include "OAuthManager.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

/** Microsoft sign-in, as a public client: the identity platform is called
    directly, with PKCE and no client secret.

    Message thread only. The callback-server thread touches only the atomics
    and, under pendingMutex, pendingCode and pendingError; the 100 ms timer
    takes its result up on the message thread. */
class MicrosoftOAuth : public OAuthManager,
                       public juce::Timer
{
public:
    MicrosoftOAuth();
    ~MicrosoftOAuth() override;

    void authenticate (std::function<void (const OAuthResult&)> callback) override;
    void refreshAccessToken (const std::string& refreshToken,
                             std::function<void (const OAuthResult&)> callback) override;

    /** Valid while the token is not empty and expiresAt is still ahead. */
    bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const override;

    OAuthProvider getProviderType() const override { return OAuthProvider::microsoft; }
    std::string getProviderName() const override   { return "Microsoft"; }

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
    JUCE_DECLARE_NON_COPYABLE (MicrosoftOAuth)
};
