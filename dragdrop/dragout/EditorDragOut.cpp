#include "EditorDragOut.h"

#include "DragCache.h"
#include "Logger.h"
#include "NativeDragDrop.h"

#include <SasTokenManager.h>

#include <mutex>

namespace dragout
{
/** The editor's grant cache as its fetches reach it. Fetch threads hold
    this, never the grant cache itself: the editor's drag-out lets go of the
    grant cache here (drop, on the message thread) as it goes, so the grant
    cache's last release, and its backend client's, never happens on a fetch
    thread. A fetch that outlives the editor's drag-out finds no grant. */
class EditorDragOut::Grants
{
public:
    explicit Grants (std::shared_ptr<SasTokenManager> g) : grants (std::move (g)) {}

    /** Any thread. */
    bool findRead (const ScopeKey& scope, std::string& sasUrl, std::string& prefix) const
    {
        const std::scoped_lock lock (mutex);
        return grants != nullptr && grants->tryGetCachedSasToken (scope, GrantPermission::read, sasUrl, prefix);
    }

    /** Message thread. */
    std::shared_ptr<SasTokenManager> get() const
    {
        const std::scoped_lock lock (mutex);
        return grants;
    }

    /** Message thread: the grant cache is released here, outside the lock. */
    void drop()
    {
        std::shared_ptr<SasTokenManager> last;
        const std::scoped_lock lock (mutex);
        last.swap (grants);
    }

private:
    mutable std::mutex mutex;
    std::shared_ptr<SasTokenManager> grants;
};

/** A fetch works with the read grants the editor's grant cache holds; it
    asks for one once when none is cached or the storage service refused the
    cached one (dropped first then), and only for the drag's own user while
    that user is signed in. */
FetchContext EditorDragOut::makeFetchContext (DragCache& cache, const std::shared_ptr<Grants>& grants)
{
    FetchContext context (cache);
    context.dragFolder = DragOutService::defaultDragFolder();
    context.findReadGrant = [grants] (const ScopeKey& scope, std::string& sasUrl, std::string& prefix)
    {
        return grants->findRead (scope, sasUrl, prefix);
    };
    context.requestReadGrant = [grants] (const backend::UserRef& user, const ScopeKey& scope, bool dropCached,
                                         std::function<void (bool)> done)
    {
        const auto manager = grants->get();
        if (manager == nullptr || ! backend::isSignedIn (user))
            return done (false);

        if (dropCached)
            manager->invalidate (scope, GrantPermission::read);

        manager->getSasToken (user, scope, GrantPermission::read,
                              [done] (const std::string&, const std::string&) { done (true); },
                              [done] (const std::string&) { done (false); });
    };
    return context;
}

namespace
{
/** The editor's native window, or null without one. */
void* nativeWindowOf (juce::Component& editor)
{
    auto* peer = editor.getTopLevelComponent()->getPeer();
    return peer != nullptr ? peer->getNativeHandle() : nullptr;
}
} // namespace

EditorDragOut::EditorDragOut (juce::Component& e, AliveFlag alive, DragCache& cache,
                              std::shared_ptr<SasTokenManager> grantCache, Page p)
    : editor (e),
      editorAlive (std::move (alive)),
      page (std::move (p)),
      grants (std::make_shared<Grants> (std::move (grantCache))),
      service (makeFetchContext (cache, grants))
{
}

EditorDragOut::~EditorDragOut()
{
    JUCE_ASSERT_MESSAGE_THREAD
    service.cancelFetches();
    grants->drop();
}

void EditorDragOut::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details, backend::UserRef user)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto request = DragOutRequest::fromDescription (details.description);
    if (! request || ! backend::isSignedIn (user))
        return;

    request->user = std::move (user);
    service.begin (*request);
}

bool EditorDragOut::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                                          bool& canMoveFiles)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (NativeDragDrop::isDragInProgress())
        return false;

    Logger::getInstance().info ("shouldDropFilesWhenDraggedExternally called");

    const auto request = DragOutRequest::fromDescription (details.description);
    if (! request)
        return false;

    Logger::getInstance().info ("External drag: blob=" + request->blobPath + " name=" + request->itemName.toStdString());

    const auto awaited = service.awaitFile (request->sizeBytes);
    if (awaited.file.existsAsFile())
    {
        canMoveFiles = false;
        NativeDragDrop::startAsyncFileDrag (awaited.file.getFullPathName().toStdString(), nativeWindowOf (editor), editorAlive);
        return false;
    }

    // A fetch that ended without a file says so: the next drag fetches anew.
    // One still under way goes on and fills the cache for the next drag.
    juce::String status;
    if (awaited.failure.isNotEmpty())
    {
        Logger::getInstance().warn ("External drag: the fetch failed (" + awaited.failure.toStdString() + "), cancelling drag");
        status = DragOutService::failedStatusText (awaited.failure);
    }
    else
    {
        Logger::getInstance().warn ("External drag: file not ready, cancelling drag (next attempt will be instant)");
        status = DragOutService::notReadyStatusText;
    }

    // Posted: the status line is written once JUCE's own drag has unwound.
    postIfAlive (editorAlive, [showStatus = page.showStatus, status]
    {
        if (showStatus)
            showStatus (status);
    });

    // JUCE's own drag of the file list never runs: the drag above replaces it.
    return false;
}

void EditorDragOut::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info (std::string ("dragOperationEnded: clearing pre-download state \xe2\x80\x94 peer: ")
                                + yesNo (editor.getPeer() != nullptr) + ", visible: " + yesNo (editor.isVisible())
                                + ", onDesktop: " + yesNo (editor.isOnDesktop()));
    service.end();

    if (page.clearDropHighlight)
        page.clearDropHighlight();
}

void EditorDragOut::stopFetches()
{
    JUCE_ASSERT_MESSAGE_THREAD
    service.cancelFetches();
}
} // namespace dragout
