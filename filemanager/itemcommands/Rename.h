#pragma once

#include "AliveFlag.h"
#include "FilesBackend.h"
#include "ItemTarget.h"
#include "MoveTargetCheck.h"
#include "PagePort.h"
#include "RevokeLinks.h"

#include <functional>
#include <memory>
#include <string>


namespace itemcommands
{
/** "Rename file...", "Rename folder..." and "Rename project...": asks for
    the new name, checks it, and has the backend rename the item (or the
    project). A QuickShare folder loses its live links (on it or below it)
    first, as the backend lists them at that moment; the page asks before
    when it knows of one. When there are links, the new name is checked in
    storage before any is revoked: a taken name is refused as the backend
    refuses it, and a check that fails stops the rename; either way the
    links stay. The rename waits for their revocation, and a failed
    revocation stops it. Message thread. */
class Rename
{
public:
    /** revokeLinks may be empty: a folder with live links is then not renamed. */
    Rename (filemanager::PagePort& page, std::shared_ptr<BackendClient> backend, RevokeLinks revokeLinks,
            std::function<void()> refreshQuickShares);
    ~Rename();

    void setRevokeLinks (RevokeLinks revoke) { revokeLinks = std::move (revoke); }
    void setRefreshQuickShares (std::function<void()> refresh) { refreshQuickShares = std::move (refresh); }

    /** The look at the new name's path; without one a folder's links go unchecked. */
    void setTargetCheck (structure::MoveTargetCheck check) { targetCheck = std::move (check); }

    /** Asks for the new name; the rename is done for the page's user of
        this moment, and for nobody once that user has signed out. */
    void showRenameDialog (const ItemTarget& item);

    /** The storage rename of a file or folder for user, its name already checked. */
    void performRename (const backend::UserRef& user, const ItemTarget& item, const juce::String& newName);

private:
    void nameChosen (const backend::UserRef& user, const ItemTarget& item, const juce::String& typed);
    void renameProject (const backend::UserRef& user, const ItemTarget& item, const juce::String& newName);
    void revokeThenRename (const backend::UserRef& user, const ItemTarget& item, const juce::String& newName);
    void revocationFailed (const std::string& error);

    /** The check of the new name that the links' revocation waits for; empty without a check. */
    BeforeRevoking newNameCheck (const backend::UserRef& user, const ItemTarget& item, const juce::String& newName);

    /** The "Rename Error" box of a folder that was not renamed: what stopped it, and why. */
    void notRenamed (const std::string& logged, const juce::String& shown, const std::string& error);

    /** The refusal of a name that is taken, the backend's message or the check's. */
    void nameTaken (const std::string& message);

    filemanager::PagePort& page;
    filemanager::FilesBackend backend;
    RevokeLinks revokeLinks;
    std::function<void()> refreshQuickShares;
    structure::MoveTargetCheck targetCheck;
    const AliveFlag alive = makeAliveFlag();
};
} // namespace itemcommands
