// The host window on Windows: a top-level Win32 window whose client area
// is the parent of the editor's own window, pumped by the host's message loop.

#include "HostWindow.h"

#include "Check.h"

#include "pluginterfaces/gui/iplugview.h"

#include <windows.h>

#include <chrono>

namespace testhost
{
namespace
{
using Clock = std::chrono::steady_clock;

constexpr const wchar_t* windowClassName = L"QuillmereTestHostWindow";

// Takes the low 24 bits as red, green and blue and drops the top byte, so 0xFF336699 gives RGB
// (0x33, 0x66, 0x99).
COLORREF toColorRef (std::uint32_t argb)
{
    return RGB ((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

class Win32HostWindow final : public HostWindow
{
public:
    // The class must be registered before CreateWindowExW can name it. `this` goes in as the
    // creation parameter so that windowProc can find the object from its first messages on.
    Win32HostWindow (int width, int height)
    {
        background = CreateSolidBrush (toColorRef (backgroundColour));

        WNDCLASSEXW windowClass {};
        windowClass.cbSize = sizeof (windowClass);
        windowClass.lpfnWndProc = windowProc;
        windowClass.hInstance = GetModuleHandleW (nullptr);
        windowClass.hCursor = LoadCursor (nullptr, IDC_ARROW);
        windowClass.hbrBackground = background;
        windowClass.lpszClassName = windowClassName;
        RegisterClassExW (&windowClass);

        // The width and height asked for are the client area's. The window itself is created
        // larger by its frame and caption.
        const auto outer = outerSizeFor (width, height);
        window = CreateWindowExW (0, windowClassName, L"Quillmere Test Host", style, 0, 0, outer.cx, outer.cy,
                                  nullptr, nullptr, GetModuleHandleW (nullptr), this);
        check (window != nullptr, "host window created");

        ShowWindow (window, SW_SHOWNORMAL);
        UpdateWindow (window);
    }

    // The window goes first because a class cannot be unregistered while windows of it exist. The
    // brush goes last because the class refers to it as its background.
    ~Win32HostWindow() override
    {
        DestroyWindow (window);
        UnregisterClassW (windowClassName, GetModuleHandleW (nullptr));
        DeleteObject (background);
    }

    const char* getPlatformType() const override   { return Steinberg::kPlatformTypeHWND; }
    void* getParentHandle() const override         { return window; }
    // No run loop is offered; the host pumps messages itself through runEventsFor.
    Steinberg::FUnknown* getRunLoop() override     { return nullptr; }
    bool wasClosed() const override                { return closed; }

    void setClientSize (int width, int height) override
    {
        const auto outer = outerSizeFor (width, height);
        SetWindowPos (window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void runEventsFor (int timeoutMs) override
    {
        // Returns as soon as any input or message is queued, or after timeoutMs. A timeout of 0
        // only drains what is already there.
        MsgWaitForMultipleObjects (0, nullptr, FALSE, static_cast<DWORD> (timeoutMs), QS_ALLINPUT);

        // A null window handle takes messages for every window of this thread, the editor's child
        // windows included.
        for (MSG message; PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE);)
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
    }

    // x and y are in the host window's client coordinates. Each step moves the point into the
    // found child's client coordinates: with a child at (10, 20), (100, 50) becomes (90, 30).
    void click (int x, int y) override
    {
        // The deepest visible child window under the point: the editor's own.
        HWND target = window;
        POINT point { x, y };
        for (;;)
        {
            auto* child = ChildWindowFromPointEx (target, point, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
            // ChildWindowFromPointEx returns the window itself when no child holds the point, and
            // null when the point lies outside it; both end the descent.
            if (child == nullptr || child == target)
                break;
            MapWindowPoints (target, child, &point, 1);
            target = child;
        }

        const auto where = MAKELPARAM (point.x, point.y);
        // SendMessageW runs the handler before returning, so the click has been handled when click
        // returns. The button-up carries no held buttons.
        SendMessageW (target, WM_LBUTTONDOWN, MK_LBUTTON, where);
        SendMessageW (target, WM_LBUTTONUP, 0, where);
    }

    Screenshot capture (int x, int y, int width, int height) override
    {
        // Read from the screen, where the editor's child window shows: the
        // window's own DC clips its children away.
        POINT origin { x, y };
        // Turns the client-area origin into screen coordinates, which BitBlt from the screen DC
        // needs.
        ClientToScreen (window, &origin);

        // Painted now, as a host's own redraw would have it: the framework
        // hands its later repaints to the window at the display's vertical
        // blank, which Wine never reports, so under Wine only the first
        // paint would otherwise reach the screen.
        RedrawWindow (window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);

        auto* screen = GetDC (nullptr);
        auto* memory = CreateCompatibleDC (screen);

        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof (info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;      // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;

        void* bits = nullptr;
        // A 32-bit DIB has rows without padding and bytes in B, G, R, X order. Each pixel read as
        // a little-endian uint32 is therefore 0xXXRRGGBB, and the top byte is then forced to
        // opaque.
        auto* bitmap = CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        auto* previous = SelectObject (memory, bitmap);
        const auto copied = BitBlt (memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);

        Screenshot shot;
        shot.width = width;
        shot.height = height;
        shot.pixels.resize (static_cast<size_t> (width * height));
        // If the copy failed, the pixels stay zero, but the exception below is raised only after
        // the GDI objects are released.
        if (copied && bits != nullptr)
        {
            const auto* source = static_cast<const std::uint32_t*> (bits);
            for (size_t i = 0; i < shot.pixels.size(); ++i)
                shot.pixels[i] = 0xFF000000u | (source[i] & 0xFFFFFFu);
        }

        // The bitmap is deselected before it is deleted.
        SelectObject (memory, previous);
        DeleteObject (bitmap);
        DeleteDC (memory);
        ReleaseDC (nullptr, screen);

        if (! copied)
            throw CheckFailed ("the window's contents could not be read back");
        return shot;
    }

private:
    // The same style must serve both CreateWindowExW and outerSizeFor, or the client area would
    // come out the wrong size. WS_CLIPCHILDREN keeps the host's background painting off the
    // editor's child window.
    static constexpr DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

    static SIZE outerSizeFor (int width, int height)
    {
        RECT rect { 0, 0, width, height };
        // FALSE because the window has no menu.
        AdjustWindowRectEx (&rect, style, FALSE, 0);
        return { rect.right - rect.left, rect.bottom - rect.top };
    }

    static LRESULT CALLBACK windowProc (HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Messages that come before WM_NCCREATE find no pointer stored yet, which is why WM_CLOSE
        // checks for null.
        if (message == WM_NCCREATE)
        {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*> (lParam);
            SetWindowLongPtrW (hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (create->lpCreateParams));
        }

        if (message == WM_CLOSE)
        {
            if (auto* self = reinterpret_cast<Win32HostWindow*> (GetWindowLongPtrW (hwnd, GWLP_USERDATA)))
                self->closed = true;
            // Passing WM_CLOSE to DefWindowProcW would destroy the window. Here it only records
            // the request, which wasClosed reports.
            return 0;   // the host decides when the window goes
        }

        return DefWindowProcW (hwnd, message, wParam, lParam);
    }

    HWND window = nullptr;
    HBRUSH background = nullptr;
    // Set only by windowProc and never cleared.
    bool closed = false;
};
} // namespace

std::unique_ptr<HostWindow> HostWindow::open (int width, int height)
{
    return std::make_unique<Win32HostWindow> (width, height);
}
} // namespace testhost
