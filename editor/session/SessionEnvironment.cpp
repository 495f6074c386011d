/*
 * Resolves each optional part of the environment to the part it names, and builds the real
 * environment for the signed-in user. Each accessor returns the override or the shared pointer
 * that was handed in, and otherwise falls back to the process's own instance. That way a test's
 * folders, store, clock and writers stand in for the real ones, and no caller has to check for
 * null itself.
 */
#include "SessionEnvironment.h"

#include "AppDataDirectory.h"
#include "DragCache.h"
#include "Logger.h"
#include "SignOutRemovals.h"
#include "SignedInUsers.h"
#include "TokenStorage.h"

DragCache& SessionEnvironment::dragCache() const
{
    return dragCacheOverride != nullptr ? *dragCacheOverride : DragCache::getInstance();
}

ProcessSession& SessionEnvironment::processSession() const
{
    return processSessionOverride != nullptr ? *processSessionOverride : getProcessSession();
}

SignedInUsers& SessionEnvironment::signedInUsers() const
{
    return signedInUsersOverride != nullptr ? *signedInUsersOverride : SignedInUsers::ofThisProcess();
}

SignOutRemovals& SessionEnvironment::signOutRemovals() const
{
    return signOutRemovalsOverride != nullptr ? *signOutRemovalsOverride : SignOutRemovals::ofThisProcess();
}

std::shared_ptr<CredentialLocking> SessionEnvironment::locking() const
{
    return credentialLocking != nullptr ? credentialLocking : CredentialLocking::acrossProcesses();
}

std::shared_ptr<SessionClock> SessionEnvironment::sessionClock() const
{
    return clock != nullptr ? clock : SessionClock::messageLoop();
}

std::shared_ptr<SessionFileWriting> SessionEnvironment::sessionFileWriting() const
{
    return fileWriting != nullptr ? fileWriting : SessionFileWriting::inTurn();
}

SessionEnvironment SessionEnvironment::forThisUser()
{
    SessionEnvironment environment;
    // dialogs, credentialLocking, fileWriting and the four overrides are left null, so the
    // accessors pick the process's own for each.
    environment.appDataFolder = getAppDataDirectory();
    // The path may be relative when neither TEMP nor TMP is set.
    environment.logFile = juce::File::getCurrentWorkingDirectory()
                              .getChildFile (juce::String (Logger::getInstance().getLogFilePath()));
    environment.credentialStore = std::make_shared<TokenStorage>();
    environment.clock = SessionClock::messageLoop();
    return environment;
}
