// The editor's painting and layout, and the component notifications it only logs.

#include "LoginDialogJUCE.h"

#include "Logger.h"
#include "PageFrame.h"

#include <string>

namespace
{
constexpr int themeToggleSize = 28;

// Gives the yes/no text used in the log lines below.
const char* yesNo (bool value) noexcept { return value ? "yes" : "no"; }
} // namespace

void LoginDialogJUCE::paint (juce::Graphics& g)
{
    // firstPaintLogged is set after the first log, so only the first paint call writes the bounds.
    if (! firstPaintLogged)
    {
        const auto bounds = getLocalBounds();
        Logger::getInstance().info ("LoginDialogJUCE::paint (first) - bounds: " + std::to_string (bounds.getX()) + ","
                                    + std::to_string (bounds.getY()) + " " + std::to_string (bounds.getWidth()) + "x"
                                    + std::to_string (bounds.getHeight()));
        firstPaintLogged = true;
    }

    // Until initialisation finishes, the editor gets a plain white fill with no border.
    if (! isInitialised)
    {
        g.fillAll (juce::Colours::white);
        return;
    }

    // Both the background and the 1-pixel border colour follow isDarkTheme, so one repaint after
    // the flag changes swaps both.
    g.fillAll (juce::Colour (isDarkTheme ? 0xFF2B2F33 : 0xFFD3D3D3));
    g.setColour (juce::Colour (isDarkTheme ? 0xFF4A4F55 : 0xFF555555));
    g.drawRect (getLocalBounds(), 1);
}

void LoginDialogJUCE::resized()
{
    // Before initialisation nothing is laid out; children keep their bounds until a later resized
    // call.
    if (! isInitialised)
        return;

    Logger::getInstance().info ("LoginDialogJUCE::resized called - bounds: " + std::to_string (getWidth()) + "x"
                                + std::to_string (getHeight()) + ", isLoggedIn: " + yesNo (isLoggedIn));

    // Kept in front so that it stays above the tabs.
    themeToggleButton.setBounds (getWidth() - 40, 1, themeToggleSize, themeToggleSize);
    // Passing false brings the toggle to the top without taking keyboard focus. With a 400-wide
    // editor it spans x 360 to 388.
    themeToggleButton.toFront (false);

    // While signed in with a page frame, the tabs take the whole area and the sign-in screen is
    // not laid out.
    if (isLoggedIn && pageFrame != nullptr)
    {
        pageFrame->tabs->setBounds (getLocalBounds());
        return;
    }

    signInScreen.layOut (getLocalBounds());
}

//==============================================================================
void LoginDialogJUCE::visibilityChanged()
{
    // Only logs the state; nothing is laid out or shown here.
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
    // Closing is only logged, and the editor stays open.
    Logger::getInstance().info ("LoginDialogJUCE::userTriedToCloseWindow called \xe2\x80\x94 ignoring");
}
