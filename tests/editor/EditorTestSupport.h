#pragma once

#include "LogReader.h"
#include "LoginDialogJUCE.h"
#include "MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

/** Every test process gets its own log, home folder and (unreachable) D-Bus
    session before anything runs, so editors read no real credential store and
    leave no settings behind; the GUI framework runs for the whole process and
    the backend's warm-up goes to a closed loopback port. See EditorTestSupport.cpp. */
namespace editortest
{
using testsupport::LogReader;
using testsupport::pumpUntil;

/** The view's one reference, released at scope end unless taken. */
class ViewRef
{
public:
    explicit ViewRef (LoginDialogJUCE* v) : view (v) {}
    ~ViewRef() { if (view != nullptr) view->release(); }
    LoginDialogJUCE* operator->() const { return view; }
    LoginDialogJUCE& operator*() const  { return *view; }
    LoginDialogJUCE* get() const        { return view; }

    /** Releases now; returns what release returned. */
    Steinberg::uint32 releaseNow() { auto* v = std::exchange (view, nullptr); return v->release(); }

    ViewRef (const ViewRef&) = delete;
    ViewRef& operator= (const ViewRef&) = delete;

private:
    LoginDialogJUCE* view;
};

/** A new editor with the process's shared providers, as the controller
    makes it, once its restore has read the credential store (on a thread of
    the module) and its first display shows. */
LoginDialogJUCE* makeEditor();

/** The same over what environment holds in place of the user's own. */
LoginDialogJUCE* makeEditor (SessionEnvironment environment);

template <typename ComponentType>
std::vector<ComponentType*> childrenOfType (juce::Component& parent)
{
    std::vector<ComponentType*> found;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<ComponentType*> (child))
            found.push_back (typed);
    return found;
}

/** The editor's sign-in screen, which holds the title, the provider
    buttons, the status and tips lines and "Try again"; the editor itself
    when it has none. */
juce::Component& signInScreenOf (juce::Component& editor);

/** Looked up among the editor's own children and its sign-in screen's. */
juce::Component* childNamed (juce::Component& editor, const juce::String& name);
juce::Label* labelWithText (juce::Component& editor, const juce::String& text);
juce::TextButton* buttonWithText (juce::Component& editor, const juce::String& text);
juce::TabbedComponent* tabsOf (juce::Component& editor);

/** The toggle: the one text button that toggles its state on a click. */
juce::Button* themeToggleOf (juce::Component& editor);

/** The colour the editor painted at a point, rendered off-screen. */
juce::Colour paintedColourAt (juce::Component& component, int x, int y);

/** The product's application-data folder of this test process. */
juce::File appDataFolder();

/** A window of the test's own on the display, standing in for the host's. */
class ParentWindow
{
public:
    ParentWindow (int width = 500, int height = 700);
    ~ParentWindow();
    void* getNativeHandle() const;

private:
    juce::Component window;
};

/** The parent-window type the editor accepts on this platform. */
const char* nativeWindowType();

/** A host frame that records every resize request and, like a host, answers
    it by resizing the view. */
class RecordingPlugFrame final : public Steinberg::IPlugFrame
{
public:
    std::vector<Steinberg::ViewRect> requests;
    bool answerWithOnSize = true;

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};
} // namespace editortest
