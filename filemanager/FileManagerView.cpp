#include "FileManagerView.h"

#include "Logger.h"

#include <algorithm>

std::vector<FileManagerView*> FileManagerView::liveInstances;
std::mutex FileManagerView::liveInstancesMutex;

namespace
{
namespace Colours
{
    constexpr juce::uint32 pageDark = 0xff202428, pageLight = 0xfff5f5f5;
    constexpr juce::uint32 borderDark = 0xff1a1e22, borderLight = 0xfff0f0f0;
    constexpr juce::uint32 statusRuleDark = 0xff22262a;
}
} // namespace

FileManagerView::FileManagerView (const juce::File& folder)
    : appDataFolder (folder)
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("FileManagerView constructor called");

    logoutButton.onClick = [this] { handleLogoutButton(); };
    logoutButton.setLookAndFeel (&roundedLookAndFeel);
    addAndMakeVisible (logoutButton);

    applyThemeColours();

    statusLabel.setText ("File Manager", juce::dontSendNotification);
    statusLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (statusLabel);

    setSize (600, 500);

    {
        const std::scoped_lock lock (liveInstancesMutex);
        liveInstances.push_back (this);
    }

    Logger::getInstance().info ("FileManagerView constructor finished");
}

FileManagerView::~FileManagerView()
{
    aliveFlag->store (false);

    {
        const std::scoped_lock lock (liveInstancesMutex);
        liveInstances.erase (std::remove (liveInstances.begin(), liveInstances.end(), this), liveInstances.end());
    }

    logoutButton.setLookAndFeel (nullptr);
}

void FileManagerView::setOAuthCredentials (const std::string& newProvider, const std::string& token,
                                           const std::string& uid, const std::string& mail)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The token stays out of the log.
    Logger::getInstance().info ("FileManagerView::setOAuthCredentials - provider: " + newProvider
                                + ", uid: " + uid + ", email: " + mail);
    provider = newProvider;
    accessToken = token;
    userId = uid;
    email = mail;
}

void FileManagerView::setDarkMode (bool dark)
{
    JUCE_ASSERT_MESSAGE_THREAD

    darkMode = dark;
    applyThemeColours();
    repaint();
}

void FileManagerView::setStorageQuota (double newLimitMB, double newUsedMB)
{
    JUCE_ASSERT_MESSAGE_THREAD

    limitMB = newLimitMB;
    usedMB = newUsedMB;
    repaint();

    if (onStorageQuotaChanged)
        onStorageQuotaChanged (limitMB, usedMB);
}

juce::String FileManagerView::getSignedInText() const
{
    if (accessToken.empty())
        return "Not signed in";

    return "Signed in: " + (email.empty() ? juce::String ("Unknown") : juce::String::fromUTF8 (email.c_str()));
}

void FileManagerView::updateSignedInStatus()
{
    JUCE_ASSERT_MESSAGE_THREAD

    statusLabel.setText (getSignedInText(), juce::dontSendNotification);
}

void FileManagerView::populateFileTreeFromAzure (const juce::String&) {}
void FileManagerView::loadProjects() {}
void FileManagerView::refreshTreeLayout() {}
void FileManagerView::resetFolderOpenStates() {}
void FileManagerView::clearSasCache() {}

void FileManagerView::handleLogoutButton()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("Logout button clicked");

    provider.clear();
    accessToken.clear();
    userId.clear();
    email.clear();

    const auto loginState = appDataFolder.getChildFile ("login_state.txt");
    if (loginState.existsAsFile())
    {
        loginState.deleteFile();
        Logger::getInstance().info ("Login state file deleted");
    }

    if (onLogout)
        onLogout();
}

void FileManagerView::applyThemeColours()
{
    const auto dark = darkMode;
    roundedLookAndFeel.darkMode = dark;

    logoutButton.setColour (juce::TextButton::buttonColourId, juce::Colour (dark ? 0xff3a4046 : 0xfff2f2f2));
    logoutButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (dark ? 0xff4a5158 : 0xffe6e6e6));
    logoutButton.setColour (juce::TextButton::textColourOffId, juce::Colour (dark ? 0xfff0f0f0 : 0xff1f2a30));
    logoutButton.setColour (juce::TextButton::textColourOnId, juce::Colour (dark ? 0xffffffff : 0xff1f2a30));
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (dark ? 0xfff0f0f0 : 0xff000000));

    logoutButton.repaint();
    statusLabel.repaint();
    repaint();
}

void FileManagerView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (darkMode ? Colours::pageDark : Colours::pageLight));
    g.setColour (juce::Colour (darkMode ? Colours::borderDark : Colours::borderLight));
    g.drawRect (getLocalBounds(), 1);

    if (darkMode)
    {
        g.setColour (juce::Colour (Colours::statusRuleDark));
        g.fillRect (0, statusLabel.getBottom() + 4, getWidth(), 1);
    }
}

void FileManagerView::resized()
{
    auto area = getLocalBounds().reduced (10);
    statusLabel.setBounds (area.removeFromTop (25));
    area.removeFromTop (5);
    logoutButton.setBounds (area.removeFromBottom (30));
}
