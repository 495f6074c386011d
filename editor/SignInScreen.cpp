#include "SignInScreen.h"

#include "ProviderIconData.h"
#include "ThemeColours.h"

namespace
{
constexpr int signInColumnWidth = 400;
constexpr int iconSize = 18;

// The Microsoft images are a mark followed by the word; the buttons show the mark.
constexpr int microsoftMarkSize = 41;
} // namespace

SignInScreen::SignInScreen (FileManagerUtils::RoundedLookAndFeel& look) : buttonLook (look)
{
    buildWidgets();
    loadProviderIcons();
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

    discordLoginButton.text = "Sign in with Discord";
    githubLoginButton.text = "Sign in with GitHub";
    googleLoginButton.text = "Sign in with Google";
    microsoftLoginButton.text = "Sign in with Microsoft";

    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF8B0000));
    statusLabel.setVisible (false);

    tipsLabel.setJustificationType (juce::Justification::centred);
    tipsLabel.setFont (juce::Font (13.5f));
    tipsLabel.setVisible (false);
    tipIndex = 0;

    tryAgainButton.setButtonText ("Try again");
    tryAgainButton.setLookAndFeel (&buttonLook);
    tryAgainButton.setVisible (false);
}

void SignInScreen::detachLookAndFeel()
{
    appleSignInButton.setLookAndFeel (nullptr);
    tryAgainButton.setLookAndFeel (nullptr);
}

void SignInScreen::addTo (juce::Component& parent, bool sessionRestored)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (sessionRestored)
    {
        hideAll();
        for (auto* widget : allWidgets())
            parent.addChildComponent (widget);
        return;
    }

    for (auto* widget : std::initializer_list<juce::Component*> {
             &titleLabel, &subtitleLabel, &discordLoginButton, &githubLoginButton, &googleLoginButton,
             &microsoftLoginButton, &statusLabel, &tryAgainButton })
        parent.addAndMakeVisible (widget);

    parent.addAndMakeVisible (appleSignInButton);
    appleSignInButton.setVisible (false);
    parent.addChildComponent (tipsLabel);
}

std::array<juce::Component*, 10> SignInScreen::allWidgets()
{
    return { &titleLabel, &subtitleLabel, &appleSignInButton, &discordLoginButton, &githubLoginButton,
             &googleLoginButton, &microsoftLoginButton, &statusLabel, &tipsLabel, &tryAgainButton };
}

void SignInScreen::hideAll()
{
    for (auto* widget : allWidgets())
        widget->setVisible (false);
}

void SignInScreen::setProviderColumnVisible (bool visible)
{
    for (auto* widget : std::initializer_list<juce::Component*> {
             &titleLabel, &subtitleLabel, &discordLoginButton, &githubLoginButton, &googleLoginButton, &microsoftLoginButton })
        widget->setVisible (visible);
}

//==============================================================================
void SignInScreen::applyTheme (bool dark)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto* button : std::initializer_list<juce::Button*> {
             &appleSignInButton, &discordLoginButton, &githubLoginButton, &googleLoginButton,
             &microsoftLoginButton, &tryAgainButton })
        applyButtonTheme (*button, dark);

    titleLabel.setColour (juce::Label::textColourId, ThemeColours::titleText (dark));
    subtitleLabel.setColour (juce::Label::textColourId, ThemeColours::subtitleText (dark));
    tipsLabel.setColour (juce::Label::textColourId, ThemeColours::tipsText (dark));

    applyProviderIcons (dark);
}

void SignInScreen::loadProviderIcons()
{
    for (size_t i = 0; i < providerIcons.size(); ++i)
        providerIcons[i] = juce::ImageFileFormat::loadFrom (providerIconPngs[i].data, providerIconPngs[i].size);

    for (const auto index : { ProviderIcon::microsoftLight, ProviderIcon::microsoftDark })
    {
        auto& image = providerIcons[static_cast<size_t> (index)];
        if (image.isValid())
            image = image.getClippedImage ({ 0, 0, microsoftMarkSize, microsoftMarkSize });
    }
}

void SignInScreen::applyProviderIcons (bool dark)
{
    const auto setIcon = [] (IconTextButton& button, const juce::Image& image)
    {
        if (! image.isValid())
            return;

        button.icon = image.rescaled (iconSize, iconSize, juce::Graphics::highResamplingQuality);
        button.repaint();
    };

    const auto pick = [this, dark] (ProviderIcon light, ProviderIcon darkIcon) -> const juce::Image&
    {
        return providerIcons[static_cast<size_t> (dark ? darkIcon : light)];
    };

    setIcon (discordLoginButton, pick (ProviderIcon::discordLight, ProviderIcon::discordDark));
    setIcon (githubLoginButton, pick (ProviderIcon::githubLight, ProviderIcon::githubDark));
    setIcon (googleLoginButton, pick (ProviderIcon::google, ProviderIcon::google));
    setIcon (microsoftLoginButton, pick (ProviderIcon::microsoftLight, ProviderIcon::microsoftDark));
}

//==============================================================================
void SignInScreen::showIdleState()
{
    statusLabel.setVisible (false);
    tryAgainButton.setVisible (false);
    setProviderButtonsEnabled (true);
}

void SignInScreen::setProviderButtonsEnabled (bool enabled)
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

//==============================================================================
void SignInScreen::layOut (juce::Rectangle<int> area)
{
    IconTextButton* const providerButtons[] { &discordLoginButton, &githubLoginButton, &googleLoginButton };

    auto columnHeight = 85;
    if (statusLabel.isVisible())
        columnHeight += 45;
    if (tryAgainButton.isVisible())
        columnHeight += 42;
    for (auto* button : providerButtons)
        if (button->isVisible())
            columnHeight += 48;
    if (microsoftLoginButton.isVisible())
        columnHeight += 40;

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

    for (auto* button : providerButtons)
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
