#pragma once

#include "OAuthManager.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

/** Discord sign-in. Discord's token endpoint is called directly, with PKCE and,
    when the user has put one in discord_client_secret.txt, a client secret.

    Message thread only. The callback-server thread touches only the atomics
    and, under pendingMutex, pendingCode and pendingError; the 100 ms timer
    takes its result up on the message thread. */
class DiscordOAuth : public OAuthManager,
                       public juce::Timer
{
public:
    DiscordOAuth();
    ~DiscordOAuth() override;

    void authenticate (std::function<void (const OAuthResult&)> callback) override;
    void refreshAccessToken (const std::string& refreshToken,
                             std::function<void (const OAuthResult&)> callback) override;

    /** Valid while the token is not empty and expiresAt is still ahead. */
    bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const override;

    OAuthProvider getProviderType() const override { return OAuthProvider::discord; }
    std::string getProviderName() const override   { return "Discord"; }

private:
    void timerCallback() override;
    void stopCallbackServer();

    /** Reads discord_client_secret.txt from the application-data folder into
        clientSecret. False when there is no usable secret. */
    bool loadClientSecret();

    std::string codeVerifier;
    std::string clientSecret;   // never logged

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
    JUCE_DECLARE_NON_COPYABLE (DiscordOAuth)
};
