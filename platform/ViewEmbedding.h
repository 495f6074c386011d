#pragma once

#include <memory>

namespace Steinberg { class FUnknown; }

namespace platform
{
/** The kind of host window an editor view can be put into, as the host names
    it when it attaches a view: "HWND" on Windows, "X11EmbedWindowID" on Linux. */
const char* editorParentWindowType() noexcept;

/** Keeps the GUI framework's events flowing on the host's UI thread while it
    lives. Create and destroy it on the message thread. */
class HostEventLoopLink
{
public:
    virtual ~HostEventLoopLink() = default;
};

/** Links the GUI framework to the host's event loop for one attached view;
    hostFrame is the view's IPlugFrame.

    On Windows the host's own message pump already dispatches the framework's
    window messages, so there is nothing to link and the result is null. On
    Linux no loop is shared by convention: the framework's file descriptors and
    a polling timer are registered with the run loop that the frame offers
    (Steinberg::Linux::IRunLoop). Null there when the frame offers none; the
    view then paints and reacts only while something else runs the framework's
    loop. */
std::unique_ptr<HostEventLoopLink> linkToHostEventLoop (Steinberg::FUnknown* hostFrame);

/** True where a view's events flow only through a link to the host's loop
    (Linux): a missing link there leaves the editor without events. */
bool needsHostEventLoopLink() noexcept;
} // namespace platform
