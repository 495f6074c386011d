#include "ScopeLoader.h"

#include "AliveFlag.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "ScopeRootTexts.h"
#include "SubtreeBuilder.h"

#include <algorithm>
#include <optional>

namespace filemanager
{
ScopeLoader::ScopeLoader (FileRowOwner& rowOwner, ScopeRows& scopeRows, listing::ScopeListing& scopeListing,
                          std::shared_ptr<std::atomic<bool>> alive, Hooks pageHooks)
    : owner (rowOwner), rows (scopeRows), listing (scopeListing), pageAlive (std::move (alive)), hooks (std::move (pageHooks)),
      builder (rowOwner, hooks.trackChanged)
{
}

void ScopeLoader::forget()
{
    builder.cancelAll();
}

FileTreeItem* ScopeLoader::addPlaceholder (FileTreeItem& root, const juce::String& text)
{
    auto* row = new FileTreeItem (text, false, {}, &owner, 0);
    root.addSubItem (row);   // owned by the root from here on
    return row;
}

void ScopeLoader::reload (const std::vector<ScopeKey>& roots)
{
    // The storage roots need the user, asked once for all of them; a
    // project's folder is there only while somebody is signed in.
    const auto needsUser = std::any_of (roots.begin(), roots.end(), [] (const ScopeKey& r) { return ! r.isProject(); });
    if (needsUser && ! hooks.isSignedIn())
    {
        Logger::getInstance().error ("OAuth credentials not set, cannot fetch files");
        hooks.setStatusText ("Not authenticated");
        hooks.showLoading (false);
        return;
    }

    for (const auto& root : roots)
    {
        if (root.isProject() && rows.rowOf (root) == nullptr)
        {
            Logger::getInstance().error ("populateProjectFiles: project not found: " + redactForLog (capForLog (root.projectId)));
            continue;
        }
        if (root.isPersonal())
        {
            hooks.showLoading (true);
            hooks.setStatusText ("Loading files...");
        }
        reloadRoot (root);
    }
}

void ScopeLoader::reloadRoot (const ScopeKey& key)
{
    auto* root = rows.rowOf (key);
    if (root == nullptr)
        return;

    builder.cancel (key);   // this listing's rows will replace them
    hooks.replacingRowsOf (root);
    root->clearSubItems();
    root->resetCachedTotalSize();
    addPlaceholder (*root, ScopeRootTexts::forScope (key.kind).loading);

    // The listing drops results of superseded requests and never calls back
    // after it is gone; the page's flag covers the page going first.
    listing.list (key, ifAlive (pageAlive, [this] (const ScopeListingResult& result) { apply (result); }));
}

void ScopeLoader::apply (const ScopeListingResult& result)
{
    const auto& key = result.root;

    if (key.isShared() && hooks.sharedDone)
        hooks.sharedDone();

    if (key.isProject() && ! result.prefix.empty())
        if (auto* entry = rows.findProject (key.projectId))
            entry->blobPrefix = result.prefix;

    if (result.isError())
    {
        builder.cancel (key);
        if (key.isPersonal())
        {
            hooks.setStatusText (result.outcome == ScopeListingResult::Outcome::grantError ? "Authentication error"
                                                                                           : "Error loading files");
            hooks.showLoading (false);
            hooks.personalFailed();
        }

        if (auto* root = rows.rowOf (key))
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

    auto* root = rows.rowOf (key);
    if (root == nullptr)
    {
        builder.cancel (key);
        return;   // the project is gone
    }

    std::set<std::string> openPaths;
    SubtreeBuilder::collectOpenFolderPaths (root, openPaths);

    std::optional<std::set<std::string>> toOpen;
    if (hooks.foldersToOpen)
        toOpen = hooks.foldersToOpen (key, std::move (openPaths));
    else if (! openPaths.empty())
        toOpen = std::move (openPaths);

    builder.start (key, result.tree, std::move (toOpen), [this, key] (FileTreeItem& built) { showListed (key, built); });
}

bool ScopeLoader::takeRows (const ScopeKey& key, FileTreeItem& built)
{
    auto* root = rows.rowOf (key);
    if (root == nullptr)
        return false;   // a project gone while its rows were built

    hooks.replacingRowsOf (root);
    SubtreeBuilder::moveRows (built, *root);
    root->cachedTotalSize = built.cachedTotalSize;
    hooks.repaintTree();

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
        hooks.showSignedIn();
        hooks.showLoading (false);
    }

    if (! takeRows (key, built))
        return;

    rows.rowOf (key)->setOpen (hooks.isRootOpen ? hooks.isRootOpen (key) : true);
    Logger::getInstance().info (std::string ("File loading finished (scope=") + key.wireName() + ")");
}

void ScopeLoader::check (const ScopeKey& key)
{
    listing.check (key, ifAlive (pageAlive, [this] (const ScopeListingResult& result) { applyCheck (result); }));
}

void ScopeLoader::applyCheck (const ScopeListingResult& result)
{
    const auto& key = result.root;
    if (key.isShared() && hooks.sharedDone)
        hooks.sharedDone();

    if (result.isError())
    {
        Logger::getInstance().error ("ERROR checking shared files: " + result.errorMessage);
        return;
    }
    if (result.outcome != ScopeListingResult::Outcome::listed || result.tree == nullptr)
        return;

    auto* root = rows.rowOf (key);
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
        rows.rowOf (key)->setOpen (rootWasOpen);
}
} // namespace filemanager
