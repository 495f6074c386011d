/*
 * Creates a folder as a zero-length marker blob whose name is the folder path followed by "/". A
 * name is first checked locally, then a read grant is fetched and a job on the checks queue tests
 * whether the marker already exists. Back on the page, a write grant is fetched and a second job
 * uploads the empty marker. Success reloads and broadcasts the scope, and any failure shows a
 * message. Every callback is guarded by the shared alive flag, and each step checks again that the
 * request's user is still signed in, so destroying this object or signing out ends the chain
 * quietly.
 */
#include "FolderCreation.h"

#include "AzureUpload.h"
#include "BlobLayout.h"
#include "BlobPathRules.h"
#include "BlobContainerClient.h"
#include "BlockBlobClient.h"
#include "DisplayText.h"
#include "JobGuard.h"
#include "Logger.h"
#include "SasTokenManager.h"
#include "TransferQueue.h"

namespace structure
{
using Icon = ui::DialogService::Icon;

namespace
{
// Refuses path separators, any "..", even inside a name such as "a..b", and control characters
// U+0001 to U+001F.
bool holdsForbiddenCharacter (const juce::String& name)
{
    if (name.containsChar ('/') || name.containsChar ('\\') || name.contains (".."))
        return true;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); c >= 0x01 && c <= 0x1f)
            return true;
    return false;
}
} // namespace

FolderCreation::FolderCreation (filemanager::PagePort& owner, std::shared_ptr<SasTokenManager> grantCache)
    : page (owner), grants (std::move (grantCache))
{
}

FolderCreation::~FolderCreation()
{
    // Callbacks wrapped with this flag do nothing once it is false, so grants and jobs that finish
    // later never touch a destroyed object.
    alive->store (false);
}

// Returns an empty string when the name is acceptable, otherwise the text to show; the tests run
// in this order: empty, forbidden characters, length, then the blob path rules.
juce::String FolderCreation::refusalOfFolderName (const juce::String& folderName, const juce::String& parentPath)
{
    if (folderName.isEmpty())
        return "Folder name cannot be empty.";
    if (holdsForbiddenCharacter (folderName))
        return "Folder name cannot contain '/', '\\', '..', or control characters.";
    if (folderName.length() > 255)
        return "Folder name is too long (max 255 characters).";

    // The one blob path check: what the marker's name may hold at all.
    const auto name = folderName.toStdString();
    // For parent "Songs" and name "Demo" the marker path is "Songs/Demo/"; with no parent it is
    // "Demo/".
    const auto markerPath = (parentPath.isEmpty() ? name : parentPath.toStdString() + "/" + name) + "/";
    if (const auto* refusal = listing::pathrules::refusalOfName (name))
        return "Folder name cannot be used: it holds " + juce::String (refusal) + ".";
    if (const auto* refusal = listing::pathrules::refusalOfPath (markerPath, listing::pathrules::PathSource::listed))
        return "Folder name cannot be used here: the folder's path holds " + juce::String (refusal) + ".";
    return {};
}

