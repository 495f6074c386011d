// The session start: the process session, the connecting display, the user's
// initialisation at the backend and where its answer leads: the update notice,
// the e-mail verification, the pages, or the sign-in screen with an error.

#include "LoginDialogJUCE.h"

#include "AboutView.h"
#include "AccountView.h"
#include "BackendClient.h"
#include "FileManagerView.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "OptionsView.h"
#include "PageFrame.h"
#include "PluginSettings.h"
#include "PluginVersion.h"
#include "ProcessSession.h"
#include "ProjectListView.h"
#include "RefreshOnUnauthorised.h"
#include "SessionFiles.h"
#include "SessionTexts.h"
#include "VersionCompare.h"

#include <cstdio>

namespace
{
constexpr const char* pluginVersion = QM_PLUGIN_VERSION;

juce::Colour connectingTextColour (bool dark) { return juce::Colour (dark ? 0xFFD3D3D3 : 0xFF555555); }
juce::Colour tipsTextColour (bool dark)       { return juce::Colour (dark ? 0xFFA8B1C3 : 0xFF808080); }
juce::Colour errorTextColour (bool dark)      { return juce::Colour (dark ? 0xFFFF6B6B : 0xFFFF0000); }

std::string fixedSix (double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.6f", value);
    return text;
}
} // namespace

//==============================================================================
void LoginDialogJUCE::postFirstMessage()
{
    // The session never starts inside the constructor: only once the host has
    // the editor. The choice is made now.
    const auto refreshFirst = pendingRefresh;

    // The choice was captured when the message was posted, so a later change to pendingRefresh
    // cannot switch paths. The copied alive flag makes the message do nothing if the editor has
    // gone before it runs.
    juce::MessageManager::callAsync ([this, alive = aliveFlag, refreshFirst]
    {
        if (! alive->load())
            return;

        // A restored session goes through attemptTokenRefresh, which reaches onSessionReady itself
        // once the refresh succeeds. A fresh sign-in goes straight to onSessionReady.
        if (refreshFirst)
            attemptTokenRefresh();
        else
            onSessionReady();
    });
}

// Copies the dialog's current credentials into the process-wide session record and marks it valid,
// so a later editor in the same process can reuse them.
void LoginDialogJUCE::saveProcessSession()
{
    auto& session = getProcessSession();
    session.provider = provider.toStdString();
    session.accessToken = accessToken.toStdString();
    session.userId = userId.toStdString();
    session.email = email.toStdString();
    session.valid = true;

    // The stored record knows when this token runs out, so that a later
    // editor can judge it as it would judge the record.
    const auto stored = tokenStorage->loadToken (providerIndexFromName (provider));
    // The expiry is copied only when the stored record holds this very token. With no record, or a
    // record for a different token, the session gets expiresAt 0.
    session.expiresAt = stored.has_value() && stored->accessToken == session.accessToken ? stored->expiresAt : 0;

    Logger::getInstance().info ("Process session saved for: " + session.email);
}

// Common end point of a fresh sign-in and a successful refresh. The order matters: the credentials
// must be saved before the connecting display and the backend call, and the views must be wired
// before initializeBackendUser can report back.
void LoginDialogJUCE::onSessionReady()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    log.info ("Switching to file manager view");

    isLoggedIn = true;
    saveProcessSession();
    // Clears any return-to-login countdown and backend-error flag, so timerCallback only runs the
    // connecting branch from here on.
    resetLoginUi();
    // Stops whatever tick was running; showConnectingState starts it again for the connecting
    // countdown.
    stopTimer();
    showConnectingState();
    wireViewsAfterLogin();

    log.info ("Calling backend /api/user/initialize...");
    log.info ("Provider: " + provider.toStdString() + ", User ID: " + userId.toStdString()
              + ", Email: " + email.toStdString());

    initializeBackendUser();
}

