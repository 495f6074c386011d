// The sign-in screen's behaviour: the provider buttons, the hand-over of a
// sign-in's result, the return to the buttons after a failure, the editor's
// one-second tick, the token refresh of a restored session and the refresh the
// Files page asks for. The decisions themselves are in SignInRules.

#include "LoginDialogJUCE.h"

#include "FileManagerView.h"
#include "Logger.h"
#include "PageFrame.h"
#include "ProcessSession.h"
#include "RefreshedTokens.h"
#include "SessionTexts.h"
#include "SignInRules.h"

namespace
{
std::string providerNameOf (OAuthProvider provider)
{
    // Used only to name the provider in log lines.
    return TokenStorage::providerToString (provider);
}

juce::Colour restoringTextColour (bool dark)
{
    // Uses the same colour constants as the connecting text in the session file.
    return juce::Colour (dark ? 0xFFD3D3D3 : 0xFF555555);
}
} // namespace

//==============================================================================
void LoginDialogJUCE::wireSignInButtons()
{
    auto& screen = signInScreen;
    // Each button passes its display name, provider, manager and itself, so onSignInClicked can
    // relabel the button that was pressed.
    screen.googleLoginButton.onClick = [this] { onSignInClicked ("Google", OAuthProvider::google, googleOAuth, signInScreen.googleLoginButton); };
    screen.microsoftLoginButton.onClick = [this] { onSignInClicked ("Microsoft", OAuthProvider::microsoft, microsoftOAuth, signInScreen.microsoftLoginButton); };
    screen.githubLoginButton.onClick = [this] { onSignInClicked ("GitHub", OAuthProvider::github, githubOAuth, signInScreen.githubLoginButton); };
    screen.discordLoginButton.onClick = [this] { onSignInClicked ("Discord", OAuthProvider::discord, discordOAuth, signInScreen.discordLoginButton); };
    screen.tryAgainButton.onClick = [this] { resetLoginUi(); };
    // The Apple button starts no sign-in; it only shows an information box.
    screen.appleSignInButton.onClick = []
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Sign in with Apple",
                                                "Apple sign-in is coming soon.");
    };
}

void LoginDialogJUCE::onSignInClicked (const std::string& displayName, OAuthProvider providerType,
                                       std::shared_ptr<OAuthManager> manager, IconTextButton& button)
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("Sign in with " + displayName + " button clicked");

    // Clears a backend error left from a failed session start before a new attempt begins.
    if (backendErrorShowing)
        resetLoginUi();

    // All provider buttons are disabled and the pressed one reads "Signing in..." until
    // handleOAuthResult re-enables them.
    setProviderButtonsEnabled (false);
    button.text = "Signing in...";
    button.repaint();

    if (manager == nullptr)
        return;

    // Lower-cased display name, for example "GitHub" becomes "github". It becomes the provider
    // member that providerIndexFromName later maps back.
    const auto providerName = juce::String (displayName).toLowerCase().toStdString();

    // The result is checked against the alive flag twice: once when the provider calls back, and
    // again on the deferred turn of the loop.
    manager->authenticate ([this, alive = aliveFlag, displayName, providerName, providerType] (const OAuthResult& result)
    {
        if (! alive->load())
            return;

        // Handled on a later turn of the loop, never inside the provider's call.
        juce::MessageManager::callAsync ([this, alive, displayName, providerName, providerType, result]
        {
            if (alive->load())
                handleOAuthResult (result, displayName, providerName, providerType);
        });
    });
}

void LoginDialogJUCE::handleOAuthResult (const OAuthResult& result, const std::string& displayName,
                                         const std::string& providerName, OAuthProvider providerType)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    // Re-enabled for success and failure alike; on success onSessionReady hides the column anyway.
    setProviderButtonsEnabled (true);

    if (result.success)
    {
        log.info (displayName + " OAuth authentication successful!");
        log.info ("User: " + result.email + " (ID: " + result.userId + ")");
        log.info ("Access token received, expires in " + std::to_string (result.expiresIn) + " seconds");

        // The members are set before saveTokenToStore and onSessionReady, which read them through
        // saveProcessSession.
        email = juce::String (result.email);
        provider = juce::String (providerName);
        userId = juce::String (result.userId);
        accessToken = juce::String (result.accessToken);

        saveTokenToStore (result, providerType);
        onSessionReady();
        return;
    }

    log.error (displayName + " OAuth authentication failed: " + result.errorMessage);

    // The message text comes from SignInRules. The countdown starts at 5 and is ticked down by
    // timerCallback.
    returnToLoginMessage = signin::returnToLoginMessageFor (result.errorMessage);
    returnToLoginCountdown = 5;

    // The seconds are appended straight to the message, for example message M shows as "M5s".
    signInScreen.statusLabel.setText (returnToLoginMessage + "5s", juce::dontSendNotification);
    signInScreen.statusLabel.setVisible (true);
    signInScreen.tryAgainButton.setVisible (true);

    resized();
    startTimer (1000);
}

