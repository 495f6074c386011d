/*
 * Moves and copies tree items through the backend, either one item with a "File Exists" question
 * on a name conflict, or a batch walked one item after another. A single item goes from
 * performMoveOrCopy through an optional target check to revokeThenRequest, then beforeMove, then
 * runMoveOrCopyRequest; a conflict comes back through showMoveConflictDialog into
 * revokeThenRequest with "replace" or "keepBoth". A batch lives in a shared const Batch, and each
 * backend answer calls batchStep with the next index, so items are never sent in parallel. Every
 * callback that touches this object is wrapped in ifAlive on the alive flag, which the destructor
 * clears.
 */
#include "MoveCopy.h"

#include "BlobPathRules.h"
#include "DisplayText.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "QuickShareLinks.h"

namespace structure
{
using Icon = ui::DialogService::Icon;

namespace
{
// Converts a juce::String and caps it through capForLog; every path and name this file logs goes
// through it first.
std::string forLog (const juce::String& text)
{
    return capForLog (text.toStdString());
}

/** A folder sent into itself or below itself within its own scope: the
    backend would copy it into its own copy, or move it out of existence.
    Folders of two scopes are different folders whatever their paths. */
bool isIntoItself (const juce::String& sourcePath, bool isFolder, const juce::String& destinationFolder,
                   const ScopeKey& from, const ScopeKey& to)
{
    // Scope equality is tested first, so equal paths in two scopes are never refused. For example,
    // folder "a/b" sent to "a/b/c" in the same scope is refused, while "a/b" sent to "a" is not.
    return isFolder && from == to
        && listing::pathrules::isAtOrUnder (destinationFolder.toStdString(), sourcePath.toStdString());
}
} // namespace

//==============================================================================
/** One batch: its items, its tracker, its user and its words, values only.
    The callbacks of its request in flight hold it, each an ifAlive wrapper
    of this object's next step, so it ends with the last of them, holds
    neither itself nor the MoveCopy, and stops when the MoveCopy goes. */
struct MoveCopy::Batch
{
    // The user at the start of the batch: every item is sent in their name, and batchStep stops
    // once the page is no longer signed in as them.
    backend::UserRef user;
    // A copy of the drag description's items; entries that are not objects are counted but neither
    // succeeded nor failed.
    juce::Array<juce::var> items;
    juce::String destinationFolder;
    // Shared with showBatchMoveSummary; its lists are guarded by its mutex, and completed is read
    // and incremented on its own.
    std::shared_ptr<BatchMoveTracker> tracker;
    MoveCopyWords words;
};

// Items that cannot be sent are recorded and skipped in the same call, without waiting. The loop
// returns after sending the first sendable item, and that item's answer resumes at index + 1. For
// example, with items [not an object, valid], index 0 is counted and index 1 is sent.
void MoveCopy::batchStep (const std::shared_ptr<const Batch>& batch, int index)
{
    const auto& tracker = *batch->tracker;
    for (;; ++index)
    {
        // The user who started the batch signed out: it ends without a summary.
        if (! page.isSignedInAs (batch->user))
            return;

        // By now every item has been counted exactly once, so completed equals total and the
        // summary's own check passes.
        if (index >= batch->items.size())
            return showBatchMoveSummary (batch->tracker);

        const auto& item = batch->items.getReference (index);
        if (! item.isObject())
        {
            countBatchItem (*batch);
            continue;
        }

        const auto blobPath = item["blobPath"].toString();
        const bool isFolder = static_cast<bool> (item["isFolder"]);
        const auto itemName = listing::cleanForDisplay (item["itemName"].toString());   // only ever shown
        const auto targetPath = targetPathOf (batch->destinationFolder, itemNameOf (blobPath));

        // The same path rules as a single item; only the item's name is recorded, not the refusal
        // text.
        if (refusalOfPaths (blobPath, batch->destinationFolder).isNotEmpty())
        {
            failBatchItem (*batch, itemName);
            continue;
        }
        // Only a move is refused here. For example, "docs/a.txt" moved to "docs" in the same scope
        // gives the target "docs/a.txt", which equals its own path.
        if (! tracker.isCopy && tracker.source == tracker.destination && targetPath == blobPath)
        {
            failBatchItem (*batch, itemName + " (already in location)");
            continue;
        }
        if (isIntoItself (blobPath, isFolder, batch->destinationFolder, tracker.source, tracker.destination))
        {
            failBatchItem (*batch, itemName + " (into itself)");
            continue;
        }

        // The position is 1-based, so the second of five items shows words.progressive followed by
        // " 2/5: " and the name.
        page.setLabelText (batch->words.progressive + " " + juce::String (index + 1) + "/"
                           + juce::String (batch->items.size()) + ": " + itemName + "...");
        // Returns rather than continuing the loop: the next step comes only from this item's
        // answer.
        return sendBatchItem (batch, index, blobPath, isFolder, itemName);
    }
}

// Builds a Single from the batch's user and the tracker's scopes. A shared folder being moved has
// its links revoked first, and the request asks for "keepBoth", so a taken name does not stop the
// batch.
void MoveCopy::sendBatchItem (const std::shared_ptr<const Batch>& batch, int index, const juce::String& blobPath,
                              bool isFolder, const juce::String& itemName)
{
    const auto& tracker = *batch->tracker;
    Single op;
    op.user = batch->user;
    op.transfer = { tracker.isCopy, tracker.source, tracker.destination,
                    blobPath.toStdString(), batch->destinationFolder.toStdString(), isFolder };
    op.itemName = itemName;

    // The failure is logged whether or not this object is still there.
    const std::function<void (const std::string&)> failed = [isCopy = tracker.isCopy, itemName,
                         next = ifAlive (alive, [this, batch, index, itemName]
                         {
                             // A failure records the item and moves on to the next one, so one
                             // failed item never ends the batch.
                             failBatchItem (*batch, itemName);
                             batchStep (batch, index + 1);
                         })] (const std::string& message) mutable
    {
        Logger::getInstance().error (std::string (isCopy ? "Batch copy failed for '" : "Batch move failed for '")
                                     + forLog (itemName) + "': " + capForLog (message));
        next();
    };

    // failed also serves as the refusal handler, so a failed link revocation counts as a failed
    // item and the folder is not moved.
    beforeMove (op, [this, batch, index, op, failed]
    {
        backend.moveOrCopy (op.user, op.transfer, "keepBoth",
            ifAlive (alive, [this, batch, index, itemName = op.itemName] (const BackendClient::FileOperationResponse& response)
            {
                // Each answer updates the quota at once, not only at the end of the batch.
                if (response.quota)
                    page.setStorageQuota (response.quota->total, response.quota->used);
                {
                    // The success is recorded before countBatchItem, so the summary that a last
                    // count can trigger already sees it.
                    const std::scoped_lock lock (batch->tracker->mutex);
                    batch->tracker->succeeded.push_back (itemName);
                }
                countBatchItem (*batch);
                batchStep (batch, index + 1);
            }),
            nullptr,   // a taken name is left to "keepBoth"; a 409 arrives as an error
            [failed] (const BackendClient::ErrorResponse& error) { failed (error.message); });
    },
    failed);
}

// Progress is done divided by max(1, total); for example, 3 of 4 gives 0.75. The jmax keeps a
// total of 0 from dividing by zero.
void MoveCopy::countBatchItem (const Batch& batch)
{
    const auto done = ++batch.tracker->completed;
    page.setProgress (static_cast<double> (done) / static_cast<double> (juce::jmax (1, batch.tracker->total)));
}

// The entry may carry a reason, such as " (into itself)". Failures are counted too, so the
// summary's completed check includes them.
void MoveCopy::failBatchItem (const Batch& batch, const juce::String& entry)
{
    {
        const std::scoped_lock lock (batch.tracker->mutex);
        batch.tracker->failed.push_back (entry);
    }
    countBatchItem (batch);
}

//==============================================================================
MoveCopy::MoveCopy (filemanager::PagePort& owner, std::shared_ptr<BackendClient> client, QuickShareLinks* activeLinks)
    : page (owner), backend (std::move (client)), links (activeLinks)
{
}

MoveCopy::~MoveCopy()
{
    // Every pending ifAlive callback becomes a no-op from here, so single items show nothing more
    // and a batch ends without a summary.
    alive->store (false);
}

juce::String MoveCopy::itemNameOf (const juce::String& path)
{
    // For example, "a/b/c.txt" gives "c.txt" and "c.txt" stays "c.txt"; "a/" gives an empty name.
    return path.containsChar ('/') ? path.fromLastOccurrenceOf ("/", false, false) : path;
}

juce::String MoveCopy::targetPathOf (const juce::String& destinationFolder, const juce::String& itemName)
{
    // An empty destinationFolder is the scope's root. For example, ("", "x") gives "x" and
    // ("docs", "x") gives "docs/x".
    return destinationFolder.isEmpty() ? itemName : destinationFolder + "/" + itemName;
}

// The source path is checked first and then the computed target, both with the listed path rules.
// The first refusal wins, and refusalOfPath's text is embedded in the sentence.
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
                         const ScopeKey& from, const ScopeKey& to)
{
    performMoveOrCopy (false, sourcePath, isFolder, destinationFolder, from, to);
}

