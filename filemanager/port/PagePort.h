#pragma once

#include "DialogService.h"
#include "ScopeKey.h"

#include <ProjectRole.h>
#include <SignedInUser.h>
#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace filemanager
{
/** The Files page as its commands see it: the one interface between the page
    and the upload pipeline, the structure commands (folders, move and copy,
    QuickShare links, project deletion) and the item commands (delete,
    rename, download). The page implements it once (PagePortAdapter); tests
    implement it without a window.

    A command asks getUser() when it starts a piece of work and keeps that
    user with the work: a later step never asks again, so nothing started for
    one user is done for the next.

    Every call comes on the message thread, and only while the commands
    exist: the page destroys them before itself. */
class PagePort
{
public:
    virtual ~PagePort() = default;

    //==============================================================================
    /** The user signed in on the page now; null while nobody is. */
    virtual backend::UserRef getUser() const = 0;

    /** True while user is signed in and is still the page's user: only then
        may work done for user show anything on the page. */
    bool isSignedInAs (const backend::UserRef& user) const
    {
        return backend::isSignedIn (user) && getUser() == user;
    }

    //==============================================================================
    /** A text that returns to the signed-in text 10 s later. */
    virtual void setStatusText (const juce::String& text) = 0;

    /** A text written straight into the status label; the return time stays. */
    virtual void setLabelText (const juce::String& text) = 0;

    /** 0 to 1, or negative for an animated bar; shows the bar when hidden. */
    virtual void setProgress (double value) = 0;
    virtual bool isProgressVisible() const = 0;
    virtual void hideProgress() = 0;

    //==============================================================================
    /** The storage figures the page shows: 0 of 200 MB until the backend told them. */
    struct Quota
    {
        double usedMB = 0.0;
        double limitMB = 200.0;
    };
    virtual Quota getQuota() const = 0;

    /** The backend's figures after a command (FileManagerView::setStorageQuota). */
    virtual void setStorageQuota (double limitMB, double usedMB) = 0;

    //==============================================================================
    virtual ui::DialogService& getDialogs() = 0;

    /** Wall-clock milliseconds since 1970, the page's clock. */
    virtual juce::int64 nowMs() const = 0;

    //==============================================================================
    /** Lists the roots again on this page, and the project list when the set
        holds it. */
    virtual void reload (const ScopeSet& changed) = 0;

    /** Tells every other open Files page of the process to reload the set. */
    virtual void broadcastScopeChanged (const ScopeSet& changed) = 0;

    //==============================================================================
    /** The user's role in a project as the project list gave it, unknown
        when the project is not known. */
    virtual backend::ProjectRole getProjectRole (const std::string& projectId) const = 0;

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
} // namespace filemanager
