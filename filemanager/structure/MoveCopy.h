#pragma once

#include "AliveFlag.h"
#include "BatchMoveTracker.h"
#include "StructurePage.h"

#include <BackendClient.h>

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

    A shared folder that is moved has its live QuickShare links revoked
    first; when that fails the item is not moved.

    Message thread. Answers arriving after this object is gone do nothing,
    and a batch then ends without a summary. */
class MoveCopy
{
public:
    /** links may be null (no links to revoke). */
    MoveCopy (StructurePage& page, std::shared_ptr<BackendClient> backend, QuickShareLinks* links);
    ~MoveCopy();

    void moveItem (const juce::String& sourcePath, bool isFolder, const juce::String& destinationFolder,
                   const std::string& scope, const std::string& destScope, const std::string& projectId);
    void copyItem (const juce::String& sourcePath, bool isFolder, const juce::String& destinationFolder,
                   const std::string& scope, const std::string& destScope, const std::string& projectId);
    void performMoveOrCopy (bool isCopy, const juce::String& sourcePath, bool isFolder,
                            const juce::String& destinationFolder, const std::string& scope,
                            const std::string& destScope, const std::string& projectId);

    /** items: the drag description's "items" ("blobPath", "isFolder", "itemName"). */
    void batchMoveItems (const juce::var& items, const juce::String& destinationFolder, const std::string& scope,
                         const std::string& destScope, const std::string& projectId);
    void batchCopyItems (const juce::var& items, const juce::String& destinationFolder, const std::string& scope,
                         const std::string& destScope, const std::string& projectId);

    void refreshAfterMoveOrCopy (const std::string& scope, const std::string& destScope,
                                 const std::string& projectId, bool sameScope);
    void showBatchMoveSummary (std::shared_ptr<BatchMoveTracker> tracker);

    /** The item name of a path: what follows its last "/". */
    static juce::String itemNameOf (const juce::String& path);

    /** Where the item lands: name, or folder + "/" + name. */
    static juce::String targetPathOf (const juce::String& destinationFolder, const juce::String& itemName);

    /** Why these paths may not be sent; empty when they may. */
    static juce::String refusalOfPaths (const juce::String& sourcePath, const juce::String& destinationFolder);

private:
    struct Single
    {
        bool isCopy = false;
        std::string sourcePath, destinationFolder;
        bool isFolder = false;
        std::string scope, destScope, projectId;
        juce::String itemName;
    };
    class Batch;

    void runMoveOrCopyRequest (const Single& op, const std::string& conflictResolution);
    void showMoveConflictDialog (const Single& op, const std::string& message);
    void succeeded (const Single& op, const BackendClient::FileOperationResponse& response);
    void batch (bool isCopy, const juce::var& items, const juce::String& destinationFolder, const std::string& scope,
                const std::string& destScope, const std::string& projectId);

    /** Revokes the links under a shared folder that is about to move, then
        runs proceed, or reports through refused. */
    void beforeMove (bool isCopy, const std::string& scope, const std::string& path,
                     std::function<void()> proceed, std::function<void (const std::string&)> refused);

    void send (const Single& op, const std::string& conflictResolution,
               BackendClient::FileOperationCallback onSuccess, BackendClient::ConflictCallback onConflict,
               BackendClient::ErrorCallback onError);

    StructurePage& page;
    std::shared_ptr<BackendClient> backend;
    QuickShareLinks* links;
    const AliveFlag alive = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (MoveCopy)
};
} // namespace structure
