#pragma once

#include "AliveFlag.h"
#include "CredentialOwner.h"
#include "DelayedCalls.h"
#include "RefreshFlights.h"
#include "SessionClock.h"
#include "SignedInUser.h"
#include "StoredCredential.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

/** How a session's access token is renewed, on both of its routes: the
    refresh a restored session runs before it starts, and the renewal of a
    token the backend refused (401) during the session, which the user's
    requests and the Files page's own door both reach through the renewer
    this object installs on the user.

    The rules every renewal keeps, because one credential per provider is
    shared by every editor and host process:
    - each renewal reads the record, refreshes it and settles the answer
      under the credential's lock (CredentialLocking), off the message
      thread: one refresh of a credential at a time on the machine;
    - the stored record is read again before each refresh (readOwnCredential,
      which also saves tokens a refresh of this process could not save):
      when it is gone or names another user, the renewal fails without
      touching it, and the session must end (Hooks::onCredentialLost); when
      the store does not answer, or the answer cannot be settled with it,
      the renewal is tried again as a restore's refresh is (2 s, then 4 s
      later), the requests waiting for it waiting on, and when every
      attempt failed the session ends (Hooks::onRenewalFailed) with the
      stored credential kept: a session that stays signed in without a
      token would fail every request for ever; when it holds a token other
      than the one in hand that can be sent now (another editor or process
      renewed it), that token is taken as it is, without a refresh;
    - a record without a refresh token (every GitHub sign-in) cannot be
      renewed: the refused request fails with its own text, and the
      credential and the session stay;
    - the refresh itself is the process's one refresh of that refresh token
      (RefreshFlights): its answer is saved, or a refusal deletes the record,
      only while the record still is the user's and holds the token spent;
    - a renewed token reaches the process session only when that is the same
      user's.

    Message thread only: every call and every callback. A renewal under way
    when this goes is answered with no token at once; the provider's answer
    is still settled with the store when it comes. */
class CredentialRenewal
{
public:
    struct Hooks
    {
        /** The user's credential is no longer theirs to renew: refused for
            good, or gone, or another user's. The user has already ended;
            called on a later turn than the refusal that found it out. */
        std::function<void (const backend::UserRef& user)> onCredentialLost;

        /** The user's token could not be renewed: the store could not be
            read, or the provider's answer settled with it, at every attempt.
            The user has already ended; the stored credential stays. */
        std::function<void (const backend::UserRef& user, const RefreshLanding& last)> onRenewalFailed;
    };

    CredentialRenewal (StoredCredential& credential, ProcessSession& processSession,
                       std::shared_ptr<SessionClock> clock, Hooks hooks);
    ~CredentialRenewal();

    /** Gives user the renewer that renews through this object. It holds the
        user weakly and this object by its alive flag: a page that keeps the
        user after the session went gets no token from it. */
    void install (const backend::UserRef& user);

    /** The wait before a renewal's second attempt (2000 ms); the third
        waits twice as long. */
    void setFirstRetryDelayMs (int delayMs) noexcept { firstRetryDelayMs = delayMs; }

    /** One refresh of owner's stored credential, with the rules above;
        tokenInHand is the token the caller has (empty for none). onLanded
        runs once on a later turn, and not once this is gone. */
    void refresh (const CredentialOwner& owner, const std::string& tokenInHand, RefreshFlights::Landed onLanded);

private:
    using Done = std::function<void (const std::string& token)>;

    void renew (const backend::UserRef& user, Done done);
    void attempt (int number, const backend::UserRef& user, int failedSoFar);
    void notSettled (int number, const backend::UserRef& user, const RefreshLanding& landing, int failedSoFar);
    void renewed (const backend::UserRef& user, const RefreshLanding& landing, const Done& done);

    /** The renewal's waiting answer, taken out (a no-op when it is gone). */
    Done answer (int number);
    void answer (int number, const std::string& token);

    StoredCredential& credential;
    ProcessSession& processSession;
    const std::shared_ptr<SessionClock> clock;
    const Hooks hooks;

    // Renewals still waiting for their landing, by number: answered with no
    // token when this goes, so that no request waits for ever.
    std::map<int, Done> renewalsUnderWay;
    int lastRenewal = 0;
    int firstRetryDelayMs = 2000;

    DelayedCalls delayedCalls { clock };
    const AliveFlag aliveFlag = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (CredentialRenewal)
};
