// The sign-in screen's idle state and the editor's one-second tick.

#include "LoginDialogJUCE.h"

// Clears the return-to-login countdown and its message before showing idle, so a tick that follows
// finds nothing left to count.
void LoginDialogJUCE::resetLoginUi()
{
    JUCE_ASSERT_MESSAGE_THREAD

    returnToLoginCountdown = 0;
    returnToLoginMessage.clear();

    signInScreen.showIdleState();
}

void LoginDialogJUCE::setProviderButtonsEnabled (bool enabled)
{
    signInScreen.setProviderButtonsEnabled (enabled);
}

void LoginDialogJUCE::timerCallback()
{
    if (connectingCountdown > 0)
    {
        --connectingCountdown;
        // Decremented before the text is set, so a count of 2 shows "1s" and then the bare text
        // once it reaches 0.
        signInScreen.statusLabel.setText (connectingCountdown > 0 ? "Connecting to server... " + juce::String (connectingCountdown) + "s"
                                                     : juce::String ("Connecting to server..."),
                             juce::dontSendNotification);
        return;
    }

    if (returnToLoginCountdown > 0)
    {
        // Shown before the decrement, so a count of 3 shows 3s, 2s, 1s, and the tick after that
        // takes the reset below.
        signInScreen.statusLabel.setText (returnToLoginMessage + juce::String (returnToLoginCountdown) + "s", juce::dontSendNotification);
        --returnToLoginCountdown;
        return;
    }

    resetLoginUi();
}
