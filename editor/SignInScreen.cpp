/*
 * Builds the sign-in widgets once and then drives them all from one stored SignInDisplay. show
 * records the display, sets each widget's visibility, enabled state and text, recolours the status
 * line and lays out again. applyTheme recolours the widgets for the stored tone and theme and
 * fetches that theme's logos from the shared icon set. resized picks the full column, sized to its
 * visible rows, or a lone status line with the tips below it.
 */
#include "SignInScreen.h"

#include "ProviderIconSet.h"
#include "ThemeColours.h"

namespace
{
// Width of both the provider column and the lone status line, each centred by halving the width
// left over.
constexpr int signInColumnWidth = 400;
// The logo size asked of the shared icon set, which caches one size at a time.
constexpr int iconSize = 18;

// progress and error have a dark and a light shade; failure, and any tone the switch does not
// name, share one dark red in both themes.
juce::Colour statusColour (SignInDisplay::Tone tone, bool dark)
{
    switch (tone)
    {
        case SignInDisplay::Tone::progress: return juce::Colour (dark ? 0xFFD3D3D3 : 0xFF555555);
        case SignInDisplay::Tone::error:    return juce::Colour (dark ? 0xFFFF6B6B : 0xFFFF0000);
        case SignInDisplay::Tone::failure:  break;
    }
    return juce::Colour (0xFF8B0000);
}
} // namespace

SignInScreen::SignInScreen (FileManagerUtils::RoundedLookAndFeel& look) : buttonLook (look)
{
    // Clicks between the widgets fall through to the editor.
    setInterceptsMouseClicks (false, true);
    buildWidgets();
    // Applies the default-constructed display, so every child starts in the state show gives it
    // rather than in its own defaults.
    show (shown);
}

SignInScreen::~SignInScreen()
{
    appleSignInButton.setLookAndFeel (nullptr);
    tryAgainButton.setLookAndFeel (nullptr);
}

// Built afresh on each call, pairing each button with its provider and idle label, so buildWidgets
// and show walk the same four.
std::array<SignInScreen::ProviderButton, 4> SignInScreen::providerButtons()
{
    return { { { discordLoginButton, OAuthProvider::discord, "Sign in with Discord" },
               { githubLoginButton, OAuthProvider::github, "Sign in with GitHub" },
               { googleLoginButton, OAuthProvider::google, "Sign in with Google" },
               { microsoftLoginButton, OAuthProvider::microsoft, "Sign in with Microsoft" } } };
}

