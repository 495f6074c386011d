#pragma once

#include "DialogService.h"

#include <juce_core/juce_core.h>

#include <string>

namespace structure
{
/** What the structure commands (folders, move and copy, QuickShare links,
    project deletion) need of the Files page that owns them: its credentials,
    the status line and progress bar, the quota, the reloads of a scope or of
    the project list, the broadcast to the other pages and its dialogs.

    Every call comes on the message thread and only while the command objects
    exist; the page destroys them before itself. */
class StructurePage
{
public:
    virtual ~StructurePage() = default;

    struct Credentials
    {
        std::string provider;
        std::string accessToken;

        bool isSignedIn() const noexcept { return ! provider.empty() && ! accessToken.empty(); }
    };
    virtual Credentials getCredentials() const = 0;

    /** A text that returns to the signed-in text 10 s later. */
    virtual void setStatusText (const juce::String& text) = 0;

    /** A text written straight into the status label; the return time stays. */
    virtual void setLabelText (const juce::String& text) = 0;

    /** 0 to 1, or negative for an animated bar. */
    virtual void setProgress (double value) = 0;
    virtual void hideProgress() = 0;

    /** The backend's figures after a command (FileManagerView::setStorageQuota). */
    virtual void setStorageQuota (double limitMB, double usedMB) = 0;

    /** "personal", "shared" or "both". */
    virtual void populateFileTreeFromAzure (const juce::String& scope) = 0;
    virtual void populateProjectFiles (const std::string& projectId) = 0;
    virtual void loadProjects() = 0;

    /** Tells every other open Files page to reload scope (or "all"). */
    virtual void broadcastScopeChanged (const std::string& scope, const std::string& projectId) = 0;

    /** The rows show the links' remaining times and marks. */
    virtual void repaintTree() = 0;

    virtual ui::DialogService& getDialogs() = 0;

    /** Wall-clock milliseconds since 1970, the page's clock. */
    virtual juce::int64 nowMs() const = 0;
};
} // namespace structure