void LoginDialogJUCE::saveTokenToStore (const OAuthResult& result, OAuthProvider providerType)
{
    // A failed save is only logged; the session still goes ahead with the in-memory token.
    const auto saved = tokenStorage->saveToken (result, providerType);
    Logger::getInstance().info ("Saved token to Keychain for " + providerNameOf (providerType) + ": "
                                + (saved ? "success" : "failed"));
}

//==============================================================================
void LoginDialogJUCE::resetLoginUi()
{
    JUCE_ASSERT_MESSAGE_THREAD

    returnToLoginCountdown = 0;
    returnToLoginMessage.clear();
    backendErrorShowing = false;

    signInScreen.showIdleState();
}

void LoginDialogJUCE::setProviderButtonsEnabled (bool enabled)
{
    signInScreen.setProviderButtonsEnabled (enabled);
}

// Ticks are handled by priority: the connecting countdown first, then the return-to-login
// countdown, then the idle state.
void LoginDialogJUCE::timerCallback()
{
    auto& statusLabel = signInScreen.statusLabel;

    if (connectingCountdown > 0)
    {
        --connectingCountdown;
        // For example, 20 becomes 19 and shows "19s"; once the count reaches 0 the text drops the
        // seconds.
        statusLabel.setText (connectingCountdown > 0 ? "Connecting to server... " + juce::String (connectingCountdown) + "s"
                                                     : juce::String ("Connecting to server..."),
                             juce::dontSendNotification);

        auto& tipsLabel = signInScreen.tipsLabel;
        // The tips rotate when the count is a multiple of four: 16, 12, 8, 4 and 0. The index
        // wraps around the size of the tips list.
        if (tipsLabel.isVisible() && connectingCountdown % 4 == 0)
        {
            const auto& tips = sessiontexts::upsellTips();
            signInScreen.tipIndex = (signInScreen.tipIndex + 1) % tips.size();
            tipsLabel.setText (tips[signInScreen.tipIndex], juce::dontSendNotification);
        }
        return;
    }

    if (returnToLoginCountdown > 0)
    {
        // The text is shown before the decrement. Starting at 5, the ticks show 5s, 4s, 3s, 2s and
        // 1s, and the sixth tick reaches the idle branch and resets the screen.
        statusLabel.setText (returnToLoginMessage + juce::String (returnToLoginCountdown) + "s", juce::dontSendNotification);
        --returnToLoginCountdown;
        return;
    }

    // A failed session start's text stays until the user acts; the buttons
    // are reset as on every idle tick.
    if (backendErrorShowing)
        setProviderButtonsEnabled (true);
    else
        resetLoginUi();
}

//==============================================================================
std::shared_ptr<OAuthManager> LoginDialogJUCE::providerObjectFor (OAuthProvider providerType) const
{
    // Microsoft, GitHub and Discord have their own managers. Google, Apple and Facebook all fall
    // through to googleOAuth.
    switch (providerType)
    {
        case OAuthProvider::microsoft: return microsoftOAuth;
        case OAuthProvider::github:    return githubOAuth;
        case OAuthProvider::discord:   return discordOAuth;
        case OAuthProvider::google:
        case OAuthProvider::apple:
        case OAuthProvider::facebook:  break;
    }
    return googleOAuth;
}

void LoginDialogJUCE::attemptTokenRefresh()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("Attempting token refresh for provider: " + providerNameOf (pendingRefreshProvider)
                                + " (attempt " + std::to_string (refreshRetryCount + 1) + "/"
                                + std::to_string (signin::maxRefreshAttempts) + ")");

    auto& screen = signInScreen;
    screen.setProviderColumnVisible (false);

    // The first attempt and the retries get different texts, chosen by refreshRetryCount.
    screen.statusLabel.setText (refreshRetryCount == 0 ? "Restoring session..." : "Retrying session restore...",
                                juce::dontSendNotification);
    screen.statusLabel.setColour (juce::Label::textColourId, restoringTextColour (isDarkTheme));
    screen.statusLabel.setVisible (true);
    layOutRestoringStatus();

    const auto manager = providerObjectFor (pendingRefreshProvider);
    const auto providerType = pendingRefreshProvider;
    // Cleared before the request starts, so a later postFirstMessage starts a normal session
    // instead of another refresh.
    pendingRefresh = false;

    if (manager == nullptr)
        return;

    // Uses the stored refresh token and provider held in the pending members. The result is
    // handled on a later turn of the loop.
    manager->refreshAccessToken (pendingRefreshToken, [this, alive = aliveFlag, providerType] (const OAuthResult& result)
    {
        if (! alive->load())
            return;

        juce::MessageManager::callAsync ([this, alive, providerType, result]
        {
            if (alive->load())
                handleTokenRefreshResult (result, providerType);
        });
    });
}