void FolderCreation::showCreateSubfolderDialog (const juce::String& parentPath, const ScopeKey& scope)
{
    ui::DialogService::Form form;
    form.title = "Create Subfolder";
    form.message = "Enter subfolder name:";
    form.textFields.push_back ({ "folderName", {}, "Subfolder Name:", true });
    form.buttons = { { "Create", 1, juce::KeyPress (juce::KeyPress::returnKey) },
                     { "Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey) } };

    // The user is captured when the dialog opens, so an answer given after someone else has signed
    // in is dropped.
    const auto user = page.getUser();
    page.getDialogs().askForm (form, ifAlive (alive, [this, user, parentPath, scope] (const ui::DialogService::FormAnswer& answer)
    {
        // Result 0 is the Cancel button or Escape.
        if (answer.result != 0 && page.isSignedInAs (user))
            createFor (user, answer.text ("folderName").trim(), parentPath, scope);
    }));
}

void FolderCreation::createFolder (const juce::String& folderName, const juce::String& parentPath, const ScopeKey& scope)
{
    createFor (page.getUser(), folderName, parentPath, scope);
}

void FolderCreation::createFor (const backend::UserRef& user, const juce::String& folderName, const juce::String& parentPath,
                                const ScopeKey& scope)
{
    if (const auto refusal = refusalOfFolderName (folderName, parentPath); refusal.isNotEmpty())
    {
        page.getDialogs().showMessage (Icon::warning, "Invalid Name", refusal);
        return;
    }
    // Checked after the name, so an invalid name is reported even without a grant cache.
    if (grants == nullptr)
    {
        page.getDialogs().showMessage (Icon::warning, "Error", "Backend client not initialized");
        return;
    }

    Request request;
    request.user = user;
    request.folderName = folderName;
    // The path has no trailing slash, for example "Songs/Demo"; the marker adds it later.
    request.folderPath = parentPath.isEmpty() ? folderName.toStdString()
                                              : parentPath.toStdString() + "/" + folderName.toStdString();
    request.scope = scope;

    page.setLabelText ("Creating folder " + folderName + "...");

    // A read grant is enough to test whether the marker exists; its prefix is the scope's part of
    // the blob name.
    grants->getSasToken (request.user, scope, GrantPermission::read,
        ifAlive (alive, [this, request] (const std::string& sasUrl, const std::string& prefix)
        {
            checkDuplicate (request, sasUrl, prefix);
        }),
        [this, alive = alive, user = request.user] (const std::string& message)
        {
            postIfAlive (alive, [this, user, message]
            {
                if (! page.isSignedInAs (user))
                    return;
                page.setStatusText ("Failed to get read permission");
                page.getDialogs().showMessage (Icon::warning, "Error",
                                               "Failed to get storage permission: " + listing::displayTextOf (message));
            });
        });
}

void FolderCreation::checkDuplicate (const Request& request, const std::string& sasUrl, const std::string& prefix)
{
    const auto markerName = prefix + request.folderPath + "/";
    // Checked again here with the grant's prefix length, which refusalOfFolderName did not know: a
    // long scope prefix can make an acceptable name too long.
    if (! listing::pathrules::isAcceptablePath (request.folderPath + "/", listing::pathrules::PathSource::listed, prefix.size()))
    {
        // The label still says the folder is being created.
        page.setStatusText ("Create folder failed");
        page.getDialogs().showMessage (Icon::warning, "Invalid Name", "Folder name is too long for this folder.");
        return;
    }

    // The job holds values and this post only: this object may be gone while it runs.
    const auto checked = postingIfAlive (alive, [this, request] (bool exists) { duplicateChecked (request, exists); });
    const bool queued = TransferQueue::forChecks().add ([user = request.user, sasUrl, markerName, checked]
    {
        jobguard::run ([&]
        {
            jobguard::atStart (jobguard::Kind::folderCreation);
            // A user signed out before the job ran: checked is never called and the chain ends
            // without a message.
            if (! user->isSignedIn())
                return;

            const AzureUpload container (sasUrl, listing::layout::containerNameOf (sasUrl));
            const auto found = container.blobExists (markerName);

            // A check that cannot be made counts as no marker: writing a
            // zero-length marker over an existing one changes nothing.
            if (! found)
                Logger::getInstance().error ("Create folder duplicate check failed: " + found.getError().describe());
            // False both when the marker is absent and when the check failed.
            checked (found && found.get());
        },
        [&] (const std::string& what)
        {
            Logger::getInstance().error ("Create folder duplicate check failed: " + what);
            // The job guard's failure path also counts as no marker, so creation goes on.
            checked (false);
        });
    });

    // Nothing runs on the lanes while the module unloads: neither would the write.
    if (! queued)
        failed (request);
}

void FolderCreation::duplicateChecked (const Request& request, bool exists)
{
    if (! page.isSignedInAs (request.user))
        return;   // its user signed out while the check waited: no marker is written for them

    if (exists)
    {
        page.setStatusText ("Duplicate folder");
        page.getDialogs().showMessage (Icon::warning, "Duplicate Folder", "A folder with this name already exists.");
        return;
    }

    // The container's write grant: it names the marker itself, with the
    // scope's prefix, only under the path checked above.
    grants->getSasToken (request.user, request.scope, GrantPermission::write,
        ifAlive (alive, [this, request] (const std::string& sasUrl, const std::string& prefix)
        {
            // The marker name is rebuilt with the write grant's prefix instead of reusing the read
            // grant's.
            writeMarker (request, sasUrl, prefix + request.folderPath + "/");
        }),
        [this, alive = alive, user = request.user] (const std::string&)
        {
            postIfAlive (alive, [this, user]
            {
                if (! page.isSignedInAs (user))
                    return;
                page.setStatusText ("Failed to get write permission");
                page.getDialogs().showMessage (Icon::warning, "Error",
                                               "Failed to get storage write permission. Please try again.");
            });
        });
}

void FolderCreation::writeMarker (const Request& request, const std::string& containerSasUrl, const std::string& markerName)
{
    const auto written = postingIfAlive (alive, [this, request] (bool ok)
    {
        if (ok)
            created (request);
        else
            failed (request);
    });
    const bool queued = TransferQueue::forChecks().add ([user = request.user, containerSasUrl, markerName, written]
    {
        jobguard::run ([&]
        {
            jobguard::atStart (jobguard::Kind::folderCreation);
            if (! user->isSignedIn())
                return;

            auto container = storage::BlobContainerClient::fromUrl (containerSasUrl);
            // Each step carries the previous step's error forward, so marker holds the first
            // failure of the three.
            auto blob = container ? container.get().getBlockBlobClient (markerName)
                                  : storage::Result<storage::BlockBlobClient> (container.getError());
            const auto marker = blob ? blob.get().uploadEmpty() : storage::Result<storage::BlobProperties> (blob.getError());
            if (! marker)
                Logger::getInstance().error ("Create folder failed: " + marker.getError().describe());
            // A user signed out before the job ran means written is never called, so neither
            // created nor failed runs.
            written (marker.ok());
        },
        [&] (const std::string& what)
        {
            Logger::getInstance().error ("Create folder failed: " + what);
            written (false);
        });
    });
    // As with the check, a refused job is reported as a failure straight away.
    if (! queued)
        failed (request);
}

void FolderCreation::created (const Request& request)
{
    if (! page.isSignedInAs (request.user))
        return;

    // Reloads the scope on this page, then tells others that it changed, so the new folder shows
    // up everywhere.
    page.reload (ScopeSet::of (request.scope));
    page.broadcastScopeChanged (ScopeSet::of (request.scope));
    page.setStatusText ("Created folder: " + request.folderName);
}

void FolderCreation::failed (const Request& request)
{
    if (! page.isSignedInAs (request.user))
        return;

    page.setStatusText ("Create folder failed");
    page.getDialogs().showMessage (Icon::warning, "Create Failed",
                                   "An error occurred while creating the folder. Please try again.");
}
} // namespace structure
