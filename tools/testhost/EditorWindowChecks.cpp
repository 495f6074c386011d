#include "EditorWindowChecks.h"

#include "Check.h"
#include "DemoTour.h"
#include "HostContext.h"
#include "HostPlugFrame.h"
#include "HostWindow.h"
#include "LoadedPlugin.h"
#include "PngFile.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#if defined (_WIN32)
 #include <direct.h>
#else
 #include <sys/stat.h>
#endif


namespace testhost
{
namespace
{
using Clock = std::chrono::steady_clock;

constexpr int defaultWidth = 500, defaultHeight = 700;
constexpr int grownWidth = 640, grownHeight = 820;

// Where the editor paints nothing but its background: left of the sign-in
// column, below the one-pixel border.
constexpr int probeX = 10, probeY = 10;

struct Theme
{
    const char* word;
    std::uint32_t background;   // what the editor fills itself with
};

constexpr Theme themes[] { { "light", 0xFFD3D3D3 }, { "dark", 0xFF2B2F33 } };

void makeFolder (const std::string& path)
{
#if defined (_WIN32)
    _mkdir (path.c_str());
#else
    mkdir (path.c_str(), 0755);
#endif
}

// The editor keeps its files in the product's folder under the user's
// application-data directory; the host writes the theme there as the
// editor's own toggle would.
std::string appDataFolder()
{
#if defined (_WIN32)
    const char* base = std::getenv ("APPDATA");
    if (base == nullptr)
        throw CheckFailed ("APPDATA is not set");
    return std::string (base) + "\\quillmere";
#else
    const char* home = std::getenv ("HOME");
    if (home == nullptr)
        throw CheckFailed ("HOME is not set");
    makeFolder (std::string (home) + "/.config");
    return std::string (home) + "/.config/quillmere";
#endif
}

std::string themeFilePath()
{
    return appDataFolder() + "/theme_state.txt";
}

void writeTheme (const char* word)
{
    makeFolder (appDataFolder());
    std::ofstream (themeFilePath(), std::ios::binary | std::ios::trunc) << word;
}

/** Puts the user's theme file back as it was when the checks end. */
class ThemeFileKeeper
{
public:
    ThemeFileKeeper()
    {
        std::ifstream file (themeFilePath(), std::ios::binary);
        existed = file.good();
        content.assign (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>());
    }

    ~ThemeFileKeeper()
    {
        if (existed)
            std::ofstream (themeFilePath(), std::ios::binary | std::ios::trunc) << content;
        else
            std::remove (themeFilePath().c_str());
    }

private:
    bool existed = false;
    std::string content;
};

template <typename Interface>
struct Owned
{
    Interface* ptr = nullptr;
    explicit Owned (Interface* p) : ptr (p) {}
    ~Owned() { if (ptr != nullptr) ptr->release(); }
    Owned (const Owned&) = delete;
    Owned& operator= (const Owned&) = delete;
    Interface* operator->() const { return ptr; }
};

/** Runs the host's loop until the pixel shows one of the colours or the time is up. */
bool waitForPixel (HostWindow& window, int x, int y, std::initializer_list<std::uint32_t> colours, int timeoutMs = 10000)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    while (Clock::now() < deadline)
    {
        window.runEventsFor (5);
        const auto shown = window.capture (x, y, 1, 1).at (0, 0);
        if (std::find (colours.begin(), colours.end(), shown) != colours.end())
            return true;
    }
    return false;
}

/** The signed-out editor: its background where nothing else is drawn, and
    enough different colours for the title, the buttons and their icons. */
void checkNotBlank (const Screenshot& shot, const Theme& theme, const std::string& what)
{
    std::set<std::uint32_t> colours (shot.pixels.begin(), shot.pixels.end());
    const auto backgroundPixels = std::count (shot.pixels.begin(), shot.pixels.end(), theme.background);
    const auto hostPixels = std::count (shot.pixels.begin(), shot.pixels.end(), HostWindow::backgroundColour);

    check (shot.at (probeX, probeY) == theme.background, what + ": editor background where nothing is drawn");
    check (hostPixels == 0, what + ": the editor covers the whole window");
    check (colours.size() >= 50, what + ": " + std::to_string (colours.size()) + " colours, not a blank fill");
    check (backgroundPixels < static_cast<long> (shot.pixels.size()) * 95 / 100,
           what + ": the sign-in screen draws on its background");
}

/** The window's capture once the signed-out editor has drawn its sign-in
    screen (up to 10 s): the editor paints its background first and the
    screen once it has read the stored sign-ins, which it does off the
    message thread. The last capture when the screen never came. */
Screenshot waitForSignInScreen (HostWindow& window)
{
    const auto deadline = Clock::now() + std::chrono::seconds (10);
    for (;;)
    {
        auto shot = window.capture (0, 0, defaultWidth, defaultHeight);
        const std::set<std::uint32_t> colours (shot.pixels.begin(), shot.pixels.end());
        if (colours.size() >= 50 || Clock::now() >= deadline)
            return shot;
        window.runEventsFor (20);
    }
}

/** Closes a view that a failed check left open: out of the window and
    released while the frame and the window it was given still exist, as a
    host does whatever happened. A view closed the normal way is null here. */
class ViewCloser
{
public:
    explicit ViewCloser (Steinberg::IPlugView*& viewToClose) : view (viewToClose) {}

