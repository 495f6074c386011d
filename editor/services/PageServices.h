#pragma once

#include "DialogService.h"

#include <memory>

class BackendClient;
class SasTokenManager;
class StorageUsageTracker;

/** The services one editor shares with every page it builds: its one backend
    client, the storage-grant cache and the usage tracker over that client,
    and the dialog service every question goes through. The editor makes
    them; pages keep the shared pointers they are handed and build none of
    their own, so tests hand in ones pointed at their own servers.

    Message thread: handed over and read there; the services themselves say
    which of their calls other threads may make. */
struct PageServices
{
    std::shared_ptr<BackendClient> backend;
    std::shared_ptr<SasTokenManager> grants;
    std::shared_ptr<StorageUsageTracker> usage;
    std::shared_ptr<ui::DialogService> dialogs;

    /** The grant cache and usage tracker over backend, and the GUI
        framework's dialogs. */
    static PageServices over (std::shared_ptr<BackendClient> backend);
};
