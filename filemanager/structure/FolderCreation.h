#pragma once

#include "AliveFlag.h"
#include "PagePort.h"

#include <memory>
#include <string>

class SasTokenManager;

namespace structure
{
/** Creates a folder: checks the typed name, tests whether the folder's
    zero-length marker blob already exists, writes the marker, and lists the
    scope again on this page and every other one.

    The existence check and the marker write run on the module's check lane,
    never on the message thread and never behind an upload; their results
    come back there. Every step is done for the user who asked: once they
    have signed out the creation stops where it is and shows nothing.
    Message thread, except the lane's jobs, which hold copies and the user,
    never this object. Results arriving after this object is gone do nothing.
    A check that throws counts as no marker; a write that throws ends in
    "Create folder failed". */
class FolderCreation
{
public:
    FolderCreation (filemanager::PagePort& page, std::shared_ptr<SasTokenManager> grants);
    ~FolderCreation();

    /** The "Create Subfolder" question; its trimmed answer is created for
        the page's user of this moment, and not at all once they have signed
        out. */
    void showCreateSubfolderDialog (const juce::String& parentPath, const ScopeKey& scope);

    /** For the page's user of this moment. parentPath is the parent folder's
        path in the scope, "" for its root. */
    void createFolder (const juce::String& folderName, const juce::String& parentPath, const ScopeKey& scope);

    /** Why the typed name may not become a folder under parentPath, as the
        "Invalid Name" box says it; empty when it may. */
    static juce::String refusalOfFolderName (const juce::String& folderName, const juce::String& parentPath);

private:
    struct Request
    {
        backend::UserRef user;
        juce::String folderName;
        std::string folderPath;   // relative to the scope, without the trailing "/"
        ScopeKey scope;
    };

    void createFor (const backend::UserRef& user, const juce::String& folderName, const juce::String& parentPath,
                    const ScopeKey& scope);
    void checkDuplicate (const Request& request, const std::string& sasUrl, const std::string& prefix);
    void duplicateChecked (const Request& request, bool exists);
    void writeMarker (const Request& request, const std::string& containerSasUrl, const std::string& markerName);
    void created (const Request& request);
    void failed (const Request& request);

    filemanager::PagePort& page;
    std::shared_ptr<SasTokenManager> grants;
    const AliveFlag alive = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (FolderCreation)
};
} // namespace structure
