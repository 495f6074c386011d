#pragma once

#include "FileTreeItem.h"
#include "ScopeListing.h"
#include "ScopeRows.h"
#include "SlicedRowBuilder.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace filemanager
{
/** Lists scope roots again into their rows: the loading placeholder while
    the listing runs, then on the message thread the rows with their change
    marks and open folders, the empty text, or one retry row when the grant
    or the listing failed (a failed listing never reads as an empty folder).
    The listing itself is listing::ScopeListing's; the rows of a listed tree
    are built a slice at a time (SlicedRowBuilder) and replace the root's
    rows once all are built, so the page shows a large scope's loading row,
    status and loading state until then. A newer listing of the root, its
    error or forget() drops a build under way.

    A root is known by its ScopeKey, never by a row pointer kept across the
    wait: the result finds its root row again through ScopeRows, so a result
    for a project whose folders were rebuilt meanwhile lands on the new row
    or, when the project is gone, nowhere. Message thread only. */
class ScopeLoader
{
public:
    /** What the loader shows on the page and asks of it. */
    struct Hooks
    {
        std::function<bool()> isSignedIn;
        std::function<void (const juce::String&)> setStatusText;
        std::function<void()> showSignedIn;
        std::function<void (bool)> showLoading;
        std::function<void()> personalFailed;
        std::function<void (FileTreeItem*)> trackChanged;
        std::function<void()> repaintTree;

        /** A root's rows are about to be replaced. */
        std::function<void (FileTreeItem* root)> replacingRowsOf;

        /** The folders a rebuild opens, given those open under the root now
            (nothing: every folder), and whether the root itself opens. Unset:
            the open ones stay open (every folder when none is), the root opens. */
        std::function<std::optional<std::set<std::string>> (const ScopeKey&, std::set<std::string>)> foldersToOpen;
        std::function<bool (const ScopeKey&)> isRootOpen;
        std::function<void()> sharedDone;   // a listing or check of the shared scope ended, either way
    };

    ScopeLoader (FileRowOwner& owner, ScopeRows& rows, listing::ScopeListing& listing,
                 std::shared_ptr<std::atomic<bool>> pageAlive, Hooks hooks);

    /** Lists each root again, in order: the personal one with the loading
        text; a project without a folder is passed over. The storage roots
        need a signed-in user: without one nothing is listed and the status
        says "Not authenticated". */
    void reload (const std::vector<ScopeKey>& roots);

    /** Applies one result to its root, as the listing delivers it. */
    void apply (const ScopeListingResult& result);

    /** The shared poll: lists the root again and rebuilds its rows only when
        the listing changed, keeping which folders are open and whether the
        root itself is; a failed check only logs, the rows stay. */
    void check (const ScopeKey& key);
    void applyCheck (const ScopeListingResult& result);

    /** The user is forgotten: the rows under construction go unshown. */
    void forget();

private:
    void reloadRoot (const ScopeKey& key);
    void showListed (const ScopeKey& key, FileTreeItem& built);
    void showChecked (const ScopeKey& key, bool rootWasOpen, FileTreeItem& built);
    bool takeRows (const ScopeKey& key, FileTreeItem& built);
    FileTreeItem* addPlaceholder (FileTreeItem& root, const juce::String& text);

    FileRowOwner& owner;
    ScopeRows& rows;
    listing::ScopeListing& listing;
    std::shared_ptr<std::atomic<bool>> pageAlive;
    Hooks hooks;
    SlicedRowBuilder builder;

    JUCE_DECLARE_NON_COPYABLE (ScopeLoader)
};
} // namespace filemanager