void LoginDialogJUCE::showConnectingState()
{
    const auto now = juce::Time::currentTimeMillis();
    // Records the moment of this session start in the app-data folder, alongside the cached tier
    // read below.
    const SessionFiles files (sessionEnvironment.appDataFolder);
    files.writeLoginState (now);
    Logger::getInstance().info ("Saved login state to: " + files.loginStateFile().getFullPathName().toStdString()
                                + " (timestamp: " + std::to_string (now) + ")");

    auto& screen = signInScreen;
    // The provider column, the Apple button and Try Again are hidden so no second sign-in can
    // begin while the backend call is pending.
    screen.setProviderColumnVisible (false);
    screen.appleSignInButton.setVisible (false);
    screen.tryAgainButton.setVisible (false);

    // Twenty seconds, counted down by one each tick in timerCallback. The first text already shows
    // "20s" so the first tick can show "19s".
    connectingCountdown = 20;
    // Centred 400-pixel line at a third of the height; for example, an 800 by 600 editor gives x =
    // 200, y = 200.
    const juce::Rectangle<int> statusBounds ((getWidth() - 400) / 2, getHeight() / 3, 400, 40);
    screen.statusLabel.setText ("Connecting to server... 20s", juce::dontSendNotification);
    screen.statusLabel.setColour (juce::Label::textColourId, connectingTextColour (isDarkTheme));
    screen.statusLabel.setBounds (statusBounds);
    screen.statusLabel.setVisible (true);

    // The tier read here is the one writeCachedTier stored at a previous switchToFileManagerView,
    // so a first-ever session decides from whatever readCachedTier returns with no cache.
    if (SessionFiles::showsUpgradeTips (files.readCachedTier()))
    {
        screen.tipIndex = 0;
        screen.tipsLabel.setText (sessiontexts::upsellTips()[0], juce::dontSendNotification);
        screen.tipsLabel.setColour (juce::Label::textColourId, tipsTextColour (isDarkTheme));
        // The tips line sits 50 pixels below the status line, with the same x and width and a
        // height of 40.
        screen.tipsLabel.setBounds (statusBounds.translated (0, 50).withHeight (40));
        screen.tipsLabel.setVisible (true);
    }

    // The one-second tick drives both the countdown text and the tip rotation in timerCallback.
    startTimer (1000);
}

void LoginDialogJUCE::wireViewsAfterLogin()
{
    // Without the Files page nothing is wired, including the Projects page hooks below.
    if (fileManagerView == nullptr)
        return;

    // Lets the Files page ask for a new token. If the editor is gone, done still gets an empty
    // string so the requester is not left waiting.
    fileManagerView->onTokenRefreshRequested = [this, alive = aliveFlag] (std::function<void (const std::string&)> done)
    {
        if (! alive->load())
        {
            done ({});
            return;
        }
        refreshTokenForFileView (std::move (done));
    };

    if (projectListView != nullptr)
    {
        // The Projects page gets the credentials at once. Its hooks link it to the Files page: a
        // change on the Projects page reloads the Files page's projects, and projects loaded by
        // the Files page are forwarded to the Projects page.
        projectListView->setCredentials (provider.toStdString(), accessToken.toStdString(),
                                         userId.toStdString(), email.toStdString());
        projectListView->onProjectsChanged = [this] { reloadFileViewProjects(); };

        fileManagerView->onProjectsLoaded = [this, alive = aliveFlag] (const std::vector<backend::ProjectSummary>& projects)
        {
            // The forward is skipped after the editor is destroyed, because the callback may
            // outlive it.
            if (alive->load())
                forwardProjectsToProjectList (projects);
        };
    }

    // The Files page gets the credentials, and starts listing with them, only
    // once the version and verification gates have let the session through
    // (switchToFileManagerView).
}

// Hands three pieces to backend::runWithOneRefresh: the attempt with a given token, the refresh
// whose log line names a 401 refusal, and a final failure handler leading to onBackendInitFailure.
// The token the refresh produces is the one passed back into attempt.
void LoginDialogJUCE::initializeBackendUser()
{
    // Kept so the attempt can tell the first try from a retry carrying a refreshed token.
    const auto firstToken = accessToken.toStdString();

    auto attempt = [this, alive = aliveFlag, firstToken] (const std::string& token,
                                                          std::function<void (const backend::ErrorResponse&)> onError)
    {
        if (! alive->load() || backendClient == nullptr)
            return;

        // A retry carries the refreshed token: later editors and the
        // Projects page's own requests use that one.
        if (token != firstToken)
        {
            Logger::getInstance().info ("Retrying backend /api/user/initialize with the refreshed token");
            // By this point refreshTokenForFileView has already stored the new token in
            // accessToken, and saveProcessSession reads that member.
            saveProcessSession();
            if (projectListView != nullptr)
                projectListView->setCredentials (provider.toStdString(), token, userId.toStdString(), email.toStdString());
        }

        // Success goes to onBackendInitSuccess. Errors go to the onError handed in by
        // runWithOneRefresh, which decides between the refresh and the final failure.
        backendClient->initializeUser (provider.toStdString(), token, email.toStdString(), {},
                                       [this, alive] (const backend::InitializeResponse& response)
                                       {
                                           if (alive->load())
                                               onBackendInitSuccess (response);
                                       },
                                       [alive, onError] (const backend::ErrorResponse& error)
                                       {
                                           if (alive->load())
                                               onError (error);
                                       });
    };

    auto refresh = [this, alive = aliveFlag] (std::function<void (const std::string&)> done)
    {
        if (! alive->load())
            return;

        Logger::getInstance().info ("Backend refused the access token (401), refreshing it once");
        // Uses the same refresh path as the Files page; an empty token in done marks a failed
        // refresh.
        refreshTokenForFileView (std::move (done));
    };

    backend::runWithOneRefresh (firstToken, std::move (attempt), std::move (refresh),
                                [this, alive = aliveFlag] (const backend::ErrorResponse& error)
                                {
                                    if (alive->load())
                                        onBackendInitFailure (error);
                                });
}

