// The editor as the drag container of its file rows: a row dragged out of the
// window becomes a file drag to the host, with the file fetched from the
// moment the drag starts (dragout::DragOutService).

#include "LoginDialogJUCE.h"

#include "AliveFlag.h"
#include "DragCache.h"
#include "DragOutService.h"
#include "FileManagerView.h"
#include "Logger.h"
#include "NativeDragDrop.h"
#include "SasTokenManager.h"

namespace
{
/** A fetch downloads only with a read grant the Files page has already
    cached; it asks for one only to check a cached copy (requestReadGrant).
    Both hold the page's grant cache weakly: once the page is gone every
    lookup finds none. */
dragout::FetchContext makeFetchContext (std::weak_ptr<SasTokenManager> grants, dragout::ReadGrantRequest requestReadGrant)
{
    dragout::FetchContext context;
    context.dragFolder = dragout::DragOutService::defaultDragFolder();
    context.cache = std::shared_ptr<DragCache> (&DragCache::getInstance(), [] (DragCache*) {});
    context.findReadGrant = [grants = std::move (grants)] (const std::string& scope, const std::string& projectId,
                                                           std::string& sasUrl, std::string& prefix)
    {
        const auto manager = grants.lock();
        return manager != nullptr && manager->tryGetCachedSasToken (scope, "read", sasUrl, prefix, projectId);
    };
    context.requestReadGrant = std::move (requestReadGrant);
    return context;
}

/** The editor's native window, or null without one. */
void* nativeWindowOf (juce::Component& editor)
{
    auto* peer = editor.getTopLevelComponent()->getPeer();
    return peer != nullptr ? peer->getNativeHandle() : nullptr;
}

/** The one place a host file drag starts. */
void startExternalFileDrag (const juce::File& file, juce::Component& editor, std::shared_ptr<std::atomic<bool>> alive)
{
    NativeDragDrop::startAsyncFileDrag (file.getFullPathName().toStdString(), nativeWindowOf (editor), std::move (alive));
}

const char* yesNo (bool value) { return value ? "yes" : "no"; }

/** The user id a dragged row's local name is made with; "" with nobody. */
std::string userIdOf (const backend::UserRef& user)
{
    return user != nullptr ? user->getUserId() : std::string();
}
} // namespace

void LoginDialogJUCE::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details)
{
    const auto user = session->getUser();
    const auto request = dragout::DragOutRequest::fromDescription (details.description, userIdOf (user));
    if (! request || fileManagerView == nullptr)
        return;

    // The page reads its grants from the editor's cache; a service is made
    // once per cache and user, and asks its grants for that user only.
    const auto grants = fileManagerView->getSasTokenManager();
    if (dragOut == nullptr || dragOutGrants.lock() != grants || dragOutUser.lock() != user)
    {
        // Runs on the message thread, posted by a fetch that may outlive this
        // editor; nothing is asked for a user who has signed out.
        auto requestReadGrant = [weakGrants = std::weak_ptr<SasTokenManager> (grants), user]
            (const std::string& scope, const std::string& projectId, std::function<void (bool)> done)
        {
            const auto manager = weakGrants.lock();
            if (manager == nullptr || ! backend::isSignedIn (user))
                return done (false);
            // As the Files page asks for its grants: the cache holds one
            // user's grants, and a request for another empties it.
            manager->getSasToken (user->getProvider(), user->getAccessToken(), scope, "read", projectId,
                                  [done] (const std::string&, const std::string&) { done (true); },
                                  [done] (const std::string&) { done (false); });
        };
        dragOut = std::make_shared<dragout::DragOutService> (makeFetchContext (grants, std::move (requestReadGrant)));
        dragOutGrants = grants;
        dragOutUser = user;
    }

    dragOut->begin (*request);
}

bool LoginDialogJUCE::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                                            juce::StringArray&, bool& canMoveFiles)
{
    if (NativeDragDrop::isDragInProgress())
        return false;

    Logger::getInstance().info ("shouldDropFilesWhenDraggedExternally called");

    const auto request = dragout::DragOutRequest::fromDescription (details.description, userIdOf (session->getUser()));
    if (! request)
        return false;

    Logger::getInstance().info ("External drag: blob=" + request->blobPath + " name=" + request->itemName.toStdString());

    const auto file = dragOut != nullptr ? dragOut->awaitFile (request->sizeBytes) : juce::File();
    if (file.existsAsFile())
    {
        canMoveFiles = false;
        startExternalFileDrag (file, *this, aliveFlag);
    }
    else
    {
        Logger::getInstance().warn ("External drag: file not ready, cancelling drag (next attempt will be instant)");

        // Posted: the status line is written once JUCE's own drag has unwound.
        postIfAlive (aliveFlag, [this]
        {
            if (fileManagerView != nullptr)
                fileManagerView->setStatusText (dragout::DragOutService::notReadyStatusText);
        });
    }

    // JUCE's own drag of the file list never runs: the drag above replaces it.
    return false;
}

void LoginDialogJUCE::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    Logger::getInstance().info (std::string ("dragOperationEnded: clearing pre-download state \xe2\x80\x94 peer: ")
                                + yesNo (getPeer() != nullptr) + ", visible: " + yesNo (isVisible())
                                + ", onDesktop: " + yesNo (isOnDesktop()));
    if (dragOut != nullptr)
        dragOut->end();

    if (fileManagerView != nullptr)
        fileManagerView->clearDropHighlight();
}
