// The host window on Linux: a top-level X11 window on its own display
// connection, and the host's run loop, which is what the VST3 SDK asks a
// Linux host to offer its plug-in views (Steinberg::Linux::IRunLoop).

#include "HostWindow.h"

#include "Check.h"

#include "pluginterfaces/gui/iplugview.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

namespace testhost
{
namespace x11window
{
using namespace Steinberg;

using Clock = std::chrono::steady_clock;

// Xlib's default handler ends the process on any protocol error. Hosts that
// embed plug-ins install their own, as the GUI toolkits do, since a plug-in's
// harmless error (asking for a property by an atom the server has never seen,
// for instance) must not take the host down. The handler is process-wide and
// also serves the plug-in's own display connection.
// Each kind of error is reported once.
int reportXError (Display* display, XErrorEvent* error)
{
    static std::set<std::pair<int, int>> seen;
    if (! seen.insert ({ error->error_code, error->request_code }).second)
        return 0;

    char text[256] {};
    XGetErrorText (display, error->error_code, text, sizeof (text));
    std::fprintf (stderr, "testhost: X error ignored (reported once): %s, request %d\n", text,
                  static_cast<int> (error->request_code));
    return 0;
}

class X11HostWindow final : public HostWindow, public Linux::IRunLoop
{
public:
    X11HostWindow (int width, int height)
    {
        // Before any other Xlib call of the process: the plug-in opens its own
        // display connection and takes the library's lock.
        XInitThreads();
        XSetErrorHandler (reportXError);

        display = XOpenDisplay (nullptr);
        check (display != nullptr, "X display opened (" + std::string (XDisplayName (nullptr)) + ")");

        const auto screen = DefaultScreen (display);
        window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0,
                                      static_cast<unsigned> (width), static_cast<unsigned> (height), 0,
                                      BlackPixel (display, screen), backgroundColour & 0xFFFFFFu);
        XStoreName (display, window, "Quillmere Test Host");
        XSelectInput (display, window, StructureNotifyMask | ExposureMask);

        deleteWindowAtom = XInternAtom (display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols (display, window, &deleteWindowAtom, 1);

        // Other clients' windows on the same display (other tests') may cover
        // this one. Read back from the screen, a capture would show theirs;
        // redirected, the window and its children keep their own pixels off
        // screen, covered or not, and the server still shows them as before.
        int compositeEvents = 0, compositeErrors = 0;
        check (XCompositeQueryExtension (display, &compositeEvents, &compositeErrors) != False,
               "the X display offers the Composite extension");
        XCompositeRedirectWindow (display, window, CompositeRedirectAutomatic);

        XMapWindow (display, window);
        for (XEvent event;;)
        {
            XWindowEvent (display, window, StructureNotifyMask, &event);
            if (event.type == MapNotify)
                break;
        }
    }

    ~X11HostWindow() override
    {
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    const char* getPlatformType() const override { return kPlatformTypeX11EmbedWindowID; }
    void* getParentHandle() const override       { return reinterpret_cast<void*> (window); }
    FUnknown* getRunLoop() override              { return static_cast<Linux::IRunLoop*> (this); }
    bool wasClosed() const override              { return closed; }

    void setClientSize (int width, int height) override
    {
        XResizeWindow (display, window, static_cast<unsigned> (width), static_cast<unsigned> (height));
        XSync (display, False);
    }

    void runEventsFor (int timeoutMs) override
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
        auto wait = deadline;
        for (const auto& timer : timers)
            wait = std::min (wait, timer.due);

        std::vector<pollfd> fds { { ConnectionNumber (display), POLLIN, 0 } };
        const auto handlersNow = handlers;
        for (const auto& entry : handlersNow)
            fds.push_back ({ entry.fd, POLLIN, 0 });

        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds> (wait - Clock::now()).count();
        poll (fds.data(), fds.size(), static_cast<int> (std::max<long long> (0, waitMs)));

        handleOwnEvents();

        for (size_t i = 1; i < fds.size(); ++i)
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && isRegistered (handlersNow[i - 1]))
                handlersNow[i - 1].handler->onFDIsSet (handlersNow[i - 1].fd);

