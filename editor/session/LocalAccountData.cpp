#include "LocalAccountData.h"

#include "AccountIdentity.h"
#include "DragCache.h"
#include "Logger.h"
#include "SignOutRemovals.h"
#include "SignedInUsers.h"

#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr OAuthProvider everyProvider[] { OAuthProvider::google, OAuthProvider::github,
                                          OAuthProvider::discord, OAuthProvider::microsoft };

/** What became of the account's stored records, and the ids of the users
    they named. */
struct CredentialRemoval
{
    int removed = 0;
    int unreadable = 0;      // the store did not answer: whose the record is, is not known
    int notRemoved = 0;      // the account's, but the store kept it
    std::set<std::string> userIds;

    std::string describe() const
    {
        if (removed == 0 && unreadable == 0 && notRemoved == 0)
            return "no stored credential of the account to remove";

        std::string text = "removed " + std::to_string (removed) + " of its stored credentials";
        if (notRemoved > 0)
            text += ", could not remove " + std::to_string (notRemoved);
        if (unreadable > 0)
            text += ", could not read " + std::to_string (unreadable);
        return text;
    }
};

/** Deletes the account's stored records, whichever provider holds them.
    Each record is read and deleted under its credential's lock, on that
    credential's lane of the module, never on the message thread (the store
    is another process): after the steps this process asked for on it
    before, so that what a refresh under way writes back of the account goes
    too. Each is a removal the process keeps asking for (SignOutRemovals)
    until it is done: an editor that opens meanwhile does not restore the
    account, and a removal that failed is tried again when the next editor
    opens, then removing only the record its first try found (a newer
    sign-in of one of the account's users stays; RemovalTarget). At the
    module's end a removal still waiting goes on without the
    lock. done gets what became of them on the message thread once every
    provider has answered the first time (at once when the steps run in
    place). The record of deleted's own provider is known by deleted's
    access token too. */
void removeCredentialsOf (const SessionEnvironment& environment, const AccountIdentity& account,
                          const backend::SignedInUser& deleted, std::function<void (const CredentialRemoval&)> done)
{
    const auto locking = environment.locking();
    const auto clock = environment.sessionClock();

    struct Gathered
    {
        CredentialRemoval removal;
        std::size_t answered = 0;
        std::function<void (const CredentialRemoval&)> done;
    };
    const auto gathered = std::make_shared<Gathered>();
    gathered->done = std::move (done);

    enum class Outcome { nothingOfTheAccount, removed, unreadable, notRemoved, newerSignIn };
    struct Answer
    {
        Outcome outcome = Outcome::unreadable;
        std::string userId;
        std::optional<StoredToken> taken;   // the record taken as the account's to remove
    };

    for (const auto provider : everyProvider)
    {
        // The last try's answer, for the first try's count.
        const auto lastAnswer = std::make_shared<Answer>();

        const auto attempt = [locking, clock, lastAnswer, store = environment.credentialStore, account, provider]
                             (const RemovalTarget& target, std::function<void (SignOutRemovals::Tried)> tried)
        {
            locking->runFor (provider, nullptr, CredentialLocking::Kind::removal,
                             [store, account, provider, target] (const CredentialLocking::Turn& turn)
                             {
                                 if (! turn.proceeds())
                                     return Answer { Outcome::unreadable, {}, {} };
                                 const auto read = store->readToken (provider);
                                 if (read.failed())
                                     return Answer { Outcome::unreadable, {}, {} };
                                 if (! read.found() || ! account.includes (provider, read.record))
                                     return Answer { Outcome::nothingOfTheAccount, {}, {} };
                                 if (! target.takes (read.record))
                                     return Answer { Outcome::newerSignIn, read.record.userId, {} };
                                 return Answer { store->deleteToken (provider) ? Outcome::removed : Outcome::notRemoved,
                                                 read.record.userId, read.record };
                             },
                             Answer {}, clock,
                             [lastAnswer, tried = std::move (tried)] (Answer answer)
                             {
                                 auto outcome = SignOutRemovals::Outcome::failed;
                                 switch (answer.outcome)
                                 {
                                     case Outcome::removed:
                                     case Outcome::nothingOfTheAccount: outcome = SignOutRemovals::Outcome::done; break;
                                     case Outcome::newerSignIn:         outcome = SignOutRemovals::Outcome::newerSignIn; break;
                                     case Outcome::unreadable:
                                     case Outcome::notRemoved:          break;
                                 }
                                 *lastAnswer = answer;
                                 tried ({ outcome, std::move (answer.taken) });
                             });
        };

        environment.signOutRemovals().remove (provider,
                                              [account, provider] (const StoredToken& record) { return account.includes (provider, record); },
                                              provider == providerIndexFromName (deleted.getProvider())
                                                  ? RemovalTarget::withTokens (deleted.getAccessToken(), {})
                                                  : RemovalTarget {},
                                              attempt,
                                              [gathered, lastAnswer] (bool)
                                              {
                                                  const auto& answer = *lastAnswer;
                                                  auto& removal = gathered->removal;
                                                  switch (answer.outcome)
                                                  {
                                                      case Outcome::removed:             ++removal.removed; break;
                                                      case Outcome::notRemoved:          ++removal.notRemoved; break;
                                                      case Outcome::unreadable:          ++removal.unreadable; break;
                                                      case Outcome::nothingOfTheAccount:
                                                      case Outcome::newerSignIn:         break;
                                                  }
                                                  if (! answer.userId.empty())
                                                      removal.userIds.insert (answer.userId);

                                                  if (++gathered->answered == std::size (everyProvider))
                                                      gathered->done (removal);
                                              });
    }
}

void removeAppDataFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    auto& log = Logger::getInstance();
    const auto path = folder.getFullPathName().toStdString();

    // A file another program holds open (a drag-cache copy the host still
    // plays from, on Windows) survives, and the folder with it.
    folder.deleteRecursively (false);
    if (! folder.exists())
    {
        log.info ("Deleted app data directory: " + path);
        return;
    }

    const auto left = folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no).size();
    log.warn ("Could not delete all of the app data directory: " + path + " (files left: " + std::to_string (left) + ")");
}

void removeLogFile (const juce::File& logFile)
{
    if (! logFile.existsAsFile())
        return;

    // Windows deletes no file that is open: the Logger lets go of its own,
    // and its next line starts a new one.
    auto& log = Logger::getInstance();
    log.releaseFile();
    logFile.deleteFile();
    if (logFile.existsAsFile())
        log.warn ("Could not delete log file");
    else
        log.info ("Deleted log file");
}
} // namespace

void clearDragCacheAtSignOut (const SessionEnvironment& environment, const backend::SignedInUser* leaving)
{
    auto& cache = environment.dragCache();
    const auto& signedIn = environment.signedInUsers();
    const bool anotherUserSignedIn = leaving != nullptr ? signedIn.anyoneOutside (AccountIdentity (ProviderUser::of (*leaving)))
                                                        : signedIn.anyone();
    if (! anotherUserSignedIn)
    {
        cache.onLogout();
        return;
    }

    auto& log = Logger::getInstance();
    if (cache.getPersistOnLogout())
    {
        log.info ("DragCache: kept on logout (persistAcrossLogout=true)");
        return;
    }

    // A session that never had its user has no copies of its own.
    if (leaving == nullptr)
        return;

    cache.clearUser (leaving->getUserId());
    log.info ("DragCache: another user is signed in in this process, cleared only the signed-out user's copies");
}

bool removeLocalAccountData (const SessionEnvironment& environment, const backend::SignedInUser& deleted, bool signedInHere)
{
    auto& log = Logger::getInstance();
    const AccountIdentity account (ProviderUser::of (deleted));
    auto& session = environment.processSession();
    auto& signedIn = environment.signedInUsers();

    // Judged before the account's other sessions end: each clears a process
    // session of its own as it goes.
    const bool sessionIsTheirs = account.includes (session) || (signedInHere && ! session.valid);

    std::set<std::string> userIds { deleted.getUserId() };
    for (const auto& ended : signedIn.endEveryoneOf (account))
        userIds.insert (ended.userId);

    const bool anotherUserSignedIn = signedIn.anyoneOutside (account);

    if (! sessionIsTheirs || anotherUserSignedIn)
    {
        if (account.includes (session))
            session = {};

        userIds.erase (std::string());
        for (const auto& userId : userIds)
            environment.dragCache().clearUser (userId);

        const std::string why = anotherUserSignedIn ? "another user is signed in in this process"
                              : signedInHere        ? "the process session is another user's"
                                                    : "its user is no longer signed in";
        const auto removed = [environment, why, userIds] (const CredentialRemoval& removal)
        {
            // The users the account's records named, too.
            for (const auto& userId : removal.userIds)
                if (userIds.count (userId) == 0)
                    environment.dragCache().clearUser (userId);

            Logger::getInstance().info ("Account deleted while " + why + ": " + removal.describe()
                                        + ", and its drag-cache copies");
        };

        if (environment.credentialStore != nullptr)
            removeCredentialsOf (environment, account, deleted, removed);
        else
            removed ({});
        return false;
    }

    log.info ("Account deletion \xe2\x80\x94 performing full local cleanup");

    // A later editor of this process must not adopt the deleted account.
    session = {};

    environment.dragCache().clearAll();
    log.info ("DragCache: force-cleared on account deletion");

    if (environment.credentialStore != nullptr)
        removeCredentialsOf (environment, account, deleted, [] (const CredentialRemoval& removal)
                             { Logger::getInstance().info ("Account deletion: " + removal.describe()); });

    removeAppDataFolder (environment.appDataFolder);
    removeLogFile (environment.logFile);
    return true;
}
