#pragma once

#include "AppDataDirectory.h"
#include "BackendClient.h"
#include "RoundedLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/** The "Files" tab: one per editor window. The editor gives it the session's
    credentials, the theme and the storage quota, and installs its callbacks.

    This page shows its status line and the Logout button; the storage tree,
    listing and file commands are built on it later, and the calls that drive
    them (populateFileTreeFromAzure, loadProjects, resetFolderOpenStates,
    refreshTreeLayout) do nothing until the page has a tree.

    Owned by the editor's tab component. Message thread only, except
    liveInstances, which has its own lock. */
class FileManagerView : public juce::Component
{
public:
    /** appDataFolder is where login_state.txt lives; tests pass a temporary one. */
    explicit FileManagerView (const juce::File& appDataFolder = getAppDataDirectory());
    ~FileManagerView() override;

    //==============================================================================
    // Set by the editor

    void setOAuthCredentials (const std::string& provider, const std::string& accessToken,
                              const std::string& userId, const std::string& email);
    void setDarkMode (bool dark);

    /** Stores both, then calls onStorageQuotaChanged with the limit first. */
    void setStorageQuota (double limitMB, double usedMB);

    /** The status line shows getSignedInText, without expiry. */
    void updateSignedInStatus();

    /** "Not signed in" without a token, else "Signed in: " and the e-mail
        address ("Unknown" when empty). */
    juce::String getSignedInText() const;

    void populateFileTreeFromAzure (const juce::String& scope);
    void loadProjects();
    void refreshTreeLayout();
    void resetFolderOpenStates();

    /** Empties the page's storage-grant cache; nothing while it has none. */
    void clearSasCache();

    /** The signature of the project list last applied; emptying it makes the
        next list rebuild the project folders in full. */
    std::string projectListSignature;

    //==============================================================================
    // Callbacks, each skipped while empty

    /** After the Logout button has cleared the page's credentials and
        login_state.txt. */
    std::function<void()> onLogout;

    /** The limit and the used megabytes, in that order. */
    std::function<void (double, double)> onStorageQuotaChanged;

    /** Every project list the page obtained. */
    std::function<void (const std::vector<BackendClient::ProjectSummary>&)> onProjectsLoaded;

    /** Installed by the editor; takes a completion that receives the new access
        token ("" on failure). The page never calls it. */
    std::function<void (std::function<void (const std::string&)>)> onTokenRefreshRequested;

    //==============================================================================
    /** Every constructed page of the process, in construction order. Only the
        constructor and destructor change it, under liveInstancesMutex. */
    static std::vector<FileManagerView*> liveInstances;
    static std::mutex liveInstancesMutex;

    double getLimitMB() const noexcept { return limitMB; }
    double getUsedMB() const noexcept { return usedMB; }
    juce::String getStatusText() const { return statusLabel.getText(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void applyThemeColours();
    void handleLogoutButton();

    const juce::File appDataFolder;
    std::shared_ptr<std::atomic<bool>> aliveFlag = std::make_shared<std::atomic<bool>> (true);

    std::string provider, accessToken, userId, email;
    double usedMB = 0.0, limitMB = 200.0;
    bool darkMode = false;

    FileManagerUtils::RoundedLookAndFeel roundedLookAndFeel { 11.0f, true };
    juce::Label statusLabel;
    juce::TextButton logoutButton { "Logout" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileManagerView)
};
