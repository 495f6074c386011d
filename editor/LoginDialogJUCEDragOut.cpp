// The editor as the drag container of its file rows: a row dragged out of the
// window becomes a file drag to the host, with the file fetched from the
// moment the drag starts (dragout::DragOutService).

#include "LoginDialogJUCE.h"

#include "DragCache.h"
#include "DragOutService.h"
#include "FileManagerView.h"
#include "Logger.h"

namespace
{
dragout::FetchContext makeFetchContext()
{
    dragout::FetchContext context;
    context.dragFolder = dragout::DragOutService::defaultDragFolder();
    context.cache = std::shared_ptr<DragCache> (&DragCache::getInstance(), [] (DragCache*) {});

    // A fetch only uses a read grant the file page has already cached and never
    // asks for one. The page keeps no grant cache yet, so until it does every
    // fetch finds none and the drag reports "not ready".
    context.findReadGrant = [] (const std::string&, const std::string&, std::string&, std::string&) { return false; };
    return context;
}

/** The one place a host file drag starts. */
void startExternalFileDrag (const juce::File& file, juce::Component* source, std::shared_ptr<std::atomic<bool>> alive)
{
    // Posted, as JUCE does for its own external drags: the internal drag
    // must have ended first.
    juce::MessageManager::callAsync ([path = file.getFullPathName(), source, alive]
    {
        if (alive->load())
            juce::DragAndDropContainer::performExternalDragDropOfFiles ({ path }, false, source);
    });
}

const char* yesNo (bool value) { return value ? "yes" : "no"; }
} // namespace

void LoginDialogJUCE::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details)
{
    const auto request = dragout::DragOutRequest::fromDescription (details.description, userId.toStdString());
    if (! request || fileManagerView == nullptr)
        return;

    if (dragOut == nullptr)
        dragOut = std::make_shared<dragout::DragOutService> (makeFetchContext());

    dragOut->begin (*request);
}

bool LoginDialogJUCE::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                                            juce::StringArray&, bool& canMoveFiles)
{
    Logger::getInstance().info ("shouldDropFilesWhenDraggedExternally called");

    const auto request = dragout::DragOutRequest::fromDescription (details.description, userId.toStdString());
    if (! request)
        return false;

    Logger::getInstance().info ("External drag: blob=" + request->blobPath + " name=" + request->itemName.toStdString());

    const auto file = dragOut != nullptr ? dragOut->awaitFile (request->sizeBytes) : juce::File();
    if (file.existsAsFile())
    {
        canMoveFiles = false;
        startExternalFileDrag (file, this, aliveFlag);
    }
    else
    {
        // The file page shows DragOutService::notReadyStatusText once it has a
        // status setter; the next drag of the row is served from the cache.
        Logger::getInstance().warn ("External drag: file not ready, cancelling drag (next attempt will be instant)");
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
}