void SignInScreen::buildWidgets()
{
    titleLabel.setText ("Quillmere", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setFont (juce::Font (24.0f, juce::Font::bold));

    subtitleLabel.setText ("Sign in to access your files", juce::dontSendNotification);
    subtitleLabel.setJustificationType (juce::Justification::centred);

    appleSignInButton.setButtonText ("Sign in with Apple");
    appleSignInButton.setLookAndFeel (&buttonLook);
    // Each handler tests its callback at click time, so the callbacks may be set after
    // construction or left empty.
    appleSignInButton.onClick = [this] { if (onAppleClicked) onAppleClicked(); };

    for (auto& entry : providerButtons())
    {
        entry.button.text = entry.text;
        entry.button.onClick = [this, provider = entry.provider] { if (onProviderClicked) onProviderClicked (provider); };
    }

    statusLabel.setJustificationType (juce::Justification::centred);
    tipsLabel.setJustificationType (juce::Justification::centred);
    tipsLabel.setFont (juce::Font (13.5f));

    tryAgainButton.setButtonText ("Try again");
    tryAgainButton.setLookAndFeel (&buttonLook);
    tryAgainButton.onClick = [this] { if (onTryAgain) onTryAgain(); };

    for (auto* widget : std::initializer_list<juce::Component*> {
             &titleLabel, &subtitleLabel, &appleSignInButton, &discordLoginButton, &githubLoginButton,
             &googleLoginButton, &microsoftLoginButton, &statusLabel, &tipsLabel, &tryAgainButton })
        addChildComponent (widget);
}

//==============================================================================
void SignInScreen::show (const SignInDisplay& display)
{
    JUCE_ASSERT_MESSAGE_THREAD

    shown = display;

    for (auto* widget : std::initializer_list<juce::Component*> { &titleLabel, &subtitleLabel })
        widget->setVisible (display.providerColumn);

    for (auto& entry : providerButtons())
    {
        auto& button = entry.button;
        button.setVisible (display.providerColumn);
        button.setEnabled (display.buttonsEnabled);

        // Only the button for display.signingInWith reads "Signing in..."; a label is written and
        // repainted only when it differs.
        const juce::String text = display.signingInWith == entry.provider ? "Signing in..." : entry.text;
        if (button.text != text)
        {
            button.text = text;
            button.repaint();
        }
    }

    statusLabel.setText (display.status, juce::dontSendNotification);
    // layOutColumn reads these visibilities to size the column, so they must be set before resized
    // runs.
    statusLabel.setVisible (display.status.isNotEmpty());
    colourStatus();

    tipsLabel.setText (display.tip, juce::dontSendNotification);
    tipsLabel.setVisible (display.tip.isNotEmpty());

    tryAgainButton.setVisible (display.tryAgain);

    // The screen hides itself when there is no column, status, tip or Try again, then lays out
    // since the visible rows may have changed.
    setVisible (display.providerColumn || display.status.isNotEmpty() || display.tip.isNotEmpty() || display.tryAgain);
    resized();
}

void SignInScreen::colourStatus()
{
    // Uses the stored tone and current theme, so show and applyTheme both call it after changing
    // either one.
    statusLabel.setColour (juce::Label::textColourId, statusColour (shown.tone, dark));
}

//==============================================================================
void SignInScreen::applyTheme (bool isDark)
{
    JUCE_ASSERT_MESSAGE_THREAD

    dark = isDark;

    for (auto* button : std::initializer_list<juce::Button*> {
             &appleSignInButton, &discordLoginButton, &githubLoginButton, &googleLoginButton,
             &microsoftLoginButton, &tryAgainButton })
        applyButtonTheme (*button, dark);

    titleLabel.setColour (juce::Label::textColourId, ThemeColours::titleText (dark));
    subtitleLabel.setColour (juce::Label::textColourId, ThemeColours::subtitleText (dark));
    tipsLabel.setColour (juce::Label::textColourId, ThemeColours::tipsText (dark));
    colourStatus();

    applyProviderIcons();
}

void SignInScreen::applyProviderIcons()
{
    auto& icons = *ProviderIconSet::getInstance();
    const auto setIcon = [&icons] (IconTextButton& button, ProviderIcon icon)
    {
        auto image = icons.get (icon, iconSize);
        // An invalid image is not assigned, so a logo that fails to decode leaves the button's
        // previous icon in place.
        if (! image.isValid())
            return;

        button.icon = std::move (image);
        button.repaint();
    };

    setIcon (discordLoginButton, dark ? ProviderIcon::discordDark : ProviderIcon::discordLight);
    setIcon (githubLoginButton, dark ? ProviderIcon::githubDark : ProviderIcon::githubLight);
    setIcon (googleLoginButton, ProviderIcon::google);
    setIcon (microsoftLoginButton, dark ? ProviderIcon::microsoftDark : ProviderIcon::microsoftLight);
}

//==============================================================================
void SignInScreen::resized()
{
    if (shown.providerColumn)
    {
        layOutColumn (getLocalBounds());
        return;
    }

    // A line that waits alone (connecting, restoring), with the tips below it.
    const juce::Rectangle<int> line ((getWidth() - signInColumnWidth) / 2, getHeight() / 3, signInColumnWidth, 40);
    statusLabel.setBounds (line);
    tipsLabel.setBounds (line.translated (0, 50).withHeight (40));
}

void SignInScreen::layOutColumn (juce::Rectangle<int> area)
{
    IconTextButton* const upperButtons[] { &discordLoginButton, &githubLoginButton, &googleLoginButton };

    // The base of 85 is title 40, gap 10, subtitle 25 and gap 10; each visible row adds its height
    // plus the gap below it.
    auto columnHeight = 85;
    if (statusLabel.isVisible())
        columnHeight += 45;
    if (tryAgainButton.isVisible())
        columnHeight += 42;
    for (auto* button : upperButtons)
        if (button->isVisible())
            columnHeight += 48;
    if (microsoftLoginButton.isVisible())
        columnHeight += 40;

    // With four buttons and a status line the column is 85 + 45 + 144 + 40 = 314 high, starting
    // (600 − 314) / 3 = 95 down a 600-high area.
    auto column = juce::Rectangle<int> (area.getX() + (area.getWidth() - signInColumnWidth) / 2,
                                        area.getY() + (area.getHeight() - columnHeight) / 3,
                                        signInColumnWidth, columnHeight);

    titleLabel.setBounds (column.removeFromTop (40));
    column.removeFromTop (10);
    subtitleLabel.setBounds (column.removeFromTop (25));
    column.removeFromTop (10);

    if (statusLabel.isVisible())
    {
        statusLabel.setBounds (column.removeFromTop (40));
        column.removeFromTop (5);
    }

    if (tryAgainButton.isVisible())
    {
        tryAgainButton.setBounds (column.removeFromTop (32));
        column.removeFromTop (10);
    }

    for (auto* button : upperButtons)
    {
        if (button->isVisible())
        {
            button->setBounds (column.removeFromTop (40));
            column.removeFromTop (8);
        }
    }

    if (microsoftLoginButton.isVisible())
        microsoftLoginButton.setBounds (column.removeFromTop (40));
}
