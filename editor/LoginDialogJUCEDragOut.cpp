// The editor as the drag container of its file rows: a row dragged out of the
// window becomes a file drag to the host, with the file fetched from the
// moment the drag starts (dragout::EditorDragOut, which the editor only
// forwards to, with the user the drag is for).

#include "LoginDialogJUCE.h"

#include "EditorDragOut.h"

backend::UserRef LoginDialogJUCE::currentUser() const
{
    // Made from the session's user as it is kept today, one object per drag.
    if (session == nullptr)
        return nullptr;

    const auto& user = session->getUser();
    if (user.provider.empty() || user.accessToken.empty())
        return nullptr;

    return std::make_shared<backend::SignedInUser> (user.provider, user.userId, user.email, user.accessToken);
}

void LoginDialogJUCE::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details)
{
    dragOut->dragOperationStarted (details, currentUser());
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
