/*
 * Shows the signed-in user's projects in a list sorted by name, with pending invitations above it
 * and the storage quota in the header. The editor pushes the user, the lists and the quota in
 * through the setters. refresh and listInvitations fetch the lists again through the backend
 * client, and the answers come back through setProjects and setInvitations, which re-sort or
 * re-lay-out the page. The sort direction lives in sortAscending: the constructor reads it from
 * the prefs file, and each toggle writes it back. The page is the project list's own model, while
 * InvitationsModel serves the second list through a pointer back to the page; the destructor
 * clears the alive flag and detaches both models.
 */
#include "ProjectListView.h"

#include "LogRedaction.h"
#include "Logger.h"
#include "ProjectListSortLine.h"
#include "ProjectRows.h"

#include <algorithm>
#include <cmath>

namespace
{
// Project rows draw their details line at y 26 with height 18, ending at 44, so 52 leaves a small
// gap below it.
constexpr int projectRowHeight = 52;
constexpr int invitationRowHeight = 44;
// Caps the invitations list's height in resized(): with five pending invitations it gets 3 * 44 =
// 132 pixels, and the other rows are left to the list's own scrolling.
constexpr int maxVisibleInvitations = 3;

juce::String sortSymbol (bool ascending)
{
    return juce::String::charToString (ascending ? 0x25b2 : 0x25bc);
}

juce::String sortTooltip (bool ascending)
{
    return ascending ? "Sorted A-Z (click to reverse)" : "Sorted Z-A (click to reverse)";
}

// The server's message is capped and then redacted before it is joined to the fixed prefix; the
// prefix goes to the log as written.
void logListingFailure (const char* what, const BackendClient::ErrorResponse& error)
{
    Logger::getInstance().error (std::string (what) + redactForLog (capForLog (error.message)));
}
} // namespace

