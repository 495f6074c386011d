/*
 * Decides, for one dropped file, whether its blob name is free before it is uploaded. A read grant
 * for the item's own user and scope is fetched, and a job on the check lane reads the blob's
 * properties. The result comes back as a posted message to existenceKnown, which either uploads or
 * asks the user about the conflict or about the failed check. Keep Both runs a second lane job
 * that searches for a free name and then uploads under it. The callbacks into this object are
 * wrapped with the alive flag, which the destructor clears, and the paths end in performUpload,
 * cancelled or failed.
 */
#include "ExistenceCheck.h"

#include "DisplayText.h"
#include "FreeNameSearch.h"
#include "JobGuard.h"
#include "TransferQueue.h"
#include "UploadEndings.h"
#include "UploadFailureRow.h"
#include "UploadItem.h"
#include "UploadTransfer.h"

#include <BlobContainerClient.h>
#include <Logger.h>
#include <SasTokenManager.h>

using Icon = ui::DialogService::Icon;

namespace
{
Logger& checkLog() { return Logger::getInstance(); }

/** The choices of a question, button i answering i (a dismissed dialog answers 0). */
std::vector<ui::DialogService::Button> buttons (std::initializer_list<const char*> texts)
{
    std::vector<ui::DialogService::Button> result;
    for (const auto* text : texts)
        result.push_back ({ text, (int) result.size() });
    return result;
}
} // namespace

ExistenceCheck::ExistenceCheck (filemanager::PagePort& p, std::shared_ptr<SasTokenManager> g,
                                UploadTransfer& t, UploadEndings& e)
    : page (p), grants (std::move (g)), transfer (t), endings (e)
{
}

ExistenceCheck::~ExistenceCheck()
{
    // Cleared so that every wrapped callback or posted answer arriving after this returns without
    // touching the object.
    alive->store (false);
}

void ExistenceCheck::withReadGrant (const Item& item,
                                    std::function<void (const std::string&, const std::string&)> granted,
                                    std::function<void (const std::string&)> refused)
{
    // The grant follows the item's user and scope, not whoever is signed in on the page now.
    grants->getSasToken (item->user, item->scope, GrantPermission::read,
                         ifAlive (alive, std::move (granted)),
                         // The refusal is logged whether or not this object is still there.
                         [refused = ifAlive (alive, std::move (refused))] (const std::string& message) mutable
                         {
                             checkLog().error ("Error checking file existence: no read grant: " + message);
                             refused (message);
                         });
}

//==============================================================================
ExistenceCheck::Look ExistenceCheck::lookAt (const std::string& sasUrl, const std::string& blobName)
{
    Look look;
    auto container = storage::BlobContainerClient::fromUrl (sasUrl);
    // The container's error is carried into a blob result, so the single test below covers both
    // failures.
    auto blob = container ? container.get().getBlockBlobClient (blobName)
                          : storage::Result<storage::BlockBlobClient> (container.getError());
    if (! blob)
    {
        look.reason = blob.getError().describe();
    }
    else if (auto properties = blob.get().getProperties())
    {
        look.outcome = Existence::exists;
        look.storedBytes = properties.get().sizeBytes;
    }
    else if (properties.getError().status == 404)
    {
        look.outcome = Existence::absent;
    }
    else
    {
        look.reason = properties.getError().describe();
    }

    if (look.outcome == Existence::unknown)
        checkLog().error ("Error checking file existence: " + look.reason);
    return look;
}

void ExistenceCheck::check (const Item& item)
{
    withReadGrant (item,
        [this, item] (const std::string& sasUrl, const std::string& prefix)
        {
            // The job holds a snapshot of the item and these two posts only:
            // this object may be gone while it runs.
            const auto stopped = postingIfAlive (alive, [this, item] { endings.cancelled (item); });
            const auto known = postingIfAlive (alive, [this, item] (const Look& look) { existenceKnown (item, look); });

            // The job captures a snapshot of the item, never the item itself; the blob name is
            // joined from prefix and relative path here, on the message thread.
            const bool queued = TransferQueue::forChecks().add ([snapshot = item->snapshot(), sasUrl,
                                                                 blobName = prefix + item->relativeBlobPath, stopped, known]
            {
                jobguard::run ([&]
                {
                    jobguard::atStart (jobguard::Kind::existenceCheck);
                    // Tested once, before the network read; a stop requested by then ends the item
                    // as cancelled.
                    if (snapshot->shouldStop())
                        return stopped();
                    known (lookAt (sasUrl, blobName));
                },
                [&] (const std::string& what)
                {
                    // Not known is not "absent": the user is asked.
                    checkLog().error ("Error checking file existence: " + what);
                    // A throw counts as a check not made, with the thrown text as its reason, and
                    // leads to the question rather than an upload.
                    known (Look { Existence::unknown, -1, what });
                });
            });
            // When the lane takes no job, neither post will ever run, so the item is ended here.
            if (! queued)
                endings.cancelled (item);
        },
        [this, item] (const std::string& message)
        {
            // A refused grant is also an unknown outcome, shown to the user with the grant's
            // message.
            existenceKnown (item, { Existence::unknown, -1, "no read access: " + message });
        });
}