    ~ViewCloser()
    {
        if (view == nullptr)
            return;

        view->removed();
        view->setFrame (nullptr);
        view->release();
    }

private:
    Steinberg::IPlugView*& view;

    ViewCloser (const ViewCloser&) = delete;
    ViewCloser& operator= (const ViewCloser&) = delete;
};

double millisSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

struct Round
{
    Steinberg::Vst::IEditController& controller;
    HostWindow& window;
    const EditorWindowOptions& options;
};

/** createView, attached, first paint in one of the themes: the time a user
    waits for the editor. */
double openEditor (Round& round, HostPlugFrame& frame, Steinberg::IPlugView*& view,
                   std::initializer_list<std::uint32_t> backgrounds, const std::string& what)
{
    const auto start = Clock::now();
    view = round.controller.createView ("editor");
    check (view != nullptr, "createView(\"editor\") gives a view");

    Steinberg::ViewRect size;
    check (view->getSize (&size) == Steinberg::kResultOk && size.getWidth() == defaultWidth && size.getHeight() == defaultHeight,
           "getSize gives the saved 500 x 700");
    round.window.setClientSize (size.getWidth(), size.getHeight());

    check (view->setFrame (&frame) == Steinberg::kResultOk, "setFrame");
    check (view->attached (round.window.getParentHandle(), round.window.getPlatformType()) == Steinberg::kResultOk,
           std::string ("attached with ") + round.window.getPlatformType());
    check (waitForPixel (round.window, probeX, probeY, backgrounds), "first paint " + what);
    return millisSince (start);
}

double openEditor (Round& round, HostPlugFrame& frame, Steinberg::IPlugView*& view, const Theme& theme)
{
    return openEditor (round, frame, view, { theme.background }, std::string ("in the ") + theme.word + " theme");
}

void closeEditor (HostWindow& window, Steinberg::IPlugView*& view)
{
    check (view->removed() == Steinberg::kResultOk, "removed");
    check (waitForPixel (window, probeX, probeY, { HostWindow::backgroundColour }), "the editor left the host window");
    view->setFrame (nullptr);
    const auto references = std::exchange (view, nullptr)->release();
    check (references == 0, "the host's release destroys the view");
}

void checkedRound (Round& round, const Theme& theme, int attempt)
{
    std::printf ("testhost: editor in the %s theme, attempt %d\n", theme.word, attempt);
    HostPlugFrame frame (round.window);
    Steinberg::IPlugView* view = nullptr;
    const ViewCloser closer (view);

    check (round.controller.createView ("Editor") == nullptr, "createView(\"Editor\") gives none");
    openEditor (round, frame, view, theme);

    const auto other = std::strcmp (round.window.getPlatformType(), Steinberg::kPlatformTypeHWND) == 0 ? Steinberg::kPlatformTypeX11EmbedWindowID
                                                                                            : Steinberg::kPlatformTypeHWND;
    check (view->isPlatformTypeSupported (round.window.getPlatformType()) == Steinberg::kResultTrue
               && view->isPlatformTypeSupported (other) == Steinberg::kResultFalse,
           std::string ("only ") + round.window.getPlatformType() + " is supported");
    check (! frame.requests.empty() && frame.requests.back().getWidth() == defaultWidth
               && frame.requests.back().getHeight() == defaultHeight,
           "the view asked the host for 500 x 700");

    const auto shot = waitForSignInScreen (round.window);
    checkNotBlank (shot, theme, std::string ("signed-out editor, ") + theme.word);
    if (! round.options.screenshotDir.empty() && attempt == 1)
    {
        const auto path = round.options.screenshotDir + "/editor-signed-out-" + theme.word + ".png";
        check (writePng (shot, path), "screenshot saved: " + path);
    }

    // The user drags the window larger: the editor follows the host's size.
    round.window.setClientSize (grownWidth, grownHeight);
    Steinberg::ViewRect grown (0, 0, grownWidth, grownHeight);
    check (view->onSize (&grown) == Steinberg::kResultOk, "onSize 640 x 820");
    check (waitForPixel (round.window, grownWidth - probeX, grownHeight - probeY, { theme.background }),
           "the editor fills the grown window");
    checkNotBlank (round.window.capture (0, 0, grownWidth, grownHeight), theme, "grown editor");

    closeEditor (round.window, view);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void benchmark (Round& round, int runs)
{
    writeTheme (themes[0].word);
    std::vector<double> times;

    // The first opening loads fonts and images; the ones after it are warm.
    for (int i = 0; i <= runs; ++i)
    {
        HostPlugFrame frame (round.window);
        Steinberg::IPlugView* view = nullptr;
        const ViewCloser closer (view);
        const auto ms = openEditor (round, frame, view, themes[0]);
        if (i > 0)
            times.push_back (ms);
        view->removed();
        view->setFrame (nullptr);
        std::exchange (view, nullptr)->release();
        round.window.runEventsFor (5);
    }

    std::printf ("testhost: createView -> attached -> first paint, warm: median %.1f ms over %d runs (min %.1f, max %.1f)\n",
                 median (times), runs, *std::min_element (times.begin(), times.end()),
                 *std::max_element (times.begin(), times.end()));
}

/** The demo without a person: the tour signs in and photographs each tab. */
void tour (Round& round, int seconds)
{
    HostPlugFrame frame (round.window);
    Steinberg::IPlugView* view = nullptr;
    const ViewCloser closer (view);
    openEditor (round, frame, view, { themes[0].background, themes[1].background }, "in the saved theme");
    tourSignedInEditor (round.window, frame, round.options.screenshotDir, seconds);

    view->removed();
    view->setFrame (nullptr);
    std::exchange (view, nullptr)->release();
}

void demo (Round& round, int seconds)
{
    // In whichever theme the user chose last.
    HostPlugFrame frame (round.window);
    Steinberg::IPlugView* view = nullptr;
    const ViewCloser closer (view);
    const auto ms = openEditor (round, frame, view, { themes[0].background, themes[1].background }, "in the saved theme");
    std::printf ("testhost: the signed-out editor is showing (first paint after %.1f ms)%s\n", ms,
                 seconds == 0 ? "; close the window to end" : "");
    std::fflush (stdout);

    const auto end = Clock::now() + std::chrono::seconds (seconds);
    while (! round.window.wasClosed() && (seconds == 0 || Clock::now() < end))
        round.window.runEventsFor (50);

    if (! round.options.screenshotDir.empty())
    {
        const auto path = round.options.screenshotDir + "/editor-demo.png";
        if (writePng (round.window.capture (0, 0, defaultWidth, defaultHeight), path))
            std::printf ("testhost: screenshot %s\n", path.c_str());
    }

    view->removed();
    view->setFrame (nullptr);
    std::exchange (view, nullptr)->release();
}
} // namespace

void checkEditorInWindow (Steinberg::IPluginFactory& factory, const EditorWindowOptions& options)
{
    if (! options.screenshotDir.empty())
        makeFolder (options.screenshotDir);

    HostContext host;
    Owned<Steinberg::Vst::IEditController> controller (createController (factory));
    check (controller.ptr != nullptr && controller->initialize (&host) == Steinberg::kResultOk, "controller created and initialized");
    auto window = HostWindow::open (defaultWidth, defaultHeight);
    Round round { *controller.ptr, *window, options };

    if (options.tourSeconds >= 0)
    {
        check (! options.screenshotDir.empty(), "the tour has a folder for its screenshots");
        tour (round, options.tourSeconds);
    }
    else if (options.showSeconds >= 0)
    {
        demo (round, options.showSeconds);
    }
    else
    {
        const ThemeFileKeeper keeper;
        if (options.benchmarkRuns > 0)
            benchmark (round, options.benchmarkRuns);

        for (const auto& theme : themes)
        {
            writeTheme (theme.word);
            for (int attempt = 1; attempt <= 2; ++attempt)
                checkedRound (round, theme, attempt);
        }
    }

    check (controller->terminate() == Steinberg::kResultOk, "controller terminate");
}
} // namespace testhost
