// The editor as the host's IPlugView: reference count, attaching to and
// detaching from the host's window, and the size negotiation with the host.
//
// One unit crosses the boundary: the host window's pixels. The saved window
// size, getSize, onSize and every resizeView request are in that unit; only
// the component's own bounds are logical pixels, converted on the way in by
// convertToLogicalSize and never converted back. Mixing the two units made a
// scaled editor shrink by the scale factor on every resize round.

#include "LoginDialogJUCE.h"

#include "AppDataDirectory.h"
#include "FileManagerView.h"
#include "Guarded.h"
#include "Logger.h"
#include "PluginSettings.h"
#include "ViewEmbedding.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace Steinberg;
using MyCompany::VstPlugin::guarded;

namespace
{
std::string sizeText (int width, int height)
{
    return std::to_string (width) + "x" + std::to_string (height);
}
} // namespace

//==============================================================================
tresult PLUGIN_API LoginDialogJUCE::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    // FUnknown must answer too: COM identity asks for it, and hosts use the
    // answer to compare interface pointers.
    if (FUnknownPrivate::iidEqual (iid, IPlugView::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *obj = static_cast<IPlugView*> (this);
        addRef();
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API LoginDialogJUCE::addRef()
{
    return static_cast<uint32> (++refCount);
}

uint32 PLUGIN_API LoginDialogJUCE::release()
{
    try
    {
        Logger::getInstance().info ("LoginDialogJUCE::release called (refCount before: " + std::to_string (refCount) + ")");
    }
    catch (...) {}

    if (--refCount > 0)
        return static_cast<uint32> (refCount);

    delete this;
    return 0;
}

tresult PLUGIN_API LoginDialogJUCE::isPlatformTypeSupported (FIDString type)
{
    return type != nullptr && std::strcmp (type, platform::editorParentWindowType()) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API LoginDialogJUCE::attached (void* parent, FIDString type)
{
    return guarded ([&]() -> tresult
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto& log = Logger::getInstance();
        const std::string typeText = type != nullptr ? type : "null";
        log.info ("LoginDialogJUCE::attached called - type: " + typeText);

        if (isPlatformTypeSupported (type) != kResultTrue)
        {
            log.info ("Platform type not supported (" + typeText + "), returning false");
            return kResultFalse;
        }

        // Without a parent the framework would open a free-floating window.
        if (parent == nullptr)
        {
            log.info ("No parent window given, returning false");
            return kResultFalse;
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

        if (plugFrame != nullptr)
        {
            ViewRect hostRect (0, 0, width, height);
            plugFrame->resizeView (this, &hostRect);
        }

        log.info ("Component size after setBounds: " + sizeText (getWidth(), getHeight()));

        setVisible (true);
        return kResultOk;
    });
}

tresult PLUGIN_API LoginDialogJUCE::removed()
{
    return guarded ([&]() -> tresult
    {
        JUCE_ASSERT_MESSAGE_THREAD
        Logger::getInstance().info ("LoginDialogJUCE::removed called \xe2\x80\x94 detaching from host (singleton stays alive)");

        removeFromDesktop();
        hostEventLoopLink.reset();
        plugFrame = nullptr;
        parentHwnd = nullptr;
        return kResultOk;
    });
}

// Input the host forwards is not used: "not handled" lets the host keep its
// own shortcuts and scrolling while the editor has the focus.
tresult PLUGIN_API LoginDialogJUCE::onWheel (float)                  { return kResultFalse; }
tresult PLUGIN_API LoginDialogJUCE::onKeyDown (char16, int16, int16) { return kResultFalse; }
tresult PLUGIN_API LoginDialogJUCE::onKeyUp (char16, int16, int16)   { return kResultFalse; }

tresult PLUGIN_API LoginDialogJUCE::getSize (ViewRect* size)
{
    return guarded ([&]() -> tresult
    {
        if (size == nullptr)
            return kResultFalse;

        *size = ViewRect (0, 0, PluginSettings::windowWidth, PluginSettings::windowHeight);
        Logger::getInstance().info ("LoginDialogJUCE::getSize called - returning "
                                    + sizeText (PluginSettings::windowWidth, PluginSettings::windowHeight)
                                    + " (actual component size: " + sizeText (getWidth(), getHeight()) + ")");
        return kResultOk;
    });
}

tresult PLUGIN_API LoginDialogJUCE::onSize (ViewRect* newSize)
{
    return guarded ([&]() -> tresult
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto& log = Logger::getInstance();

        if (newSize == nullptr)
        {
            log.info ("LoginDialogJUCE::onSize called - newSize is null");
            return kResultFalse;
        }

        const auto width = newSize->right - newSize->left;
        const auto height = newSize->bottom - newSize->top;
        log.info ("LoginDialogJUCE::onSize called - rect: left=" + std::to_string (newSize->left)
                  + " top=" + std::to_string (newSize->top) + " right=" + std::to_string (newSize->right)
                  + " bottom=" + std::to_string (newSize->bottom) + " (size: " + sizeText (width, height) + ")");

        setBoundsFromHostSize (width, height);
        return kResultOk;
    });
}

tresult PLUGIN_API LoginDialogJUCE::onFocus (TBool)
{
    return kResultOk;
}

tresult PLUGIN_API LoginDialogJUCE::setFrame (IPlugFrame* frame)
{
    plugFrame = frame;
    return kResultOk;
}

tresult PLUGIN_API LoginDialogJUCE::canResize()
{
    return kResultTrue;
}

tresult PLUGIN_API LoginDialogJUCE::checkSizeConstraint (ViewRect*)
{
    return kResultTrue;
}

//==============================================================================
void LoginDialogJUCE::applySavedWindowSize()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (fileManagerView != nullptr)
        fileManagerView->refreshTreeLayout();

    auto width = PluginSettings::windowWidth;
    auto height = PluginSettings::windowHeight;
    auto logicalWidth = width, logicalHeight = height;
    convertToLogicalSize (logicalWidth, logicalHeight);

    if (getWidth() == logicalWidth && getHeight() == logicalHeight)
        return;

    setBoundsFromHostSize (width, height);

    if (plugFrame != nullptr)
    {
        ViewRect hostRect (0, 0, width, height);
        plugFrame->resizeView (this, &hostRect);
    }
}

void LoginDialogJUCE::setBoundsFromHostSize (int width, int height)
{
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

void LoginDialogJUCE::convertToLogicalSize (int& width, int& height)
{
    toLogicalSize (getPeer(), width, height);
}
