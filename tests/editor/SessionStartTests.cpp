// The session start against the stand-in backend: a restored session reaching
// the tabs with the backend's tier and quota, the version gate, the e-mail
// verification with its resend, the backend's error statuses and an access
// token that expires during the session.

#include "SessionTestSupport.h"

#include "AccountView.h"
#include "FileManagerView.h"
#include "PluginSettings.h"
#include "ProcessSession.h"
#include "ProjectListView.h"

#include <gtest/gtest.h>

namespace sessionstarttests
{
using namespace editortest;
using namespace sessiontest;

namespace
{
// Adds one set of temporary roots per test. The looping tests make a fresh TestRoots for each case
// instead, so no stored credential or dialog carries over from one case to the next.
class SessionStart : public StandinSessionTest
{
protected:
    /** A stored, valid Google credential of a stand-in user. */
    IssuedTokens signedInGoogleUser()
    {
        // Issues real tokens from the test backend and stores them as if an earlier sign-in had
        // saved them, so the editor restores a session instead of asking for a sign-in.
        auto tokens = issueTokens (standin, "google");
        roots.storeCredential (OAuthProvider::google, tokens);
        return tokens;
    }

    template <typename Page>
    Page* page (LoginDialogJUCE& editor, int index)
    {
        // Returns null when the tab at index is not a Page. Callers dereference the result,
        // relying on the tab order Files 0, Projects 1, Account 2.
        return dynamic_cast<Page*> (tabsOf (editor)->getTabContentComponent (index));
    }

    TestRoots roots;
};
} // namespace

TEST_F (SessionStart, ARestoredSessionReachesTheTabsWithTheBackendsTierAndQuota)
{
    // A quota of 51200 MB is shown as 50 GB on the pages (51200 / 1024 = 50), while the used 12.5
    // MB stays in MB.
    standin.configure (R"({"tier":"pro","quotaMB":51200,"usedMB":12.5})");
    signedInGoogleUser();

    LogReader log;
    RecordingPlugFrame frame;
    ViewRef editor (makeEditor (roots));
    // The recording frame captures the editor's resize requests to the host, which are checked
    // below.
    ASSERT_EQ (editor->setFrame (&frame), Steinberg::kResultOk);

    auto* tabs = tabsOf (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));
    EXPECT_FALSE (showsSignInButtons (*editor));

    auto* files = page<FileManagerView> (*editor, 0);
    EXPECT_DOUBLE_EQ (files->getLimitMB(), 51200.0);
    EXPECT_DOUBLE_EQ (files->getUsedMB(), 12.5);
    EXPECT_EQ (page<ProjectListView> (*editor, 1)->getStorageText(), "Storage: 12.5 MB / 50 GB");
    EXPECT_EQ (page<AccountView> (*editor, 2)->getPlanLine(), "Pro Plan");
    EXPECT_EQ (page<AccountView> (*editor, 2)->getStorageLine(), "Storage: 12.5 MB / 50 GB");

    // Once the session is live, the backend's tier is cached and the login state file starts with
    // logged_in:.
    EXPECT_EQ (roots.appData.getChildFile ("cached_tier.txt").loadFileAsString(), "pro");
    EXPECT_TRUE (roots.appData.getChildFile ("login_state.txt").loadFileAsString().startsWith ("logged_in:"));

    // The Files page gets the credentials only once the gates have answered;
    // the host is asked for the saved size as the tabs show.
    ASSERT_EQ (frame.requests.size(), 1u);
    // Formats the single request as WxH, so it can be matched against the saved window size and
    // the resize log line.
    const auto asked = std::to_string (frame.requests[0].getWidth()) + "x" + std::to_string (frame.requests[0].getHeight());
    EXPECT_EQ (asked, std::to_string (PluginSettings::windowWidth) + "x" + std::to_string (PluginSettings::windowHeight));
    EXPECT_TRUE (log.containsInOrder ({ "Calling backend /api/user/initialize...",
                                        "Backend initialization SUCCESS!",
                                        "Notified host of resize to " + asked,
                                        "Switched to file manager view" }));
    // A stored token that is still valid needs one initialisation, with no refresh or retry.
    EXPECT_EQ (standin.requestsTo ("/api/user/initialize").size(), 1);
}

