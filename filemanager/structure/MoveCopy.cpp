#include "MoveCopy.h"

#include "BlobPathRules.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "QuickShareLinks.h"

namespace structure
{
using Icon = ui::DialogService::Icon;

namespace
{
juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str());
}

std::string forLog (const juce::String& text)
{
    return capForLog (text.toStdString());
}

/** A 2xx answer that says "success": false did nothing. */
const char* const notDoneText = "the server did not complete the operation";
} // namespace

//==============================================================================
/** One batch: its items, its tracker and the step that sends item i once
    item i - 1 has been answered. Owned only by the callbacks of its request
    in flight, so it ends with the last of them, and never holds itself. */
class MoveCopy::Batch
{
public:
    Batch (MoveCopy& mover, juce::Array<juce::var> batchItems, juce::String destination,
           std::shared_ptr<BatchMoveTracker> batchTracker)
        : owner (mover), alive (mover.alive), items (std::move (batchItems)),
          destinationFolder (std::move (destination)), tracker (std::move (batchTracker)),
          words (MoveCopyWords::of (tracker->isCopy))
    {
    }

    static void step (const std::shared_ptr<Batch>& self, int index)
    {
        auto& batch = *self;
        for (;; ++index)
        {
            if (! batch.alive->load())
                return;   // the page went: the batch ends without a summary

            if (index >= batch.items.size())
                return batch.owner.showBatchMoveSummary (batch.tracker);

            const auto& item = batch.items.getReference (index);
            if (! item.isObject())
            {
                batch.count();
                continue;
            }

            const auto blobPath = item["blobPath"].toString();
            const bool isFolder = static_cast<bool> (item["isFolder"]);
            const auto itemName = item["itemName"].toString();
            const auto targetPath = targetPathOf (batch.destinationFolder, itemNameOf (blobPath));

            if (refusalOfPaths (blobPath, batch.destinationFolder).isNotEmpty())
            {
                batch.fail (itemName);
                continue;
            }
            if (! batch.tracker->isCopy && batch.tracker->sourceScope == batch.tracker->destScope && targetPath == blobPath)
            {
                batch.fail (itemName + " (already in location)");
                continue;
            }

            batch.owner.page.setLabelText (batch.words.progressive + " " + juce::String (index + 1) + "/"
                                           + juce::String (batch.items.size()) + ": " + itemName + "...");
            send (self, index, blobPath, isFolder, itemName);
            return;
        }
    }

private:
    static void send (const std::shared_ptr<Batch>& self, int index, const juce::String& blobPath, bool isFolder,
                      const juce::String& itemName)
    {
        auto& batch = *self;
        Single op;
        op.isCopy = batch.tracker->isCopy;
        op.sourcePath = blobPath.toStdString();
        op.destinationFolder = batch.destinationFolder.toStdString();
        op.isFolder = isFolder;
        op.scope = batch.tracker->sourceScope;
        op.destScope = batch.tracker->destScope;
        op.projectId = batch.tracker->projectId;
        op.itemName = itemName;

        const auto failed = [self, index, itemName] (const std::string& message)
        {
            Logger::getInstance().error (std::string (self->tracker->isCopy ? "Batch copy failed for '" : "Batch move failed for '")
                                         + forLog (itemName) + "': " + capForLog (message));
            if (! self->alive->load())
                return;
            self->fail (itemName);
            step (self, index + 1);
        };

        batch.owner.beforeMove (op.isCopy, op.scope, op.sourcePath, [self, op, index, failed]
        {
            self->owner.send (op, "keepBoth",
                [self, index, itemName = op.itemName, failed] (const BackendClient::FileOperationResponse& response)
                {
                    if (! response.success)
                        return failed (notDoneText);
                    if (! self->alive->load())
                        return;
                    if (response.quota)
                        self->owner.page.setStorageQuota (response.quota->total, response.quota->used);
                    {
                        const std::scoped_lock lock (self->tracker->mutex);
                        self->tracker->succeeded.push_back (itemName);
                    }
                    self->count();
                    step (self, index + 1);
                },
                nullptr,   // a taken name is left to "keepBoth"; a 409 arrives as an error
                [failed] (const BackendClient::ErrorResponse& error) { failed (error.message); });
        },
        failed);
    }

