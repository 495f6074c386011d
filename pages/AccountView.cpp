/*
 * Builds, fills and paints the Account page. The setters turn text the editor pushes in into label
 * lines, and paint draws a storage bar whose width and colour come from usedMB and totalMB. The
 * deletion member keeps references to this page's user and onAccountDeletedAfterClose, so whatever
 * those members hold when start() runs is what it acts on. The destructor lowers the alive flag
 * the deletion and the plan checkout share, so their late answers can see that the page is gone.
 * forgetSignedInUser returns every figure to the values the page was built with.
 */
#include "AccountView.h"

#include "DisplayText.h"
#include "PageServices.h"
#include "ProjectListView.h"

namespace
{
constexpr juce::uint32 invitationsColour = 0xff4dabf7;

// Each server string the page shows (address, provider, id, tier) passes through
// listing::cleanForDisplay before its UTF-8 bytes become a juce::String.
juce::String shown (const std::string& serverText)
{
    return juce::String::fromUTF8 (listing::cleanForDisplay (serverText).c_str());
}

// Upper-cases only the first character, so "free" becomes "Free". An empty text stays empty,
// because both substrings are empty.
juce::String withFirstCharacterUpper (const juce::String& text)
{
    return text.substring (0, 1).toUpperCase() + text.substring (1);
}

void setUpLabel (juce::Label& label, float height, bool bold, juce::Justification justification)
{
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType (justification);
}

void setButtonColours (juce::TextButton& button, juce::uint32 background, juce::uint32 text)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (background));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (text));
}
} // namespace

// deletion is declared after user, aliveFlag and onAccountDeletedAfterClose, so the references it
// binds here point at members that are already built.
AccountView::AccountView (const PageServices& services)
    : deletion (services.backend, services.dialogs, user, onAccountDeletedAfterClose, aliveFlag),
      planCheckout (services.backend, services.dialogs, user, aliveFlag)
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
    deleteButton.onClick = [this] { confirmDeleteAccount(); };
    planButton.onClick = [this] { showPlanOptions(); };
    addAndMakeVisible (logoutButton);
    addAndMakeVisible (deleteButton);

    // Prefers onAccountDeleted. If neither callback is set, the account is still deleted on the
    // backend but nothing local runs here.
    deletion.onDeleted = [this]
    {
        if (onAccountDeleted)
            onAccountDeleted();
        else if (onLogout)
            onLogout();
    };

    // Runs once here so the light colours are in place before any setTheme call.
    applyThemeColours();
}

AccountView::~AccountView()
{
    // The members are destroyed only after this body runs, so the flag is already false if a
    // deletion or checkout answer reaches them during teardown.
    aliveFlag->store (false);
}

void AccountView::setTheme (bool dark)
{
    JUCE_ASSERT_MESSAGE_THREAD

    darkMode = dark;
    applyThemeColours();
}

// The deletion reads this member by reference, so replacing it changes whom a later start() acts
// for.
void AccountView::setSignedInUser (backend::UserRef newUser)
{
    JUCE_ASSERT_MESSAGE_THREAD
    user = std::move (newUser);
}

void AccountView::setCredentials (const std::string& provider, const std::string& token)
{
    // Wraps the two strings in a new SignedInUser, with empty strings for its other two text
    // fields, and hands it on like any other user.
    setSignedInUser (std::make_shared<backend::SignedInUser> (provider, std::string(), std::string(), token));
}

void AccountView::forgetSignedInUser()
{
    JUCE_ASSERT_MESSAGE_THREAD

    user = nullptr;
    deletion.questionsClosed();
    for (auto* label : { &userLabel, &idLabel, &planLabel, &storageLabel, &regionLabel, &invitationsLabel })
        label->setText ({}, juce::dontSendNotification);

    // These are the member initialisers' values: tier "free", no counts and 0 of 200 MB, so the
    // bar paints as an empty track. The button text returns to the one it was built with.
    tier = "free";
    projectCount = pendingInvitations = 0;
    usedMB = 0.0;
    totalMB = 200.0;
    planButton.setButtonText ("Manage Subscription");
    repaint();
}

void AccountView::setUserInfo (const std::string& email, const std::string& provider, const std::string& userId)
{
    JUCE_ASSERT_MESSAGE_THREAD

    userLabel.setText (shown (email) + " (" + withFirstCharacterUpper (shown (provider)) + ")", juce::dontSendNotification);
    idLabel.setText ("ID: " + shown (userId), juce::dontSendNotification);
}

void AccountView::setStorageUsage (double used, double total)
{
    JUCE_ASSERT_MESSAGE_THREAD

    usedMB = used;
    totalMB = total;
    // repaint is needed because the bar is drawn in paint from usedMB and totalMB, not by a child
    // component.
    storageLabel.setText ("Storage: " + ProjectListView::formatStorageUsage (usedMB, totalMB), juce::dontSendNotification);
    repaint();
}

