#pragma once

#include "PagePort.h"

class FileManagerView;

namespace filemanager
{
class StatusLine;

/** The one implementation of PagePort: the Files page behind the port its
    commands see, through the page's public members and its status line.

    Owned by the page, which destroys its commands before this. Message thread. */
class PagePortAdapter final : public PagePort
{
public:
    PagePortAdapter (FileManagerView& page, StatusLine& status) : page (page), status (status) {}

    backend::UserRef getUser() const override;

    void setStatusText (const juce::String& text) override;
    void setLabelText (const juce::String& text) override;
    void setProgress (double value) override;
    bool isProgressVisible() const override;
    void hideProgress() override;

    Quota getQuota() const override;
    void setStorageQuota (double limitMB, double usedMB) override;

    ui::DialogService& getDialogs() override;
    juce::int64 nowMs() const override;

    void reload (const ScopeSet& changed) override;
    void broadcastScopeChanged (const ScopeSet& changed) override;

    backend::ProjectRole getProjectRole (const std::string& projectId) const override;
    void projectRenamed (const std::string& projectId, const juce::String& newName) override;
    std::vector<std::string> activeQuickShareFolders() const override;

    juce::File getDownloadFolder() const override;
    void downloadFolderChosen (const juce::File& folder) override;

private:
    FileManagerView& page;
    StatusLine& status;

    JUCE_DECLARE_NON_COPYABLE (PagePortAdapter)
};
} // namespace filemanager
