// The editor's theme: the colours of its own widgets and the toggle that
// switches it. The pages colour themselves through their setters.

#include "LoginDialogJUCE.h"

#include "AboutView.h"
#include "AccountView.h"
#include "FileManagerView.h"
#include "OptionsView.h"
#include "ProjectListView.h"
#include "ThemeColours.h"
#include "ThemeState.h"

void LoginDialogJUCE::applyTheme()
{
    roundedLookAndFeel.darkMode = isDarkTheme;
    toggleLookAndFeel.darkMode = isDarkTheme;

    for (auto* button : std::initializer_list<juce::Button*> {
             &appleSignInButton, &discordLoginButton, &githubLoginButton, &googleLoginButton,
             &microsoftLoginButton, &tryAgainButton })
        applyButtonTheme (*button, isDarkTheme);
    applyThemeToggleColours (themeToggleButton, isDarkTheme);

    titleLabel.setColour (juce::Label::textColourId, ThemeColours::titleText (isDarkTheme));
    subtitleLabel.setColour (juce::Label::textColourId, ThemeColours::subtitleText (isDarkTheme));
    tipsLabel.setColour (juce::Label::textColourId, ThemeColours::tipsText (isDarkTheme));

    // The toggle draws the moon while on (dark) and the sun while off.
    themeToggleButton.setToggleState (isDarkTheme, juce::dontSendNotification);
    themeToggleButton.repaint();

    applyProviderIcons();
    repaint();
}

void LoginDialogJUCE::toggleTheme()
{
    isDarkTheme = ! isDarkTheme;

    // A failed write only loses the choice for the next editor.
    ThemeStateFile().write (isDarkTheme);

    applyTheme();

    if (fileManagerView != nullptr) fileManagerView->setDarkMode (isDarkTheme);
    if (projectListView != nullptr) projectListView->setDarkMode (isDarkTheme);
    if (accountView != nullptr)     accountView->setTheme (isDarkTheme);
    if (optionsView != nullptr)     optionsView->setTheme (isDarkTheme);
    if (aboutView != nullptr)       aboutView->setTheme (isDarkTheme);

    if (tabs != nullptr)
        for (int i = 0; i < tabs->getNumTabs(); ++i)
            tabs->setTabBackgroundColour (i, ThemeColours::tabBackground (isDarkTheme));
}
