#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Steinberg { class FUnknown; }

namespace testhost
{
/** What the window showed at one moment: 0xAARRGGBB per pixel, rows top down. */
struct Screenshot
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at (int x, int y) const { return pixels[static_cast<size_t> (y * width + x)]; }
};

/** The host's own top-level window that an editor view is put into, with the
    host's event loop: a real window on the system's display (X11 under Linux,
    Win32 under Windows). Everything runs on the thread that created it, which
    is the host's UI thread. */
class HostWindow
{
public:
    /** Opens and shows a window whose client area is width x height, filled
        with the host's own background colour. Throws CheckFailed when no
        display can be opened. */
    static std::unique_ptr<HostWindow> open (int width, int height);

    virtual ~HostWindow() = default;

    /** The platform type a view is attached with ("HWND", "X11EmbedWindowID")
        and the parent handle to pass with it. */
    virtual const char* getPlatformType() const = 0;
    virtual void* getParentHandle() const = 0;

    /** Steinberg::Linux::IRunLoop on Linux, where the host frame hands it out;
        null on Windows, where the thread's message queue serves every window. */
    virtual Steinberg::FUnknown* getRunLoop() = 0;

    /** Changes the client area's size, as a user dragging the window edge does. */
    virtual void setClientSize (int width, int height) = 0;

    /** Runs the event loop for up to timeoutMs, returning early after the
        first batch of events. */
    virtual void runEventsFor (int timeoutMs) = 0;

    /** A left click at a point of the client area: a press and a release
        sent to the window under the point (the view's own), as the system
        would send them for a user's click. It leaves the shared pointer where
        it is. What the click does shows in later captures. */
    virtual void click (int x, int y) = 0;

    /** True once the user closed the window (the demo's end). */
    virtual bool wasClosed() const = 0;

    /** The client area as it shows on the display now, children included. */
    virtual Screenshot capture (int x, int y, int width, int height) = 0;

    /** The colour the host fills its client area with, where no view paints. */
    static constexpr std::uint32_t backgroundColour = 0xFF00FF80;
};
} // namespace testhost