// Members initialise in declaration order, and the dialogs are declared last, so dialogsContext()
// already sees services and aliveFlag when the dialogs are built from it.
ProjectListView::ProjectListView (PageServices pageServices, const juce::File& appDataFolder)
    : services (std::move (pageServices)),
      prefsFile (appDataFolder.getChildFile (pages::projectlistsort::fileName)),
      creationDialog (dialogsContext()),
      detailsDialog (dialogsContext())
{
    JUCE_ASSERT_MESSAGE_THREAD

    loadSortPreference();

    titleLabel.setText ("Projects", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (20.0f, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    // The order was loaded just before this, so the button's symbol and tooltip match the saved
    // order from the first paint.
    sortButton.setButtonText (sortSymbol (sortAscending));
    sortButton.setTooltip (sortTooltip (sortAscending));
    sortButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    sortButton.onClick = [this] { toggleSortOrder(); };
    addAndMakeVisible (sortButton);

    emptyLabel.setText ("No projects yet. Create one to get started!", juce::dontSendNotification);
    emptyLabel.setFont (juce::Font (13.0f));
    emptyLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (emptyLabel);

    // The page is the model for this list only; the invitations list has its own model because the
    // two lists count and paint rows from different vectors.
    projectList.setModel (this);
    projectList.setRowHeight (projectRowHeight);
    projectList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    projectList.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (projectList);

    storageLabel.setFont (juce::Font (12.0f));
    storageLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (storageLabel);

    newProjectButton.onClick = [this] { showCreateProjectDialog(); };
    addAndMakeVisible (newProjectButton);

    invitationsLabel.setText ("Pending Invitations", juce::dontSendNotification);
    invitationsLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    invitationsLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (invitationsLabel);
    // Hidden until setInvitations receives a non-empty list; resized() gives it no room until
    // then.
    invitationsLabel.setVisible (false);

    invitationsList.setModel (&invitationsModel);
    invitationsList.setRowHeight (invitationRowHeight);
    invitationsList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    invitationsList.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (invitationsList);
    invitationsList.setVisible (false);

    applyThemeColours();
}

ProjectListView::~ProjectListView()
{
    // First: answers and results that come from here on find the page gone.
    aliveFlag->store (false);
    // Detaching the models stops either list from calling back into this page while its members
    // are being destroyed.
    projectList.setModel (nullptr);
    invitationsList.setModel (nullptr);
}

pages::ProjectDialogsContext ProjectListView::dialogsContext()
{
    return { *this, services.backend, services.dialogs, aliveFlag };
}

//==============================================================================
void ProjectListView::setDarkMode (bool dark)
{
    JUCE_ASSERT_MESSAGE_THREAD

    darkMode = dark;
    applyThemeColours();
}

void ProjectListView::setSignedInUser (backend::UserRef newUser)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (newUser == user)
        return;

    // Another user straight after one: what the page shows is the first one's.
    if (user != nullptr)
        forgetSignedInUser();

    user = std::move (newUser);
}

// Any difference in provider, id or mail, or no signed-in user at all, builds a new SignedInUser;
// that goes through setSignedInUser and so clears the previous user's lists.
void ProjectListView::setCredentials (const std::string& provider, const std::string& token,
                                      const std::string& uid, const std::string& mail)
{
    // The same user with a new token stays the same user: what the page shows
    // is still theirs.
    if (backend::isSignedIn (user) && user->getProvider() == provider && user->getUserId() == uid && user->getEmail() == mail)
        user->adoptToken (token);
    else
        setSignedInUser (std::make_shared<backend::SignedInUser> (provider, uid, mail, token));
}

void ProjectListView::forgetSignedInUser()
{
    JUCE_ASSERT_MESSAGE_THREAD

    user = nullptr;
    // Reset so the next user's first showing takes the full-reload path in visibilityChanged,
    // because projects is empty by then.
    initialShowDone = false;
    selectedProjectId.clear();
    // Goes through the setters, so the empty notice shows, the selection clears, and the
    // invitations section hides and gives its height back.
    setProjects ({});
    setInvitations ({});
    storageTotalMB = storageUsedMB = 0.0;
    storageLabel.setText ({}, juce::dontSendNotification);
    projectList.repaint();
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

    // The label and the list show only when there are invitations; the resized() call below then
    // either gives them height or leaves the project list the whole area.
    invitationsLabel.setVisible (! invitations.empty());
    invitationsList.setVisible (! invitations.empty());
    invitationsList.updateContent();
    invitationsList.repaint();
    resized();
}

void ProjectListView::setStorageUsage (double totalMB, double usedMB)
{
    JUCE_ASSERT_MESSAGE_THREAD

    storageTotalMB = totalMB;
    storageUsedMB = usedMB;
    // The label shows the same figure that getStorageFigure hands the project rows, and the
    // repaint redraws the rows with the new figure.
    storageLabel.setText ("Storage: " + formatStorageUsage (usedMB, totalMB), juce::dontSendNotification);
    projectList.repaint();
}

juce::String ProjectListView::formatStorageUsage (double usedMB, double totalMB)
{
    // Below 1024 MB both sides are in MB with one decimal: 12.3 of 200 gives "12.3 / 200.0 MB".
    if (totalMB < 1024.0)
        return juce::String (usedMB, 1) + " / " + juce::String (totalMB, 1) + " MB";

    // The total in GB is rounded to a whole number: 2000 MB gives 2000 / 1024 = 1.95, shown as
    // "2".
    const auto totalGB = juce::String (static_cast<juce::int64> (std::round (totalMB / 1024.0)));

    // Used space from 1024 MB up is in GB with one decimal: 1536 of 2048 gives "1.5 / 2 GB". Below
    // that it stays in MB, so 512 gives "512.0 MB / 2 GB".
    if (usedMB >= 1024.0)
        return juce::String (usedMB / 1024.0, 1) + " / " + totalGB + " GB";

    return juce::String (usedMB, 1) + " MB / " + totalGB + " GB";
}

//==============================================================================
void ProjectListView::refresh()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! backend::isSignedIn (user))
        return;

    // The request lambda captures the backend client and a ready-made answer callback. It is given
    // the provider, the token and an error handler to use, and passes all of them on to
    // listProjects; only the answer callback calls setProjects.
    backend::sendAs (user,
                     [client = services.backend,
                      onListed = pages::answerFor<std::vector<BackendClient::ProjectSummary>> (dialogsContext(), user,
                          [this] (const std::vector<BackendClient::ProjectSummary>& list) { setProjects (list); })]
                     (const std::string& provider, const std::string& token, backend::ErrorHandler onError)
                     {
                         client->listProjects (provider, token, onListed, std::move (onError));
                     },
                     ifAlive (aliveFlag, [] (const BackendClient::ErrorResponse& error)
                     {
                         logListingFailure ("Failed to list projects: ", error);
                     }));

    // Invitations are fetched in a separate request, sent straight after the projects one without
    // waiting for its answer.
    listInvitations();
}