        const auto now = Clock::now();
        const auto timersNow = timers;
        for (const auto& timer : timersNow)
        {
            if (timer.due > now)
                continue;
            const auto it = std::find_if (timers.begin(), timers.end(), [&] (const auto& t) { return t.handler == timer.handler; });
            if (it == timers.end())
                continue;
            it->due = now + it->interval;
            timer.handler->onTimer();
        }
    }

    void click (int x, int y) override
    {
        // The deepest window under the point: the one the view made (or a
        // child of it), which a real click would reach.
        Window target = window, ignored = 0;
        int targetX = x, targetY = y;
        for (;;)
        {
            Window child = None;
            int childX = 0, childY = 0;
            if (! XTranslateCoordinates (display, target, target, targetX, targetY, &childX, &childY, &child) || child == None)
                break;
            XTranslateCoordinates (display, target, child, targetX, targetY, &childX, &childY, &ignored);
            target = child;
            targetX = childX;
            targetY = childY;
        }

        int rootX = 0, rootY = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &ignored);

        const auto send = [&] (int type, unsigned int state, long mask)
        {
            XEvent event {};
            auto& button = event.xbutton;
            button.type = type;
            button.display = display;
            button.window = target;
            button.root = DefaultRootWindow (display);
            button.subwindow = None;
            button.time = nextEventTime();
            button.x = targetX;
            button.y = targetY;
            button.x_root = rootX;
            button.y_root = rootY;
            button.state = state;
            button.button = Button1;
            button.same_screen = True;
            XSendEvent (display, target, True, mask, &event);
        };

        send (ButtonPress, 0, ButtonPressMask);
        send (ButtonRelease, Button1Mask, ButtonReleaseMask);
        XSync (display, False);
    }

    Screenshot capture (int x, int y, int width, int height) override
    {
        XSync (display, False);

        Screenshot shot;
        shot.width = width;
        shot.height = height;
        shot.pixels.resize (static_cast<size_t> (width * height));

        // Taken from the window's own pixels, which include what its children
        // show and nothing of other windows in front of it.
        auto* image = XGetImage (display, window, x, y, static_cast<unsigned> (width), static_cast<unsigned> (height),
                                 AllPlanes, ZPixmap);
        if (image == nullptr)
            throw CheckFailed ("the window's contents could not be read back");

        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                shot.pixels[static_cast<size_t> (row * width + column)]
                    = 0xFF000000u | (static_cast<std::uint32_t> (XGetPixel (image, column, row)) & 0xFFFFFFu);

        XDestroyImage (image);
        return shot;
    }

    //==============================================================================
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        handlers.push_back ({ handler, fd });
        return kResultOk;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [&] (const auto& e) { return e.handler == handler; }),
                        handlers.end());
        return kResultOk;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        const auto interval = std::chrono::milliseconds (std::max<Linux::TimerInterval> (1, milliseconds));
        timers.push_back ({ handler, interval, Clock::now() + interval });
        return kResultOk;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(), [&] (const auto& t) { return t.handler == handler; }),
                      timers.end());
        return kResultOk;
    }

    // Lives as long as the host keeps the window, whatever the plug-in holds.
    uint32 PLUGIN_API addRef() override  { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = static_cast<Linux::IRunLoop*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

private:
    struct FdHandler
    {
        Linux::IEventHandler* handler;
        int fd;
    };

    struct Timer
    {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };

    bool isRegistered (const FdHandler& entry) const
    {
        return std::any_of (handlers.begin(), handlers.end(),
                            [&] (const auto& e) { return e.handler == entry.handler && e.fd == entry.fd; });
    }

    void handleOwnEvents()
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            if (event.type == ClientMessage && static_cast<Atom> (event.xclient.data.l[0]) == deleteWindowAtom)
                closed = true;
        }
    }

    /** Increasing times for the events the host makes, in milliseconds. */
    Time nextEventTime()
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - created).count();
        lastEventTime = std::max<Time> (lastEventTime + 1, static_cast<Time> (ms));
        return lastEventTime;
    }

    Display* display = nullptr;
    Window window = 0;
    Clock::time_point created = Clock::now();
    Time lastEventTime = 0;
    Atom deleteWindowAtom = 0;
    bool closed = false;
    std::vector<FdHandler> handlers;
    std::vector<Timer> timers;
};
} // namespace x11window

std::unique_ptr<HostWindow> HostWindow::open (int width, int height)
{
    return std::make_unique<x11window::X11HostWindow> (width, height);
}
} // namespace testhost
