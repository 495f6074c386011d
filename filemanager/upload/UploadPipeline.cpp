// The pipeline's entry points, the existence check and the two questions.
#include "UploadPipeline.h"

#include "DroppedFiles.h"
#include "UploadFailureRow.h"
#include "FreeNameSearch.h"
#include "TransferQueue.h"
#include "UploadItem.h"
#include "UploadNames.h"
#include "UploadTexts.h"

#include <BlobContainerClient.h>
#include <BlobNames.h>
#include <Logger.h>

namespace
{
Logger& log() { return Logger::getInstance(); }

/** A read grant of the scope, asked of the grant cache; both callbacks on the
    message thread. */
void withReadGrant (SasTokenManager& grants, const UploadPage::Credentials& who, const std::string& scope,
                    const std::string& projectId,
                    std::function<void (const std::string& sasUrl, const std::string& prefix)> granted,
                    std::function<void (const std::string& message)> refused)
{
    grants.getSasToken (who.provider, who.accessToken, scope, "read", projectId, std::move (granted), std::move (refused));
}
} // namespace

UploadPipeline::UploadPipeline (UploadPage& p, std::shared_ptr<SasTokenManager> g, std::shared_ptr<StorageUsageTracker> u)
    : page (p), grants (std::move (g)), usage (std::move (u))
{
}

UploadPipeline::~UploadPipeline()
{
    // Transfers keep running; nothing they post reaches this page any more.
    aliveFlag->store (false);
}

void UploadPipeline::post (std::shared_ptr<std::atomic<bool>> alive, std::function<void()> step)
{
    juce::MessageManager::callAsync ([alive = std::move (alive), step = std::move (step)]
    {
        if (alive->load())
            step();
    });
}

bool UploadPipeline::isViewerOf (const std::string& scope, const std::string& projectId) const
{
    return scope == "project" && page.getProjectRole (projectId) == "viewer";
}

void UploadPipeline::cancelAll()
{
    cancelFlag->store (true);
    cancelFlag = std::make_shared<std::atomic<bool>> (false);   // later uploads start afresh
}

//==============================================================================
void UploadPipeline::filesDropped (const juce::StringArray& paths, const Target& target)
{
    if (paths.isEmpty() || page.getCredentials().accessToken.empty())
        return;

    if (isViewerOf (target.scope, target.projectId))
    {
        page.setStatusText ("Upload not allowed: you are a viewer of this project");
        page.showMessage (UploadPage::MessageKind::warning, "Upload Not Allowed",
                          "You are a viewer of this project, so you cannot upload files to it.\n"
                          "Ask the project's owner to make you an editor.");
        return;
    }

    auto screening = droppedfiles::screen (paths);
    const auto count = (int) screening.accepted.size();

    std::shared_ptr<BatchUploadTracker> tracker;
    if (count >= 2)
    {
        tracker = std::make_shared<BatchUploadTracker>();
        tracker->total = count;
        tracker->scope = target.scope;
        tracker->projectId = target.projectId;
        tracker->totalBytes = screening.totalBytes;
        page.setStatusText ("Uploading " + juce::String (count) + " files...");
    }

    int index = 0;
    for (const auto& file : screening.accepted)
    {
        ++index;
        if (tracker != nullptr)
            page.setLabelText ("Uploading " + juce::String (index) + "/" + juce::String (count) + ": "
                               + file.displayName + "...");
        handleDroppedFile (file.localPath.toStdString(), droppedfiles::blobPathIn (target.folder, file.screenedName),
                           file.displayName, target.scope, target.projectId, tracker);
    }

    if (! screening.refusedNames.isEmpty())
        page.showMessage (UploadPage::MessageKind::warning, "Some Files Not Uploaded",
                          "These files were not uploaded: a stored name may not contain \"..\", \"/\" or \"\\\", "
                          "nor consist of control characters only.\n\n"
                          + screening.refusedNames.joinIntoString ("\n"));
}

void UploadPipeline::handleDroppedFile (const std::string& localPath, const std::string& relativeBlobPath,
                                        const juce::String& displayName, const std::string& scope,
                                        const std::string& projectId, std::shared_ptr<BatchUploadTracker> tracker)
{
    log().info ("FileManagerView::handleDroppedFile - file: " + storage::blobnames::forLog (displayName.toStdString())
                + ", blob: " + storage::blobnames::forLog (relativeBlobPath) + ", scope: " + scope);
    page.setLabelText ("Uploading " + displayName + "...");

    auto item = std::make_shared<UploadItem>();
    item->localPath = localPath;
    item->relativeBlobPath = relativeBlobPath;
    item->displayName = displayName;
    item->scope = scope;
    item->projectId = projectId;
    item->tracker = std::move (tracker);
    item->cancelled = cancelFlag;

    if (isViewerOf (scope, projectId))
        return endFailed (item, UploadFailureRow::viewer());
    if (const auto reason = uploadnames::refusalOf (relativeBlobPath))
        return endFailed (item, UploadFailureRow::nameRefused (reason));

    checkExistence (item);
}

