#pragma once

#include "DialogService.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace itemcommands
{
/** What the item commands need of the Files page that owns them: its
    credentials and dialogs, the status line and progress bar, the reloads
    after a change, the project folders and the active QuickShare links, and
    the remembered download folder.

    Every call comes on the message thread, and only while the commands
    exist (the page destroys them before itself). */
class ItemCommandsPage
{
public:
    virtual ~ItemCommandsPage() = default;

    struct Credentials
    {
        std::string provider;
        std::string accessToken;
    };
    virtual Credentials getCredentials() const = 0;

    virtual ui::DialogService& getDialogs() = 0;

    //==============================================================================
    /** A text that returns to the signed-in text 10 s later. */
    virtual void setStatusText (const juce::String& text) = 0;

    /** A text written straight into the status label; the return time stays. */
    virtual void setLabelText (const juce::String& text) = 0;

    /** 0 to 1, or negative for an animated bar. */
    virtual void setProgress (double fraction) = 0;
    virtual void hideProgress() = 0;

    //==============================================================================
    /** The backend's new figures after a change (FileManagerView::setStorageQuota). */
    virtual void storageQuotaChanged (double limitMB, double usedMB) = 0;

    /** Lists the scope (or the project) again on this page. */
    virtual void relistScope (const std::string& scope, const std::string& projectId) = 0;

    /** Tells every other open Files page of the process to list it again. */
    virtual void broadcastScopeChanged (const std::string& scope, const std::string& projectId) = 0;

    /** The project now has this name: its folder shows it and the project
        list is fetched again. */
    virtual void projectRenamed (const std::string& projectId, const juce::String& newName) = 0;

    /** The folder paths of the QuickShare links the page knows as active. */
    virtual std::vector<std::string> activeQuickShareFolders() const = 0;

    //==============================================================================
    /** Where the save dialog opens. */
    virtual juce::File getDownloadFolder() const = 0;

    /** The folder of the file last chosen in the save dialog. */
    virtual void downloadFolderChosen (const juce::File& folder) = 0;
};
} // namespace itemcommands