    void count()
    {
        const auto done = ++tracker->completed;
        owner.page.setProgress (static_cast<double> (done) / static_cast<double> (juce::jmax (1, tracker->total)));
    }

    void fail (const juce::String& entry)
    {
        {
            const std::scoped_lock lock (tracker->mutex);
            tracker->failed.push_back (entry);
        }
        count();
    }

    MoveCopy& owner;
    const AliveFlag alive;
    const juce::Array<juce::var> items;
    const juce::String destinationFolder;
    const std::shared_ptr<BatchMoveTracker> tracker;
    const MoveCopyWords words;
};

//==============================================================================
MoveCopy::MoveCopy (StructurePage& owner, std::shared_ptr<BackendClient> client, QuickShareLinks* activeLinks)
    : page (owner), backend (std::move (client)), links (activeLinks)
{
}

MoveCopy::~MoveCopy()
{
    alive->store (false);
}

juce::String MoveCopy::itemNameOf (const juce::String& path)
{
    return path.containsChar ('/') ? path.fromLastOccurrenceOf ("/", false, false) : path;
}

juce::String MoveCopy::targetPathOf (const juce::String& destinationFolder, const juce::String& itemName)
{
    return destinationFolder.isEmpty() ? itemName : destinationFolder + "/" + itemName;
}

juce::String MoveCopy::refusalOfPaths (const juce::String& sourcePath, const juce::String& destinationFolder)
{
    using namespace listing::pathrules;
    if (const auto* refusal = refusalOfPath (sourcePath.toStdString(), PathSource::listed))
        return "The item's path holds " + juce::String (refusal) + ".";
    const auto target = targetPathOf (destinationFolder, itemNameOf (sourcePath)).toStdString();
    if (const auto* refusal = refusalOfPath (target, PathSource::listed))
        return "The target path holds " + juce::String (refusal) + ".";
    return {};
}

void MoveCopy::moveItem (const juce::String& sourcePath, bool isFolder, const juce::String& destinationFolder,
                         const std::string& scope, const std::string& destScope, const std::string& projectId)
{
    performMoveOrCopy (false, sourcePath, isFolder, destinationFolder, scope, destScope, projectId);
}

void MoveCopy::copyItem (const juce::String& sourcePath, bool isFolder, const juce::String& destinationFolder,
                         const std::string& scope, const std::string& destScope, const std::string& projectId)
{
    performMoveOrCopy (true, sourcePath, isFolder, destinationFolder, scope, destScope, projectId);
}

void MoveCopy::performMoveOrCopy (bool isCopy, const juce::String& sourcePath, bool isFolder,
                                  const juce::String& destinationFolder, const std::string& scope,
                                  const std::string& destScope, const std::string& projectId)
{
    const auto words = MoveCopyWords::of (isCopy);
    Logger::getInstance().info (words.verb.toStdString() + " operation: " + forLog (sourcePath) + " -> "
                                + forLog (destinationFolder) + " (isFolder: " + (isFolder ? "yes" : "no")
                                + ", scope: " + scope + " -> " + destScope + ", projectId: " + capForLog (projectId) + ")");

    Single op;
    op.isCopy = isCopy;
    op.sourcePath = sourcePath.toStdString();
    op.destinationFolder = destinationFolder.toStdString();
    op.isFolder = isFolder;
    op.scope = scope;
    op.destScope = destScope;
    op.projectId = projectId;
    op.itemName = itemNameOf (sourcePath);

    if (! isCopy && scope == destScope && targetPathOf (destinationFolder, op.itemName) == sourcePath)
    {
        page.getDialogs().showMessage (Icon::warning, "Cannot Move", "The item is already in this location.");
        return;
    }
    if (const auto refusal = refusalOfPaths (sourcePath, destinationFolder); refusal.isNotEmpty())
    {
        page.setStatusText (words.verb + " failed");
        page.getDialogs().showMessage (Icon::warning, words.verb + " Failed", refusal);
        return;
    }

    page.setStatusText (words.progressive + " " + op.itemName + "...");

    beforeMove (isCopy, scope, op.sourcePath,
        [this, op] { runMoveOrCopyRequest (op, {}); },
        [this, op, words] (const std::string& message)
        {
            Logger::getInstance().error (words.verb.toStdString() + " failed: " + capForLog (message));
            page.setStatusText (words.verb + " failed");
            page.getDialogs().showMessage (Icon::warning, words.verb + " Failed",
                                           "The folder's QuickShare link could not be cancelled, so nothing was moved: "
                                               + fromUtf8 (message));
        });
}

