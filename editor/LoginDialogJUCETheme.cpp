// The editor's theme: the colours of its own widgets and the toggle that
// switches it. The pages colour themselves through their setters.

#include "LoginDialogJUCE.h"

#include "PageFrame.h"
#include "ThemeColours.h"
#include "ThemeState.h"

void LoginDialogJUCE::applyTheme()
{
    JUCE_ASSERT_MESSAGE_THREAD

    roundedLookAndFeel.darkMode = isDarkTheme;
    toggleLookAndFeel.darkMode = isDarkTheme;

    signInScreen.applyTheme (isDarkTheme);
    applyThemeToggleColours (themeToggleButton, isDarkTheme);

    // The toggle draws the moon while on (dark) and the sun while off.
    themeToggleButton.setToggleState (isDarkTheme, juce::dontSendNotification);
    themeToggleButton.repaint();

    repaint();
}

void LoginDialogJUCE::toggleTheme()
{
    JUCE_ASSERT_MESSAGE_THREAD

    isDarkTheme = ! isDarkTheme;

    // A failed write only loses the choice for the next editor.
    ThemeStateFile (sessionEnvironment.appDataFolder).write (isDarkTheme);

    applyTheme();

    if (pageFrame != nullptr)
        pageFrame->applyTheme (isDarkTheme);
}
