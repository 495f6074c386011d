#pragma once

#include "AliveFlag.h"
#include "ChangedRows.h"
#include "DropHighlight.h"
#include "FileTreeArea.h"
#include "FileTreeItem.h"
#include "FolderStates.h"
#include "PageUser.h"
#include "ScopeListing.h"
#include "ScopeRows.h"
#include "SlicedRowBuilder.h"
#include "StatusLine.h"

#include <functional>
#include <string>
#include <vector>

namespace structure { class SharedPoll; }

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
    /** What the loader works with, handed by the page that composes it. */
    struct Collaborators
    {
        FileRowOwner& rowOwner;                          // the rows it makes belong to it
        ScopeRows& rows;
        listing::ScopeListing& listing;
        const PageUser& user;                            // the storage roots are listed only while signed in
        StatusLine& status;                              // the loading text, the errors and the signed-in text
        FileTreeArea& treeArea;                          // the loading state and the tree's repaints
        ChangedRows& changedRows;                        // the rows built with a change mark
        DropHighlight& dropHighlight;                    // cleared under a root whose rows go
        const folderprefs::FolderStates& folderStates;   // which folders a rebuild opens, and the roots
        AliveFlag pageAlive;                             // the listings' answers find the page gone
    };

    explicit ScopeLoader (Collaborators collaborators);

    /** The shared poll, told of every end of a listing or check of the
        shared scope, either way; handed once both exist, taken back (null)
        before the poll goes. */
    void reportSharedListingsTo (structure::SharedPoll* poll) noexcept { sharedPoll = poll; }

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

    /** The shared poll's check of the QuickShare root. False when nobody is
        signed in: no check started. */
    bool checkShared();

    /** The first listing of the storage roots for the page's user started:
        the page's first showing lists nothing more. */
    void firstListingStarted() noexcept { initialLoadDone = true; }

    /** Nothing was listed for the user (or the personal listing failed since)
        and the personal root holds no row: the page's showing lists the
        storage roots. */
    bool awaitsFirstListing() const;

    /** The user is forgotten: the rows under construction go unshown, and the
        next user's first listing is still to come. */
    void forget();

private:
    void reloadRoot (const ScopeKey& key);
    void showListed (const ScopeKey& key, FileTreeItem& built);
    void showChecked (const ScopeKey& key, bool rootWasOpen, FileTreeItem& built);
    bool takeRows (const ScopeKey& key, FileTreeItem& built);
    FileTreeItem* addPlaceholder (FileTreeItem& root, const juce::String& text);

    void sharedListingEnded();

    Collaborators page;
    structure::SharedPoll* sharedPoll = nullptr;
    bool initialLoadDone = false;   // the first listing of the storage roots started for the user
    SlicedRowBuilder builder;

    JUCE_DECLARE_NON_COPYABLE (ScopeLoader)
};
} // namespace filemanager