void ExistenceCheck::existenceKnown (const Item& item, const Look& look)
{
    // Tested when the answer arrives on the message thread, since the user may have signed out
    // while the job ran.
    if (! page.isSignedInAs (item->user))
        return endings.cancelled (item);   // its user signed out: no question on anybody's page

    switch (look.outcome)
    {
        case Existence::absent:
            return transfer.performUpload (item);
        case Existence::exists:
            // The stored size is kept as the bytes a Replace would overwrite.
            item->replacedBytes = look.storedBytes;
            return askAboutConflict (item);
        case Existence::unknown:
            return askAboutUnknownExistence (item, look.reason);
    }
}

void ExistenceCheck::askAboutConflict (const Item& item)
{
    // The warning icon: a stored file may be overwritten.
    page.getDialogs().askChoice (Icon::warning, "File Exists",
                                 "File '" + item->displayName + "' already exists.\n\nWhat would you like to do?",
                                 buttons ({ "Cancel", "Replace", "Keep Both" }),
        ifAlive (alive, [this, item] (int answer)
        {
            // Any answer other than 1 or 2, a dismissed dialog included, cancels the item.
            if (answer == 1)
            {
                item->isReplace = true;
                transfer.performUpload (item);
            }
            else if (answer == 2)
            {
                keepBoth (item);
            }
            else
            {
                endings.cancelled (item);
            }
        }));
}

void ExistenceCheck::askAboutUnknownExistence (const Item& item, const std::string& reason)
{
    page.getDialogs().askChoice (Icon::question, "Could Not Check File",
                                 "It could not be checked whether '" + item->displayName + "' already exists ("
                                     + listing::displayTextOf (reason) + ").\n\n"
                                       "Upload it only if no file of that name is there, or replace whatever is there?",
                                 buttons ({ "Cancel", "Upload If New", "Replace" }),
        ifAlive (alive, [this, item] (int answer)
        {
            if (answer == 0)
                return endings.cancelled (item);
            // "Upload If New" (1) uploads without replacing, and "Replace" (2) sets isReplace.
            item->isReplace = answer == 2;   // the size replaced stays unknown
            transfer.performUpload (item);
        }));
}

void ExistenceCheck::keepBoth (const Item& item)
{
    // The answer may come after its user signed out: their container is
    // searched for nobody then.
    if (! page.isSignedInAs (item->user))
        return endings.cancelled (item);

    withReadGrant (item,
        [this, item] (const std::string& sasUrl, const std::string& prefix)
        {
            const auto stopped = postingIfAlive (alive, [this, item] { endings.cancelled (item); });
            const auto found = postingIfAlive (alive, [this, item] (const std::string& name) { freeNameFound (item, name); });
            const auto failedWith = postingIfAlive (alive, [this, item] (const UploadFailureRow& row) { endings.failed (item, row); });

            // The prefix travels separately because the search takes it apart from the relative
            // path.
            const bool queued = TransferQueue::forChecks().add ([snapshot = item->snapshot(), sasUrl, prefix, stopped, found,
                                                                 failedWith]
            {
                jobguard::run ([&]
                {
                    jobguard::atStart (jobguard::Kind::freeNameSearch);
                    if (snapshot->shouldStop())
                        return stopped();
                    // The container client is built inside the job from the grant's URL.
                    const AzureUpload container (sasUrl, {});
                    found (generateUniqueBlobName (snapshot->relativeBlobPath, prefix, container));
                },
                [&] (const std::string& what)
                {
                    auto row = UploadFailureRow::uploadFailed (what);
                    checkLog().error (row.logLine);
                    // The failure is logged here, on the worker, before the row is posted.
                    row.level = UploadFailureRow::Level::none;
                    failedWith (row);
                });
            });
            if (! queued)
                endings.cancelled (item);
        },
        [this, item] (const std::string&)
        {
            // A refused grant ends Keep Both as a failed file with the no-free-name row; no
            // question is asked.
            endings.failed (item, UploadFailureRow::noFreeName());
        });
}

void ExistenceCheck::freeNameFound (const Item& item, const std::string& name)
{
    // An empty name means the search found no free name.
    if (name.empty())
        return endings.failed (item, UploadFailureRow::noFreeName());

    item->relativeBlobPath = name;
    const auto slash = name.rfind ('/');
    // The display name is the part after the last '/': "docs/x.txt" shows as "x.txt".
    item->displayName = juce::String::fromUTF8 (slash == std::string::npos ? name.c_str() : name.c_str() + slash + 1);
    // Nothing stored is replaced under the new name, so no replaced size is known.
    item->replacedBytes = -1;
    transfer.performUpload (item);
}
