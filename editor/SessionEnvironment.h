#pragma once

#include "SessionDialogs.h"
#include "TokenStore.h"

#include <juce_core/juce_core.h>

#include <memory>

class DragCache;

/** What an editor's session keeps and removes on this machine, and how it asks
    the user: the application-data folder, the log file, the credential store,
    the drag cache and the dialogs. forThisUser gives the real ones; tests hand
    an editor temporary folders, an in-memory store and dialogs they answer, so
    that no test touches a real user's files. */
struct SessionEnvironment
{
    juce::File appDataFolder;
    juce::File logFile;
    std::shared_ptr<auth::TokenStore> credentialStore;
    std::shared_ptr<SessionDialogs> dialogs;

    /** Null: the process's drag cache (DragCache::getInstance). Not owned. */
    DragCache* dragCacheOverride = nullptr;

    DragCache& dragCache() const;

    /** The product's application-data folder, the logger's file, the
        credential manager, alert windows and the process's drag cache. */
    static SessionEnvironment forThisUser();
};