//==============================================================================
void LoginDialogJUCE::onBackendInitSuccess (const backend::InitializeResponse& response)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    log.info ("Backend initialization SUCCESS!");
    log.info ("User ID: " + capForLog (response.userId) + ", Status: " + capForLog (response.status)
              + ", Verified: " + (response.verified ? "yes" : "no"));

    if (response.quota.has_value())
        log.info ("Quota: " + fixedSix (response.quota->used) + " MB used of " + fixedSix (response.quota->total) + " MB total");

    // Version gate: an empty minimum skips the check. Below the minimum, the update dialog is
    // shown and the method returns, so neither the pages nor the latest-version notice are
    // reached.
    if (! response.minPluginVersion.empty() && version::isVersionBelow (pluginVersion, response.minPluginVersion))
    {
        log.warn (std::string ("Plugin version ") + pluginVersion + " is below minimum " + capForLog (response.minPluginVersion)
                  + " \xe2\x80\x94 blocking access");
        showUpdateRequiredDialog (response.minPluginVersion);
        return;
    }

    // Read later by switchToFileManagerView to decide whether the About page shows an update
    // notice.
    latestPluginVersion = response.latestPluginVersion;

    // Only a verified account reaches the pages; any other account gets the verification dialog.
    if (response.verified)
        switchToFileManagerView (response);
    else
        onEmailNotVerified (response);
}

void LoginDialogJUCE::endConnectingDisplay()
{
    // A zero countdown makes timerCallback skip its connecting branch; both connecting lines are
    // hidden.
    connectingCountdown = 0;
    signInScreen.statusLabel.setVisible (false);
    signInScreen.tipsLabel.setVisible (false);
}

void LoginDialogJUCE::showUpdateRequiredDialog (const std::string& minimumVersion)
{
    endConnectingDisplay();

    SessionDialogs::Box box;
    box.icon = SessionDialogs::Icon::warning;
    box.title = "Update Required";
    box.message = sessiontexts::updateRequiredMessage (pluginVersion, minimumVersion).toStdString();
    // One button only, and the callback ignores which result it gets, so every way of closing this
    // box opens the download page and signs out.
    box.buttons = { "Download Update" };

    sessionEnvironment.dialogs->show (box, [this, alive = aliveFlag] (int)
    {
        if (! alive->load())
            return;

        sessionEnvironment.dialogs->openInBrowser (sessiontexts::downloadPageUrl);
        performLogout();
    });
}

void LoginDialogJUCE::onEmailNotVerified (const backend::InitializeResponse& response)
{
    // The flag and the user id are copied by value and the dialog is shown on a later turn of the
    // loop, after this backend callback has returned.
    juce::MessageManager::callAsync ([this, alive = aliveFlag, sent = response.verificationSent, responseUserId = response.userId]
    {
        if (alive->load())
            showEmailVerificationDialog (sent, responseUserId);
    });
}

void LoginDialogJUCE::showEmailVerificationDialog (bool verificationSent, const std::string& responseUserId)
{
    // Stops the countdown and hides the tips but leaves the status label as it is.
    connectingCountdown = 0;
    signInScreen.tipsLabel.setVisible (false);

    SessionDialogs::Box box;
    box.title = "Email Verification Required";
    box.message = sessiontexts::verificationMessage (verificationSent, email).toStdString();
    // onVerificationDialogResult treats result 1 as the resend request; any other result signs
    // out.
    box.buttons = { "OK", "Resend Email" };

    sessionEnvironment.dialogs->show (box, [this, alive = aliveFlag, responseUserId] (int result)
    {
        if (alive->load())
            onVerificationDialogResult (result, responseUserId);
    });
}

