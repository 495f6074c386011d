/*
 * Takes files from a drop, the upload chooser or the page and makes one UploadItem per file. Each
 * item is refused early through UploadEndings if its user is signed out, is a viewer, or its name
 * cannot be stored; otherwise it goes to ExistenceCheck. The members are built in declaration
 * order with endings first, so transfer and existence can hold the endings, and existence can hold
 * the transfer. Every item shares the current cancelFlag, which cancelAll sets and replaces.
 */
#include "UploadPipeline.h"

#include "DisplayText.h"
#include "DroppedFiles.h"
#include "UploadFailureRow.h"
#include "UploadItem.h"
#include "UploadNames.h"

#include <BlobNames.h>
#include <Logger.h>

UploadPipeline::UploadPipeline (filemanager::PagePort& p, dragdrop::DropGate dropGate,
                                std::shared_ptr<SasTokenManager> grants, std::shared_ptr<StorageUsageTracker> usage)
    : page (p),
      gate (std::move (dropGate)),
      endings (p, grants),
      transfer (p, grants, std::move (usage), endings),
      existence (p, std::move (grants), transfer, endings)
{
}

bool UploadPipeline::isViewerOf (const ScopeKey& scope) const
{
    // A scope that is not a project is never refused as a viewer's.
    return scope.isProject() && page.getProjectRole (scope.projectId) == backend::ProjectRole::viewer;
}

void UploadPipeline::cancelAll()
{
    // Items started earlier hold the old flag and see it set; the fresh flag keeps the next file
    // from starting cancelled.
    cancelFlag->store (true);
    cancelFlag = std::make_shared<std::atomic<bool>> (false);   // later uploads start afresh
}

//==============================================================================
void UploadPipeline::filesDropped (const juce::StringArray& paths, const Target& target)
{
    // The user is read once and given to every file of this drop.
    const auto user = gate.userTakingDrops();
    if (paths.isEmpty() || user == nullptr)
        return;

    if (isViewerOf (target.scope))
    {
        page.setStatusText ("Upload not allowed: you are a viewer of this project");
        page.getDialogs().showMessage (ui::DialogService::Icon::warning, "Upload Not Allowed",
                                       "You are a viewer of this project, so you cannot upload files to it.\n"
                                       "Ask the project's owner to make you an editor.");
        return;
    }

    auto screening = droppedfiles::screen (paths);
    // Only accepted files count: three paths with one folder among them make a batch of two.
    const auto count = (int) screening.accepted.size();

    std::shared_ptr<BatchUploadTracker> tracker;
    // A single accepted file gets no tracker, so it ends with its own message rather than a
    // summary.
    if (count >= 2)
    {
        tracker = std::make_shared<BatchUploadTracker>();
        tracker->total = count;
        tracker->scope = target.scope;
        tracker->totalBytes = screening.totalBytes;
        page.setStatusText ("Uploading " + juce::String (count) + " files...");
    }

    int index = 0;
    for (const auto& file : screening.accepted)
    {
        ++index;
        // The second of four reads "Uploading 2/4: name..."; handleFile writes its own label right
        // after.
        if (tracker != nullptr)
            page.setLabelText ("Uploading " + juce::String (index) + "/" + juce::String (count) + ": "
                               + file.displayName + "...");
        handleFile (user, file.localPath.toStdString(), droppedfiles::blobPathIn (target.folder, file.screenedName),
                    file.displayName, target.scope, tracker);
    }

    // Refused names are reported in one message, after the accepted files have been started.
    if (! screening.refusedNames.isEmpty())
        page.getDialogs().showMessage (ui::DialogService::Icon::warning, "Some Files Not Uploaded",
                                       "These files were not uploaded: a stored name may not contain \"..\", \"/\" or \"\\\", "
                                       "nor consist of control characters only.\n\n"
                                       + screening.refusedNames.joinIntoString ("\n"));
}

void UploadPipeline::filesChosen (const backend::UserRef& user, const juce::Array<juce::File>& files, const Target& target)
{
    // The user from when the dialog opened is checked against the page's user of now.
    if (! page.isSignedInAs (user))
        return;

    for (const auto& file : files)
    {
        if (! file.existsAsFile())
            continue;

        const auto fileName = file.getFileName();
        // In folder "Beats", a file "a.wav" goes to "Beats/a.wav"; at the root, it goes to
        // "a.wav".
        const auto blobPath = target.folder.isEmpty() ? fileName : target.folder + "/" + fileName;
        handleFile (user, file.getFullPathName().toStdString(), blobPath.toStdString(), fileName, target.scope, nullptr);
    }
}

void UploadPipeline::handleDroppedFile (const std::string& localPath, const std::string& relativeBlobPath,
                                        const juce::String& displayName, const ScopeKey& scope,
                                        std::shared_ptr<BatchUploadTracker> tracker)
{
    handleFile (page.getUser(), localPath, relativeBlobPath, displayName, scope, std::move (tracker));
}

void UploadPipeline::handleFile (const backend::UserRef& user, const std::string& localPath,
                                 const std::string& relativeBlobPath, const juce::String& displayName,
                                 const ScopeKey& scope, std::shared_ptr<BatchUploadTracker> tracker)
{
    Logger::getInstance().info ("FileManagerView::handleDroppedFile - file: " + storage::blobnames::forLog (displayName.toStdString())
                                + ", blob: " + storage::blobnames::forLog (relativeBlobPath) + ", scope: " + scope.wireName());
    // Every text of the upload shows this name; a local file's name may hold
    // characters that reorder or hide the text around it.
    const auto shownName = listing::cleanForDisplay (displayName);
    // From here on, the cleaned name is used both in texts and as the item's displayName.
    page.setLabelText ("Uploading " + shownName + "...");

    auto item = std::make_shared<UploadItem>();
    item->user = user;
    item->localPath = localPath;
    item->relativeBlobPath = relativeBlobPath;
    item->displayName = shownName;
    item->scope = scope;
    item->tracker = std::move (tracker);
    // The flag is shared, not copied, so a later cancelAll on this pipeline reaches this item.
    item->cancelled = cancelFlag;

    // The refusals run in this order, and each one ends the file as failed, so a refused batch
    // file still counts toward the total.
    if (! backend::isSignedIn (user))
        return endings.failed (item, UploadFailureRow::noCredentials());
    if (isViewerOf (scope))
        return endings.failed (item, UploadFailureRow::viewer());
    if (const auto reason = uploadnames::refusalOf (relativeBlobPath))
        return endings.failed (item, UploadFailureRow::nameRefused (reason));

    existence.check (item);
}
