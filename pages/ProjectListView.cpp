#include "ProjectListView.h"

#include <algorithm>
#include <cmath>

ProjectListView::ProjectListView (std::shared_ptr<BackendClient> client)
    : backendClient (std::move (client))
{
    JUCE_ASSERT_MESSAGE_THREAD

    titleLabel.setText ("Projects", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (20.0f, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    emptyLabel.setText ("No projects yet. Create one to get started!", juce::dontSendNotification);
    emptyLabel.setFont (juce::Font (13.0f));
    emptyLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (emptyLabel);

    storageLabel.setFont (juce::Font (12.0f));
    storageLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (storageLabel);

    applyThemeColours();
}

ProjectListView::~ProjectListView()
{
    aliveFlag->store (false);
}

void ProjectListView::setDarkMode (bool dark)
{
    JUCE_ASSERT_MESSAGE_THREAD

    darkMode = dark;
    applyThemeColours();
}

void ProjectListView::setCredentials (const std::string& provider, const std::string& token,
                                      const std::string& uid, const std::string& mail)
{
    oauthProvider = provider;
    accessToken = token;
    userId = uid;
    email = mail;
}

void ProjectListView::setProjects (const std::vector<BackendClient::ProjectSummary>& newProjects)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (&newProjects != &projects)
        projects = newProjects;

    sortProjects();
}

void ProjectListView::setInvitations (const std::vector<BackendClient::InvitationSummary>& newInvitations)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (&newInvitations != &invitations)
        invitations = newInvitations;

    resized();
}

void ProjectListView::setStorageUsage (double totalMB, double usedMB)
{
    JUCE_ASSERT_MESSAGE_THREAD

    storageTotalMB = totalMB;
    storageUsedMB = usedMB;
    storageLabel.setText ("Storage: " + formatStorageUsage (usedMB, totalMB), juce::dontSendNotification);
}

juce::String ProjectListView::formatStorageUsage (double usedMB, double totalMB)
{
    if (totalMB < 1024.0)
        return juce::String (usedMB, 1) + " / " + juce::String (totalMB, 1) + " MB";

    const auto totalGB = juce::String (static_cast<juce::int64> (std::round (totalMB / 1024.0)));

    if (usedMB >= 1024.0)
        return juce::String (usedMB / 1024.0, 1) + " / " + totalGB + " GB";

    return juce::String (usedMB, 1) + " MB / " + totalGB + " GB";
}

void ProjectListView::sortProjects()
{
    const auto ascending = sortAscending;
    std::sort (projects.begin(), projects.end(), [ascending] (const auto& a, const auto& b)
    {
        const auto order = juce::String::fromUTF8 (a.name.c_str()).compare (juce::String::fromUTF8 (b.name.c_str()));
        return ascending ? order < 0 : order > 0;
    });

    emptyLabel.setVisible (projects.empty());
    repaint();
}

void ProjectListView::applyThemeColours()
{
    titleLabel.setColour (juce::Label::textColourId, darkMode ? juce::Colours::white : juce::Colours::black);

    const auto secondary = darkMode ? juce::Colours::lightgrey : juce::Colours::darkgrey;
    storageLabel.setColour (juce::Label::textColourId, secondary);
    emptyLabel.setColour (juce::Label::textColourId, secondary);

    repaint();
}

void ProjectListView::paint (juce::Graphics& g)
{
    g.fillAll (darkMode ? juce::Colour (0xff1e1e1e) : juce::Colours::white);
}

void ProjectListView::resized()
{
    auto area = getLocalBounds().reduced (16, 10);
    auto header = area.removeFromTop (32);

    titleLabel.setBounds (header.removeFromLeft (100));
    header.removeFromLeft (20);
    header.removeFromRight (120);
    storageLabel.setBounds (header);

    area.removeFromTop (8);
    emptyLabel.setBounds (area);
}
