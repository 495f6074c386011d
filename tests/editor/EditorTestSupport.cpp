#include "EditorTestSupport.h"

#include "BackendBaseUrl.h"
#include "Environment.h"
#include "JuceEnvironment.h"
#include "SharedOAuthManagers.h"
#include "SignInScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>


namespace editortest
{
namespace
{

using testsupport::setEnvironment;

/** Runs once per test process, before any test and before the first log line;
    around the GUI framework of the whole run. */
class EditorEnvironment final : public testsupport::JuceEnvironment
{
public:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("quillmere-editor-tests");
        folder.createDirectory();

        // The log, and on Linux the home folder with the application-data
        // folder under it (on Windows the build tree's Wine prefix is private).
        setEnvironment ("TEMP", folder.getFullPathName());
       #if ! JUCE_WINDOWS
        // The system's temporary folder as JUCE reads it on Linux, with the
        // drag folder under it: every editor's Files page cleans that folder
        // up, so test processes running side by side each need their own.
        setEnvironment ("TMPDIR", folder.getFullPathName());

        folder.getChildFile ("home").createDirectory();
        setEnvironment ("HOME", folder.getChildFile ("home").getFullPathName());

        // An unreachable session bus: credential lookups fail at once instead of
        // reading, or deleting from, the keyring of whoever runs the tests, and
        // no bus is started on the test's display and left behind.
        setEnvironment ("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.getChildFile ("no-bus").getFullPathName());
       #endif

        // The stand-in backend when the test runs with it; else port 9
        // (discard) on loopback: nothing listens, so the warm-up fails at once.
        const auto standinUrl = juce::SystemStats::getEnvironmentVariable ("QM_BACKEND_URL", {});
        backend::setBaseUrlForTesting (standinUrl.isNotEmpty() ? standinUrl.toStdString() : "http://127.0.0.1:9");

        JuceEnvironment::SetUp();
    }

    void TearDown() override
    {
        waitForWarmUpPings();

        // Drains the requests of released editors still running on module
        // threads, then stops the framework.
        JuceEnvironment::TearDown();
        folder.deleteRecursively();
    }

    // Each editor's backend warm-up runs on a thread of its own that logs its
    // outcome at the end. The process waits for every ping it sent to report
    // back, on the message loop the framework still runs: a ping left
    // running at exit would be stopped unseen, and one that hangs is a fault
    // (the connection time-out is 30 s; against the closed loopback port each
    // takes well under one).
    static void waitForWarmUpPings()
    {
        const testsupport::LogReader log (testsupport::LogReader::From::start);
        const auto allAnswered = [&log]
        {
            return log.count ("Warm-up ping completed") + log.count ("Warm-up ping failed")
                >= log.count ("Sending warm-up ping");
        };

        if (! testsupport::pumpUntil (allAnswered, std::chrono::seconds (40)))
            ADD_FAILURE() << "backend warm-up pings still running at the end of the test process";
    }

private:
    juce::File folder;
};

[[maybe_unused]] const auto* const environment = testing::AddGlobalTestEnvironment (new EditorEnvironment());
} // namespace

//==============================================================================
namespace
{
LoginDialogJUCE* opened (LoginDialogJUCE* editor)
{
    const bool answered = testsupport::pumpUntil ([editor] { return editor->getSessionState() != SessionState::opening; },
                                                  std::chrono::seconds (10));
    EXPECT_TRUE (answered) << "the editor's restore never answered";
    return editor;
}
} // namespace

LoginDialogJUCE* makeEditor()
{
    return opened (LoginDialogJUCE::getOrCreate (getSharedOAuthManagers()));
}

LoginDialogJUCE* makeEditor (SessionEnvironment environment)
{
    return opened (new LoginDialogJUCE (getSharedOAuthManagers(), std::move (environment)));
}

juce::Component& signInScreenOf (juce::Component& editor)
{
    const auto screens = childrenOfType<SignInScreen> (editor);
    return screens.size() == 1 ? *screens.front() : editor;
}

namespace
{
/** The editor's children, then its sign-in screen's. */
std::vector<juce::Component*> screenWidgets (juce::Component& editor)
{
    std::vector<juce::Component*> widgets (editor.getChildren().begin(), editor.getChildren().end());
    if (auto& screen = signInScreenOf (editor); &screen != &editor)
        widgets.insert (widgets.end(), screen.getChildren().begin(), screen.getChildren().end());
    return widgets;
}
} // namespace

juce::Component* childNamed (juce::Component& editor, const juce::String& name)
{
    for (auto* child : screenWidgets (editor))
        if (child->getName() == name)
            return child;
    return nullptr;
}

juce::Label* labelWithText (juce::Component& editor, const juce::String& text)
{
    for (auto* child : screenWidgets (editor))
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
            return label;
    return nullptr;
}

juce::TextButton* buttonWithText (juce::Component& editor, const juce::String& text)
{
    for (auto* child : screenWidgets (editor))
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

juce::TabbedComponent* tabsOf (juce::Component& editor)
{
    const auto tabs = childrenOfType<juce::TabbedComponent> (editor);
    return tabs.size() == 1 ? tabs.front() : nullptr;
}

juce::Button* themeToggleOf (juce::Component& editor)
{
    for (auto* button : childrenOfType<juce::TextButton> (editor))
        if (button->getClickingTogglesState())
            return button;
    return nullptr;
}

juce::Colour paintedColourAt (juce::Component& component, int x, int y)
{
    return component.createComponentSnapshot (component.getLocalBounds(), false, 1.0f).getPixelAt (x, y);
}

juce::File appDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("quillmere");
}

//==============================================================================
ParentWindow::ParentWindow (int width, int height)
{
    window.setOpaque (true);
    window.setSize (width, height);
    window.addToDesktop (0);
    window.setVisible (true);
}

ParentWindow::~ParentWindow()
{
    window.removeFromDesktop();
}

void* ParentWindow::getNativeHandle() const
{
    return window.getWindowHandle();
}

const char* nativeWindowType()
{
   #if JUCE_WINDOWS
    return Steinberg::kPlatformTypeHWND;
   #else
    return Steinberg::kPlatformTypeX11EmbedWindowID;
   #endif
}

//==============================================================================
Steinberg::tresult PLUGIN_API RecordingPlugFrame::resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize)
{
    requests.push_back (*newSize);
    if (answerWithOnSize)
        view->onSize (newSize);
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API RecordingPlugFrame::queryInterface (const Steinberg::TUID iid, void** obj)
{
    if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::IPlugFrame::iid)
        || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
    {
        *obj = static_cast<Steinberg::IPlugFrame*> (this);
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}
} // namespace editortest
