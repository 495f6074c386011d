#pragma once

#include "PageServices.h"
#include "RoundedLookAndFeel.h"
#include "SessionController.h"
#include "SessionEnvironment.h"
#include "SessionView.h"
#include "SharedOAuthManagers.h"
#include "SignInScreen.h"
#include "SignedInUser.h"
#include "ToggleLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "pluginterfaces/gui/iplugview.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class AboutView;
class AccountView;
class BackendClient;
class FileManagerView;
class OptionsView;
class PageFrame;
class ProjectListView;
enum class PluginSettingsRead;
namespace platform { class HostEventLoopLink; }
namespace dragout { class EditorDragOut; }

/** The editor view: one per view the host asks for. It is the component the
    user sees (the sign-in screen, then the tabbed pages) and, at the same
    time, the IPlugView the host embeds in its window.

    The host owns it through the view's reference count, which starts at 1 when
    getOrCreate hands it over; the release that brings the count to 0 deletes
    it, and nothing else may. Every call, host or framework, comes on the
    host's UI thread, which is the GUI framework's message thread. Work that
    outlives a call captures aliveFlag and does nothing once it reads false.

    Several editors may live in one process. They share only the process-wide
    services: the sign-in providers, the process session, the users they
    have signed in (SignedInUsers), the drag cache, the logger and the
    plug-in settings.

    It is the composition root: it builds and owns the sign-in screen
    (SignInScreen), the session's controller (SessionController, which holds
    the sign-in and session as one state and runs their steps: the sign-in,
    the restore's refresh, the session start and its gates, logout), the
    services it hands its pages (PageServices: the one backend client and the
    one dialog service) and the tabbed pages (PageFrame). Its own work is the
    host's view (LoginDialogJUCEPlugView.cpp: attaching, sizing, painting,
    the drop target) and carrying out what the controller decides for the
    screen and the pages (SessionView). */
