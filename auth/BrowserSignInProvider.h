#pragma once

#include "OAuthManager.h"
#include "ProviderRequests.h"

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
    to the message thread, the token requests off it, and the teardown. A
    provider adds its names, its client identifier, its code exchange and
    refresh, and its expiry rule.

    Message thread only. The callback server's thread touches only
    hasPendingResult and, under pendingMutex, pendingCode and pendingError;
    the 100 ms timer takes its result up on the message thread. The
    browser's start, the code exchange and the refresh run on request threads
    (auth::ProviderRequests) that hold copies of what they need and never
    this object. */
class BrowserSignInProvider : public OAuthManager,
                              public juce::Timer
{
public:
    ~BrowserSignInProvider() override;

    /** Starts the sign-in in the browser and returns at once. Every failure,
        from a port in use to a time-out after 300 s, reaches callback as a
        failed result on a later turn of the message loop. The browser is
        opened only once the callback port listens. The code exchange runs off
        the message thread; a newer sign-in drops the older one's outcome,
        even one already on its way. */
    void authenticate (std::function<void (const OAuthResult&)> callback) override;

    /** Runs the provider's refresh off the message thread and returns at
        once. callback runs exactly once, on a later turn of the message
        loop (or inside the module's end, when its answer comes by then),
        unless this provider is destroyed or the module ends first. A refresh
        is no part of a sign-in: neither ends or changes the other. */
    void refreshAccessToken (const std::string& refreshToken,
                             std::function<void (const OAuthResult&)> callback) final;

protected:
    /** className names the provider in the log lines. With logCallbackSteps
        the hand-over and the server's stop are logged as well. */
    BrowserSignInProvider (std::string className, bool logCallbackSteps);

    /** The code exchange as work for a request thread: it trades the code for
        tokens and the user and returns the outcome. Built on the message
        thread from copies of what it needs (the code, the sign-in's
        verifier, the addresses, a secret); the work never touches the
        provider, which may be gone or signing in again by the time it runs. */
    virtual auth::ProviderRequests::Work exchangeCodeForToken (const std::string& code) const = 0;

    /** The refresh of refreshToken as work for a request thread, built the
        same way. The outcome carries what the answer carries (a user only
        for a provider that reads it again). */
    virtual auth::ProviderRequests::Work refreshTokens (const std::string& refreshToken) const = 0;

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

    // The sign-in's code exchange and every refresh, each delivered on its
    // own; the exchange of a replaced sign-in is dropped by its id.
    auth::ProviderRequests requests;
    auth::ProviderRequests::Id exchangeUnderWay = 0;

    // The browser's start, off the message thread; a newer sign-in drops it.
    auth::ProviderRequests::Id browserLaunch = 0;

    // No leak detector: the shared object outlives the detector's own static,
    // which is created after the statics that hold the providers.
    JUCE_DECLARE_NON_COPYABLE (BrowserSignInProvider)
};
