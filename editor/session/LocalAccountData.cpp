#include "LocalAccountData.h"

#include "DragCache.h"
#include "Logger.h"

void removeLocalAccountData (const SessionEnvironment& environment)
{
    auto& log = Logger::getInstance();

    // A later editor of this process must not adopt the deleted account.
    environment.processSession() = {};

    environment.dragCache().clearAll();
    log.info ("DragCache: force-cleared on account deletion");

    if (environment.credentialStore != nullptr)
        for (const auto provider : { OAuthProvider::google, OAuthProvider::github,
                                     OAuthProvider::discord, OAuthProvider::microsoft })
            environment.credentialStore->deleteToken (provider);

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
}
