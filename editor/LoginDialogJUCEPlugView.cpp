// The editor as the host's view: the IPlugView (reference count, attaching
// to and detaching from the host's window, the size negotiation with the
// host), its painting and layout, and the files dropped on it, through the
// framework or the native drop target on its window. Dropped files go to the
// Files page, which picks the folder and uploads them, only while the page's
// drop gate is open (the page works for the session's signed-in user).
//
// One unit crosses the boundary: the host window's pixels. The saved window
// size, getSize, onSize and every resizeView request are in that unit; only
// the component's own bounds are logical pixels, converted on the way in by
// convertToLogicalSize and never converted back. Mixing the two units made a
// scaled editor shrink by the scale factor on every resize round. The Options
// page is told each host size as it comes in, so that "Save Current Size"
// stores that and not the component's logical size.

#include "LoginDialogJUCE.h"

#include "AppDataDirectory.h"
#include "FileManagerView.h"
#include "Guarded.h"
#include "Logger.h"
#include "NativeDragDrop.h"
#include "OptionsView.h"
#include "PageFrame.h"
#include "PluginSettings.h"
#include "ViewEmbedding.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

using MyCompany::VstPlugin::guarded;

namespace
{
constexpr int themeToggleSize = 28;

std::string sizeText (int width, int height)
{
    return std::to_string (width) + "x" + std::to_string (height);
}

std::string windowNumber (void* window)
{
    return std::to_string (reinterpret_cast<std::uintptr_t> (window));
}
} // namespace

//==============================================================================
Steinberg::tresult PLUGIN_API LoginDialogJUCE::queryInterface (const Steinberg::TUID iid, void** obj)
{
    if (obj == nullptr)
        return Steinberg::kInvalidArgument;

    // FUnknown must answer too: COM identity asks for it, and hosts use the
    // answer to compare interface pointers.
    if (Steinberg::FUnknownPrivate::iidEqual (iid, IPlugView::iid) || Steinberg::FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *obj = static_cast<IPlugView*> (this);
        addRef();
        return Steinberg::kResultOk;
    }

    *obj = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::uint32 PLUGIN_API LoginDialogJUCE::addRef()
{
    return static_cast<Steinberg::uint32> (++refCount);
}

Steinberg::uint32 PLUGIN_API LoginDialogJUCE::release()
{
    try
    {
        Logger::getInstance().info ("LoginDialogJUCE::release called (refCount before: " + std::to_string (refCount) + ")");
    }
    catch (...) {}

    if (--refCount > 0)
        return static_cast<Steinberg::uint32> (refCount);

    delete this;
    return 0;
}

Steinberg::tresult PLUGIN_API LoginDialogJUCE::isPlatformTypeSupported (Steinberg::FIDString type)
{
    return type != nullptr && std::strcmp (type, platform::editorParentWindowType()) == 0 ? Steinberg::kResultTrue : Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API LoginDialogJUCE::attached (void* parent, Steinberg::FIDString type)
{
    return guarded ([&]() -> Steinberg::tresult
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto& log = Logger::getInstance();
        const std::string typeText = type != nullptr ? type : "null";
        log.info ("LoginDialogJUCE::attached called - type: " + typeText);

        if (isPlatformTypeSupported (type) != Steinberg::kResultTrue)
        {
            log.info ("Platform type not supported (" + typeText + "), returning false");
            return Steinberg::kResultFalse;
        }

        // Without a parent the framework would open a free-floating window.
        if (parent == nullptr)
        {
            log.info ("No parent window given, returning false");
            return Steinberg::kResultFalse;
        }

        log.info ("Platform type supported (" + typeText + "), adding to desktop");

        parentHwnd = parent;
        setOpaque (true);
        addToDesktop (0, parent);
        installNativeDropTarget();
        hostEventLoopLink = platform::linkToHostEventLoop (plugFrame);
        if (hostEventLoopLink == nullptr && plugFrame != nullptr && platform::needsHostEventLoopLink())
            Logger::getInstance().warn ("Host frame offers no run loop; the editor's events will not be dispatched");

        const auto width = PluginSettings::windowWidth;
        const auto height = PluginSettings::windowHeight;

        if (auto* peer = getPeer())
        {
            const auto bounds = peer->getBounds();
            char scale[32];
            std::snprintf (scale, sizeof (scale), "%f", peer->getPlatformScaleFactor());
            log.info ("Peer bounds: x=" + std::to_string (bounds.getX()) + " y=" + std::to_string (bounds.getY()) + " "
                      + sizeText (bounds.getWidth(), bounds.getHeight()) + " scale=" + scale
                      + ", using saved size: " + sizeText (width, height));
        }

        setBoundsFromHostSize (width, height);
        askHostToResize (width, height);

        log.info ("Component size after setBounds: " + sizeText (getWidth(), getHeight()));

        setVisible (true);

        // Paint now instead of at the window system's next refresh tick (up
        // to a display frame later): the host shows its window as soon as
        // this returns.
        if (auto* peer = getPeer())
            peer->performAnyPendingRepaintsNow();
        return Steinberg::kResultOk;
    });
}

Steinberg::tresult PLUGIN_API LoginDialogJUCE::removed()
{
    return guarded ([&]() -> Steinberg::tresult
    {
        JUCE_ASSERT_MESSAGE_THREAD
        Logger::getInstance().info ("LoginDialogJUCE::removed called \xe2\x80\x94 detaching from host (singleton stays alive)");

        removeFromDesktop();
        hostEventLoopLink.reset();
        plugFrame = nullptr;
        parentHwnd = nullptr;
        return Steinberg::kResultOk;
    });
}

// Input the host forwards is not used: "not handled" lets the host keep its
// own shortcuts and scrolling while the editor has the focus.
Steinberg::tresult PLUGIN_API LoginDialogJUCE::onWheel (float)                  { return Steinberg::kResultFalse; }
Steinberg::tresult PLUGIN_API LoginDialogJUCE::onKeyDown (Steinberg::char16, Steinberg::int16, Steinberg::int16) { return Steinberg::kResultFalse; }
Steinberg::tresult PLUGIN_API LoginDialogJUCE::onKeyUp (Steinberg::char16, Steinberg::int16, Steinberg::int16)   { return Steinberg::kResultFalse; }

Steinberg::tresult PLUGIN_API LoginDialogJUCE::getSize (Steinberg::ViewRect* size)
{
    return guarded ([&]() -> Steinberg::tresult
    {
        if (size == nullptr)
            return Steinberg::kResultFalse;

        *size = Steinberg::ViewRect (0, 0, PluginSettings::windowWidth, PluginSettings::windowHeight);
        Logger::getInstance().info ("LoginDialogJUCE::getSize called - returning "
                                    + sizeText (PluginSettings::windowWidth, PluginSettings::windowHeight)
                                    + " (actual component size: " + sizeText (getWidth(), getHeight()) + ")");
        return Steinberg::kResultOk;
    });
}

Steinberg::tresult PLUGIN_API LoginDialogJUCE::onSize (Steinberg::ViewRect* newSize)
{
    return guarded ([&]() -> Steinberg::tresult
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto& log = Logger::getInstance();

        if (newSize == nullptr)
        {
            log.info ("LoginDialogJUCE::onSize called - newSize is null");
            return Steinberg::kResultFalse;
        }

        const auto width = newSize->right - newSize->left;
        const auto height = newSize->bottom - newSize->top;
        log.info ("LoginDialogJUCE::onSize called - rect: left=" + std::to_string (newSize->left)
                  + " top=" + std::to_string (newSize->top) + " right=" + std::to_string (newSize->right)
                  + " bottom=" + std::to_string (newSize->bottom) + " (size: " + sizeText (width, height) + ")");

        setBoundsFromHostSize (width, height);
        return Steinberg::kResultOk;
    });
}

