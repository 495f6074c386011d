/*
 * Restores an opening editor's sign-in: the process session is tried first, and otherwise every
 * provider's stored record is read at once off the message thread. Each answer comes back through
 * onRead tagged with the attempt's generation, so an answer from an earlier attempt is dropped.
 * decide walks the providers in their order and waits at the first one still unread, so the first
 * provider whose verdict settles it gives the answer. finish takes that answer only while the
 * process session still equals the copy begin took, else it begins again. deliver hands the answer
 * to the one callback given and then drops the memberships joined while reading.
 */
#include "OpeningRestore.h"

#include "AccountIdentity.h"
#include "Logger.h"
#include "SignOutRemovals.h"
#include "TokenStorage.h"

namespace
{
// Field by field: finish uses it to tell whether the process session changed since begin copied
// it, and any field that differs counts as a change.
bool sameSession (const ProcessSession& a, const ProcessSession& b) noexcept
{
    return a.valid == b.valid && a.provider == b.provider && a.userId == b.userId && a.accessToken == b.accessToken
        && a.expiresAt == b.expiresAt;
}

// Put in place of a record whose account was deleted meanwhile or that a sign-out removal covers,
// so judgeRecord sees it as no record.
auth::TokenRead noRecord()
{
    return {};
}

// Every read's result starts as this failed answer, so a step that never runs reports a failure
// rather than an empty record.
auth::TokenRead unanswered()
{
    auth::TokenRead read;
    read.answer = auth::TokenRead::Answer::failed;
    return read;
}
} // namespace

int OpeningRestore::boundMs() noexcept
{
    // For a store bound of 5000 ms this gives 6000 ms, the extra second leaving room for a torn
    // record's second read under the lock.
    return auth::credentialStoreCallBoundMs + 1000;
}

OpeningRestore::OpeningRestore (const SessionEnvironment& environment)
    : processSession (&environment.processSession()),
      signedInUsers (&environment.signedInUsers()),
      removals (&environment.signOutRemovals()),
      store (environment.credentialStore),
      locking (environment.locking()),
      clock (environment.sessionClock())
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A removal that failed at an earlier sign-out gets its next chance.
    removals->retryFailed();
    begin();
}

OpeningRestore::~OpeningRestore()
{
    // Clearing the flag makes every ifAlive-wrapped step that captured this (read callbacks, the
    // posted decide) do nothing; reads already running still finish on their threads.
    JUCE_ASSERT_MESSAGE_THREAD
    aliveFlag->store (false);
}

std::unique_ptr<OpeningRestore> OpeningRestore::answered (const auth::RestoredSession& restored)
{
    // The private constructor leaves every environment pointer null and never calls begin, so this
    // object only carries the given answer to whenAnswered.
    std::unique_ptr<OpeningRestore> restore (new OpeningRestore());
    restore->answer = restored;
    return restore;
}

auth::RestoredSession OpeningRestore::restoreAtOnce (const SessionEnvironment& environment)
{
    const auto clock = environment.sessionClock();
    const auto locking = environment.locking();
    // Runs synchronously on the calling thread; time is whole seconds from the clock's
    // milliseconds (12345678 ms gives 12345), and the lock callback reports whether fn ran because
    // nobody held the credential.
    const auto restored = auth::restoreSession (environment.processSession(), *environment.credentialStore,
                                                [&clock] { return clock->nowMs() / 1000; },
                                                [&locking] (OAuthProvider provider, const std::function<void()>& fn)
                                                { return locking->ifUnlocked (provider, fn); });
    logOutcome (restored);
    return restored;
}

void OpeningRestore::logOutcome (const auth::RestoredSession& restored)
{
    auto& log = Logger::getInstance();
    if (restored.restored)
        log.info ("User has valid Keychain session, skipping login screen");
    else
        log.info ("Login expired or not found, showing login screen");
}

void OpeningRestore::whenAnswered (Answered answered)
{
    JUCE_ASSERT_MESSAGE_THREAD

    onAnswer = std::move (answered);
    // A later call replaces the earlier callback; if the answer is already there it goes out now,
    // otherwise finish delivers it.
    if (answer.has_value())
        deliver();
}

//==============================================================================
void OpeningRestore::begin()
{
    // Every later callback captures this number and is ignored once a newer begin has run;
    // clearing memberships drops the previous attempt's sign-ins, and now is fixed once so every
    // record is judged against the same time.
    const auto thisGeneration = ++generation;
    atBegin = *processSession;
    now = clock->nowMs() / 1000;
    reads.clear();
    memberships.clear();

    auto fromProcess = auth::restoreFromProcess (atBegin, now);
    if (fromProcess.session.has_value())
    {
        finish (std::move (*fromProcess.session));
        return;
    }

    expected = std::move (fromProcess.expected);
    toRead = auth::providersToRead (expected);
    // decide hands this mark to covers for every record of this attempt.
    removalsMark = removals->mark();

    // All at once: each may take up to the store's bound.
    for (const auto provider : toRead)
    {
        // An entry without a read makes decide stop at this provider until its answer lands.
        reads[provider] = {};
        startRead (provider, false);
    }

    // Reads run in place may already have answered, or a changed process session may have started
    // a newer attempt with its own timer; either way this attempt sets none.
    if (answer.has_value() || generation != thisGeneration)
        return;

    delayedCalls.after (boundMs(), [this, thisGeneration]
    {
        if (answer.has_value() || generation != thisGeneration)
            return;

        Logger::getInstance().warn ("The credential store did not answer in time, showing login screen");
        // finish still checks the process session, so an expired wait with a changed session
        // begins again rather than signing out.
        finish ({});
    });
}