void MoveCopy::copyItem (const juce::String& sourcePath, bool isFolder, const juce::String& destinationFolder,
                         const ScopeKey& from, const ScopeKey& to)
{
    performMoveOrCopy (true, sourcePath, isFolder, destinationFolder, from, to);
}

void MoveCopy::performMoveOrCopy (bool isCopy, const juce::String& sourcePath, bool isFolder,
                                  const juce::String& destinationFolder, const ScopeKey& from, const ScopeKey& to)
{
    const auto words = MoveCopyWords::of (isCopy);
    // Taken from whichever side is a project, from first; it is used only in the log line.
    const auto& projectId = from.isProject() ? from.projectId : to.projectId;
    Logger::getInstance().info (words.verb.toStdString() + " operation: " + forLog (sourcePath) + " -> "
                                + forLog (destinationFolder) + " (isFolder: " + (isFolder ? "yes" : "no")
                                + ", scope: " + from.wireName() + " -> " + to.wireName()
                                + ", projectId: " + capForLog (projectId) + ")");

    Single op;
    // The user is captured now: later callbacks compare against this user, not whoever is signed
    // in when the answer arrives.
    op.user = page.getUser();
    op.transfer = { isCopy, from, to, sourcePath.toStdString(), destinationFolder.toStdString(), isFolder };
    op.itemName = itemNameOf (sourcePath);

    // The two dedicated boxes are checked before the path rules, so those cases never show the
    // generic "Failed" box.
    if (! isCopy && from == to && targetPathOf (destinationFolder, op.itemName) == sourcePath)
    {
        page.getDialogs().showMessage (Icon::warning, "Cannot Move", "The item is already in this location.");
        return;
    }
    if (isIntoItself (sourcePath, isFolder, destinationFolder, from, to))
    {
        page.getDialogs().showMessage (Icon::warning, "Cannot " + words.verb,
                                       "A folder cannot be " + words.past.toLowerCase() + " into itself or one of its subfolders.");
        return;
    }
    if (const auto refusal = refusalOfPaths (sourcePath, destinationFolder); refusal.isNotEmpty())
    {
        page.setStatusText (words.verb + " failed");
        page.getDialogs().showMessage (Icon::warning, words.verb + " Failed", refusal);
        return;
    }

    // The status is set before any asynchronous step, so it shows while the target check or a
    // revocation runs.
    page.setStatusText (words.progressive + " " + op.itemName + "...");

    // Without a target check, or when no links would be lost, the request goes straight out with
    // an empty resolution; any conflict then arrives as the backend's conflict answer.
    if (! losesLinks (op) || ! targetCheck)
        return revokeThenRequest (op, {});

    // A folder that loses its links asks the "File Exists" question before
    // they go: the links stay when the answer is Cancel.
    targetCheck (op.user, to, targetPathOf (destinationFolder, op.itemName).toStdString(),
                 ifAlive (alive, [this, op] (TargetState state, const std::string& error)
    {
        // A user who has signed out meanwhile gets neither the question nor the request.
        if (! page.isSignedInAs (op.user))
            return;
        // A taken name asks first and revokes only after Replace or Keep Both; a free name is sent
        // with an empty resolution, so a later conflict still reaches onConflict.
        if (state == TargetState::taken)
            showMoveConflictDialog (op, "An item with that name already exists");
        else if (state == TargetState::free)
            revokeThenRequest (op, {});
        else   // nothing known: the links stay, and nothing is sent
            notSent (op, error, "The target's name could not be checked");
    }));
}

