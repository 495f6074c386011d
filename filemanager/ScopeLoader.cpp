#include "ScopeLoader.h"

#include "AliveFlag.h"
#include "Logger.h"
#include "ScopeRootTexts.h"
#include "SubtreeBuilder.h"

#include <optional>

namespace filemanager
{
ScopeLoader::ScopeLoader (FileRowOwner& rowOwner, listing::ScopeListing& scopeListing,
                          std::shared_ptr<std::atomic<bool>> alive, Hooks pageHooks)
    : owner (rowOwner), listing (scopeListing), pageAlive (std::move (alive)), hooks (std::move (pageHooks))
{
}

FileTreeItem* ScopeLoader::addPlaceholder (FileTreeItem& root, const juce::String& text)
{
    auto* row = new FileTreeItem (text, false, {}, &owner, 0);
    root.addSubItem (row);   // owned by the root from here on
    return row;
}

void ScopeLoader::load (const ScopeKey& key)
{
    auto* root = hooks.resolveRoot (key);
    if (root == nullptr)
        return;

    root->clearSubItems();
    root->resetCachedTotalSize();
    addPlaceholder (*root, ScopeRootTexts::forScope (key.scope).loading);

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
        hooks.projectPrefix (key.projectId, result.prefix);

    if (result.isError())
    {
        if (key.isPersonal())
        {
            hooks.setStatusText (result.outcome == ScopeListingResult::Outcome::grantError ? "Authentication error"
                                                                                           : "Error loading files");
            hooks.showLoading (false);
            hooks.personalFailed();
        }

        if (auto* root = hooks.resolveRoot (key))
        {
            root->clearSubItems();
            root->resetCachedTotalSize();
            addPlaceholder (*root, result.retryText)->markAsRetry (key.scope, key.projectId);
            if (result.outcome == ScopeListingResult::Outcome::listingError)
                root->setOpen (true);
        }
        return;
    }

    if (result.outcome != ScopeListingResult::Outcome::listed || result.tree == nullptr)
        return;   // unchanged: the rows stay

    if (key.isPersonal())
    {
        hooks.showSignedIn();
        hooks.showLoading (false);
    }

    auto* root = hooks.resolveRoot (key);
    if (root == nullptr)
        return;   // the project is gone

    std::set<std::string> openPaths;
    SubtreeBuilder::collectOpenFolderPaths (root, openPaths);

    std::optional<std::set<std::string>> toOpen;
    if (hooks.foldersToOpen)
        toOpen = hooks.foldersToOpen (key, std::move (openPaths));
    else if (! openPaths.empty())
        toOpen = std::move (openPaths);

    SubtreeBuilder::rebuild (*root, result.tree->root, &owner, owner.nowMs(),
                             toOpen.has_value() ? &*toOpen : nullptr, hooks.trackChanged);
    hooks.repaintTree();

    if (root->getNumSubItems() == 0)
        addPlaceholder (*root, ScopeRootTexts::forScope (key.scope).empty);

    root->setOpen (hooks.isRootOpen ? hooks.isRootOpen (key) : true);
    Logger::getInstance().info ("File loading finished (scope=" + key.scope + ")");
}
void ScopeLoader::check (const ScopeKey& key)
{
    listing.check (key, [this, alive = pageAlive] (const ScopeListingResult& result)
    {
        if (alive->load())
            applyCheck (result);
    });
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

    auto* root = hooks.resolveRoot (key);
    if (root == nullptr)
        return;

    Logger::getInstance().info ("Shared folder changed, rebuilding tree");
    const bool wasOpen = root->isOpen();
    std::set<std::string> openPaths;
    SubtreeBuilder::collectOpenFolderPaths (root, openPaths);
    SubtreeBuilder::rebuild (*root, result.tree->root, &owner, owner.nowMs(), &openPaths, hooks.trackChanged);
    hooks.repaintTree();

    if (root->getNumSubItems() == 0)
        addPlaceholder (*root, ScopeRootTexts::forScope (key.scope).empty);

    root->setOpen (wasOpen);
}
} // namespace filemanager