void OpeningRestore::startRead (OAuthProvider provider, bool underLock)
{
    // Not run (no thread): as a store that does not answer.
    auto result = std::make_shared<auth::TokenRead> (unanswered());
    // result is shared between the store step, which fills it on its thread, and this callback,
    // which reads it when the step is over.
    auto after = ifAlive (aliveFlag, [this, result, provider, thisGeneration = generation]
    {
        onRead (thisGeneration, provider, *result);
    });

    if (! underLock)
    {
        // The first read takes no lock and ignores the turn; the read under the lock below fills
        // result only when its turn proceeds, else the failed answer stays.
        locking->runAside (provider,
                           [result, provider, store = store] (const CredentialLocking::Turn&) { *result = store->readToken (provider); },
                           clock, std::move (after));
        return;
    }

    locking->run (provider, nullptr, CredentialLocking::Kind::read,
                  [result, provider, store = store] (const CredentialLocking::Turn& turn)
                  {
                      if (turn.proceeds())
                          *result = store->readToken (provider);
                  },
                  clock, std::move (after));
}

void OpeningRestore::onRead (std::uint64_t readGeneration, OAuthProvider provider, auth::TokenRead read)
{
    // An answer from an older attempt or after the restore answered is dropped.
    if (readGeneration != generation || answer.has_value())
        return;

    auto& entry = reads[provider];

    // Read while another process saved it in parts: read again, once, while
    // nobody else works on it.
    if (read.torn && ! entry.readAgain)
    {
        Logger::getInstance().info ("Keychain token for provider: " + TokenStorage::providerToString (provider)
                                    + " was being saved elsewhere, reading it again");
        // Set before reading again, so a second torn answer is taken as it is rather than read a
        // third time.
        entry.readAgain = true;
        startRead (provider, true);
        return;
    }

    entry.read = std::move (read);
    // Joining before decide makes the editor count as signed in as this user from its first
    // answer, even while an earlier provider is still unread.
    if (entry.read->found())
        joinAs (provider, entry.read->record);
    decide();
}

void OpeningRestore::joinAs (OAuthProvider provider, const StoredToken& record)
{
    // A record naming no user joins nobody, and each provider joins at most once per attempt.
    if (record.userId.empty() || memberships.count (provider) != 0)
        return;

    const ProviderUser user { TokenStorage::providerToString (provider), record.userId, record.email };
    memberships[provider] = signedInUsers->join (user, [this, provider, thisGeneration = generation]
    {
        // Called from inside the registry: the rest on a later turn.
        Logger::getInstance().info ("The account of a stored sign-in was deleted in another window while this editor opened");
        // Marked here so that the next decide treats this provider's record as none, whatever was
        // read.
        reads[provider].gone = true;
        clock->post (ifAlive (aliveFlag, [this, thisGeneration]
        {
            if (thisGeneration == generation && ! answer.has_value())
                decide();
        }));
    });
}

void OpeningRestore::decide()
{
    // The first provider with a record decides: each waits for those before it.
    for (const auto provider : toRead)
    {
        const auto& entry = reads[provider];
        if (! entry.read.has_value())
            return;

        auto read = entry.gone ? noRecord() : *entry.read;
        if (read.found() && removals->covers (provider, read.record, removalsMark))
        {
            Logger::getInstance().info ("Keychain token for provider: " + TokenStorage::providerToString (provider)
                                        + " is being removed at a sign-out, left as it is");
            read = noRecord();
        }

        auto verdict = auth::judgeRecord (read, provider, now, expected);
        // A dead record may be deleted while the loop still goes on to the next provider.
        if (verdict.deleteDead)
            deleteDead (provider, read.record, verdict);
        if (verdict.decided.has_value())
        {
            finish (std::move (*verdict.decided));
            return;
        }
    }

    // Every provider was read and none decided: the editor is signed out.
    finish ({});
}

void OpeningRestore::deleteDead (OAuthProvider provider, const StoredToken& dead, const auth::RecordVerdict& verdict)
{
    // Never waiting: a record another editor or process is working on (a
    // refresh under way) is left to it.
    locking->runAside (provider,
                       [provider, dead, verdict, store = store, locking = locking] (const CredentialLocking::Turn&)
                       {
                           // ifUnlocked runs the delete only when nobody holds the credential, and
                           // the step after it does nothing.
                           if (! locking->ifUnlocked (provider, [&] { auth::deleteDeadRecord (*store, provider, dead, verdict); }))
                               Logger::getInstance().info ("Keychain token for provider: " + TokenStorage::providerToString (provider)
                                                           + " is in use by another editor or process, left as it is");
                       },
                       clock, [] {});
}

void OpeningRestore::finish (auth::RestoredSession restored)
{
    // Another editor started a session meanwhile: the process session now
    // says who is signed in here, and this answer would overwrite it.
    if (! sameSession (*processSession, atBegin))
    {
        Logger::getInstance().info ("The process session changed while the editor opened; restoring again");
        // A new generation: reads and timers of this attempt are ignored from now on.
        begin();
        return;
    }

    logOutcome (restored);
    answer = std::move (restored);
    if (onAnswer)
        deliver();
}

void OpeningRestore::deliver()
{
    // The taker joins the signed-in users with the user it adopts before
    // the opening's own memberships go: there is no moment without one.
    if (auto answered = std::exchange (onAnswer, {}))
        answered (*answer);
    memberships.clear();
}
