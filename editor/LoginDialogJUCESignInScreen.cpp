// The sign-in screen's idle state and the editor's one-second tick.

#include "LoginDialogJUCE.h"

void LoginDialogJUCE::resetLoginUi()
{
    returnToLoginCountdown = 0;
    returnToLoginMessage.clear();

    statusLabel.setVisible (false);
    tryAgainButton.setVisible (false);

    setProviderButtonsEnabled (true);
}

void LoginDialogJUCE::setProviderButtonsEnabled (bool enabled)
{
    const std::pair<IconTextButton*, const char*> buttons[] {
        { &discordLoginButton, "Sign in with Discord" },
        { &googleLoginButton, "Sign in with Google" },
        { &githubLoginButton, "Sign in with GitHub" },
        { &microsoftLoginButton, "Sign in with Microsoft" } };

    for (const auto& [button, text] : buttons)
    {
        button->setEnabled (enabled);
        if (enabled)
        {
            button->text = text;
            button->repaint();
        }
    }
}

void LoginDialogJUCE::timerCallback()
{
    if (connectingCountdown > 0)
    {
        --connectingCountdown;
        statusLabel.setText (connectingCountdown > 0 ? "Connecting to server... " + juce::String (connectingCountdown) + "s"
                                                     : juce::String ("Connecting to server..."),
                             juce::dontSendNotification);
        return;
    }

    if (returnToLoginCountdown > 0)
    {
        statusLabel.setText (returnToLoginMessage + juce::String (returnToLoginCountdown) + "s", juce::dontSendNotification);
        --returnToLoginCountdown;
        return;
    }

    resetLoginUi();
}