// Requires a links object, a move rather than a copy, a folder, and a shared source scope; all
// four must hold.
bool MoveCopy::losesLinks (const Single& op) const
{
    // Links are made on folders of the QuickShare area only.
    return links != nullptr && ! op.transfer.isCopy && op.transfer.isFolder && op.transfer.from.isShared();
}

bool MoveCopy::replacesLinks (const Single& op, const std::string& conflictResolution) const
{
    // This holds for copies and single files too: only the answer "replace" and a shared
    // destination matter.
    return links != nullptr && conflictResolution == "replace" && op.transfer.to.isShared();
}

void MoveCopy::revokeThenRequest (const Single& op, const std::string& conflictResolution)
{
    // Each stage runs the next only on success: the target's revocation, then the source's
    // revocation through beforeMove, then the request.
    const auto request = [this, op, conflictResolution] { runMoveOrCopyRequest (op, conflictResolution); };
    const auto moveSource = [this, op, request]
    {
        beforeMove (op, request, [this, op] (const std::string& message)
        {
            notSent (op, message, "The folder's QuickShare link could not be cancelled");
        });
    };

    // Without a Replace onto the shared area, only the moved folder's own links are at stake.
    if (! replacesLinks (op, conflictResolution))
        return moveSource();

    // What is replaced goes as a deletion goes: its links first, and before
    // the moved folder loses its own, so that a failure here leaves both
    // folders' links as they were.
    const auto target = targetPathOf (op.transfer.destinationFolder, op.itemName).toStdString();
    revokeUnder (op, target, moveSource, [this, op] (const std::string& message)
    {
        notSent (op, message, "The QuickShare link of the folder it would replace could not be cancelled");
    });
}