TEST_F (SessionStart, TheMinimumVersionLetsTheSessionOnOrStopsItAtTheUpdateNotice)
{
    // The plugin is at 0.7.6.1. A case blocks only when its minimum is numerically higher.
    const struct { const char* minimum; bool blocks; } cases[] {
        { "0.7.6.1", false },
        { "0.7.6", false },
        { "0.7.7", true },
        { "1", true },
        { "0.7.6.1.5", false },
        { "v1", false },            // a part that is not a number counts as 0
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.minimum);
        // Each case resets the backend and the process session and gets its own roots, so a
        // session left by an earlier case cannot let this one through.
        standin.reset();
        getProcessSession() = {};
        // The stand-in's settings take only well-formed versions: the answer
        // is given whole, as a backend might send it.
        standin.addFault (std::string (R"({"path":"/api/user/initialize","count":1,"status":200,"body":)")
                          + R"({"userId":"u-1","status":"active","verified":true,"tier":"free","minPluginVersion":")"
                          + c.minimum + R"(","latestPluginVersion":"0.7.6.1"}})");
        TestRoots caseRoots;
        caseRoots.storeCredential (OAuthProvider::google, issueTokens (standin, "google"));

        ViewRef editor (makeEditor (caseRoots));
        auto* tabs = tabsOf (*editor);

        if (! c.blocks)
        {
            // Passing cases must reach the tabs without showing any box.
            EXPECT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));
            EXPECT_TRUE (caseRoots.dialogs->shown.empty());
            continue;
        }

        // A blocked start shows the update box and stops there: the tabs stay hidden and the Files
        // page never gets credentials.
        ASSERT_TRUE (pumpUntil ([&] { return ! caseRoots.dialogs->shown.empty(); }));
        const auto& box = caseRoots.dialogs->shown.back().box;
        EXPECT_EQ (box.title, "Update Required");
        EXPECT_NE (box.message.find (std::string ("Minimum required: ") + c.minimum), std::string::npos);
        EXPECT_EQ (box.buttons, (std::vector<std::string> { "Download Update" }));
        EXPECT_FALSE (tabs->isVisible());
        EXPECT_EQ (page<FileManagerView> (*editor, 0)->getSignedInText(), "Not signed in");

        // Answering the only button opens the download page and signs the editor out. The sign-in
        // buttons return, the process session turns invalid and the stored Google credential is
        // removed.
        caseRoots.dialogs->answerLast (0);
        EXPECT_EQ (caseRoots.dialogs->opened, std::vector<std::string> { "https://quillmere.app/download" })
            << "the build's download page";
        EXPECT_TRUE (showsSignInButtons (*editor));
        EXPECT_FALSE (getProcessSession().valid);
        EXPECT_FALSE (caseRoots.store->loadToken (OAuthProvider::google).has_value());
    }
}

