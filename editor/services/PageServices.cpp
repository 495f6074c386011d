/*
 * Builds the services one editor shares, all over a single backend client.
 */
#include "PageServices.h"

#include "BackendClient.h"
#include "SasTokenManager.h"
#include "StorageUsageTracker.h"

PageServices PageServices::over (std::shared_ptr<BackendClient> backend)
{
    PageServices services;
    services.grants = std::make_shared<SasTokenManager> (backend);
    services.usage = std::make_shared<StorageUsageTracker> (backend);
    services.dialogs = std::make_shared<ui::JuceDialogService>();
    // Moved only after both trackers took their copies: moved earlier, they would be built over
    // null.
    services.backend = std::move (backend);
    return services;
}
