#include "LocalAccountData.h"

#include "CredentialOwner.h"
#include "DragCache.h"
#include "Logger.h"

namespace
{
/** The deleted user's records: their provider's, and the other providers'
    that name the same address. */
void removeCredentialsOf (auth::TokenStore& store, const CredentialOwner& owner, const std::string& email)
{
    for (const auto provider : { OAuthProvider::google, OAuthProvider::github,
                                 OAuthProvider::discord, OAuthProvider::microsoft })
    {
        const auto record = store.loadToken (provider);
        if (! record.has_value())
            continue;

        const bool theirs = provider == owner.provider ? owner.owns (*record)
                                                       : ! email.empty() && record->email == email;
        if (theirs)
            store.deleteToken (provider);
    }
}
} // namespace

bool removeLocalAccountData (const SessionEnvironment& environment, const backend::SignedInUser& deleted, bool signedInHere)
{
    auto& log = Logger::getInstance();
    const auto owner = CredentialOwner::of (deleted);
    auto& session = environment.processSession();

    const bool stillTheirs = owner.owns (session) || (signedInHere && ! session.valid);
    if (! stillTheirs)
    {
        std::string removal = "no stored credential of theirs to remove";
        if (environment.credentialStore != nullptr)
        {
            const auto read = environment.credentialStore->readToken (owner.provider);
            if (read.failed())
                removal = "their stored credential could not be read";
            else if (read.found() && owner.owns (read.record))
                removal = environment.credentialStore->deleteToken (owner.provider)
                            ? "removed only their own stored credential"
                            : "their stored credential could not be removed";
        }

        log.info (std::string (signedInHere ? "Account deleted while another user holds this process's session: "
                                            : "Account deleted for a user no longer signed in: ")
                  + removal);
        return false;
    }

    log.info ("Account deletion \xe2\x80\x94 performing full local cleanup");

    // A later editor of this process must not adopt the deleted account.
    session = {};

    environment.dragCache().clearAll();
    log.info ("DragCache: force-cleared on account deletion");

    if (environment.credentialStore != nullptr)
        removeCredentialsOf (*environment.credentialStore, owner, deleted.getEmail());

    const auto& folder = environment.appDataFolder;
    if (folder.isDirectory())
    {
        folder.deleteRecursively (false);
        log.info ("Deleted app data directory: " + folder.getFullPathName().toStdString());
    }

    if (environment.logFile.existsAsFile())
    {
        // Windows deletes no file that is open: the Logger lets go of its
        // own, and its next line starts a new one.
        log.releaseFile();
        environment.logFile.deleteFile();
        if (environment.logFile.existsAsFile())
            log.warn ("Could not delete log file");
        else
            log.info ("Deleted log file");
    }

    return true;
}
