// The editor as the drag container of its file rows: a row dragged out of the
// window becomes a file drag to the host, with the file fetched from the
// moment the drag starts (dragout::EditorDragOut, which the editor only
// forwards to, with the user the drag is for).

#include "LoginDialogJUCE.h"

#include "EditorDragOut.h"

void LoginDialogJUCE::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details)
{
    dragOut->dragOperationStarted (details, session != nullptr ? session->getUser() : nullptr);
}

bool LoginDialogJUCE::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                                            juce::StringArray&, bool& canMoveFiles)
{
    return dragOut->shouldDropFilesWhenDraggedExternally (details, canMoveFiles);
}

void LoginDialogJUCE::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details)
{
    dragOut->dragOperationEnded (details);
}
