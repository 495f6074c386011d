// Logout, and the full local clean-up after the backend has deleted the account.

#include "LoginDialogJUCE.h"

#include "DragCache.h"
#include "FileManagerView.h"
#include "LocalAccountData.h"
#include "Logger.h"
#include "PageFrame.h"
#include "ProcessSession.h"
#include "SessionFiles.h"

void LoginDialogJUCE::performLogout()
{
    endSession (true);
}

void LoginDialogJUCE::endSession (bool dragCacheLogoutStep)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    log.info ("Logout triggered");

    isLoggedIn = false;

    getProcessSession() = {};
    log.info ("Process session cleared");

    resetLoginUi();

    if (fileManagerView != nullptr)
        fileManagerView->clearSasCache();

    if (dragCacheLogoutStep)
        sessionEnvironment.dragCache().onLogout();

    // Only the session's provider: other providers' records stay.
    if (provider.isNotEmpty())
    {
        tokenStorage->deleteToken (providerIndexFromName (provider));
        log.info ("Cleared Keychain token for provider: " + provider.toStdString());
    }

    email.clear();
    provider.clear();
    userId.clear();
    accessToken.clear();

    if (pageFrame != nullptr)
        pageFrame->tabs->setVisible (false);

    auto& screen = signInScreen;
    screen.setProviderColumnVisible (true);
    screen.appleSignInButton.setVisible (false);
    screen.statusLabel.setVisible (false);
    screen.tryAgainButton.setVisible (false);

    resized();

    SessionFiles (sessionEnvironment.appDataFolder).deleteLoginState();

    log.info ("Logout complete - showing login screen");
    startTimer (1000);
}

void LoginDialogJUCE::performAccountDeletionCleanup()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("Account deletion \xe2\x80\x94 performing full local cleanup");
    removeLocalAccountData (sessionEnvironment);

    // The drag cache was emptied above; its logout step would write its empty
    // manifest back into the folder just deleted.
    endSession (false);
}
