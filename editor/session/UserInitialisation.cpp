#include "UserInitialisation.h"

#include "LogRedaction.h"
#include "Logger.h"
#include "ProcessSession.h"
#include "RefreshOnUnauthorised.h"
#include "SignInRules.h"

#include <cstdio>

namespace
{
std::string fixedSix (double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.6f", value);
    return text;
}
} // namespace

UserInitialisation::UserInitialisation (SessionBackend& b, StoredCredential& c, SessionUser u, Hooks h)
    : backend (b), credential (c), user (std::move (u)), hooks (std::move (h))
{
}

UserInitialisation::~UserInitialisation()
{
    aliveFlag->store (false);
}

void UserInitialisation::initializeBackendUser()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    log.info ("Calling backend /api/user/initialize...");
    log.info ("Provider: " + user.provider + ", User ID: " + user.userId + ", Email: " + user.email);

    const auto firstToken = user.accessToken;

    auto attempt = ifAlive (aliveFlag, [this, firstToken] (const std::string& token,
                                                           std::function<void (const backend::ErrorResponse&)> onError)
    {
        // A retry carries the refreshed token: later editors and the
        // Projects page's own requests use that one.
        if (token != firstToken)
        {
            Logger::getInstance().info ("Retrying backend /api/user/initialize with the refreshed token");
            hooks.onTokenRenewed (token);
        }

        backend.initializeUser (user.provider, token, user.email,
                                ifAlive (aliveFlag, [this] (const backend::InitializeResponse& response) { onBackendInitSuccess (response); }),
                                ifAlive (aliveFlag, std::move (onError)));
    });

    auto refresh = ifAlive (aliveFlag, [this] (std::function<void (const std::string&)> done)
    {
        Logger::getInstance().info ("Backend refused the access token (401), refreshing it once");
        const auto provider = providerIndexFromName (user.provider);
        credential.refreshStored (provider, ifAlive (aliveFlag, [this, provider, done] (const OAuthResult& refreshed)
        {
            if (! refreshed.success)
            {
                refusedForGood = signin::isRefusedForGood (refreshed);
                done ({});
                return;
            }
            done (credential.keepRefreshed (refreshed, provider).accessToken);
        }));
    });

    backend::runWithOneRefresh (firstToken, std::move (attempt), std::move (refresh),
                                ifAlive (aliveFlag, [this] (const backend::ErrorResponse& error) { onBackendInitFailure (error); }));
}

void UserInitialisation::onBackendInitSuccess (const backend::InitializeResponse& response)
{
    auto& log = Logger::getInstance();
    log.info ("Backend initialization SUCCESS!");
    log.info ("User ID: " + capForLog (response.userId) + ", Status: " + capForLog (response.status)
              + ", Verified: " + (response.verified ? "yes" : "no"));

    if (response.quota.has_value())
        log.info ("Quota: " + fixedSix (response.quota->used) + " MB used of " + fixedSix (response.quota->total) + " MB total");

    hooks.onAnswered (response);
}

void UserInitialisation::onBackendInitFailure (const backend::ErrorResponse& error)
{
    Logger::getInstance().error ("Backend initialization FAILED: " + capForLog (error.message) + " (status: "
                                 + std::to_string (error.statusCode) + ")");
    hooks.onFailed (error, refusedForGood);
}