void ProjectListView::listInvitations()
{
    backend::sendAs (user,
                     [client = services.backend,
                      onListed = pages::answerFor<std::vector<BackendClient::InvitationSummary>> (dialogsContext(), user,
                          [this] (const std::vector<BackendClient::InvitationSummary>& list) { setInvitations (list); })]
                     (const std::string& provider, const std::string& token, backend::ErrorHandler onError)
                     {
                         client->listInvitations (provider, token, onListed, std::move (onError));
                     },
                     [] (const BackendClient::ErrorResponse& error)
                     {
                         logListingFailure ("Failed to list invitations: ", error);
                     });
}

void ProjectListView::visibilityChanged()
{
    // Hiding the page does nothing, and neither does showing it without a signed-in user.
    if (! isVisible() || ! backend::isSignedIn (user))
        return;

    // The first showing after the editor handed over the Files page's list
    // needs only the invitations; every later one reloads both.
    const bool firstWithProjects = ! initialShowDone && ! projects.empty();
    // Set before the branch, so only the first showing since construction or since the last
    // forgetSignedInUser can skip the project reload, and only when projects were already pushed
    // in.
    initialShowDone = true;

    if (firstWithProjects)
        listInvitations();
    else
        refresh();
}

void ProjectListView::projectsChanged()
{
    // Reloads from the backend instead of patching the list locally, and only then tells the
    // editor.
    refresh();

    if (onProjectsChanged)
        onProjectsChanged();
}

//==============================================================================
void ProjectListView::sortProjects()
{
    // Copied out so the comparator captures a plain bool rather than this.
    const auto ascending = sortAscending;
    std::sort (projects.begin(), projects.end(), [ascending] (const auto& a, const auto& b)
    {
        // Names are compared as juce::Strings decoded from UTF-8, so the order follows
        // juce::String::compare and not the raw bytes. Equal names end up in no particular order,
        // because std::sort is not stable.
        const auto order = juce::String::fromUTF8 (a.name.c_str()).compare (juce::String::fromUTF8 (b.name.c_str()));
        // Descending reverses the comparison instead of negating it, so two equal names compare as
        // not-less in both orders, as std::sort requires.
        return ascending ? order < 0 : order > 0;
    });

    emptyLabel.setVisible (projects.empty());

    // Copied before updateContent, because a selection change made while the list updates would
    // call selectedRowsChanged and overwrite selectedProjectId.
    const auto keep = selectedProjectId;
    projectList.updateContent();

    const auto found = std::find_if (projects.begin(), projects.end(), [&keep] (const auto& p) { return p.id == keep; });
    // The selection follows the id to its new row without scrolling: a selected project that moves
    // from row 0 to row 3 is reselected at row 3. A vanished id, or no id at all, clears the
    // selection.
    if (! keep.empty() && found != projects.end())
        projectList.selectRow (static_cast<int> (found - projects.begin()), true, true);
    else
        projectList.deselectAllRows();

    projectList.repaint();
}

void ProjectListView::toggleSortOrder()
{
    // Flipped first, so the button, the saved file and the re-sort all use the new order.
    sortAscending = ! sortAscending;
    sortButton.setButtonText (sortSymbol (sortAscending));
    sortButton.setTooltip (sortTooltip (sortAscending));
    // A failed save leaves the page sorted as chosen but the file holding the old order, so the
    // next start shows the old order.
    saveSortPreference();
    sortProjects();
}

void ProjectListView::loadSortPreference()
{
    sortAscending = pages::projectlistsort::loadAscending (prefsFile);
}

void ProjectListView::saveSortPreference()
{
    // A failure is logged by save(); the order in memory stays as chosen.
    pages::projectlistsort::save (prefsFile, sortAscending);
}

//==============================================================================
void ProjectListView::showCreateProjectDialog()
{
    creationDialog.show();
}

void ProjectListView::showProjectDetails (const BackendClient::ProjectSummary& project)
{
    detailsDialog.show (project);
}

void ProjectListView::acceptInvitation (const BackendClient::InvitationSummary& invitation)
{
    const auto context = dialogsContext();
    // The project id and the invitation token are captured by value, so the request does not
    // depend on the invitation row still existing when it is sent.
    backend::sendAs (user,
                     [client = services.backend, projectId = invitation.projectId, invitationToken = invitation.invitationToken,
                      onAccepted = pages::answerFor<BackendClient::ProjectSummary> (context, user,
                          [this] (const BackendClient::ProjectSummary& project)
                          {
                              services.dialogs->showMessage (ui::DialogService::Icon::info, "Invitation Accepted",
                                                             "You've joined project: " + pages::shown (project.name));
                              // Reloads both lists, so they show whatever the backend now returns
                              // for this user, and then notifies the editor.
                              projectsChanged();
                          })]
                     (const std::string& provider, const std::string& token, backend::ErrorHandler onError)
                     {
                         client->acceptInvite (provider, token, projectId, invitationToken, onAccepted, std::move (onError));
                     },
                     pages::errorBox (context, user, "Accept Failed"));
}