void LoginDialogJUCE::onVerificationDialogResult (int result, const std::string& responseUserId)
{
    // OK, any other result, or no backend client ends in performLogout without sending anything.
    if (result != 1 || backendClient == nullptr)
    {
        performLogout();
        return;
    }

    // Defers a result box to the message loop, copying the box so it outlives the callback that
    // built it.
    auto showLater = [this, alive = aliveFlag] (SessionDialogs::Box box)
    {
        juce::MessageManager::callAsync ([this, alive, box]
        {
            if (alive->load())
                showVerificationEmailResult (box);
        });
    };

    backendClient->sendVerificationEmail (provider.toStdString(), accessToken.toStdString(), responseUserId,
                                          email.toStdString(), {},
                                          [this, alive = aliveFlag, showLater] (bool sent)
                                          {
                                              if (! alive->load())
                                                  return;

                                              SessionDialogs::Box box;
                                              if (sent)
                                              {
                                                  box.title = "Email Sent";
                                                  box.message = ("A new verification link has been sent to " + email).toStdString();
                                              }
                                              else
                                              {
                                                  box.icon = SessionDialogs::Icon::warning;
                                                  box.title = "Failed to Send";
                                                  box.message = "Could not send verification email. Please try again later.";
                                              }
                                              // Success, a false result and an error reply all end
                                              // in a box. Once that box is dismissed,
                                              // showVerificationEmailResult signs out, so a resend
                                              // never leads into the pages.
                                              showLater (box);
                                          },
                                          [alive = aliveFlag, showLater] (const backend::ErrorResponse& error)
                                          {
                                              if (! alive->load())
                                                  return;

                                              SessionDialogs::Box box;
                                              box.icon = SessionDialogs::Icon::warning;
                                              box.title = "Failed to Send";
                                              // The server's error message is appended to the text
                                              // as received.
                                              box.message = "Could not send verification email: " + error.message;
                                              showLater (box);
                                          });
}

void LoginDialogJUCE::showVerificationEmailResult (const SessionDialogs::Box& box)
{
    // Dismissing any result box signs out; the user signs in again after verifying.
    sessionEnvironment.dialogs->show (box, [this, alive = aliveFlag] (int)
    {
        if (alive->load())
            performLogout();
    });
}

//==============================================================================
void LoginDialogJUCE::switchToFileManagerView (const backend::InitializeResponse& response)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    endConnectingDisplay();

    // Caches the tier so the next connecting display can decide whether to show upgrade tips.
    SessionFiles (sessionEnvironment.appDataFolder).writeCachedTier (response.tier);

    // Without a quota in the reply the pages show a 200 MB limit with 0 MB used.
    const auto limitMB = response.quota.has_value() ? response.quota->total : 200.0;
    const auto usedMB = response.quota.has_value() ? response.quota->used : 0.0;

    const auto providerName = provider.toStdString();
    const auto token = accessToken.toStdString();

    if (fileManagerView != nullptr)
    {
        // Credentials go in before the quota, the status and the listing calls, which need them
        // for their own requests.
        fileManagerView->setOAuthCredentials (providerName, token, userId.toStdString(), email.toStdString());
        fileManagerView->setStorageQuota (limitMB, usedMB);
        fileManagerView->updateSignedInStatus();
        fileManagerView->populateFileTreeFromAzure ("both");
        fileManagerView->loadProjects();
    }

    // The update notice needs a non-empty latest version that is above this build; the minimum
    // check has already passed at this point.
    if (aboutView != nullptr && ! latestPluginVersion.empty() && version::isVersionBelow (pluginVersion, latestPluginVersion))
        aboutView->setUpdateAvailable (latestPluginVersion);

    if (projectListView != nullptr)
    {
        projectListView->setStorageUsage (limitMB, usedMB);
        // Invitations are fetched only when the Projects page exists, because the result is handed
        // straight to it.
        prefetchInvitations();
    }

    if (accountView != nullptr)
    {
        accountView->setCredentials (providerName, token);
        accountView->setUserInfo (email.toStdString(), providerName, userId.toStdString());
        accountView->setStorageUsage (usedMB, limitMB);
        accountView->setPlanInfo (response.tier, response.projectCount, response.pendingInvitations);
        accountView->setStorageRegion (response.storageRegion);
    }

    if (optionsView != nullptr)
    {
        // The options hooks are set only now, once a session is through the gates.
        optionsView->onLayoutChanged = [this] { applySavedWindowSize(); };
        optionsView->onResetToDefault = [this] { resetFileViewFolderStates(); };
    }

    if (pageFrame != nullptr)
    {
        pageFrame->tabs->setVisible (true);

        const auto width = PluginSettings::windowWidth;
        const auto height = PluginSettings::windowHeight;
        // The saved window size from PluginSettings is applied to the editor first, then reported
        // to the host.
        setBoundsFromHostSize (width, height);

        if (plugFrame != nullptr)
        {
            // A VST3 ViewRect is left, top, right, bottom, so a rectangle from 0,0 to width,height
            // describes the full size.
            Steinberg::ViewRect hostRect (0, 0, width, height);
            // Asks the host frame to resize its window to match the new editor bounds.
            plugFrame->resizeView (this, &hostRect);
            log.info ("Notified host of resize to " + std::to_string (width) + "x" + std::to_string (height));
        }
    }

    log.info ("Switched to file manager view");
}

