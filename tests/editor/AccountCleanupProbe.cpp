// Removes the local account data as an account deletion does, with the
// Logger's own file as the log file, so that the tests can look at what a
// whole process leaves in the folder TEMP names. It logs one line first and
// creates the application-data folder and drag cache it removes there.

#include "DragCache.h"
#include "LocalAccountData.h"
#include "Logger.h"
#include "ProcessSession.h"
#include "SignedInUser.h"
#include "SignedInUsers.h"

int main()
{
    auto& log = Logger::getInstance();
    log.info ("Account cleanup probe started");

    // As SessionEnvironment::forThisUser finds the Logger's file.
    const auto logFile = juce::File::getCurrentWorkingDirectory()
                             .getChildFile (juce::String::fromUTF8 (log.getLogFilePath().c_str()));
    const auto folder = logFile.getParentDirectory();

    DragCache cache (folder.getChildFile ("cache"));

    // The deleted account's user is the one signed in, and nobody else is:
    // everything goes.
    ProcessSession session { "google", "probe-token", "probe-user", "probe@example.com", true, 0 };
    SignedInUsers nobodyElse;
    const backend::SignedInUser deleted ("google", "probe-user", "probe@example.com", "probe-token");

    SessionEnvironment environment;
    environment.appDataFolder = folder.getChildFile ("app-data");
    environment.appDataFolder.getChildFile ("login_state.txt").create();
    environment.logFile = logFile;
    environment.dragCacheOverride = &cache;
    environment.processSessionOverride = &session;
    environment.signedInUsersOverride = &nobodyElse;

    removeLocalAccountData (environment, deleted, true);
    return 0;
}