//==============================================================================
int ProjectListView::getNumRows()
{
    return static_cast<int> (projects.size());
}

void ProjectListView::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // Rows outside the vector paint nothing.
    if (row < 0 || row >= getNumRows())
        return;

    // Every row shows the account's storage figure, not a figure for that project.
    pages::rows::paintProject (g, projects[static_cast<std::size_t> (row)], getStorageFigure(), width, height,
                               rowIsSelected, darkMode);
}

void ProjectListView::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (row >= 0 && row < getNumRows())
        showProjectDetails (projects[static_cast<std::size_t> (row)]);
}

void ProjectListView::selectedRowsChanged (int lastRowSelected)
{
    // A row outside the vector, such as -1 when nothing is selected, clears the id.
    selectedProjectId = lastRowSelected >= 0 && lastRowSelected < getNumRows()
                            ? projects[static_cast<std::size_t> (lastRowSelected)].id
                            : std::string();
}

//==============================================================================
void ProjectListView::applyThemeColours()
{
    const auto primary = darkMode ? juce::Colours::white : juce::Colours::black;
    const auto secondary = darkMode ? juce::Colours::lightgrey : juce::Colours::darkgrey;

    titleLabel.setColour (juce::Label::textColourId, primary);
    invitationsLabel.setColour (juce::Label::textColourId, primary);
    storageLabel.setColour (juce::Label::textColourId, secondary);
    emptyLabel.setColour (juce::Label::textColourId, secondary);

    sortButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    sortButton.setColour (juce::TextButton::textColourOffId, secondary);

    newProjectButton.setColour (juce::TextButton::buttonColourId, darkMode ? juce::Colour (0xff3a3a3a) : juce::Colour (0xffe8e8e8));
    newProjectButton.setColour (juce::TextButton::textColourOffId, primary);

    projectList.repaint();
    invitationsList.repaint();
    repaint();
}

void ProjectListView::paint (juce::Graphics& g)
{
    g.fillAll (darkMode ? juce::Colour (0xff1e1e1e) : juce::Colours::white);
}

void ProjectListView::resized()
{
    // Every piece is cut from what is left, so a page smaller than the fixed
    // sizes gives the later widgets no room rather than a negative size.
    auto area = getLocalBounds().reduced (16, 10);
    // Header, from left to right: a 100 px title and a 20 px sort button. The New Project button
    // then takes 120 px from the right, and the storage label gets whatever is left between them.
    auto header = area.removeFromTop (32);

    titleLabel.setBounds (header.removeFromLeft (100));
    // reduced (0, 8) makes the button 16 px tall inside the 32 px header.
    sortButton.setBounds (header.removeFromLeft (20).reduced (0, 8));
    newProjectButton.setBounds (header.removeFromRight (120).reduced (0, 2));
    storageLabel.setBounds (header);

    area.removeFromTop (8);

    // The same condition setInvitations uses for visibility, so the section takes room exactly
    // when it is shown.
    if (! invitations.empty())
    {
        invitationsLabel.setBounds (area.removeFromTop (22));
        area.removeFromTop (4);
        const auto rows = std::min (static_cast<int> (invitations.size()), maxVisibleInvitations);
        invitationsList.setBounds (area.removeFromTop (rows * invitationRowHeight));
        area.removeFromTop (12);
    }

    // The empty notice and the list share one area; sortProjects shows the notice only when there
    // are no projects.
    emptyLabel.setBounds (area);
    projectList.setBounds (area);
}

//==============================================================================
int ProjectListView::InvitationsModel::getNumRows()
{
    // A null owner gives zero rows. The other two methods check the row against this count first,
    // so they never dereference a null owner.
    return owner != nullptr ? static_cast<int> (owner->invitations.size()) : 0;
}

void ProjectListView::InvitationsModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (row < 0 || row >= getNumRows())
        return;

    pages::rows::paintInvitation (g, owner->invitations[static_cast<std::size_t> (row)], width, height, owner->darkMode);
}

void ProjectListView::InvitationsModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // No confirmation: each click sends its own request, and the invitation
    // stays listed until the refresh after it comes back.
    if (row >= 0 && row < getNumRows())
        owner->acceptInvitation (owner->invitations[static_cast<std::size_t> (row)]);
}