void MoveCopy::beforeMove (bool isCopy, const std::string& scope, const std::string& path,
                           std::function<void()> proceed, std::function<void (const std::string&)> refused)
{
    if (isCopy || scope != "shared" || links == nullptr)
        return proceed();

    // An old link must not reach whatever later takes this path.
    links->revokeUnder (path, [alive = alive, proceed, refused] (bool ok, const std::string& error)
    {
        if (! alive->load())
            return;
        if (ok)
            proceed();
        else
            refused (error);
    });
}

void MoveCopy::send (const Single& op, const std::string& conflictResolution,
                     BackendClient::FileOperationCallback onSuccess, BackendClient::ConflictCallback onConflict,
                     BackendClient::ErrorCallback onError)
{
    const auto credentials = page.getCredentials();
    if (backend == nullptr)
        return onError ({ "Backend client not initialized", 0 });

    auto call = op.isCopy ? &BackendClient::copyItem : &BackendClient::moveItem;
    (backend.get()->*call) (credentials.provider, credentials.accessToken, op.scope, op.projectId, op.sourcePath,
                            op.destinationFolder, op.isFolder, conflictResolution, std::move (onSuccess),
                            std::move (onConflict), std::move (onError), op.destScope);
}

void MoveCopy::runMoveOrCopyRequest (const Single& op, const std::string& conflictResolution)
{
    if (! alive->load())
        return;

    const auto words = MoveCopyWords::of (op.isCopy);
    const bool retry = ! conflictResolution.empty();

    const auto failed = [this, op, words, retry] (const BackendClient::ErrorResponse& error)
    {
        Logger::getInstance().error (words.verb.toStdString() + (retry ? " (conflict retry) failed: " : " failed: ")
                                     + capForLog (error.message));
        if (! alive->load())
            return;
        page.hideProgress();
        if (op.isCopy && ! retry && error.statusCode == 403)
            page.getDialogs().showMessage (Icon::warning, "Copy Failed", fromUtf8 (error.message));
        page.setStatusText (words.verb + " failed");
    };

    BackendClient::ConflictCallback onConflict;
    if (! retry)
        onConflict = ifAlive (alive, [this, op] (const BackendClient::ConflictResponse& conflict)
        {
            page.hideProgress();
            showMoveConflictDialog (op, conflict.message);
        });

    send (op, conflictResolution,
          [this, op, failed] (const BackendClient::FileOperationResponse& response)
          {
              if (! response.success)
                  return failed ({ notDoneText, 200 });
              if (alive->load())
                  succeeded (op, response);
          },
          std::move (onConflict), failed);
}

void MoveCopy::succeeded (const Single& op, const BackendClient::FileOperationResponse& response)
{
    const auto words = MoveCopyWords::of (op.isCopy);
    page.hideProgress();
    if (response.quota)   // an answer without figures leaves the known ones
        page.setStorageQuota (response.quota->total, response.quota->used);
    refreshAfterMoveOrCopy (op.scope, op.destScope, op.projectId, op.scope == op.destScope);
    page.setStatusText (words.past + ": " + op.itemName);
}