void AccountView::setPlanInfo (const std::string& newTier, int projects, int invitations)
{
    JUCE_ASSERT_MESSAGE_THREAD

    tier = newTier;
    projectCount = projects;
    pendingInvitations = invitations;

    planLabel.setText (withFirstCharacterUpper (shown (tier)) + " Plan", juce::dontSendNotification);
    // The test is exact and case-sensitive: any tier other than "free", "Free" included, gets
    // "Manage Subscription".
    planButton.setButtonText (tier == "free" ? "Upgrade" : "Manage Subscription");

    // Zero or a negative count clears the line. 1 gives "1 pending invitation", and 3 gives "3
    // pending invitations".
    if (pendingInvitations <= 0)
        invitationsLabel.setText ({}, juce::dontSendNotification);
    else
        invitationsLabel.setText (juce::String (pendingInvitations) + " pending invitation" + (pendingInvitations > 1 ? "s" : ""),
                                  juce::dontSendNotification);

    invitationsLabel.setColour (juce::Label::textColourId, juce::Colour (invitationsColour));
    repaint();
}

void AccountView::setStorageRegion (const std::string& region)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Only fixed texts reach the screen: the region is compared, never shown.
    const char* text = region == "us"     ? "Data region: US (Virginia)"
                     : region == "asia"   ? "Data region: Asia (Singapore)"
                                          : "Data region: EU (Ireland)";
    // The matches are exact and case-sensitive: anything but "us" or "asia", such as "US" or an
    // empty string, shows the EU line.
    regionLabel.setText (text, juce::dontSendNotification);
}

void AccountView::confirmDeleteAccount()
{
    JUCE_ASSERT_MESSAGE_THREAD
    deletion.start();
}

void AccountView::showPlanOptions()
{
    JUCE_ASSERT_MESSAGE_THREAD
    planCheckout.showPlanOptions (tier);
}

void AccountView::applyThemeColours()
{
    const auto primary = juce::Colour (darkMode ? 0xffffffff : 0xff000000);
    const auto secondary = juce::Colour (darkMode ? 0xffd3d3d3 : 0xff555555);

    titleLabel.setColour (juce::Label::textColourId, primary);
    planLabel.setColour (juce::Label::textColourId, primary);
    // invitationsLabel is not recoloured here; its colour is set only in setPlanInfo and is the
    // same in both themes.
    for (auto* label : { &userLabel, &idLabel, &storageLabel, &regionLabel })
        label->setColour (juce::Label::textColourId, secondary);

    for (auto* button : { &logoutButton, &planButton })
        setButtonColours (*button, darkMode ? 0xff3a3a3a : 0xffe8e8e8, darkMode ? 0xffffffff : 0xff000000);
    setButtonColours (deleteButton, darkMode ? 0xff5a2020 : 0xffffdddd, darkMode ? 0xffff6b6b : 0xff8b0000);

    repaint();
}

juce::Rectangle<int> AccountView::getUsageBarBounds() const
{
    // The bar is 14 px high, sits 2 px below the storage line and has the same x and width. Until
    // resized has placed the label, the bar's width is zero.
    const auto line = storageLabel.getBounds();
    return { line.getX(), line.getBottom() + 2, line.getWidth(), 14 };
}

void AccountView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (darkMode ? 0xff1e1e1e : 0xffffffff));

    const auto bar = getUsageBarBounds().toFloat();
    constexpr float radius = 4.0f;
    g.setColour (juce::Colour (darkMode ? 0xff3a3a3a : 0xffe0e0e0));
    g.fillRoundedRectangle (bar, radius);

    // A zero or negative total gives share 0, and the share is capped at 1. For example, 150 of
    // 200 gives 0.75 (the lowest colour band), 160 gives 0.8 (the middle band) and 250 is capped
    // at 1.0 (the top band).
    const auto share = totalMB > 0.0 ? juce::jmin (1.0, usedMB / totalMB) : 0.0;
    // A zero or negative used amount also leaves only the empty track.
    if (share <= 0.0)
        return;

    const auto fill = share >= 1.0 ? 0xffff4444u : share >= 0.8 ? 0xffffaa33u : 0xff44bb44u;

    // A sliver of a large quota still shows as a visible stub.
    const auto width = juce::jmax (8, static_cast<int> (bar.getWidth() * share));
    // With a 300 px bar, 2 MB of 200 gives a share of 0.01 and 3 px, which is raised to 8. 100 of
    // 200 gives 150 px.
    g.setColour (juce::Colour (fill));
    g.fillRoundedRectangle (bar.withWidth (static_cast<float> (width)), radius);
}

void AccountView::resized()
{
    // The top block stacks fixed heights down from the top edge. The buttons take the last 160 px,
    // measured on their own, so neither block makes room for the other.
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

    // After the padding, 140 px remain; the two 36 px buttons and their 8 px gap use 80 px from
    // the top of it.
    auto bottom = getLocalBounds().removeFromBottom (160).reduced (20, 10);
    logoutButton.setBounds (bottom.removeFromTop (36));
    bottom.removeFromTop (8);
    deleteButton.setBounds (bottom.removeFromTop (36));
}
