#pragma once

#include "ItemCommandsPage.h"

class FileManagerView;

namespace filemanager
{
/** The Files page as its item commands see it: credentials, dialogs, status
    line and bar, the page's reloads and broadcast, its project folders, its
    active QuickShare links and its download folder.

    Owned by the page, which destroys its ItemCommands before this. Message thread. */
class PageItemCommandsAdapter final : public itemcommands::ItemCommandsPage
{
public:
    explicit PageItemCommandsAdapter (FileManagerView& page) : page (page) {}

    Credentials getCredentials() const override;
    ui::DialogService& getDialogs() override;

    void setStatusText (const juce::String& text) override;
    void setLabelText (const juce::String& text) override;
    void setProgress (double fraction) override;
    void hideProgress() override;

    void storageQuotaChanged (double limitMB, double usedMB) override;
    void relistScope (const std::string& scope, const std::string& projectId) override;
    void broadcastScopeChanged (const std::string& scope, const std::string& projectId) override;
    void projectRenamed (const std::string& projectId, const juce::String& newName) override;
    std::vector<std::string> activeQuickShareFolders() const override;

    juce::File getDownloadFolder() const override;
    void downloadFolderChosen (const juce::File& folder) override;

private:
    FileManagerView& page;
};
} // namespace filemanager