void LoginDialogJUCE::handleTokenRefreshResult (const OAuthResult& refreshed, OAuthProvider providerType)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();

    if (refreshed.success)
    {
        log.info ("Token refresh successful! New token expires in " + std::to_string (refreshed.expiresIn) + " seconds");
        // A success resets the count, so a later failure starts again from the first attempt.
        refreshRetryCount = 0;

        // What the provider does not send again (the refresh token, the user)
        // is kept from the stored record, so the next expiry can be refreshed.
        const auto stored = tokenStorage->loadToken (providerType);
        const auto result = stored.has_value() ? auth::mergeRefreshedTokens (*stored, refreshed) : refreshed;
        saveTokenToStore (result, providerType);

        accessToken = juce::String (result.accessToken);
        // The email and user id are overwritten only when the provider sends them again; otherwise
        // the restored values stay.
        if (! refreshed.email.empty())
            email = juce::String (refreshed.email);
        if (! refreshed.userId.empty())
            userId = juce::String (refreshed.userId);

        onSessionReady();
        return;
    }

    log.error ("Token refresh failed: " + refreshed.errorMessage);

    // SignInRules decides from the error text, the current attempt count and the base delay. Only
    // the retry kind carries a delayMs that is used here.
    const auto decision = signin::decideAfterRefreshFailure (refreshed.errorMessage, refreshRetryCount, refreshRetryDelayMs);

    switch (decision.kind)
    {
        case signin::RefreshDecision::Kind::retry:
        {
            // The count goes up before the delayed attempt, so that attempt's log and text read as
            // a retry.
            ++refreshRetryCount;
            log.info ("Transient error, retrying in " + std::to_string (decision.delayMs) + "ms (attempt "
                      + std::to_string (refreshRetryCount + 1) + "/" + std::to_string (signin::maxRefreshAttempts) + ")");
            signInScreen.statusLabel.setText ("Retrying...", juce::dontSendNotification);

            juce::Timer::callAfterDelay (decision.delayMs, [this, alive = aliveFlag]
            {
                if (alive->load())
                    attemptTokenRefresh();
            });
            return;
        }

        case signin::RefreshDecision::Kind::giveUpPermanent:
            log.info ("Permanent auth error, showing login screen");
            break;

        case signin::RefreshDecision::Kind::giveUpExhausted:
            log.info ("Max retries exhausted, showing login screen");
            break;
    }

    // Both give-up kinds end the same way; they differ only in their log line.
    giveUpTokenRefresh (providerType);
}

void LoginDialogJUCE::giveUpTokenRefresh (OAuthProvider providerType)
{
    refreshRetryCount = 0;
    // The stored token is deleted, so the next editor will not try to restore it again.
    tokenStorage->deleteToken (providerType);

    email.clear();
    provider.clear();
    userId.clear();
    accessToken.clear();
    isLoggedIn = false;

    auto& screen = signInScreen;
    screen.statusLabel.setVisible (false);
    screen.setProviderColumnVisible (true);

    setProviderButtonsEnabled (true);
    resized();
    // With both countdowns at zero and no error flagged, each tick from here runs the idle reset.
    startTimer (1000);
}

void LoginDialogJUCE::layOutRestoringStatus()
{
    // The layout places only the tabs while a session is being restored; the
    // restoring texts go where the connecting display puts its line.
    signInScreen.statusLabel.setBounds ((getWidth() - 400) / 2, getHeight() / 3, 400, 40);
}

// Each early failure calls callback with an empty string. On success the callback gets the merged
// new access token; if the editor goes away mid-request, no call is made.
void LoginDialogJUCE::refreshTokenForFileView (std::function<void (const std::string&)> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! aliveFlag->load())
    {
        callback ({});
        return;
    }

    const auto providerType = providerIndexFromName (provider);
    const auto stored = tokenStorage->loadToken (providerType);

    // Without a stored record or a refresh token there is nothing to refresh with.
    if (! stored.has_value() || stored->refreshToken.empty())
    {
        callback ({});
        return;
    }

    const auto manager = providerObjectFor (providerType);
    if (manager == nullptr)
    {
        callback ({});
        return;
    }

    manager->refreshAccessToken (stored->refreshToken,
                                 [this, alive = aliveFlag, providerType, callback, record = *stored] (const OAuthResult& refreshed)
    {
        if (! alive->load())
            return;

        juce::MessageManager::callAsync ([this, alive, providerType, callback, record, refreshed]
        {
            if (! alive->load())
                return;

            if (! refreshed.success)
            {
                callback ({});
                return;
            }

            // Keeps the refresh token and user fields from the record that the provider did not
            // send again.
            const auto result = auth::mergeRefreshedTokens (record, refreshed);
            saveTokenToStore (result, providerType);
            // Updating the member lets saveProcessSession and later requests use the new token, as
            // initializeBackendUser's retry does.
            accessToken = juce::String (result.accessToken);
            callback (result.accessToken);
        });
    });
}

void LoginDialogJUCE::setRefreshRetryDelayForTesting (int firstDelayMs)
{
    // Sets the base delay handed to decideAfterRefreshFailure on each refresh failure.
    refreshRetryDelayMs = firstDelayMs;
}
