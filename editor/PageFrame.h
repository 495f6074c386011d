#pragma once

#include "PageServices.h"
#include "SignedInUser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class AboutView;
class AccountView;
class BackendClient;
class DragCache;
class FileManagerView;
class OptionsView;
class ProjectListView;
enum class PluginSettingsRead;

/** The signed-in editor's tab component with its five pages, "Files",
    "Projects", "Account", "Options" and "About", built themed, on the
    plug-in settings as the editor's opening read plugin_settings.txt just
    before, and on the drag cache as the Files page's trim reads it: the
    frame reads neither file again. The editor wires their callbacks.

    The tab component owns the pages; the page pointers are only for calling
    them and stay valid while this frame lives. Message thread only. */
class PageFrame
{
public:
    /** services are the editor's one set, shared by every page;
        appDataFolder is where the pages keep their files and settingsRead
        what the editor's read of plugin_settings.txt found there; cache is
        the drag cache the Files page trims and the Options page edits;
        sessionUser is the user the editor's session has signed in (null
        while none is), for whom alone the Files page takes drops. */
    PageFrame (const PageServices& services, bool dark, const juce::File& appDataFolder, PluginSettingsRead settingsRead,
               DragCache& cache, std::function<backend::UserRef()> sessionUser);

    /** Deletes the pages, the last tab first. */
    ~PageFrame();

    /** Recolours every page and the tab bar. */
    void applyTheme (bool dark);

    /** Hands the Files page's quota to the Projects and Account pages. */
    void forwardStorageQuota (double limitMB, double usedMB);

    std::unique_ptr<juce::TabbedComponent> tabs;

    /** The pages, for calling them; valid while this frame lives. */
    FileManagerView* getFileManagerView() const noexcept { return fileManagerView; }
    ProjectListView* getProjectListView() const noexcept { return projectListView; }
    AccountView* getAccountView() const noexcept { return accountView; }
    AboutView* getAboutView() const noexcept { return aboutView; }
    OptionsView* getOptionsView() const noexcept { return optionsView; }

private:
    FileManagerView* fileManagerView = nullptr;
    ProjectListView* projectListView = nullptr;
    AccountView* accountView = nullptr;
    AboutView* aboutView = nullptr;
    OptionsView* optionsView = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PageFrame)
};
