/*
 * Logs the backend's user initialisation, sends it through backend::sendAs, and passes its outcome
 * to the hooks. Each callback handed out is wrapped by ifAlive on aliveFlag, which the destructor
 * clears, so an answer arriving after this object is gone reaches neither hook. The success
 * callback is further wrapped by whileSignedIn for the user.
 */
#include "UserInitialisation.h"

#include "LogRedaction.h"
#include "Logger.h"
#include "UserRequests.h"

#include <cstdio>

namespace
{
// Formats with six decimals, so 12.5 gives "12.500000".
std::string fixedSix (double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.6f", value);
    return text;
}
} // namespace

UserInitialisation::UserInitialisation (SessionBackend& b, backend::UserRef u, Hooks h)
    : backend (b), user (std::move (u)), hooks (std::move (h))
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
    log.info ("Provider: " + user->getProvider() + ", User ID: " + user->getUserId() + ", Email: " + user->getEmail());

    // Built once, outside the request lambda, so every send of the initialisation, the first and
    // any after a renewal, answers through this same callback.
    auto onAnswered = backend::whileSignedIn (user, ifAlive (aliveFlag, [this] (const backend::InitializeResponse& response)
    {
        onBackendInitSuccess (response);
    }));

    backend::sendAs (user,
                     ifAlive (aliveFlag, [this, onAnswered] (const std::string& provider, const std::string& token,
                                                             backend::ErrorHandler onError)
                     {
                         // The provider and token come from sendAs rather than from the user
                         // object; only the email is read from it.
                         backend.initializeUser (provider, token, user->getEmail(), onAnswered, std::move (onError));
                     }),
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
    hooks.onFailed (error);
}