void LoginDialogJUCE::prefetchInvitations()
{
    backendClient->listInvitations (provider.toStdString(), accessToken.toStdString(),
                                    [alive = aliveFlag, projects = projectListView] (const std::vector<backend::InvitationSummary>& invitations)
                                    {
                                        if (! alive->load())
                                            return;

                                        // The result is handed to the Projects page on the message
                                        // loop. The page pointer and the invitation list are
                                        // copied into the deferred call.
                                        juce::MessageManager::callAsync ([alive, projects, invitations]
                                        {
                                            if (alive->load())
                                                projects->setInvitations (invitations);
                                        });
                                    },
                                    [] (const backend::ErrorResponse& error)
                                    {
                                        // A failed fetch is only logged; the Projects page keeps
                                        // whatever invitations it had.
                                        Logger::getInstance().error ("Pre-fetch invitations failed: " + capForLog (error.message));
                                    });
}

//==============================================================================
void LoginDialogJUCE::onBackendInitFailure (const backend::ErrorResponse& error)
{
    // The message is passed through capForLog before logging; the status code is logged as a
    // number.
    Logger::getInstance().error ("Backend initialization FAILED: " + capForLog (error.message) + " (status: "
                                 + std::to_string (error.statusCode) + ")");

    // Refused even after one refresh: the credential can never work again.
    if (error.statusCode == 401)
        forgetRefusedCredential();

    // The error is copied into the deferred call, so the screen change happens after the backend
    // callback has returned.
    juce::MessageManager::callAsync ([this, alive = aliveFlag, error]
    {
        if (alive->load())
            showBackendError (error);
    });
}

void LoginDialogJUCE::forgetRefusedCredential()
{
    // Without a provider name there is no stored record to pick, so nothing is deleted.
    if (provider.isEmpty())
        return;

    tokenStorage->deleteToken (providerIndexFromName (provider));

    auto& session = getProcessSession();
    // The process session is cleared only if it still holds the refused token; a record holding a
    // different token is kept.
    if (session.accessToken == accessToken.toStdString())
        session = {};

    Logger::getInstance().info ("Backend refused the credential, deleted it for provider: " + provider.toStdString());
}

// Returns to the sign-in screen with the error text. backendErrorShowing keeps that text through
// idle ticks until the user clicks a provider button or Try Again.
void LoginDialogJUCE::showBackendError (const backend::ErrorResponse& error)
{
    JUCE_ASSERT_MESSAGE_THREAD

    connectingCountdown = 0;

    auto& screen = signInScreen;
    screen.tipsLabel.setVisible (false);

    // Signed out: the layout and dropped files follow the sign-in screen.
    isLoggedIn = false;
    if (pageFrame != nullptr)
        pageFrame->tabs->setVisible (false);

    screen.statusLabel.setText (sessiontexts::backendErrorText (error), juce::dontSendNotification);
    screen.statusLabel.setColour (juce::Label::textColourId, errorTextColour (isDarkTheme));
    screen.statusLabel.setVisible (true);
    // timerCallback's idle branch checks this flag, so it re-enables the buttons instead of
    // resetting the screen and wiping the message.
    backendErrorShowing = true;

    screen.setProviderColumnVisible (true);
    setProviderButtonsEnabled (true);
    // Re-runs the layout now that the provider column is visible again and the tabs are hidden.
    resized();
}