TEST_F (SessionStart, AnUnverifiedAccountIsOfferedAResendAndThenLoggedOut)
{
    // The backend reports the account as unverified, which gates the session before anything is
    // listed.
    standin.configure (R"({"verified":false})");
    const auto tokens = signedInGoogleUser();

    ViewRef editor (makeEditor (roots));
    auto& dialogs = *roots.dialogs;

    ASSERT_TRUE (pumpUntil ([&] { return ! dialogs.shown.empty(); }));
    EXPECT_EQ (dialogs.shown[0].box.title, "Email Verification Required");
    EXPECT_EQ (dialogs.shown[0].box.buttons, (std::vector<std::string> { "OK", "Resend Email" }));
    EXPECT_NE (dialogs.shown[0].box.message.find ("A verification link has been sent to:\n" + tokens.email), std::string::npos);
    EXPECT_FALSE (tabsOf (*editor)->isVisible());
    EXPECT_EQ (page<FileManagerView> (*editor, 0)->getSignedInText(), "Not signed in") << "no credentials, no listing before the gate";
    // No request to /api/storage/sas shows that the Files page asked for no storage access before
    // the gate.
    EXPECT_TRUE (standin.requestsTo ("/api/storage/sas").isEmpty());

    // Button 1 is "Resend Email". The resend is sent, and its answer arrives as a second box.
    dialogs.answerLast (1);
    ASSERT_TRUE (pumpUntil ([&] { return dialogs.shown.size() == 2; }));
    EXPECT_EQ (dialogs.shown[1].box.title, "Email Sent");
    // The backend's test endpoint lists the mails it sent, and exactly one proves that one resend
    // happened.
    EXPECT_EQ (standin.get ("/__test/emails").json()["emails"].size(), 1);
    EXPECT_FALSE (showsSignInButtons (*editor)) << "logged out only when the box is dismissed";

    // Dismissing "Email Sent" finishes the logout: the sign-in column returns, the process session
    // is invalid and the login state file is gone.
    dialogs.answerLast (0);
    EXPECT_TRUE (showsSignInButtons (*editor));
    EXPECT_FALSE (tabsOf (*editor)->isVisible());
    EXPECT_FALSE (getProcessSession().valid);
    EXPECT_FALSE (roots.appData.getChildFile ("login_state.txt").exists());
}

TEST_F (SessionStart, AFailedInitialisationShowsItsStatusAndSignsTheEditorOut)
{
    // The shown text is the status's prefix, then "HTTP <status>: ", then the body's message; a
    // dropped connection has no HTTP part. In every case the credential and the process session
    // survive.
    const struct { const char* fault; const char* prefix; bool credentialKept; } cases[] {
        { R"({"status":500,"body":{"message":"boom"}})", "Server error: HTTP 500: ", true },
        { R"({"status":404,"body":{"message":"gone"}})", "Connection failed: HTTP 404: ", true },
        { R"({"status":429,"body":{"message":"Too many requests"}})", "HTTP 429: ", true },
        // Refused again after a refresh that worked: only the provider's
        // refusal ends a credential.
        { R"({"status":401,"body":{"message":"expired"}})", "Authentication error: HTTP 401: ", true },
        { R"({"drop":true})", "Connection failed: ", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fault);
        standin.reset();
        getProcessSession() = {};
        TestRoots caseRoots;
        caseRoots.storeCredential (OAuthProvider::google, issueTokens (standin, "google"));

        // Twice: a 401 is answered with one refresh and one retry.
        auto fault = juce::JSON::parse (c.fault);
        // The path and count are added here, so each case lists only how the backend answers.
        fault.getDynamicObject()->setProperty ("path", "/api/user/initialize");
        fault.getDynamicObject()->setProperty ("count", 2);
        standin.addFault (juce::JSON::toString (fault, true).toStdString());

        LogReader log;
        ViewRef editor (makeEditor (caseRoots));

        // The sign-in buttons appear once the start has finished failing.
        ASSERT_TRUE (pumpUntil ([&] { return showsSignInButtons (*editor); }));
        EXPECT_TRUE (visibleStatus (*editor).startsWith (c.prefix)) << visibleStatus (*editor);
        EXPECT_FALSE (tabsOf (*editor)->isVisible());

        // Signed out: the layout places the sign-in column, not the tabs.
        editor->setSize (520, 720);
        EXPECT_GT (childNamed (*editor, "googleLoginButton")->getWidth(), 0);

        // The text stays over idle ticks.
        editor->timerCallback();
        EXPECT_TRUE (visibleStatus (*editor).startsWith (c.prefix));

        EXPECT_EQ (caseRoots.store->loadToken (OAuthProvider::google).has_value(), c.credentialKept);
        EXPECT_EQ (getProcessSession().valid, c.credentialKept);
        // No log line may contain the request body's token field, which would carry the access
        // token.
        for (const auto& line : log.lines())
            EXPECT_EQ (line.find ("oauthToken"), std::string::npos) << line;
    }
}

