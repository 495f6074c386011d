#pragma once

#include "OAuthManager.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace auth
{
class CallbackServer;
}

/** What the four browser sign-in providers have in common: the PKCE sign-in
    in the browser, the loopback callback server, the hand-over of its result
    to the message thread and the teardown. A provider adds its names, its
    client identifier, its code exchange and its expiry rule.

    Message thread only. The callback server's thread touches only
    hasPendingResult and, under pendingMutex, pendingCode and pendingError;
    the 100 ms timer takes its result up on the message thread. */
class BrowserSignInProvider : public OAuthManager,
                              public juce::Timer
{
public:
    ~BrowserSignInProvider() override;

    /** Starts the sign-in in the browser and returns at once. Every failure,
        from a port in use to a time-out after 300 s, reaches callback as a
        failed result on a later turn of the message loop. The browser is
        opened only once the callback port listens. */
    void authenticate (std::function<void (const OAuthResult&)> callback) override;

protected:
    /** className names the provider in the log lines. With logCallbackSteps
        the hand-over and the server's stop are logged as well. */
    BrowserSignInProvider (std::string className, bool logCallbackSteps);

    /** Trades the code for tokens and the user; calls callback exactly once
        before it returns. Message thread. */
    virtual void exchangeCodeForToken (const std::string& code, std::function<void (const OAuthResult&)> callback) = 0;

    /** The client identifier the authorization request names. */
    virtual std::string getClientId() const = 0;

    /** The PKCE verifier of the sign-in under way, for the code exchange. */
    const std::string& getCodeVerifier() const noexcept { return codeVerifier; }

    /** The redirect URI that the authorization request carried. */
    static std::string getRedirectUri();

private:
    void timerCallback() override;
    void deliverPendingResult();
    void startCallbackServer (const std::string& state);
    void stopCallbackServer();
    void handOver (std::string code, std::string error);

    const std::string className;
    const bool logCallbackSteps;

    std::unique_ptr<auth::CallbackServer> server;
    std::uint16_t port = 8080;
    std::function<void (const OAuthResult&)> authCallback;
    std::atomic<bool> hasPendingResult { false };
    std::string pendingCode;
    std::string pendingError;
    std::mutex pendingMutex;

    std::string codeVerifier;

    // No leak detector: the shared object outlives the detector's own static,
    // which is created after the statics that hold the providers.
    JUCE_DECLARE_NON_COPYABLE (BrowserSignInProvider)
};
