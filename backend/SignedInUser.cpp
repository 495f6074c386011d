#include "SignedInUser.h"

#include "AliveFlag.h"
#include "Logger.h"

namespace backend
{
SignedInUser::SignedInUser (std::string providerName, std::string id, std::string address, std::string token)
    : provider (std::move (providerName)), userId (std::move (id)), email (std::move (address)),
      accessToken (std::move (token))
{
}

SignedInUser::~SignedInUser()
{
    alive->store (false);
}

std::string SignedInUser::getAccessToken() const
{
    const std::scoped_lock lock (tokenMutex);
    return accessToken;
}

void SignedInUser::setRenewer (Renewer newRenewer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    renewer = std::move (newRenewer);
}

void SignedInUser::renewAfterRefusal (const std::string& refusedToken, std::function<void (const std::string&)> done)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! isSignedIn())
    {
        done ({});
        return;
    }

    // Renewed since that request went out: the new token may well be accepted.
    if (const auto current = getAccessToken(); current != refusedToken && ! current.empty())
    {
        done (current);
        return;
    }

    waitingForRenewal.push_back (std::move (done));
    if (renewing)
        return;

    if (! renewer)
    {
        renewalDone ({});
        return;
    }

    renewing = true;
    Logger::getInstance().info ("Backend refused the access token (401), refreshing it once");

    // The renewer may answer inside this call or much later; either way this
    // object may be gone by then.
    renewer (ifAlive (alive, [this] (const std::string& newToken) { renewalDone (newToken); }));
}

void SignedInUser::renewalDone (const std::string& newToken)
{
    renewing = false;

    if (isSignedIn() && ! newToken.empty())
        adoptToken (newToken);

    const auto token = isSignedIn() ? newToken : std::string();

    // A waiter may refuse again at once and wait for the next renewal: it
    // joins a fresh list.
    auto waiting = std::exchange (waitingForRenewal, {});
    for (auto& done : waiting)
        done (token);
}

void SignedInUser::adoptToken (const std::string& token)
{
    const std::scoped_lock lock (tokenMutex);
    accessToken = token;
}

void SignedInUser::end()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! signedIn.exchange (false))
        return;

    renewer = nullptr;

    auto waiting = std::exchange (waitingForRenewal, {});
    for (auto& done : waiting)
        done ({});
}
} // namespace backend
