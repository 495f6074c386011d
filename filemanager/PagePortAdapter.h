#pragma once

#include "FolderPreferences.h"
#include "PagePort.h"
#include "PageUser.h"
#include "ScopeRows.h"
#include "StatusLine.h"
#include "StorageQuota.h"

#include <functional>

namespace structure { class QuickShareLinks; }

namespace filemanager
{
class ProjectFolderLoader;
class ScopeLoader;

/** The one implementation of PagePort: the Files page as its commands see
    it, over the parts that hold what the port hands out, each handed over
    when the page composes it: the user (PageUser), the status line, the
    storage figures (StorageQuota), the dialogs, the clock, the rows with the
    projects' roles, the download folder (FolderPreferences), the listings
    (ScopeLoader, ProjectFolderLoader) and, once the commands exist, their
    QuickShare links. A reload is the same whoever asks: the page's own door
    and its rows' retry come here too.

    Owned by the page, which destroys its commands before this and this
    before the parts. Message thread. */
class PagePortAdapter final : public PagePort
{
public:
    /** Tells every other open page to reload a set. */
    using Broadcast = std::function<void (const ScopeSet&)>;

    PagePortAdapter (const PageUser& user, StatusLine& status, StorageQuota& quota, ui::DialogService& dialogs,
                     std::function<juce::int64()> clock, ScopeRows& rows, FolderPreferences& preferences,
                     ScopeLoader& scopes, ProjectFolderLoader& projects, Broadcast broadcast);

    /** The commands' links, once the commands that keep them exist. */
    void useLinks (const structure::QuickShareLinks& links) noexcept { quickShares = &links; }

    backend::UserRef getUser() const override { return user.get(); }

    void setStatusText (const juce::String& text) override { status.setStatusText (text); }
    void setLabelText (const juce::String& text) override  { status.setLabelText (text); }
    void setProgress (double value) override               { status.setProgress (value); }
    bool isProgressVisible() const override                { return status.isProgressShown(); }
    void hideProgress() override                           { status.hideProgress(); }

    Quota getQuota() const override { return quota.get(); }
    void setStorageQuota (double limitMB, double usedMB) override { quota.set (limitMB, usedMB); }

    ui::DialogService& getDialogs() override { return dialogs; }
    juce::int64 nowMs() const override { return clock(); }

    void reload (const ScopeSet& changed) override;
    void broadcastScopeChanged (const ScopeSet& changed) override { broadcast (changed); }

    backend::ProjectRole getProjectRole (const std::string& projectId) const override;
    void projectRenamed (const std::string& projectId, const juce::String& newName) override;
    std::vector<std::string> activeQuickShareFolders() const override;

    juce::File getDownloadFolder() const override { return preferences.folders.lastDownloadDirectory; }
    void downloadFolderChosen (const juce::File& folder) override;

private:
    const PageUser& user;
    StatusLine& status;
    StorageQuota& quota;
    ui::DialogService& dialogs;
    const std::function<juce::int64()> clock;
    ScopeRows& rows;
    FolderPreferences& preferences;
    ScopeLoader& scopes;
    ProjectFolderLoader& projects;
    const Broadcast broadcast;
    const structure::QuickShareLinks* quickShares = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PagePortAdapter)
};
} // namespace filemanager
