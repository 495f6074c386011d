#pragma once

#include "AliveFlag.h"
#include "FilesBackend.h"
#include "PagePort.h"

#include <memory>
#include <string>

namespace structure
{
/** The Files page's one project command besides renaming: deleting a whole
    project after two confirmations, the second by typing DELETE.
    Message thread. Answers arriving after this object is gone do nothing. */
class ProjectCommands
{
public:
    ProjectCommands (filemanager::PagePort& page, std::shared_ptr<BackendClient> backend);
    ~ProjectCommands();

    /** For the page's user of this moment: once they have signed out, no
        later answer deletes anything. */
    void confirmDeleteProject (const std::string& projectId, const juce::String& projectName);

    /** True when the typed text, trimmed and in any case, is "DELETE". */
    static bool isDeleteConfirmation (const juce::String& typed);

private:
    void askToTypeDelete (const backend::UserRef& user, const std::string& projectId);
    void deleteProject (const backend::UserRef& user, const std::string& projectId);

    filemanager::PagePort& page;
    filemanager::FilesBackend backend;
    const AliveFlag alive = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (ProjectCommands)
};
} // namespace structure