// Used when a target check or a revocation fails before any request; the backend's text is passed
// through displayTextOf for the box.
void MoveCopy::notSent (const Single& op, const std::string& error, const juce::String& what)
{
    const auto words = MoveCopyWords::of (op.transfer.isCopy);
    Logger::getInstance().error (words.verb.toStdString() + " failed: " + capForLog (error));
    page.hideProgress();
    page.setStatusText (words.verb + " failed");
    page.getDialogs().showMessage (Icon::warning, words.verb + " Failed",
                                   what + ", so nothing was " + words.past.toLowerCase() + ": " + listing::displayTextOf (error));
}

void MoveCopy::beforeMove (const Single& op, std::function<void()> proceed, std::function<void (const std::string&)> refused)
{
    // With no links to lose, proceed runs at once and on the same call.
    if (! losesLinks (op))
        return proceed();

    // An old link must not reach whatever later takes this path.
    revokeUnder (op, op.transfer.sourcePath, std::move (proceed), std::move (refused));
}

void MoveCopy::revokeUnder (const Single& op, const std::string& folderPath, std::function<void()> proceed,
                            std::function<void (const std::string&)> refused)
{
    // Neither proceed nor refused runs if this object is gone when the revocation answers.
    links->revokeUnder (op.user, folderPath, ifAlive (alive, [proceed, refused] (bool ok, const std::string& error)
    {
        if (ok)
            proceed();
        else
            refused (error);
    }));
}

void MoveCopy::runMoveOrCopyRequest (const Single& op, const std::string& conflictResolution)
{
    const auto words = MoveCopyWords::of (op.transfer.isCopy);
    // An empty resolution marks the first request; "replace" or "keepBoth" marks the one sent
    // after the "File Exists" answer.
    const bool retry = ! conflictResolution.empty();

    // The failure is logged whether or not this object is still there.
    const auto failed = [words, retry, shown = ifAlive (alive, [this, op, words, retry] (const BackendClient::ErrorResponse& error)
    {
        page.hideProgress();
        // Only a first copy attempt refused with 403 gets a box; every other failure changes only
        // the status text.
        if (op.transfer.isCopy && ! retry && error.statusCode == 403)
            page.getDialogs().showMessage (Icon::warning, "Copy Failed", listing::displayTextOf (error.message));
        page.setStatusText (words.verb + " failed");
    })] (const BackendClient::ErrorResponse& error) mutable
    {
        Logger::getInstance().error (words.verb.toStdString() + (retry ? " (conflict retry) failed: " : " failed: ")
                                     + capForLog (error.message));
        shown (error);
    };

    BackendClient::ConflictCallback onConflict;
    // Only the first request gets a conflict handler, so the question is never asked twice for one
    // item.
    if (! retry)
        onConflict = ifAlive (alive, [this, op] (const BackendClient::ConflictResponse& conflict)
        {
            // Progress is hidden while the question is open; Replace or Keep Both shows it again.
            page.hideProgress();
            showMoveConflictDialog (op, conflict.message);
        });

    backend.moveOrCopy (op.user, op.transfer, conflictResolution,
                        ifAlive (alive, [this, op] (const BackendClient::FileOperationResponse& r) { succeeded (op, r); }),
                        std::move (onConflict), failed);
}

void MoveCopy::succeeded (const Single& op, const BackendClient::FileOperationResponse& response)
{
    const auto words = MoveCopyWords::of (op.transfer.isCopy);
    page.hideProgress();
    if (response.quota)   // an answer without figures leaves the known ones
        page.setStorageQuota (response.quota->total, response.quota->used);
    refreshAfterMoveOrCopy (op.transfer.from, op.transfer.to);
    page.setStatusText (words.past + ": " + op.itemName);
}

