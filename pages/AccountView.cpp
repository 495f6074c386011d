#include "AccountView.h"

#include "ProjectListView.h"

namespace
{
juce::String withFirstCharacterUpper (const std::string& text)
{
    const auto s = juce::String::fromUTF8 (text.c_str());
    return s.substring (0, 1).toUpperCase() + s.substring (1);
}

void setUpLabel (juce::Label& label, float height, bool bold, juce::Justification justification)
{
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType (justification);
}
} // namespace

AccountView::AccountView (std::shared_ptr<BackendClient> client)
    : backendClient (std::move (client))
{
    JUCE_ASSERT_MESSAGE_THREAD

    titleLabel.setText ("Account", juce::dontSendNotification);
    setUpLabel (titleLabel, 20.0f, true, juce::Justification::centred);
    setUpLabel (userLabel, 14.0f, false, juce::Justification::centred);
    setUpLabel (idLabel, 12.0f, false, juce::Justification::centred);
    setUpLabel (planLabel, 15.0f, true, juce::Justification::centred);
    setUpLabel (storageLabel, 13.0f, false, juce::Justification::centredLeft);
    setUpLabel (regionLabel, 12.0f, false, juce::Justification::centred);
    setUpLabel (invitationsLabel, 13.0f, false, juce::Justification::centred);

    for (auto* label : { &titleLabel, &userLabel, &idLabel, &planLabel, &storageLabel, &regionLabel, &invitationsLabel })
        addAndMakeVisible (*label);

    logoutButton.onClick = [this]
    {
        if (onLogout)
            onLogout();
    };
    addAndMakeVisible (logoutButton);

    applyThemeColours();
}

AccountView::~AccountView()
{
    aliveFlag->store (false);
}

void AccountView::setTheme (bool dark)
{
    JUCE_ASSERT_MESSAGE_THREAD

    darkMode = dark;
    applyThemeColours();
}

void AccountView::setCredentials (const std::string& newProvider, const std::string& token)
{
    JUCE_ASSERT_MESSAGE_THREAD

    provider = newProvider;
    accessToken = token;
}

void AccountView::setUserInfo (const std::string& mail, const std::string& providerName, const std::string& uid)
{
    JUCE_ASSERT_MESSAGE_THREAD

    email = mail;
    displayedProvider = providerName;
    userId = uid;

    userLabel.setText (juce::String::fromUTF8 (email.c_str()) + " (" + withFirstCharacterUpper (displayedProvider) + ")",
                       juce::dontSendNotification);
    idLabel.setText ("ID: " + juce::String::fromUTF8 (userId.c_str()), juce::dontSendNotification);
}

void AccountView::setStorageUsage (double used, double total)
{
    JUCE_ASSERT_MESSAGE_THREAD

    usedMB = used;
    totalMB = total;
    storageLabel.setText ("Storage: " + ProjectListView::formatStorageUsage (usedMB, totalMB), juce::dontSendNotification);
    repaint();
}

void AccountView::setPlanInfo (const std::string& newTier, int projects, int invitations)
{
    JUCE_ASSERT_MESSAGE_THREAD

    tier = newTier;
    projectCount = projects;
    pendingInvitations = invitations;

    planLabel.setText (withFirstCharacterUpper (tier) + " Plan", juce::dontSendNotification);

    if (pendingInvitations <= 0)
        invitationsLabel.setText ({}, juce::dontSendNotification);
    else
        invitationsLabel.setText (juce::String (pendingInvitations) + " pending invitation" + (pendingInvitations > 1 ? "s" : ""),
                                  juce::dontSendNotification);

    invitationsLabel.setColour (juce::Label::textColourId, juce::Colour (0xff4dabf7));
    repaint();
}

void AccountView::setStorageRegion (const std::string& region)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const char* text = region == "us"     ? "Data region: US (Virginia)"
                     : region == "asia"   ? "Data region: Asia (Singapore)"
                                          : "Data region: EU (Ireland)";
    regionLabel.setText (text, juce::dontSendNotification);
}

void AccountView::applyThemeColours()
{
    const auto primary = juce::Colour (darkMode ? 0xffffffff : 0xff000000);
    const auto secondary = juce::Colour (darkMode ? 0xffd3d3d3 : 0xff555555);

    titleLabel.setColour (juce::Label::textColourId, primary);
    planLabel.setColour (juce::Label::textColourId, primary);
    for (auto* label : { &userLabel, &idLabel, &storageLabel, &regionLabel })
        label->setColour (juce::Label::textColourId, secondary);

    logoutButton.setColour (juce::TextButton::buttonColourId, juce::Colour (darkMode ? 0xff3a3a3a : 0xffe8e8e8));
    logoutButton.setColour (juce::TextButton::textColourOffId, juce::Colour (darkMode ? 0xffffffff : 0xff000000));

    repaint();
}

void AccountView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (darkMode ? 0xff1e1e1e : 0xffffffff));
}

void AccountView::resized()
{
    auto top = getLocalBounds().reduced (20, 10);
    titleLabel.setBounds (top.removeFromTop (30));
    top.removeFromTop (8);
    userLabel.setBounds (top.removeFromTop (22));
    top.removeFromTop (2);
    idLabel.setBounds (top.removeFromTop (18));
    top.removeFromTop (2);
    regionLabel.setBounds (top.removeFromTop (16));
    top.removeFromTop (6);
    planLabel.setBounds (top.removeFromTop (24));
    top.removeFromTop (8);
    invitationsLabel.setBounds (top.removeFromTop (20));
    top.removeFromTop (16);
    storageLabel.setBounds (top.removeFromTop (18));

    auto bottom = getLocalBounds().removeFromBottom (160).reduced (20, 10);
    logoutButton.setBounds (bottom.removeFromTop (36));
}
