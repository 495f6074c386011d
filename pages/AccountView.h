#pragma once

#include "AccountDeletion.h"
#include "AliveFlag.h"
#include "PlanCheckout.h"
#include "SignedInUser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

struct PageServices;

/** The "Account" tab: who is signed in, the data region, the plan, pending
    invitations and storage use with its bar, Logout and Delete Account. The
    page fetches nothing itself; the editor hands it the session's signed-in
    user and pushes everything else in through the setters. Its only
    requests are the deletion's and the plan button's, made for that user
    through the editor's backend client, and it asks every question through
    the editor's dialog service.

    Text from the server (address, id, tier) is shown through the display
    cleaner, so control and bidi characters cannot disguise it.

    Owned by the editor's tab component; message thread only. */
class AccountView : public juce::Component
{
public:
    /** The deletion and the plan button keep the services' backend client
        and dialog service. */
    explicit AccountView (const PageServices& services);
    ~AccountView() override;

    void setTheme (bool dark);

    /** The session's signed-in user, whom the deletion and the plan button
        act for; the page keeps no copy of its token. */
    void setSignedInUser (backend::UserRef user);

    /** For callers that hold only the strings: a user made from them. */
    void setCredentials (const std::string& provider, const std::string& accessToken);

    /** Logout: the user and every line and figure of theirs go; the page
        shows what it showed before the first sign-in. Their questions have
        closed with the editor's boxes: a deletion still asking is over. */
    void forgetSignedInUser();
    void setUserInfo (const std::string& email, const std::string& provider, const std::string& userId);

    /** The used amount comes first, unlike ProjectListView::setStorageUsage. */
    void setStorageUsage (double usedMB, double totalMB);
    void setPlanInfo (const std::string& tier, int projectCount, int pendingInvitations);
    void setStorageRegion (const std::string& region);

    /** Called by the Logout button, and after an account deletion when
        onAccountDeleted is not set. */
    std::function<void()> onLogout;

    /** Called as soon as the backend has deleted the account of the user the
        page shows; "Account Deleted" follows and only informs. */
    std::function<void()> onAccountDeleted;

    /** Called instead, with the deleted user, when the deletion's answer
        comes after this page (and its editor) went, or once the page shows
        another user or nobody: it removes what is left of the deleted user,
        so it must hold nothing of the page or the editor. */
    AccountDeletion::AfterClose onAccountDeletedAfterClose;

    /** The Delete Account button's handler: the two questions, then the request. */
    void confirmDeleteAccount();

    /** The plan button's handler: plan choice and checkout, or the billing portal. */
    void showPlanOptions();

    //==============================================================================
    juce::String getUserLine() const        { return userLabel.getText(); }
    juce::String getIdLine() const          { return idLabel.getText(); }
    juce::String getPlanLine() const        { return planLabel.getText(); }
    juce::String getStorageLine() const     { return storageLabel.getText(); }
    juce::String getRegionLine() const      { return regionLabel.getText(); }
    juce::String getInvitationsLine() const { return invitationsLabel.getText(); }
    AccountDeletion::Step getDeletionStep() const noexcept { return deletion.getStep(); }

    /** The plan button is built and kept in step with the tier, but the page
        does not show it: it is not a child and has no place in the layout.
        Placed, it would take the full width of the bottom block above
        Logout. */
    const juce::TextButton& getPlanButton() const noexcept { return planButton; }

    /** The usage bar's rectangle, below the storage line. */
    juce::Rectangle<int> getUsageBarBounds() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void applyThemeColours();

    const AliveFlag aliveFlag = makeAliveFlag();

    backend::UserRef user;
    std::string tier = "free";
    int projectCount = 0, pendingInvitations = 0;
    double usedMB = 0.0, totalMB = 200.0;
    bool darkMode = false;

    juce::Label titleLabel, userLabel, idLabel, planLabel, storageLabel, regionLabel, invitationsLabel;
    juce::TextButton logoutButton { "Logout" }, deleteButton { "Delete Account" };
    juce::TextButton planButton { "Manage Subscription" };

    // Both take the user above when they start, and share the page's alive flag.
    AccountDeletion deletion;
    PlanCheckout planCheckout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountView)
};