TEST_F (SessionStart, ATokenThatExpiredIsRefreshedOnceAndTheInitialisationRetried)
{
    // A token the backend already counts as expired, while the record says
    // it has an hour left.
    standin.configure (R"({"accessTokenLifetimeSeconds":0})");
    const auto tokens = signedInGoogleUser();
    // The lifetime is set back before the editor starts, so the token the refresh brings is a
    // working one.
    standin.configure (R"({"accessTokenLifetimeSeconds":3600})");
    // Without a refresh token no refresh could be tried.
    ASSERT_FALSE (tokens.refreshToken.empty());

    LogReader log;
    ViewRef editor (makeEditor (roots));

    auto* tabs = tabsOf (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));

    const auto initialisations = standin.requestsTo ("/api/user/initialize");
    // Exactly two initialisations: a 401, then a 200 after a single token exchange.
    ASSERT_EQ (initialisations.size(), 2);
    EXPECT_EQ (static_cast<int> (initialisations[0]["status"]), 401);
    EXPECT_EQ (static_cast<int> (initialisations[1]["status"]), 200);
    EXPECT_EQ (standin.requestsTo ("/api/auth/token-exchange").size(), 1);

    const auto stored = roots.store->loadToken (OAuthProvider::google);
    ASSERT_TRUE (stored.has_value());
    // The refresh replaced the stored access token.
    EXPECT_NE (stored->accessToken, tokens.accessToken);
    EXPECT_EQ (getProcessSession().accessToken, stored->accessToken) << "later editors adopt the working token";
    EXPECT_EQ (log.count ("Backend refused the access token (401), refreshing it once"), 1);
}

//==============================================================================
namespace
{
/** The alert window with that title on the desktop, or null. */
juce::AlertWindow* openAlert (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); alert != nullptr && alert->getName() == title)
            return alert;
    return nullptr;
}

// Counts every alert window on the desktop, whatever its title.
int openAlerts()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        count += dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr ? 1 : 0;
    return count;
}

// One box to reach. The settings and an optional fault steer the backend there, and resendFrom
// names a box whose resend button is clicked first.
struct BoxCase
{
    const char* title;
    const char* settings;        // the stand-in backend's
    const char* fault;           // a fault of one request, or null
    const char* resendFrom;      // the box whose "Resend Email" leads to this one, or null
};
} // namespace