void MoveCopy::showMoveConflictDialog (const Single& op, const std::string& message)
{
    const auto words = MoveCopyWords::of (op.isCopy);
    page.getDialogs().askChoice (Icon::warning, "File Exists",
                                 fromUtf8 (message) + "\n\nWhat would you like to do?",
                                 { { "Cancel", 0 }, { "Replace", 1 }, { "Keep Both", 2 } },
        ifAlive (alive, [this, op, words] (int result)
        {
            if (result != 1 && result != 2)
            {
                page.setStatusText (words.verb + " cancelled");
                return;
            }
            page.setProgress (-1.0);
            runMoveOrCopyRequest (op, result == 1 ? "replace" : "keepBoth");
        }));
}

//==============================================================================
void MoveCopy::batchMoveItems (const juce::var& items, const juce::String& destinationFolder, const std::string& scope,
                               const std::string& destScope, const std::string& projectId)
{
    batch (false, items, destinationFolder, scope, destScope, projectId);
}

void MoveCopy::batchCopyItems (const juce::var& items, const juce::String& destinationFolder, const std::string& scope,
                               const std::string& destScope, const std::string& projectId)
{
    batch (true, items, destinationFolder, scope, destScope, projectId);
}

void MoveCopy::batch (bool isCopy, const juce::var& items, const juce::String& destinationFolder,
                      const std::string& scope, const std::string& destScope, const std::string& projectId)
{
    const auto words = MoveCopyWords::of (isCopy);
    juce::Array<juce::var> list;
    if (const auto* array = items.getArray())
        list = *array;

    Logger::getInstance().info (std::string (isCopy ? "Batch copy: " : "Batch move: ") + std::to_string (list.size())
                                + " items -> " + forLog (destinationFolder) + " (scope: " + scope + " -> " + destScope
                                + ", projectId: " + capForLog (projectId) + ")");

    auto tracker = std::make_shared<BatchMoveTracker>();
    tracker->total = list.size();
    tracker->sourceScope = scope;
    tracker->destScope = destScope;
    tracker->projectId = projectId;
    tracker->isCopy = isCopy;

    page.setStatusText (words.progressive + " " + juce::String (list.size()) + " items...");
    page.setProgress (0.0);

    Batch::step (std::make_shared<Batch> (*this, std::move (list), destinationFolder, tracker), 0);
}

void MoveCopy::showBatchMoveSummary (std::shared_ptr<BatchMoveTracker> tracker)
{
    if (tracker == nullptr || tracker->completed.load() < tracker->total)
        return;

    page.hideProgress();
    refreshAfterMoveOrCopy (tracker->sourceScope, tracker->destScope, tracker->projectId,
                            tracker->sourceScope == tracker->destScope);

    const auto summary = tracker->summarise();
    page.setStatusText (summary.status);
    page.getDialogs().showMessage (summary.withErrors ? Icon::warning : Icon::info, summary.title, summary.message);
}

void MoveCopy::refreshAfterMoveOrCopy (const std::string& scope, const std::string& destScope,
                                       const std::string& projectId, bool sameScope)
{
    if (! projectId.empty() && (scope == "project" || destScope == "project"))
        page.populateProjectFiles (projectId);

    if (! (scope == "project" && destScope == "project"))
    {
        if (sameScope)
            page.populateFileTreeFromAzure (fromUtf8 (scope));
        else if (scope == "project")
            page.populateFileTreeFromAzure (fromUtf8 (destScope));
        else if (destScope == "project")
            page.populateFileTreeFromAzure (fromUtf8 (scope));
        else
            page.populateFileTreeFromAzure ("both");
    }

    page.broadcastScopeChanged (sameScope ? scope : "all", projectId);
}
} // namespace structure
