#include "EditorDragOut.h"

#include "DragCache.h"
#include "Logger.h"
#include "NativeDragDrop.h"

#include <SasTokenManager.h>

namespace dragout
{
namespace
{
/** A fetch downloads only with a read grant the editor's grant cache already
    holds; it asks for one only to check a cached copy, and only for the
    drag's own user while that user is signed in. Both hold the grant cache
    weakly: once the editor is gone every lookup finds none. The scope comes
    as the drag description's text: one that names no scope has no grant. */
FetchContext makeFetchContext (DragCache& cache, std::weak_ptr<SasTokenManager> grants)
{
    FetchContext context;
    context.dragFolder = DragOutService::defaultDragFolder();
    context.cache = std::shared_ptr<DragCache> (&cache, [] (DragCache*) {});   // the cache outlives every editor
    context.findReadGrant = [grants] (const std::string& scope, const std::string& projectId,
                                      std::string& sasUrl, std::string& prefix)
    {
        const auto manager = grants.lock();
        const auto root = ScopeKey::fromWireName (scope, projectId);
        return manager != nullptr && root && manager->tryGetCachedSasToken (*root, GrantPermission::read, sasUrl, prefix);
    };
    context.requestReadGrant = [grants] (const backend::UserRef& user, const std::string& scope,
                                         const std::string& projectId, std::function<void (bool)> done)
    {
        const auto manager = grants.lock();
        const auto root = ScopeKey::fromWireName (scope, projectId);
        if (manager == nullptr || ! root || ! backend::isSignedIn (user))
            return done (false);

        manager->getSasToken (user, *root, GrantPermission::read,
                              [done] (const std::string&, const std::string&) { done (true); },
                              [done] (const std::string&) { done (false); });
    };
    return context;
}

/** The editor's native window, or null without one. */
void* nativeWindowOf (juce::Component& editor)
{
    auto* peer = editor.getTopLevelComponent()->getPeer();
    return peer != nullptr ? peer->getNativeHandle() : nullptr;
}
} // namespace

EditorDragOut::EditorDragOut (juce::Component& e, AliveFlag alive, DragCache& cache,
                              std::weak_ptr<SasTokenManager> grants, Page p)
    : editor (e),
      editorAlive (std::move (alive)),
      page (std::move (p)),
      service (makeFetchContext (cache, std::move (grants)))
{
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

    const auto file = service.awaitFile (request->sizeBytes);
    if (file.existsAsFile())
    {
        canMoveFiles = false;
        NativeDragDrop::startAsyncFileDrag (file.getFullPathName().toStdString(), nativeWindowOf (editor), editorAlive);
    }
    else
    {
        Logger::getInstance().warn ("External drag: file not ready, cancelling drag (next attempt will be instant)");

        // Posted: the status line is written once JUCE's own drag has unwound.
        postIfAlive (editorAlive, [showStatus = page.showStatus]
        {
            if (showStatus)
                showStatus (DragOutService::notReadyStatusText);
        });
    }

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