//==============================================================================
void UploadPipeline::checkExistence (Item item)
{
    // The target scope's own read grant: another scope's grant may not reach
    // these blobs, and a check that cannot be made must not read as "absent".
    withReadGrant (*grants, page.getCredentials(), item->scope, item->projectId,
        [this, alive = aliveFlag, item] (const std::string& sasUrl, const std::string& prefix)
        {
            if (! alive->load())
                return;
            const bool queued = TransferQueue::getInstance().add ([this, alive, item, sasUrl, prefix]
            {
                auto outcome = Existence::unknown;
                std::int64_t storedBytes = -1;
                std::string reason;

                auto container = storage::BlobContainerClient::fromUrl (sasUrl);
                auto blob = container ? container.get().getBlockBlobClient (prefix + item->relativeBlobPath)
                                      : storage::Result<storage::BlockBlobClient> (container.getError());
                if (! blob)
                {
                    reason = blob.getError().describe();
                }
                else if (auto properties = blob.get().getProperties())
                {
                    outcome = Existence::exists;
                    storedBytes = properties.get().sizeBytes;
                }
                else if (properties.getError().status == 404)
                {
                    outcome = Existence::absent;
                }
                else
                {
                    reason = properties.getError().describe();
                }

                if (outcome == Existence::unknown)
                    log().error ("Error checking file existence: " + reason);
                post (alive, [this, item, outcome, storedBytes, reason] { existenceKnown (item, outcome, storedBytes, reason); });
            });
            if (! queued)
                endCancelled (item);
        },
        [this, alive = aliveFlag, item] (const std::string& message)
        {
            log().error ("Error checking file existence: no read grant: " + message);
            if (alive->load())
                existenceKnown (item, Existence::unknown, -1, "no read access: " + message);
        });
}

void UploadPipeline::existenceKnown (Item item, Existence outcome, std::int64_t storedBytes, const std::string& reason)
{
    switch (outcome)
    {
        case Existence::absent:
            return performUpload (item);
        case Existence::exists:
            item->replacedBytes = storedBytes;
            return askAboutConflict (item);
        case Existence::unknown:
            return askAboutUnknownExistence (item, reason);
    }
}

void UploadPipeline::askAboutConflict (Item item)
{
    UploadPage::Question question;
    question.title = "File Exists";
    question.message = "File '" + item->displayName + "' already exists.\n\nWhat would you like to do?";
    question.buttons = { "Cancel", "Replace", "Keep Both" };
    question.icon = UploadPage::QuestionIcon::warning;   // a stored file may be overwritten

    page.ask (question, [this, alive = aliveFlag, item] (int answer)
    {
        if (! alive->load())
            return;
        if (answer == 1)
        {
            item->isReplace = true;
            performUpload (item);
        }
        else if (answer == 2)
        {
            keepBoth (item);
        }
        else
        {
            endCancelled (item);
        }
    });
}

void UploadPipeline::askAboutUnknownExistence (Item item, const std::string& reason)
{
    UploadPage::Question question;
    question.title = "Could Not Check File";
    question.message = "It could not be checked whether '" + item->displayName + "' already exists ("
                     + juce::String (reason) + ").\n\n"
                       "Upload it only if no file of that name is there, or replace whatever is there?";
    question.buttons = { "Cancel", "Upload If New", "Replace" };

    page.ask (question, [this, alive = aliveFlag, item] (int answer)
    {
        if (! alive->load())
            return;
        if (answer == 0)
            return endCancelled (item);
        item->isReplace = answer == 2;   // the size replaced stays unknown
        performUpload (item);
    });
}

void UploadPipeline::keepBoth (Item item)
{
    withReadGrant (*grants, page.getCredentials(), item->scope, item->projectId,
        [this, alive = aliveFlag, item] (const std::string& sasUrl, const std::string& prefix)
        {
            if (! alive->load())
                return;
            const bool queued = TransferQueue::getInstance().add ([this, alive, item, sasUrl, prefix]
            {
                const AzureUpload container (sasUrl, {});
                auto name = generateUniqueBlobName (item->relativeBlobPath, prefix, container);
                post (alive, [this, item, name]
                {
                    if (name.empty())
                        return endFailed (item, UploadFailureRow::noFreeName());
                    item->relativeBlobPath = name;
                    const auto slash = name.rfind ('/');
                    item->displayName = juce::String::fromUTF8 (slash == std::string::npos ? name.c_str()
                                                                                          : name.c_str() + slash + 1);
                    item->replacedBytes = -1;
                    performUpload (item);
                });
            });
            if (! queued)
                endCancelled (item);
        },
        [this, alive = aliveFlag, item] (const std::string& message)
        {
            log().error ("Error checking file existence: no read grant: " + message);
            if (alive->load())
                endFailed (item, UploadFailureRow::noFreeName());
        });
}
