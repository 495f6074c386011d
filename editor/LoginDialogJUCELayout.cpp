// The editor's painting and layout, and the component notifications it only logs.

#include "LoginDialogJUCE.h"

#include "Logger.h"

#include <string>

namespace
{
constexpr int signInColumnWidth = 400;
constexpr int themeToggleSize = 28;

const char* yesNo (bool value) noexcept { return value ? "yes" : "no"; }
} // namespace

void LoginDialogJUCE::paint (juce::Graphics& g)
{
    if (! firstPaintLogged)
    {
        const auto bounds = getLocalBounds();
        Logger::getInstance().info ("LoginDialogJUCE::paint (first) - bounds: " + std::to_string (bounds.getX()) + ","
                                    + std::to_string (bounds.getY()) + " " + std::to_string (bounds.getWidth()) + "x"
                                    + std::to_string (bounds.getHeight()));
        firstPaintLogged = true;
    }

    if (! isInitialised)
    {
        g.fillAll (juce::Colours::white);
        return;
    }

    g.fillAll (juce::Colour (isDarkTheme ? 0xFF2B2F33 : 0xFFD3D3D3));
    g.setColour (juce::Colour (isDarkTheme ? 0xFF4A4F55 : 0xFF555555));
    g.drawRect (getLocalBounds(), 1);
}

void LoginDialogJUCE::resized()
{
    if (! isInitialised)
        return;

    Logger::getInstance().info ("LoginDialogJUCE::resized called - bounds: " + std::to_string (getWidth()) + "x"
                                + std::to_string (getHeight()) + ", isLoggedIn: " + yesNo (isLoggedIn));

    // Kept in front so that it stays above the tabs.
    themeToggleButton.setBounds (getWidth() - 40, 1, themeToggleSize, themeToggleSize);
    themeToggleButton.toFront (false);

    if (isLoggedIn && tabs != nullptr)
    {
        tabs->setBounds (getLocalBounds());
        return;
    }

    layOutSignInColumn (getLocalBounds());
}

void LoginDialogJUCE::layOutSignInColumn (juce::Rectangle<int> area)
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

    // A third of the free height above the column, not centred; with too little
    // room the column starts above or left of the component.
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

//==============================================================================
void LoginDialogJUCE::visibilityChanged()
{
    Logger::getInstance().info (std::string ("LoginDialogJUCE::visibilityChanged \xe2\x80\x94 isVisible: ")
                                + (isVisible() ? "true" : "false") + ", peer: " + yesNo (getPeer() != nullptr)
                                + ", onDesktop: " + yesNo (isOnDesktop()));
}

void LoginDialogJUCE::parentHierarchyChanged()
{
    Logger::getInstance().info (std::string ("LoginDialogJUCE::parentHierarchyChanged \xe2\x80\x94 parent: ")
                                + (getParentComponent() != nullptr ? "yes" : "none") + ", peer: "
                                + yesNo (getPeer() != nullptr) + ", onDesktop: " + yesNo (isOnDesktop()));
}

void LoginDialogJUCE::userTriedToCloseWindow()
{
    Logger::getInstance().info ("LoginDialogJUCE::userTriedToCloseWindow called \xe2\x80\x94 ignoring");
}
