#pragma once

#include "DragOutService.h"

#include <AliveFlag.h>
#include <SignedInUser.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class DragCache;
class SasTokenManager;

namespace dragout
{
/** One editor's drags of file rows out of its window, wired: it owns the
    fetch service, what the fetches share (the temporary drag folder, the
    drag cache, the lookups in the editor's grant cache) and the read-grant
    request made for a drag's user. The editor forwards its three
    juce::DragAndDropContainer calls and the logout's stop, and nothing else.

    The user is the one the editor hands in when the drag starts; nothing
    here ever asks who is signed in later. A fetch whose user has ended
    writes nothing and sends no grant request.

    Message thread only, owned by the editor. The fetch threads never reach
    it (DragOutService); its posted message holds the editor's alive flag. */
class EditorDragOut
{
public:
    /** What a drag out shows on the page its rows come from. */
    struct Page
    {
        std::function<void (const juce::String& text)> showStatus;   ///< the page's status text
        std::function<void()> clearDropHighlight;
    };

    /** editor: the component the rows are dragged from, whose native window
        the host's drag starts from. cache: the process's drag cache (it
        outlives every fetch: FetchContext). grants: the editor's grant cache,
        held until this goes and released then, on the message thread; a
        fetch that outlives this finds no grant. */
    EditorDragOut (juce::Component& editor, AliveFlag editorAlive, DragCache& cache,
                   std::shared_ptr<SasTokenManager> grants, Page page);

    /** Stops the fetches and lets go of the grant cache. */
    ~EditorDragOut();

    /** Starts the fetch of a file row's blob for user; nothing for folders,
        rows without a blob path or a user who is not signed in. */
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details, backend::UserRef user);

    /** The drag left the window: hands the fetched file to a native drag of
        the host; when the fetch ended without one, leaves the page's "Drag
        failed: " status with the reason; when it is not ready in time, the
        "not ready" one. Always false: JUCE's own external drag never runs. */
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details, bool& canMoveFiles);

    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details);

    /** Logout and account deletion: every fetch stops and writes nothing
        more (DragOutService::cancelFetches). */
    void stopFetches();

private:
    class Grants;
    static FetchContext makeFetchContext (DragCache& cache, const std::shared_ptr<Grants>& grants);

    juce::Component& editor;
    const AliveFlag editorAlive;
    const Page page;
    const std::shared_ptr<Grants> grants;
    DragOutService service;

    JUCE_DECLARE_NON_COPYABLE (EditorDragOut)
};
} // namespace dragout
