/*
 * Renames a file, a folder or a project in steps. showRenameDialog asks, and nameChosen checks the
 * name. A project goes to renameProject, a file or a folder outside the shared scope goes to
 * performRename, and a shared folder goes through revokeThenRename, which revokes its links and
 * then renames. A hook set by setTargetCheck lets the revocation wait for a check of the new path.
 * Each step is for the user captured at the dialog and runs only while that user is signed in and
 * the alive flag is set.
 */
#include "Rename.h"

#include "BackendClient.h"
#include "DisplayText.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "NewNameRules.h"

namespace itemcommands
{
namespace
{
// Joins the old and the new name in the success text of the status line.
const juce::String arrow = juce::String::fromUTF8 (" \xe2\x86\x92 ");

/** Where the item is once renamed: its folder's path, then the new name. */
std::string renamedPath (const juce::String& path, const juce::String& newName)
{
    // Keeps everything up to and including the last slash: "a/b/old" with "new" gives "a/b/new",
    // and "old" with no slash gives "new".
    return (path.containsChar ('/') ? path.upToLastOccurrenceOf ("/", true, false) + newName : newName).toStdString();
}
} // namespace

Rename::Rename (filemanager::PagePort& p, std::shared_ptr<BackendClient> client, RevokeLinks revoke,
                std::function<void()> refreshShares)
    : page (p), backend (std::move (client)), revokeLinks (std::move (revoke)), refreshQuickShares (std::move (refreshShares))
{
}

Rename::~Rename()
{
    // Cleared so that dialog, backend and revocation answers still to come are dropped.
    alive->store (false);
}

void Rename::showRenameDialog (const ItemTarget& item)
{
    Logger::getInstance().info ("Rename operation: " + redactForLog (capForLog (item.blobPath.toStdString()))
                                + " (isFolder: " + (item.isFolder ? "yes" : "no") + ")");

    ui::DialogService::Form form;
    form.title = item.isProjectFolder() ? "Rename Project" : (item.isFolder ? "Rename Folder" : "Rename File");
    form.message = "Enter new name for '" + item.shownName() + "':";
    // The field starts with the current name, so an unchanged answer only needs Return.
    form.textFields.push_back ({ "newName", item.name, "New Name:", true });
    // Return answers Rename (1) and Escape answers Cancel (0).
    form.buttons = { { "Rename", 1, juce::KeyPress (juce::KeyPress::returnKey) },
                     { "Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey) } };

    // The form may be answered after its user signed out and another signed
    // in: the rename stays theirs, and is not done at all then.
    const auto user = page.getUser();
    page.getDialogs().askForm (form, ifAlive (alive, [this, user, item] (const ui::DialogService::FormAnswer& answer)
    {
        // Any non-zero result goes ahead; only Rename gives one here.
        if (answer.result != 0 && page.isSignedInAs (user))
            nameChosen (user, item, answer.text ("newName"));
    }));
}

void Rename::nameChosen (const backend::UserRef& user, const ItemTarget& item, const juce::String& typed)
{
    // The name is trimmed before both the refusal check and the compare, so "  notes " is checked
    // and sent as "notes".
    const auto newName = typed.trim();

    if (const auto refusal = refusalOfNewName (newName); refusal.isNotEmpty())
    {
        page.getDialogs().showMessage (ui::DialogService::Icon::warning, "Invalid Name", refusal);
        return;
    }

    // An unchanged name ends here with no message; the compare is case-sensitive, so "Notes" to
    // "notes" still goes on.
    if (newName == item.name)
        return;

    // A project folder row renames the project through updateProject, not a storage path.
    if (item.isProjectFolder())
        return renameProject (user, item, newName);

    // Only folders in the shared scope can carry links, so files and every other folder are
    // renamed directly.
    if (! item.isFolder || ! item.scope.isShared())
        return performRename (user, item, newName);

    // The page's list may be stale. When it shows no link, the revocation still runs, only without
    // the question.
    if (linkFoldersAtOrBelow (page.activeQuickShareFolders(), item.blobPath.toStdString()).empty())
    {
        // Links the page does not know of (made elsewhere, or since its last
        // list) go all the same, without a question about them.
        page.setStatusText ("Renaming " + item.shownName() + "...");
        return revokeThenRename (user, item, newName);
    }

    page.getDialogs().askChoice (ui::DialogService::Icon::warning, "Active QuickShare",
        "The folder '" + item.shownName() + "' has an active QuickShare.\n\n"
        "Renaming it will cancel the share link. Anyone with the link will no longer be able to access this folder.\n\n"
        "Rename and cancel QuickShare?",
        { { "Rename", 1 }, { "Cancel", 0 } },
        ifAlive (alive, [this, user, item, newName] (int result)
        {
            // Only Rename (1) by the same user revokes; closing the box keeps both the links and
            // the old name.
            if (result != 1 || ! page.isSignedInAs (user))
                return;
            page.setStatusText ("Cancelling QuickShare...");
            revokeThenRename (user, item, newName);
        }));
}

void Rename::revokeThenRename (const backend::UserRef& user, const ItemTarget& item, const juce::String& newName)
{
    // Without a hook the rename is refused and reported as a failed revocation, and the links list
    // is refreshed.
    if (! revokeLinks)
        return revocationFailed ("no way to cancel the folder's QuickShare links");

    // One revocation covers the folder and every folder below it. The rename
    // waits for its answer: renaming before the links are gone would leave a
    // link that reaches whatever later takes the old name.
    revokeLinks (user, item.blobPath.toStdString(), [alive = alive, this, user, item, newName] (bool ok, const std::string& error)
    {
        postIfAlive (alive, [this, user, item, newName, ok, error]
        {
            // The user is checked again on the message thread, after the post.
            if (! page.isSignedInAs (user))
                return;   // signed out while the links went: nothing is renamed for them
            if (ok)
                performRename (user, item, newName);
            else
                revocationFailed (error);
        });
    }, newNameCheck (user, item, newName));
}

BeforeRevoking Rename::newNameCheck (const backend::UserRef& user, const ItemTarget& item, const juce::String& newName)
{
    // With no check installed the revocation gets an empty BeforeRevoking and goes ahead without
    // looking at the new path.
    if (! targetCheck)
        return {};

    // A taken name would be refused only once the links were gone: it is
    // looked for first, and only when there are links to lose.
    return ifAlive (alive, [this, user, scope = item.scope, path = renamedPath (item.blobPath, newName)] (std::function<void()> revoke)
    {
        // The path is computed when the check is built. For a free path the links are revoked, and
        // for a taken path the default refusal is shown. Any other state stops the rename with the
        // check's error. In both of these last cases revoke is never called, so the links stay.
        targetCheck (user, scope, path, ifAlive (alive, [this, user, revoke] (structure::TargetState state, const std::string& error)
        {
            if (! page.isSignedInAs (user))
                return;
            if (state == structure::TargetState::free)
                revoke();
            else if (state == structure::TargetState::taken)
                nameTaken ({});
            else
                notRenamed ("the new name could not be checked", "The new name could not be checked", error);
        }));
    });
}

void Rename::nameTaken (const std::string& message)
{
    // The backend never overwrites on a rename: the user picks another name.
    page.setStatusText ("Rename failed");
    // An empty message, as from the check, gives the default text; a backend message is cleaned
    // for display first.
    page.getDialogs().showMessage (ui::DialogService::Icon::warning, "Cannot Rename",
                                   message.empty() ? juce::String ("An item with that name already exists")
                                                   : listing::displayTextOf (message));
}

void Rename::revocationFailed (const std::string& error)
{
    notRenamed ("the QuickShare link could not be cancelled", "The folder's QuickShare link could not be cancelled", error);
    // The page's link list is reloaded after a failed revocation as well, whenever a refresh hook
    // is set.
    if (refreshQuickShares)
        refreshQuickShares();
}

void Rename::notRenamed (const std::string& logged, const juce::String& shown, const std::string& error)
{
    // logged is a fixed phrase from this file, so only error goes through capping and redaction.
    Logger::getInstance().error ("Rename stopped: " + logged + ": " + redactForLog (capForLog (error)));
    page.setStatusText ("Rename failed");
    page.getDialogs().showMessage (ui::DialogService::Icon::warning, "Rename Error",
                                   shown + ", so the folder was not renamed: " + listing::displayTextOf (error));
}

void Rename::renameProject (const backend::UserRef& user, const ItemTarget& item, const juce::String& newName)
{
    page.setStatusText ("Renaming project...");

    // The returned summary is ignored; the page is told the new name directly.
    backend.updateProject (user, item.scope.projectId, newName.toStdString(),
        ifAlive (alive, [this, item, newName] (const BackendClient::ProjectSummary&)
        {
            page.projectRenamed (item.scope.projectId, newName);
            page.setStatusText ("Renamed project: " + item.shownName() + arrow + listing::cleanForDisplay (newName));
        }),
        ifAlive (alive, [this] (const BackendClient::ErrorResponse& error)
        {
            page.setStatusText ("Rename failed");
            // The backend's message is shown after displayTextOf cleans it.
            page.getDialogs().showMessage (ui::DialogService::Icon::warning, "Rename Error",
                                           listing::displayTextOf (error.message));
        }));
}

void Rename::performRename (const backend::UserRef& user, const ItemTarget& item, const juce::String& newName)
{
    page.setStatusText ("Renaming " + item.shownName() + "...");

    // Three answers are possible: success, a conflict (the name is taken), and any other error.
    backend.renameItem (user, item.scope, item.blobPath.toStdString(), newName.toStdString(), item.isFolder,
        ifAlive (alive, [this, item, newName] (const BackendClient::FileOperationResponse&)
        {
            // Order on success: reload this page, refresh the links (their folder paths may have
            // moved), then tell the other pages.
            page.reload (ScopeSet::of (item.scope));
            if (refreshQuickShares)
                refreshQuickShares();
            page.broadcastScopeChanged (ScopeSet::of (item.scope));
            page.setStatusText ("Renamed: " + item.shownName() + arrow + listing::cleanForDisplay (newName));
        }),
        ifAlive (alive, [this] (const BackendClient::ConflictResponse& conflict) { nameTaken (conflict.message); }),
        ifAlive (alive, [this] (const BackendClient::ErrorResponse& error)
        {
            // The detailed message goes only to the log, redacted; the dialog shows a generic
            // text.
            Logger::getInstance().error ("Rename failed: " + redactForLog (capForLog (error.message)));
            page.setStatusText ("Rename failed");
            page.getDialogs().showMessage (ui::DialogService::Icon::warning, "Rename Error",
                                           "An error occurred during rename. Please try again.");
        }));
}
} // namespace itemcommands
