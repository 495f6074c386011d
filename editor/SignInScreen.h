#pragma once

#include "IconTextButton.h"
#include "RoundedLookAndFeel.h"
#include "SignInDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** The sign-in screen: the title, the four provider buttons (and the Apple
    button, which is never shown), the status and tips lines and "Try again".
    It owns these widgets and their layout; show() is the one way in, with
    everything the screen is to show, and nothing else sets them. It hides
    itself while it shows nothing (a restore, the pages).

    It fills its parent: the column sits a third of the free height down and
    is centred across; a status line that waits alone sits on the fixed line
    a third of the way down. The buttons that use buttonLook are detached
    from it when the screen goes, so buttonLook must outlive the screen.
    Message thread only. */
class SignInScreen final : public juce::Component
{
public:
    explicit SignInScreen (FileManagerUtils::RoundedLookAndFeel& buttonLook);
    ~SignInScreen() override;

    void show (const SignInDisplay& display);

    /** Colours the widgets and picks the provider logos for the theme. */
    void applyTheme (bool dark);

    /** A click on a provider button, on "Try again", on the Apple button. */
    std::function<void (OAuthProvider)> onProviderClicked;
    std::function<void()> onTryAgain;
    std::function<void()> onAppleClicked;

    void resized() override;

private:
    struct ProviderButton
    {
        IconTextButton& button;
        OAuthProvider provider;
        const char* text;
    };

    std::array<ProviderButton, 4> providerButtons();
    void buildWidgets();
    void applyProviderIcons();
    void colourStatus();
    void layOutColumn (juce::Rectangle<int> area);

    FileManagerUtils::RoundedLookAndFeel& buttonLook;
    SignInDisplay shown;
    bool dark = false;

    juce::Label titleLabel, subtitleLabel;
    juce::TextButton appleSignInButton;
    IconTextButton discordLoginButton { "discordLoginButton" };
    IconTextButton githubLoginButton { "githubLoginButton" };
    IconTextButton googleLoginButton { "googleLoginButton" };
    IconTextButton microsoftLoginButton { "microsoftLoginButton" };
    juce::Label statusLabel, tipsLabel;
    juce::TextButton tryAgainButton;

    JUCE_DECLARE_NON_COPYABLE (SignInScreen)
};
