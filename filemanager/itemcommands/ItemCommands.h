#pragma once

#include "Download.h"
#include "ItemDeletion.h"
#include "Rename.h"

#include <memory>

class BackendClient;
class SasTokenManager;

namespace itemcommands
{
/** The Files page's commands on one item, built together: delete, rename,
    download and the subfolder dialog. The page owns one and destroys it
    before anything it hands in; destroying it cancels running downloads
    and drops every answer still to come. Message thread. */
class ItemCommands
{
public:
    ItemCommands (filemanager::PagePort& page, std::shared_ptr<BackendClient> backend,
                  std::shared_ptr<SasTokenManager> grants);

    /** What other features of the page provide, installed when the page wires
        them: the revocation of a folder's QuickShare links (before a delete
        or a rename), the reload of the page's list of links, and the
        creation of a folder. */
    void setRevokeLinks (const RevokeLinks& revoke)
    {
        deletion.setRevokeLinks (revoke);
        rename.setRevokeLinks (revoke);
    }
    void setRefreshQuickShares (std::function<void()> refresh) { rename.setRefreshQuickShares (std::move (refresh)); }

    ItemDeletion deletion;
    Rename rename;
    Download download;
};
} // namespace itemcommands