class LoginDialogJUCE : public juce::Component,
                        public juce::DragAndDropContainer,
                        public Steinberg::IPlugView,
                        public juce::Timer,
                        public juce::FileDragAndDropTarget,
                        private SessionView
{
public:
    using ToggleLookAndFeel = ::ToggleLookAndFeel;

    /** Builds a new editor with the shared providers. The caller owns the one
        reference it comes with and hands it to the host. */
    static LoginDialogJUCE* getOrCreate (const SharedOAuthManagers& sharedProviders);

    /** Any of the providers may be null; the editor then makes its own. The
        session keeps and removes the current user's files and credentials
        (SessionEnvironment::forThisUser) and asks through the editor's own
        dialog service. */
    explicit LoginDialogJUCE (const SharedOAuthManagers& sharedProviders);

    /** The same with the folders, credential store, drag cache, dialogs and
        clock given: tests hand in temporary ones. */
    LoginDialogJUCE (const SharedOAuthManagers& sharedProviders, SessionEnvironment environment);

    //==============================================================================
    // IPlugView. Results never throw into the host.

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API isPlatformTypeSupported (Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached (void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;

    Steinberg::tresult PLUGIN_API onWheel (float distance) override;
    Steinberg::tresult PLUGIN_API onKeyDown (Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp (Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;

    /** Host rectangles are in the host window's pixels, the unit the saved
        window size is kept in; the component is sized in logical pixels, the
        host's divided by the native window's scale factor. */
    Steinberg::tresult PLUGIN_API getSize (Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize (Steinberg::ViewRect* newSize) override;

    Steinberg::tresult PLUGIN_API onFocus (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setFrame (Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint (Steinberg::ViewRect* rect) override;

    /** Lays the file tree out again and, when the saved window size differs
        from the present one, resizes the component and asks the host to
        follow. Run after the options page changed the layout. */
    void applySavedWindowSize();

    /** The handler the Files page is given for a new access token: the
        session user's renewal, shared with every request refused meanwhile;
        callback gets the new token, or "" when there is none or the refresh
        failed. callback must hold a target. */
    void refreshTokenForFileView (std::function<void (const std::string&)> callback);

    /** Tests only: the wait before the second refresh attempt of a restored
        session (2000 ms); the third waits twice as long. */
    void setRefreshRetryDelayForTesting (int firstDelayMs);

    //==============================================================================
    /** A session is under way (restored, connecting, gated or signed in): the
        tabs have the editor's area. */
    bool isLoggedIn() const noexcept;

    /** The session's state, for tests and the log. */
    SessionState getSessionState() const noexcept;

    //==============================================================================
    // juce::Component

    void visibilityChanged() override;
    void userTriedToCloseWindow() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // juce::FileDragAndDropTarget: files go to the Files page only while its
    // drop gate is open: it works for the session's signed-in user
    // (FileManagerView::getDropGate).

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int, int) override {}
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray&) override {}
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    //==============================================================================
    // juce::DragAndDropContainer: file rows dragged out of the editor
    // (LoginDialogJUCEDragOut.cpp). No text is ever dragged out.

    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&) override;
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&,
                                               juce::StringArray& files, bool& canMoveFiles) override;
    bool shouldDropTextWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&, juce::String&) override { return false; }
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override;

    //==============================================================================
    // juce::Timer: the editor's one-second tick, which drives the session's
    // countdowns (SessionController::timerCallback).

    void timerCallback() override;

protected:
    /** Deleted only by the release that brings the count to 0. */
    ~LoginDialogJUCE() override;

private:
    /** Converts a size in host pixels to component pixels in place, using the
        native window's scale factor. */
    void convertToLogicalSize (int& width, int& height);

    // Construction steps, in the order the constructor runs them.
    std::unique_ptr<OpeningRestore> restoreSession();
    void useSharedOrFallbackProviders (SharedOAuthManagers& providers);
    void startBackendClient();
    void buildThemeToggle();
    void showSignInScreen();
    void buildPages (PluginSettingsRead settingsRead);

    // Theme
    void applyTheme();
    void toggleTheme();

    // The sign-in screen's buttons and the pages' logout, handed to the
    // session. Its other steps keep their names where they run: in
    // SessionController (handleOAuthResult, attemptTokenRefresh,
    // onSessionReady, saveProcessSession, showConnectingState,
    // onBackendInitSuccess, onBackendInitFailure, showUpdateRequiredDialog,
    // onEmailNotVerified, showEmailVerificationDialog, switchToFileManagerView,
    // showBackendError), RestoreRefresh (handleTokenRefreshResult),
    // UserInitialisation (initializeBackendUser), StoredCredential
    // (saveTokenToStore) and SessionGates (onVerificationDialogResult).
    void onSignInClicked (OAuthProvider provider);
    void resetLoginUi();
    void performLogout();
    void performAccountDeletionCleanup();

    // SessionView: what the session makes the editor do.
    void showSignInDisplay (const SignInDisplay& display) override;
    void setTicking (bool on) override;
    void wireViewsAfterLogin (const backend::UserRef& user) override;
    void switchToFileManagerView (const backend::UserRef& user, const backend::InitializeResponse& response,
                                  const std::string& latestPluginVersion) override;
    void hidePages() override;
    void forgetUserLocalState (bool accountDeleted) override;
    void stopUserTransfers() override;

    // Pages
    void prefetchInvitations (const backend::UserRef& user);
    void forwardStorageQuota (double limitMB, double usedMB);
    void forwardProjectsToProjectList (const backend::UserRef& user, const std::vector<backend::ProjectSummary>& projects);
    void reloadFileViewProjects();
    void resetFileViewFolderStates();

    // Host window
    void setBoundsFromHostSize (int width, int height);
    /** Asks the host's frame, when there is one, for that size; false without a frame. */
    bool askHostToResize (int width, int height);

    // Native drag and drop on the editor's window
    void installNativeDropTarget();
    void onNativeFilesDropped (const std::vector<std::string>& paths);
    void onNativeDragOver();
    void onNativeDragExit();
    void stopNativeDragMonitor();

    //==============================================================================
    // Where the session keeps its files and credentials, and how it asks the user.
    SessionEnvironment sessionEnvironment;

    // Look. Declared before the widgets that use them, so they go after them.
    FileManagerUtils::RoundedLookAndFeel roundedLookAndFeel { 14.0f, false };
    ToggleLookAndFeel toggleLookAndFeel { 14.0f, false };

    // The sign-in screen; the theme toggle shows on every screen.
    SignInScreen signInScreen { roundedLookAndFeel };
    juce::TextButton themeToggleButton;

    // Theme
    bool isDarkTheme = false;

    // Pages: the frame's tab component owns them; the editor asks the frame
    // for each one it calls (null while there is no frame).
    std::unique_ptr<PageFrame> pageFrame;
    FileManagerView* fileManagerView() const noexcept;
    ProjectListView* projectListView() const noexcept;
    AccountView* accountView() const noexcept;
    AboutView* aboutView() const noexcept;
    OptionsView* optionsView() const noexcept;

    // Services: the one backend client (backendClient) with the grant cache,
    // usage tracker and dialog service every page is handed. The dialog
    // service closes every box it opened when the editor goes, so none
    // outlives it and swallows the clicks of a later editor.
    PageServices pageServices;
    std::shared_ptr<BackendClient> backendClient;

    // The sign-in and the session. Made once the providers and the backend
    // client are there; gone first in the destructor.
    std::unique_ptr<SessionController> session;
    bool laidOutLoggedIn = false;   // the layout last given: tabs (true) or the sign-in screen

    // Life cycle
    bool isInitialised = false;
    int refCount = 1;
    std::shared_ptr<std::atomic<bool>> aliveFlag = std::make_shared<std::atomic<bool>> (true);

    // Drag-out: the fetch of the dragged row's file, wired to the drag cache
    // and the grant cache; its PreDownloadState (preDownloadedFile,
    // preDownloadInProgress, preDownloadReady, preDownloadGeneration) is
    // shared with the fetch threads so that they never reach the editor.
    // Made with the pages; cancels its fetches when it goes.
    std::unique_ptr<dragout::EditorDragOut> dragOut;

    // Host window
    Steinberg::IPlugFrame* plugFrame = nullptr;     // not reference-counted
    void* parentHwnd = nullptr;                     // the host's window: an HWND, or an X11 window id on Linux
    std::unique_ptr<platform::HostEventLoopLink> hostEventLoopLink;
    bool firstPaintLogged = false;

    JUCE_DECLARE_NON_COPYABLE (LoginDialogJUCE)
};
