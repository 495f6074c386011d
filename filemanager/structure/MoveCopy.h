#pragma once

#include "AliveFlag.h"
#include "BatchMoveTracker.h"
#include "FilesBackend.h"
#include "MoveTargetCheck.h"
#include "PagePort.h"

#include <memory>
#include <string>

namespace structure
{
class QuickShareLinks;

/** Moves and copies rows dropped onto a folder of the tree: one item with the
    "File Exists" question on a name conflict, or a batch, one item after
    another, ending in a summary. The backend does the work; this decides
    what to send, reports progress and results, and reloads what changed on
    this page and the others.

    A move or copy is done for the user who asked: every item of a batch is
    sent in their name, and once they have signed out nothing more is sent
    and nothing shows.

    A folder is never sent into itself or below itself within its own scope
    ("Cannot Move" / "Cannot Copy"; a batch fails that item); the same paths
    in two scopes are two folders.

    A shared folder that is moved has its live QuickShare links, as the
    backend lists them then, revoked just before the request that moves it:
    after the "File Exists" question, which a taken name (seen through the
    target check) asks first; a check that cannot be made moves nothing. A
    Replace onto the QuickShare area revokes the links at or under the
    path it replaces first, as a deletion does, and before a moved shared
    folder's own. When a revocation fails the item is not moved or copied,
    and no link after it is touched.

    Message thread. Answers arriving after this object is gone do nothing,
    and a batch then ends without a summary. */
class MoveCopy
{
public:
    /** links may be null (no links to revoke). */
    MoveCopy (filemanager::PagePort& page, std::shared_ptr<BackendClient> backend, QuickShareLinks* links);
    ~MoveCopy();

    /** Without one a moved shared folder loses its links before the first
        request, and a conflict is only learnt from the backend's 409. A
        check that fails is a failed move. */
    void setTargetCheck (MoveTargetCheck check) { targetCheck = std::move (check); }

    void moveItem (const juce::String& sourcePath, bool isFolder, const juce::String& destinationFolder,
                   const ScopeKey& from, const ScopeKey& to);
    void copyItem (const juce::String& sourcePath, bool isFolder, const juce::String& destinationFolder,
                   const ScopeKey& from, const ScopeKey& to);
    void performMoveOrCopy (bool isCopy, const juce::String& sourcePath, bool isFolder,
                            const juce::String& destinationFolder, const ScopeKey& from, const ScopeKey& to);

    /** items: the drag description's "items" ("blobPath", "isFolder", "itemName"). */
    void batchMoveItems (const juce::var& items, const juce::String& destinationFolder,
                         const ScopeKey& from, const ScopeKey& to);
    void batchCopyItems (const juce::var& items, const juce::String& destinationFolder,
                         const ScopeKey& from, const ScopeKey& to);

    /** Reloads what a move or copy from one root to another changed, here
        and on the other pages. */
    void refreshAfterMoveOrCopy (const ScopeKey& from, const ScopeKey& to);
    void showBatchMoveSummary (std::shared_ptr<BatchMoveTracker> tracker);

    /** The roots a move or copy from one root to another changed, the
        project first. */
    static ScopeSet changedBy (const ScopeKey& from, const ScopeKey& to);

    /** The item name of a path: what follows its last "/". */
    static juce::String itemNameOf (const juce::String& path);

    /** Where the item lands: name, or folder + "/" + name. */
    static juce::String targetPathOf (const juce::String& destinationFolder, const juce::String& itemName);

    /** Why these paths may not be sent; empty when they may. */
    static juce::String refusalOfPaths (const juce::String& sourcePath, const juce::String& destinationFolder);

private:
    /** One request: whose, what, and the name its texts show. */
    struct Single
    {
        backend::UserRef user;
        filemanager::FilesBackend::Transfer transfer;
        juce::String itemName;
    };
    struct Batch;

    void runMoveOrCopyRequest (const Single& op, const std::string& conflictResolution);
    void showMoveConflictDialog (const Single& op, const std::string& message);
    void succeeded (const Single& op, const BackendClient::FileOperationResponse& response);
    void batch (bool isCopy, const juce::var& items, const juce::String& destinationFolder,
                const ScopeKey& from, const ScopeKey& to);

    /** Sends item index of the batch, or the first one after it that is
        sent at all; the summary after the last. Each answer runs the next
        step, and none once this object is gone. */
    void batchStep (const std::shared_ptr<const Batch>& batch, int index);
    void sendBatchItem (const std::shared_ptr<const Batch>& batch, int index, const juce::String& blobPath,
                        bool isFolder, const juce::String& itemName);
    void countBatchItem (const Batch& batch);
    void failBatchItem (const Batch& batch, const juce::String& entry);

    /** True for the move of a QuickShare folder: its links go before it does. */
    bool losesLinks (const Single& op) const;

    /** Revokes the links under a shared folder that is about to move, then
        runs proceed, or reports through refused. */
    void beforeMove (const Single& op, std::function<void()> proceed, std::function<void (const std::string&)> refused);

    /** True for a Replace onto the QuickShare area: what it replaces may have links. */
    bool replacesLinks (const Single& op, const std::string& conflictResolution) const;

    /** The revocation under the target of a Replace that replacesLinks,
        then beforeMove, then the request; a failed revocation is reported
        and stops what follows it. */
    void revokeThenRequest (const Single& op, const std::string& conflictResolution);

    /** Revokes the links at or under folderPath, then runs proceed, or reports through refused. */
    void revokeUnder (const Single& op, const std::string& folderPath, std::function<void()> proceed,
                      std::function<void (const std::string&)> refused);

    /** The failure box of an item that was not sent: what went wrong, and why. */
    void notSent (const Single& op, const std::string& error, const juce::String& what);

    filemanager::PagePort& page;
    filemanager::FilesBackend backend;
    QuickShareLinks* links;
    MoveTargetCheck targetCheck;
    const AliveFlag alive = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (MoveCopy)
};
} // namespace structure
