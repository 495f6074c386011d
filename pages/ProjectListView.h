#pragma once

#include "BackendClient.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/** The "Projects" tab. The editor pushes the session's credentials, the
    project list, the pending invitations and the storage quota into it; the
    page reports changes it made to the user's projects through
    onProjectsChanged.

    This page shows the title, the storage line and the empty-list notice; the
    list rows, creation and invitations are drawn and handled elsewhere once
    they exist. Owned by the editor's tab component; message thread only. */
class ProjectListView : public juce::Component
{
public:
    explicit ProjectListView (std::shared_ptr<BackendClient> client);
    ~ProjectListView() override;

    void setDarkMode (bool dark);
    void setCredentials (const std::string& provider, const std::string& accessToken,
                         const std::string& userId, const std::string& email);

    /** Replaces the list and sorts it by name. */
    void setProjects (const std::vector<BackendClient::ProjectSummary>& newProjects);
    void setInvitations (const std::vector<BackendClient::InvitationSummary>& newInvitations);

    /** The total comes first, unlike AccountView::setStorageUsage. */
    void setStorageUsage (double totalMB, double usedMB);

    /** "12.3 / 200.0 MB", "512.0 MB / 2 GB" or "1.5 / 2 GB". */
    static juce::String formatStorageUsage (double usedMB, double totalMB);

    const std::vector<BackendClient::ProjectSummary>& getProjects() const noexcept { return projects; }
    const std::vector<BackendClient::InvitationSummary>& getInvitations() const noexcept { return invitations; }
    juce::String getStorageText() const { return storageLabel.getText(); }
    bool isShowingEmptyNotice() const { return emptyLabel.isVisible(); }

    /** Called by the page after each change it made to the user's projects. */
    std::function<void()> onProjectsChanged;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void sortProjects();
    void applyThemeColours();

    std::shared_ptr<BackendClient> backendClient;
    std::shared_ptr<std::atomic<bool>> aliveFlag = std::make_shared<std::atomic<bool>> (true);

    std::string oauthProvider, accessToken, userId, email;
    bool darkMode = false;
    std::vector<BackendClient::ProjectSummary> projects;
    std::vector<BackendClient::InvitationSummary> invitations;
    double storageTotalMB = 0.0, storageUsedMB = 0.0;
    bool sortAscending = true;

    juce::Label titleLabel, storageLabel, emptyLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectListView)
};
