/*
 * Builds the page's delete, rename and download commands; rename starts with empty link hooks that
 * ItemCommands' setters install later.
 */
#include "ItemCommands.h"

#include "SasTokenManager.h"

namespace itemcommands
{
ItemCommands::ItemCommands (filemanager::PagePort& page, std::shared_ptr<BackendClient> backend,
                            std::shared_ptr<SasTokenManager> grants)
    : deletion (page, backend),
      rename (page, backend, {}, {}),
      download (page, Download::throughGrantCache (std::move (grants)))
{
}
} // namespace itemcommands
