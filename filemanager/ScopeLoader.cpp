#include "ScopeLoader.h"

#include "AliveFlag.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "ScopeRootTexts.h"
#include "SharedPoll.h"
#include "SubtreeBuilder.h"

#include <algorithm>
#include <optional>

namespace filemanager
{
ScopeLoader::ScopeLoader (Collaborators collaborators)
    : page (std::move (collaborators)),
      builder (page.rowOwner, [&changed = page.changedRows] (FileTreeItem* row) { changed.track (row); })
{
}

void ScopeLoader::forget()
{
    builder.cancelAll();
    initialLoadDone = false;
}

bool ScopeLoader::awaitsFirstListing() const
{
    return ! initialLoadDone && page.rows.personalRootItem->getNumSubItems() == 0;
}

bool ScopeLoader::checkShared()
{
    if (! backend::isSignedIn (page.user.get()))
        return false;
    check (ScopeKey::shared());
    return true;
}

void ScopeLoader::sharedListingEnded()
{
    if (sharedPoll != nullptr)
        sharedPoll->sharedChecked();
}

FileTreeItem* ScopeLoader::addPlaceholder (FileTreeItem& root, const juce::String& text)
{
    auto* row = new FileTreeItem (text, false, {}, &page.rowOwner, 0);
    root.addSubItem (row);   // owned by the root from here on
    return row;
}

void ScopeLoader::reload (const std::vector<ScopeKey>& roots)
{
    // The storage roots need the user, asked once for all of them; a
    // project's folder is there only while somebody is signed in.
    const auto needsUser = std::any_of (roots.begin(), roots.end(), [] (const ScopeKey& r) { return ! r.isProject(); });
    if (needsUser && ! backend::isSignedIn (page.user.get()))
    {
        Logger::getInstance().error ("OAuth credentials not set, cannot fetch files");
        page.status.setStatusText ("Not authenticated");
        page.treeArea.showLoading (false);
        return;
    }

    for (const auto& root : roots)
    {
        if (root.isProject() && page.rows.rowOf (root) == nullptr)
        {
            Logger::getInstance().error ("populateProjectFiles: project not found: " + redactForLog (capForLog (root.projectId)));
            continue;
        }
        if (root.isPersonal())
        {
            page.treeArea.showLoading (true);
            page.status.setStatusText ("Loading files...");
        }
        reloadRoot (root);
    }
}

void ScopeLoader::reloadRoot (const ScopeKey& key)
{
    auto* root = page.rows.rowOf (key);
    if (root == nullptr)
        return;

    builder.cancel (key);   // this listing's rows will replace them
    page.dropHighlight.clearIfUnder (root);
    root->clearSubItems();
    root->resetCachedTotalSize();
    addPlaceholder (*root, ScopeRootTexts::forScope (key.kind).loading);

    // The listing drops results of superseded requests and never calls back
    // after it is gone; the page's flag covers the page going first.
    page.listing.list (key, ifAlive (page.pageAlive, [this] (const ScopeListingResult& result) { apply (result); }));
}

void ScopeLoader::apply (const ScopeListingResult& result)
{
    const auto& key = result.root;

    if (key.isShared())
        sharedListingEnded();

    if (key.isProject() && ! result.prefix.empty())
        if (auto* entry = page.rows.findProject (key.projectId))
            entry->blobPrefix = result.prefix;

    if (result.isError())
    {
        builder.cancel (key);
        if (key.isPersonal())
        {
            page.status.setStatusText (result.outcome == ScopeListingResult::Outcome::grantError ? "Authentication error"
                                                                                                 : "Error loading files");
            page.treeArea.showLoading (false);
            initialLoadDone = false;   // the page's next showing lists again
        }

        if (auto* root = page.rows.rowOf (key))
        {
            root->clearSubItems();
            root->resetCachedTotalSize();
            addPlaceholder (*root, result.retryText)->markAsRetry (key);
            if (result.outcome == ScopeListingResult::Outcome::listingError)
                root->setOpen (true);
        }
        return;
    }

    if (result.outcome != ScopeListingResult::Outcome::listed || result.tree == nullptr)
        return;   // unchanged: the rows stay

    auto* root = page.rows.rowOf (key);
    if (root == nullptr)
    {
        builder.cancel (key);
        return;   // the project is gone
    }

    std::set<std::string> openPaths;
    SubtreeBuilder::collectOpenFolderPaths (root, openPaths);
    auto toOpen = page.folderStates.foldersToOpen (key.stateKey(), std::move (openPaths));

    builder.start (key, result.tree, std::move (toOpen), [this, key] (FileTreeItem& built) { showListed (key, built); });
}

bool ScopeLoader::takeRows (const ScopeKey& key, FileTreeItem& built)
{
    auto* root = page.rows.rowOf (key);
    if (root == nullptr)
        return false;   // a project gone while its rows were built

    page.dropHighlight.clearIfUnder (root);
    SubtreeBuilder::moveRows (built, *root);
    root->cachedTotalSize = built.cachedTotalSize;
    page.treeArea.getTree().repaint();

    if (root->getNumSubItems() == 0)
        addPlaceholder (*root, ScopeRootTexts::forScope (key.kind).empty);
    return true;
}

void ScopeLoader::showListed (const ScopeKey& key, FileTreeItem& built)
{
    // The signed-in text and the loading state change with the rows, so the
    // page never reads as loaded while its rows are still being built.
    if (key.isPersonal())
    {
        page.status.showSignedIn();
        page.treeArea.showLoading (false);
    }

    if (! takeRows (key, built))
        return;

    page.rows.rowOf (key)->setOpen (page.folderStates.isContainerOpen (key.stateKey()));
    Logger::getInstance().info (std::string ("File loading finished (scope=") + key.wireName() + ")");
}

void ScopeLoader::check (const ScopeKey& key)
{
    page.listing.check (key, ifAlive (page.pageAlive, [this] (const ScopeListingResult& result) { applyCheck (result); }));
}

void ScopeLoader::applyCheck (const ScopeListingResult& result)
{
    const auto& key = result.root;
    if (key.isShared())
        sharedListingEnded();

    if (result.isError())
    {
        Logger::getInstance().error ("ERROR checking shared files: " + result.errorMessage);
        return;
    }
    if (result.outcome != ScopeListingResult::Outcome::listed || result.tree == nullptr)
        return;

    auto* root = page.rows.rowOf (key);
    if (root == nullptr)
        return;

    Logger::getInstance().info ("Shared folder changed, rebuilding tree");

    // Rows of the root still being built show the newer listing instead,
    // opened and shown as they were going to be.
    if (builder.restart (key, result.tree))
        return;

    const bool wasOpen = root->isOpen();
    std::set<std::string> openPaths;
    SubtreeBuilder::collectOpenFolderPaths (root, openPaths);
    builder.start (key, result.tree, std::move (openPaths),
                   [this, key, wasOpen] (FileTreeItem& built) { showChecked (key, wasOpen, built); });
}

void ScopeLoader::showChecked (const ScopeKey& key, bool rootWasOpen, FileTreeItem& built)
{
    if (takeRows (key, built))
        page.rows.rowOf (key)->setOpen (rootWasOpen);
}
} // namespace filemanager