Steinberg::tresult PLUGIN_API LoginDialogJUCE::onFocus (Steinberg::TBool)
{
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API LoginDialogJUCE::setFrame (Steinberg::IPlugFrame* frame)
{
    plugFrame = frame;
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API LoginDialogJUCE::canResize()
{
    return Steinberg::kResultTrue;
}

Steinberg::tresult PLUGIN_API LoginDialogJUCE::checkSizeConstraint (Steinberg::ViewRect*)
{
    return Steinberg::kResultTrue;
}

//==============================================================================
void LoginDialogJUCE::applySavedWindowSize()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (fileManagerView() != nullptr)
        fileManagerView()->refreshTreeLayout();

    auto width = PluginSettings::windowWidth;
    auto height = PluginSettings::windowHeight;
    auto logicalWidth = width, logicalHeight = height;
    convertToLogicalSize (logicalWidth, logicalHeight);

    if (getWidth() == logicalWidth && getHeight() == logicalHeight)
        return;

    setBoundsFromHostSize (width, height);
    askHostToResize (width, height);
}

void LoginDialogJUCE::setBoundsFromHostSize (int width, int height)
{
    if (optionsView() != nullptr)
        optionsView()->setHostWindowSize (width, height);

    convertToLogicalSize (width, height);

    // setBounds lays out only when the size changes; the layout must also run
    // when the widgets changed under an unchanged size.
    if (getWidth() == width && getHeight() == height)
    {
        setTopLeftPosition (0, 0);
        resized();
    }
    else
    {
        setBounds (0, 0, width, height);
    }
}

bool LoginDialogJUCE::askHostToResize (int width, int height)
{
    if (plugFrame == nullptr)
        return false;

    Steinberg::ViewRect hostRect (0, 0, width, height);
    plugFrame->resizeView (this, &hostRect);
    return true;
}

void LoginDialogJUCE::convertToLogicalSize (int& width, int& height)
{
    toLogicalSize (getPeer(), width, height);
}

//==============================================================================
void LoginDialogJUCE::paint (juce::Graphics& g)
{
    if (! firstPaintLogged)
    {
        const auto bounds = getLocalBounds();
        Logger::getInstance().info ("LoginDialogJUCE::paint (first) - bounds: " + std::to_string (bounds.getX()) + ","
                                    + std::to_string (bounds.getY()) + " " + sizeText (bounds.getWidth(), bounds.getHeight()));
        firstPaintLogged = true;
    }

    if (! isInitialised)
    {
        g.fillAll (juce::Colours::white);
        return;
    }

    g.fillAll (juce::Colour (isDarkTheme ? 0xFF2B2F33 : 0xFFD3D3D3));
    g.setColour (juce::Colour (isDarkTheme ? 0xFF4A4F55 : 0xFF555555));
    g.drawRect (getLocalBounds(), 1);
}

void LoginDialogJUCE::resized()
{
    if (! isInitialised)
        return;

    laidOutLoggedIn = isLoggedIn();
    Logger::getInstance().info ("LoginDialogJUCE::resized called - bounds: " + sizeText (getWidth(), getHeight())
                                + ", isLoggedIn: " + yesNo (laidOutLoggedIn));

    // Kept in front so that it stays above the tabs.
    themeToggleButton.setBounds (getWidth() - 40, 1, themeToggleSize, themeToggleSize);
    themeToggleButton.toFront (false);

    // The screen lays its widgets out for what it shows; while a session is
    // under way the tabs have the editor's area.
    signInScreen.setBounds (getLocalBounds());
    if (laidOutLoggedIn && pageFrame != nullptr)
        pageFrame->tabs->setBounds (getLocalBounds());
}

void LoginDialogJUCE::visibilityChanged()
{
    Logger::getInstance().info (std::string ("LoginDialogJUCE::visibilityChanged \xe2\x80\x94 isVisible: ")
                                + (isVisible() ? "true" : "false") + ", peer: " + yesNo (getPeer() != nullptr)
                                + ", onDesktop: " + yesNo (isOnDesktop()));
}

void LoginDialogJUCE::parentHierarchyChanged()
{
    Logger::getInstance().info (std::string ("LoginDialogJUCE::parentHierarchyChanged \xe2\x80\x94 parent: ")
                                + (getParentComponent() != nullptr ? "yes" : "none") + ", peer: "
                                + yesNo (getPeer() != nullptr) + ", onDesktop: " + yesNo (isOnDesktop()));
}

void LoginDialogJUCE::userTriedToCloseWindow()
{
    Logger::getInstance().info ("LoginDialogJUCE::userTriedToCloseWindow called \xe2\x80\x94 ignoring");
}

//==============================================================================
bool LoginDialogJUCE::isInterestedInFileDrag (const juce::StringArray& files)
{
    const auto interested = fileManagerView() != nullptr && fileManagerView()->getDropGate().takes (files);
    Logger::getInstance().info ("isInterestedInFileDrag: " + std::to_string (files.size()) + " files, interested="
                                + (interested ? "yes" : "no"));
    return interested;
}

void LoginDialogJUCE::filesDropped (const juce::StringArray& files, int x, int y)
{
    Logger::getInstance().info ("filesDropped: " + std::to_string (files.size()) + " files at " + std::to_string (x)
                                + "," + std::to_string (y));

    if (fileManagerView() != nullptr && fileManagerView()->getDropGate().isOpen())
        fileManagerView()->filesDropped (files, x, y);
}

void LoginDialogJUCE::installNativeDropTarget()
{
    auto* peer = getPeer();
    auto* window = peer != nullptr ? peer->getNativeHandle() : nullptr;
    if (window == nullptr)
        return;

    Logger::getInstance().info ("Windows drag-drop: registering hwnd=" + windowNumber (window)
                                + ", parent=" + windowNumber (parentHwnd));

    // The registration ends with the window, which goes before the editor;
    // the flag guards a call that would come later all the same.
    NativeDragDrop::installDropTarget (
        window,
        ifAlive (aliveFlag, [this] (const std::vector<std::string>& paths) { onNativeFilesDropped (paths); }),
        ifAlive (aliveFlag, [this] { onNativeDragOver(); }),
        ifAlive (aliveFlag, [this] { onNativeDragExit(); }),
        // A predicate, which no wrapper of the flag gives: false once the editor is gone.
        [this, alive = aliveFlag] { return alive->load() && fileManagerView() != nullptr && fileManagerView()->getDropGate().isOpen(); });
}

void LoginDialogJUCE::onNativeFilesDropped (const std::vector<std::string>& paths)
{
    juce::StringArray files;
    for (const auto& path : paths)
        files.add (juce::String::fromUTF8 (path.c_str()));

    filesDropped (files, 0, 0);
}

void LoginDialogJUCE::onNativeDragOver()
{
    // The page reads the mouse position itself.
    if (fileManagerView() != nullptr)
        fileManagerView()->updateDropHighlight();
}

void LoginDialogJUCE::onNativeDragExit()
{
    if (fileManagerView() != nullptr)
        fileManagerView()->clearDropHighlight();
}

void LoginDialogJUCE::stopNativeDragMonitor()
{
    NativeDragDrop::stopWindowMonitor (aliveFlag);
}
