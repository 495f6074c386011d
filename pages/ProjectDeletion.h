#pragma once

#include "ProjectDialogsHost.h"

namespace pages
{
/** Deleting a project from its details dialog: a first confirmation, then a
    second one that wants the word DELETE typed, then the request. Anything
    but the word cancels with a message that nothing was deleted.
    Message thread only; owned by the project details dialog. */
class ProjectDeletion
{
public:
    explicit ProjectDeletion (ProjectDialogsContext context);

    /** Opens the first confirmation for user, whose details dialog asked;
        returns at once. Once the page no longer shows user, no answer leads
        anywhere. */
    void start (const backend::UserRef& user, const BackendClient::ProjectSummary& project);

private:
    void askToType (const backend::UserRef& user, const std::string& projectId);
    void send (const backend::UserRef& user, const std::string& projectId);

    ProjectDialogsContext context;

    JUCE_DECLARE_NON_COPYABLE (ProjectDeletion)
};
} // namespace pages
