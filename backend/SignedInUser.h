#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace backend
{
/** The user a session signed in: who it is (provider, user id, e-mail, fixed
    for its life), the access token its requests carry now, how a refused
    token is renewed, and whether it is still the signed-in user.

    The session makes one at every session start and ends it at logout, at
    account deletion and when its token cannot be renewed any more. Pages and
    queued work hold it, never copies of its strings: a request reads the
    token when it is sent, so a renewed token reaches every later request, and
    work checks isSignedIn before it writes anything or hands an answer on, so
    nothing queued for one user reaches the next.

    The identity, isSignedIn and getAccessToken may be called on any thread;
    everything else on the message thread. */
class SignedInUser
{
public:
    /** Asks for a new access token. done runs once, later, on the message
        thread, with the new token, or with "" when none can be had. A renewer
        that finds the credential refused for good ends the user before it
        calls done. */
    using Renewer = std::function<void (std::function<void (const std::string& newToken)> done)>;

    SignedInUser (std::string provider, std::string userId, std::string email, std::string accessToken);
    ~SignedInUser();

    /** The lower-case provider name the backend knows the user by. */
    const std::string& getProvider() const noexcept  { return provider; }
    const std::string& getUserId() const noexcept    { return userId; }
    const std::string& getEmail() const noexcept     { return email; }

    /** The token a request sent now carries. It stays readable after end():
        the one request that may still go out then (the usage of a file
        already stored, charged to its owner) needs it. Any thread. */
    std::string getAccessToken() const;

    /** True from construction until end(). Any thread. */
    bool isSignedIn() const noexcept { return signedIn.load(); }

    /** How refused tokens are renewed; without one a refusal is final. */
    void setRenewer (Renewer renewer);

    /** A request sent with refusedToken was refused (401). done gets the token
        to send it again with: at once the current one when it has moved on
        since the request went out, else the one a renewal brings; "" when the
        renewal failed or the user has ended. Refusals that come while a
        renewal runs wait for it, so however many requests are refused at
        once, the provider is asked once. */
    void renewAfterRefusal (const std::string& refusedToken, std::function<void (const std::string& token)> done);

    /** A token the session renewed on its own; later requests carry it. */
    void adoptToken (const std::string& token);

    /** The user is no longer the signed-in one: isSignedIn reads false from
        now on, renewals waiting get "", and no renewal starts again. Ending
        twice does nothing more. */
    void end();

private:
    void renewalDone (const std::string& newToken);

    const std::string provider, userId, email;

    mutable std::mutex tokenMutex;
    std::string accessToken;
    std::atomic<bool> signedIn { true };

    // Message thread only.
    Renewer renewer;
    bool renewing = false;
    std::vector<std::function<void (const std::string&)>> waitingForRenewal;
    const std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE (SignedInUser)
};

/** The user a page or a job works for; null while nobody is signed in. */
using UserRef = std::shared_ptr<SignedInUser>;

/** True when user is set and still signed in. */
inline bool isSignedIn (const UserRef& user) noexcept
{
    return user != nullptr && user->isSignedIn();
}
} // namespace backend
