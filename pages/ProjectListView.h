#pragma once

#include "AliveFlag.h"
#include "BackendClient.h"
#include "PageServices.h"
#include "ProjectCreationDialog.h"
#include "ProjectDetailsDialog.h"
#include "ProjectDialogsHost.h"
#include "SignedInUser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/** The "Projects" tab: the user's projects sorted by name in the order the
    user chose (kept in folder_prefs.txt), the account's storage, "+ New
    Project", and the pending invitations, each accepted with a click. A click
    on a project opens its details, members and, for the owner, invitations,
    member management and deletion.

    The editor hands the page the session's signed-in user and pushes the
    project list, the invitations and the quota in; the page reports each
    change it made to the user's projects through onProjectsChanged. It asks
    every question through the dialog service and sends every request through
    the backend client it was handed, for the user it showed when the request
    was asked: an answer reaches the page only while it still shows that
    user, so nothing of a user who signed out reaches the next one.

    Owned by the editor's tab component; message thread only. Backend results
    and dialog answers that come after the page went do nothing (its alive
    flag); its dialogs' windows close with the dialog service that opened them. */
class ProjectListView : public juce::Component,
                        public juce::ListBoxModel,
                        private pages::ProjectDialogsHost
{
public:
    /** appDataFolder holds folder_prefs.txt, whose sort line is read here. */
    ProjectListView (PageServices services, const juce::File& appDataFolder);
    ~ProjectListView() override;

    void setDarkMode (bool dark);

    /** The session's signed-in user; the page keeps no copy of its token.
        Handed another user while it shows one, the page forgets the first
        one's projects, invitations and quota. */
    void setSignedInUser (backend::UserRef user);

    /** For callers that hold only the strings: a user made from them. */
    void setCredentials (const std::string& provider, const std::string& accessToken,
                         const std::string& userId, const std::string& email);

    /** Logout: the user, the projects, the invitations and the quota go;
        answers still on their way for that user find the page empty. */
    void forgetSignedInUser();

    /** Replaces the list and sorts it by name. */
    void setProjects (const std::vector<BackendClient::ProjectSummary>& newProjects);
    void setInvitations (const std::vector<BackendClient::InvitationSummary>& newInvitations);

    /** The total comes first, unlike AccountView::setStorageUsage. */
    void setStorageUsage (double totalMB, double usedMB);

    /** Reloads projects and invitations; nothing without a signed-in user. */
    void refresh();

    /** "12.3 / 200.0 MB", "512.0 MB / 2 GB" or "1.5 / 2 GB". */
    static juce::String formatStorageUsage (double usedMB, double totalMB);

    void showCreateProjectDialog();

    /** Opens the project's details at once, loading its members. */
    void showProjectDetails (const BackendClient::ProjectSummary& project) override;

    /** Called by the page after each change it made to the user's projects. */
    std::function<void()> onProjectsChanged;

    //==============================================================================
    backend::UserRef getSignedInUser() const override { return user; }
    const std::vector<BackendClient::ProjectSummary>& getProjects() const noexcept { return projects; }
    const std::vector<BackendClient::InvitationSummary>& getInvitations() const noexcept { return invitations; }
    bool isSortedAscending() const noexcept { return sortAscending; }
    juce::String getStorageText() const { return storageLabel.getText(); }
    bool isShowingEmptyNotice() const { return emptyLabel.isVisible(); }
    juce::ListBox& getProjectList() noexcept { return projectList; }
    juce::ListBox& getInvitationsList() noexcept { return invitationsList; }
    juce::Button& getSortButton() noexcept { return sortButton; }
    juce::Button& getNewProjectButton() noexcept { return newProjectButton; }

    //==============================================================================
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;

    /** The invitations list's rows; a click accepts that invitation. */
    class InvitationsModel : public juce::ListBoxModel
    {
    public:
        explicit InvitationsModel (ProjectListView* page) : owner (page) {}

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    private:
        ProjectListView* owner;
    };

private:
    void sortProjects();
    void toggleSortOrder();
    void loadSortPreference();
    void saveSortPreference();
    void applyThemeColours();
    void listInvitations();
    void acceptInvitation (const BackendClient::InvitationSummary& invitation);
    pages::ProjectDialogsContext dialogsContext();

    // ProjectDialogsHost
    juce::String getStorageFigure() const override { return formatStorageUsage (storageUsedMB, storageTotalMB); }
    void projectsChanged() override;

    PageServices services;
    AliveFlag aliveFlag = makeAliveFlag();
    juce::File prefsFile;

    backend::UserRef user;
    bool darkMode = false;
    bool initialShowDone = false;
    std::vector<BackendClient::ProjectSummary> projects;
    std::vector<BackendClient::InvitationSummary> invitations;
    double storageTotalMB = 0.0, storageUsedMB = 0.0;
    bool sortAscending = true;

    /** The selected project by id: a refresh re-sorts and replaces the rows,
        and a row index kept across it would point at another project. */
    std::string selectedProjectId;

    juce::Label titleLabel;
    juce::TextButton sortButton;
    juce::Label storageLabel, emptyLabel;
    juce::ListBox projectList;
    juce::TextButton newProjectButton { "+ New Project" };
    juce::Label invitationsLabel;
    juce::ListBox invitationsList;

    InvitationsModel invitationsModel { this };
    pages::ProjectCreationDialog creationDialog;
    pages::ProjectDetailsDialog detailsDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectListView)
};
