#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class BackendClient;

/** The "Account" tab: who is signed in, the data region, the plan, pending
    invitations and storage use, and the Logout button. The page fetches
    nothing itself; the editor pushes everything in through the setters.

    Owned by the editor's tab component; message thread only. */
class AccountView : public juce::Component
{
public:
    explicit AccountView (std::shared_ptr<BackendClient> client);
    ~AccountView() override;

    void setTheme (bool dark);
    void setCredentials (const std::string& provider, const std::string& accessToken);
    void setUserInfo (const std::string& email, const std::string& provider, const std::string& userId);

    /** The used amount comes first, unlike ProjectListView::setStorageUsage. */
    void setStorageUsage (double usedMB, double totalMB);
    void setPlanInfo (const std::string& tier, int projectCount, int pendingInvitations);
    void setStorageRegion (const std::string& region);

    /** Called by the Logout button, and after an account deletion when
        onAccountDeleted is not set. */
    std::function<void()> onLogout;

    /** Called once the backend has deleted the account and the user has
        dismissed the confirmation. */
    std::function<void()> onAccountDeleted;

    juce::String getUserLine() const       { return userLabel.getText(); }
    juce::String getIdLine() const         { return idLabel.getText(); }
    juce::String getPlanLine() const       { return planLabel.getText(); }
    juce::String getStorageLine() const    { return storageLabel.getText(); }
    juce::String getRegionLine() const     { return regionLabel.getText(); }
    juce::String getInvitationsLine() const { return invitationsLabel.getText(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void applyThemeColours();

    std::shared_ptr<BackendClient> backendClient;
    std::shared_ptr<std::atomic<bool>> aliveFlag = std::make_shared<std::atomic<bool>> (true);

    std::string provider, accessToken, email, displayedProvider, userId;
    std::string tier = "free";
    int projectCount = 0, pendingInvitations = 0;
    double usedMB = 0.0, totalMB = 200.0;
    bool darkMode = false;

    juce::Label titleLabel, userLabel, idLabel, planLabel, storageLabel, regionLabel, invitationsLabel;
    juce::TextButton logoutButton { "Logout" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountView)
};