void MoveCopy::showMoveConflictDialog (const Single& op, const std::string& message)
{
    const auto words = MoveCopyWords::of (op.transfer.isCopy);
    // The results are 0, 1 and 2; any other value, including 0 for Cancel, counts as cancelled.
    page.getDialogs().askChoice (Icon::warning, "File Exists",
                                 listing::displayTextOf (message) + "\n\nWhat would you like to do?",
                                 { { "Cancel", 0 }, { "Replace", 1 }, { "Keep Both", 2 } },
        ifAlive (alive, [this, op, words] (int result)
        {
            if (result != 1 && result != 2)
            {
                page.setStatusText (words.verb + " cancelled");
                return;
            }
            page.setProgress (-1.0);
            // The move goes ahead only now: this is when a folder's links go.
            revokeThenRequest (op, result == 1 ? "replace" : "keepBoth");
        }));
}

//==============================================================================
void MoveCopy::batchMoveItems (const juce::var& items, const juce::String& destinationFolder,
                               const ScopeKey& from, const ScopeKey& to)
{
    batch (false, items, destinationFolder, from, to);
}

void MoveCopy::batchCopyItems (const juce::var& items, const juce::String& destinationFolder,
                               const ScopeKey& from, const ScopeKey& to)
{
    batch (true, items, destinationFolder, from, to);
}

void MoveCopy::batch (bool isCopy, const juce::var& items, const juce::String& destinationFolder,
                      const ScopeKey& from, const ScopeKey& to)
{
    const auto words = MoveCopyWords::of (isCopy);
    juce::Array<juce::var> list;
    // A var that is not an array gives an empty list, and batchStep then goes straight to the
    // summary with total 0.
    if (const auto* array = items.getArray())
        list = *array;

    const auto& projectId = from.isProject() ? from.projectId : to.projectId;
    Logger::getInstance().info (std::string (isCopy ? "Batch copy: " : "Batch move: ") + std::to_string (list.size())
                                + " items -> " + forLog (destinationFolder) + " (scope: " + from.wireName() + " -> "
                                + to.wireName() + ", projectId: " + capForLog (projectId) + ")");

    auto tracker = std::make_shared<BatchMoveTracker>();
    // The total is set before the first step; the summary waits until completed reaches it.
    tracker->total = list.size();
    tracker->source = from;
    tracker->destination = to;
    tracker->isCopy = isCopy;

    page.setStatusText (words.progressive + " " + juce::String (list.size()) + " items...");
    page.setProgress (0.0);

    // The user is captured here, and the list is moved into the shared Batch that every step's
    // callbacks keep alive.
    batchStep (std::make_shared<const Batch> (Batch { page.getUser(), std::move (list), destinationFolder, tracker, words }), 0);
}

void MoveCopy::showBatchMoveSummary (std::shared_ptr<BatchMoveTracker> tracker)
{
    // Shows nothing until every item is counted; a null tracker is ignored.
    if (tracker == nullptr || tracker->completed.load() < tracker->total)
        return;

    page.hideProgress();
    // The reload runs once for the whole batch, not after each item.
    refreshAfterMoveOrCopy (tracker->source, tracker->destination);

    const auto summary = tracker->summarise();
    page.setStatusText (summary.status);
    page.getDialogs().showMessage (summary.withErrors ? Icon::warning : Icon::info, summary.title, summary.message);
}

// For example, from project P to a storage root R gives {P, R} with P first; two non-project roots
// give every storage root; the same scope gives only itself.
ScopeSet MoveCopy::changedBy (const ScopeKey& from, const ScopeKey& to)
{
    if (from == to)
        return ScopeSet::of (from);
    if (! from.isProject() && ! to.isProject())
        return ScopeSet::storageRoots();

    const auto& project = from.isProject() ? from : to;
    const auto& other = from.isProject() ? to : from;
    return ScopeSet::of (project).with (ScopeSet::of (other));
}

void MoveCopy::refreshAfterMoveOrCopy (const ScopeKey& from, const ScopeKey& to)
{
    // This page reloads only what changedBy names; the other pages get the wider set below.
    page.reload (changedBy (from, to));

    // Between two roots the other pages reload both storage roots and the
    // project list, which lists a project's files again when the list changed.
    page.broadcastScopeChanged (from == to ? ScopeSet::of (from) : ScopeSet::everything());
}
} // namespace structure
