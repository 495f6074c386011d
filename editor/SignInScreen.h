#pragma once

#include "IconTextButton.h"
#include "RoundedLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The sign-in screen's widgets: the title, the four provider buttons (and the
    Apple button, which is never shown), the status and tips lines and "Try
    again". They are children of the editor itself, so that the screen and the
    theme toggle share one component; this class builds them, colours them for
    a theme, gives the provider buttons their logos and lays the column out.

    The buttons that use buttonLook must be detached from it (detachLookAndFeel)
    before it goes. Message thread only. */
class SignInScreen
{
public:
    explicit SignInScreen (FileManagerUtils::RoundedLookAndFeel& buttonLook);

    /** Adds every widget to parent. With a restored session they all start
        hidden: what shows next is decided by the posted session start. */
    void addTo (juce::Component& parent, bool sessionRestored);

    /** Colours the widgets and picks the provider logos for the theme. */
    void applyTheme (bool dark);

    /** Enabled buttons get their "Sign in with ..." texts back. */
    void setProviderButtonsEnabled (bool enabled);

    /** The idle state: no status line, no "Try again", buttons enabled. */
    void showIdleState();

    /** Shows or hides the title, the subtitle and the four provider buttons:
        the column a restore hides while it runs. */
    void setProviderColumnVisible (bool visible);

    /** Hides every widget of the screen, as when the pages take over. */
    void hideAll();

    /** The column sits a third of the free height down and is centred across;
        with too little room it starts above or left of the area. */
    void layOut (juce::Rectangle<int> area);

    void detachLookAndFeel();

    //==============================================================================
    juce::Label titleLabel, subtitleLabel;
    juce::TextButton appleSignInButton;
    IconTextButton discordLoginButton { "discordLoginButton" };
    IconTextButton githubLoginButton { "githubLoginButton" };
    IconTextButton googleLoginButton { "googleLoginButton" };
    IconTextButton microsoftLoginButton { "microsoftLoginButton" };
    juce::Label statusLabel, tipsLabel;
    int tipIndex = 0;
    juce::TextButton tryAgainButton;

    /** Discord light and dark, GitHub light and dark, Google, Microsoft light
        and dark; an image that failed to decode stays null. */
    std::array<juce::Image, 7> providerIcons;

private:
    std::array<juce::Component*, 10> allWidgets();
    void buildWidgets();
    void loadProviderIcons();
    void applyProviderIcons (bool dark);

    FileManagerUtils::RoundedLookAndFeel& buttonLook;

    JUCE_DECLARE_NON_COPYABLE (SignInScreen)
};
