#pragma once

#include "ProjectDialogsHost.h"

namespace pages
{
/** The "+ New Project" dialog: asks for a name, refuses names the backend
    would store badly before any request, and creates the project.
    Message thread only; owned by the Projects page. */
class ProjectCreationDialog
{
public:
    explicit ProjectCreationDialog (ProjectDialogsContext context);

    /** Opens the dialog; returns at once. The project is created for the
        user the page shows now, and not at all once they have signed out. */
    void show();

    /** Why a name (already trimmed) is refused, or an empty text when it
        may be sent: longer than 100 characters, or holding a control
        character (below 32, or 127). Characters, not bytes, are counted. */
    static juce::String refusalFor (const juce::String& name);

private:
    void create (const backend::UserRef& user, const juce::String& typedName);

    ProjectDialogsContext context;

    JUCE_DECLARE_NON_COPYABLE (ProjectCreationDialog)
};
} // namespace pages