TEST_F (SessionStart, TheSessionsBoxesCloseWithTheirEditorAndLeaveTheNextOneUsable)
{
    // A minimum version of "99" is above the plugin's and forces the update box. The two mail
    // boxes follow a resend that either works or fails with 500.
    const BoxCase cases[] {
        { "Update Required", "{}",
          R"({"path":"/api/user/initialize","count":1,"status":200,"body":{"userId":"u-1","status":"active","verified":true,"tier":"free","minPluginVersion":"99"}})",
          nullptr },
        { "Email Verification Required", R"({"verified":false})", nullptr, nullptr },
        { "Email Sent", R"({"verified":false})", nullptr, "Email Verification Required" },
        { "Failed to Send", R"({"verified":false})", R"({"path":"/api/user/send-verification","count":1,"status":500,"body":{"message":"down"}})",
          "Email Verification Required" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        standin.reset();
        getProcessSession() = {};
        standin.configure (c.settings);
        if (c.fault != nullptr)
            standin.addFault (c.fault);

        TestRoots caseRoots;
        caseRoots.storeCredential (OAuthProvider::google, issueTokens (standin, "google"));

        // The product's own dialogs: real, modal alert windows.
        auto environment = caseRoots.environment();
        // With no answered dialogs in the environment, the editor is built here directly, because
        // makeEditor would put them back.
        environment.dialogs = nullptr;
        ViewRef editor (new LoginDialogJUCE (getSharedOAuthManagers(), environment));

        if (c.resendFrom != nullptr)
        {
            ASSERT_TRUE (pumpUntil ([&] { return openAlert (c.resendFrom) != nullptr; }));
            // The resend on the first box leads to the box under test.
            openAlert (c.resendFrom)->triggerButtonClick ("Resend Email");
        }

        ASSERT_TRUE (pumpUntil ([&] { return openAlert (c.title) != nullptr; }));
        EXPECT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

        // Releasing the editor while its box is still open and modal is what each case checks.
        editor.releaseNow();

        EXPECT_EQ (openAlerts(), 0) << "no box outlives its editor";
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0)
            << "a box left modal would swallow the next editor's clicks";

        // The next editor's sign-in screen takes clicks.
        getProcessSession() = {};
        TestRoots nextRoots;
        ViewRef next (makeEditor (nextRoots));
        auto* google = childNamed (*next, "googleLoginButton");
        ASSERT_NE (google, nullptr);
        // A modal box left behind would block this button.
        EXPECT_FALSE (google->isCurrentlyBlockedByAnotherModalComponent());
    }
    // The last case's session must not reach the next test.
    getProcessSession() = {};
}

TEST_F (SessionStart, ARefusedTokenWhoseRefreshFailedOnlyForNowKeepsItsCredential)
{
    // A refresh the provider refuses for good signs the user out as a refused
    // restore does: no error text, the credential gone. Anything else fails
    // only for now and keeps the credential.
    const struct { const char* refreshFault; bool credentialKept; const char* status; } cases[] {
        { R"({"status":503,"body":{"error":"temporarily_unavailable"}})", true, "Authentication error: " },
        { R"({"status":503,"body":{"message":"Service Unavailable"}})", true, "Authentication error: " },
        { R"({"status":200,"body":{"token_type":"Bearer"}})", true, "Authentication error: " },
        { R"({"status":401,"body":{"error":"invalid_client"}})", true, "Authentication error: " },
        { R"({"drop":true})", true, "Authentication error: " },
        { R"({"status":400,"body":{"error":"invalid_grant","error_description":"Token has been expired or revoked."}})", false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.refreshFault);
        standin.reset();
        getProcessSession() = {};
        TestRoots caseRoots;
        caseRoots.storeCredential (OAuthProvider::google, issueTokens (standin, "google"));

        // The first initialise is refused, so the editor refreshes, and the refresh fault decides
        // what follows.
        standin.addFault (R"({"path":"/api/user/initialize","count":1,"status":401,"body":{"message":"expired"}})");
        auto fault = juce::JSON::parse (c.refreshFault);
        fault.getDynamicObject()->setProperty ("path", "/api/auth/token-exchange");
        fault.getDynamicObject()->setProperty ("count", 1);
        standin.addFault (juce::JSON::toString (fault, true).toStdString());

        ViewRef editor (makeEditor (caseRoots));

        ASSERT_TRUE (pumpUntil ([&] { return showsSignInButtons (*editor); }));
        // An empty expected prefix marks the final refusal, where the status line must show no
        // text.
        if (*c.status == 0)
        {
            EXPECT_EQ (visibleStatus (*editor), "");
        }
        else
        {
            EXPECT_TRUE (visibleStatus (*editor).startsWith (c.status)) << visibleStatus (*editor);
        }
        // A failed refresh is not tried a second time.
        EXPECT_EQ (standin.requestsTo ("/api/auth/token-exchange").size(), 1);
        EXPECT_EQ (caseRoots.store->loadToken (OAuthProvider::google).has_value(), c.credentialKept);
        EXPECT_EQ (getProcessSession().valid, c.credentialKept);
    }
    // Leaves no process session for later tests.
    getProcessSession() = {};
}
} // namespace sessionstarttests
