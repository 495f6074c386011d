/*
 * Drives the signed-in demo by looking at pixels: a Tour captures the editor, waits for a
 * condition on the capture, clicks, and saves screenshots. run goes in a fixed order: the
 * signed-out screen with its Google mark, the click, the tab bar with the first tab in front,
 * enough lines on the Files page, then each further tab clicked in the bar. Every wait shares one
 * deadline counted from the Tour's construction, and each condition writes what it saw into
 * observed so that a timeout can say it.
 */
#include "DemoTour.h"

#include "Check.h"
#include "HostPlugFrame.h"
#include "HostWindow.h"
#include "PngFile.h"
#include "ScreenReading.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace testhost
{
namespace
{
using Clock = std::chrono::steady_clock;

// Capture size when the editor has not yet asked the frame for one.
constexpr int defaultWidth = 500, defaultHeight = 700;

// The tab bar runs along the editor's top; this row lies below the tabs'
// top outline and above their labels.
constexpr int tabBarDepth = 30;
constexpr int tabRow = 4;

// title names the tab in messages; file is the screenshot's base name.
struct Tab
{
    const char* title;
    const char* file;
};

constexpr int tabCount = 5;
// Ordered as on the bar, so an index into this array is also the tab's index in readTabBar's
// result.
constexpr std::array<Tab, tabCount> tabs { { { "Files", "files" }, { "Projects", "projects" }, { "Account", "account" },
                                      { "Options", "options" }, { "About", "about" } } };

// The demo account's Files page shows about thirty lines at 500 x 700: the
// status line, the personal folders and files, the QuickShare folder and the
// two projects under their captions, the logout button. Personal storage
// alone shows fourteen; an account without files about nine.
constexpr int seededFilesPageLines = 26;

// Two captures this far apart that (nearly) agree: the page has settled.
constexpr int settleMs = 400;

class Tour
{
public:
    // deadline reads start, which is initialized first because it is declared before deadline;
    // swapping those members would leave it unset.
    Tour (HostWindow& w, const HostPlugFrame& f, std::string dir, int seconds)
        : window (w), frame (f), screenshotDir (std::move (dir)), timeoutSeconds (seconds),
          deadline (start + std::chrono::seconds (seconds))
    {
    }

    void run()
    {
        const auto signedOut = settled ("sign-in screen with its Google button",
                                        [this] (const Screenshot& shot)
                                        {
                                            observed = "no Google mark";
                                            return screen::findGoogleMark (shot).has_value();
                                        });
        screen::checkShowsContent (signedOut, "the sign-in screen");
        save (signedOut, "signed-out");

        // settled returns only a capture on which the mark was found, so this optional holds a
        // value.
        const auto google = screen::findGoogleMark (signedOut);
        window.click (google->x, google->y);
        report ("clicked Sign in with Google");

        waitFor ("signed-in editor with its five tabs (did the stand-in provider's sign-in reach the plug-in? "
                 "see the log)",
                 [this] (const Screenshot& shot)
                 {
                     const auto bar = screen::readTabBar (shot, tabRow, tabCount);
                     observed = std::to_string (bar.tabs.size()) + " tabs, tab " + std::to_string (bar.selected) + " in front";
                     // Only the first tab in front is required here; the count of tabs is checked
                     // on each later click.
                     return bar.selected == 0;
                 });
        report ("signed in");

        const auto files = settled ("demo account's files on the Files page (was the account seeded?)",
                                    [this] (const Screenshot& shot)
                                    {
                                        // Counts lines from just below the tab bar to the bottom
                                        // of the capture.
                                        const auto lines = screen::countInkBands (shot, tabBarDepth, shot.height);
                                        observed = std::to_string (lines) + " lines on the page";
                                        return lines >= seededFilesPageLines;
                                    });
        // observed still holds the settled capture's line count.
        report (observed.c_str());
        photograph (files, 0);

        for (int index = 1; index < tabCount; ++index)
        {
            // The tab positions come from a fresh capture, and five tabs are confirmed before
            // indexing into them.
            const auto bar = screen::readTabBar (capture(), tabRow, tabCount);
            check (static_cast<int> (bar.tabs.size()) == tabCount, "the tab bar shows five tabs");
            // Clicks the tab's centre at y 15, the middle of the bar.
            window.click (bar.tabs[static_cast<size_t> (index)].centre(), tabBarDepth / 2);

            const auto shot = settled (std::string ("\"") + tabs[static_cast<size_t> (index)].title + "\" tab in front",
                                       [this, index] (const Screenshot& s)
                                       {
                                           const auto shown = screen::readTabBar (s, tabRow, tabCount);
                                           observed = "tab " + std::to_string (shown.selected) + " in front";
                                           return shown.selected == index;
                                       });
            photograph (shot, index);
        }

        // Each saved file is read back and checked again.
        for (const auto& path : saved)
            screen::checkShowsContent (readPng (path), "read back: " + path);

        std::printf ("testhost: the demo tour took %.1f s\n", secondsSinceStart());
        std::fflush (stdout);
    }

private:
    HostWindow& window;
    const HostPlugFrame& frame;
    const std::string screenshotDir;
    const int timeoutSeconds;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline;
    std::vector<std::string> saved;
    // Set by each condition, it appears in the timeout message.
    std::string observed;   // what the last capture showed of what is awaited

    double secondsSinceStart() const
    {
        return std::chrono::duration<double> (Clock::now() - start).count();
    }

    void report (const char* what) const
    {
        std::printf ("testhost: %s (%.1f s)\n", what, secondsSinceStart());
        std::fflush (stdout);
    }

    /** The whole editor at the size it last asked the host for. */
    Screenshot capture()
    {
        const auto& requests = frame.requests;
        // After the editor asks for 640 x 820 through the frame, captures take that size.
        const auto width = requests.empty() ? defaultWidth : requests.back().getWidth();
        const auto height = requests.empty() ? defaultHeight : requests.back().getHeight();
        return window.capture (0, 0, width, height);
    }

    [[noreturn]] void timedOut (const std::string& what) const
    {
        throw CheckFailed ("the demo tour saw no " + what + " within " + std::to_string (timeoutSeconds) + " s (last seen: "
                           + observed + ")");
    }

    template <typename Condition>
    Screenshot waitFor (const std::string& what, Condition holds)
    {
        // The condition is tested before the deadline, so a capture that matches just after the
        // time is up still counts.
        for (;;)
        {
            window.runEventsFor (50);
            auto shot = capture();
            if (holds (shot))
                return shot;
            if (Clock::now() > deadline)
                timedOut (what);
        }
    }

    /** Waits for the condition and then for the picture to stay as it is
        (a caret's blink aside). */
    template <typename Condition>
    Screenshot settled (const std::string& what, Condition holds)
    {
        // The condition must first hold, then two captures 400 ms apart must both hold it and
        // nearly agree.
        auto before = waitFor (what, holds);
        for (;;)
        {
            const auto until = Clock::now() + std::chrono::milliseconds (settleMs);
            while (Clock::now() < until)
                window.runEventsFor (20);

            auto after = capture();
            if (holds (after) && nearlyEqual (before, after))
                return after;
            if (Clock::now() > deadline)
                timedOut (what + ", settled");
            // Each comparison is between consecutive captures, not against the first one.
            before = std::move (after);
        }
    }

    static bool nearlyEqual (const Screenshot& a, const Screenshot& b)
    {
        if (a.width != b.width || a.height != b.height)
            return false;

        size_t differing = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            differing += a.pixels[i] != b.pixels[i] ? 1 : 0;
        // Fewer than one pixel in 500 may differ: at 500 x 700, that is fewer than 700 of 350000.
        return differing < a.pixels.size() / 500;
    }

    void photograph (const Screenshot& shot, int index)
    {
        // Index 0 is Files, so the Files page is saved as "files".
        const auto& tab = tabs[static_cast<size_t> (index)];
        screen::checkShowsContent (shot, std::string ("the \"") + tab.title + "\" tab");
        save (shot, tab.file);
    }

    void save (const Screenshot& shot, const std::string& name)
    {
        // The folder is not created here; writePng reports failure through check.
        const auto path = screenshotDir + "/" + name + ".png";
        check (writePng (shot, path), "screenshot saved: " + path);
        saved.push_back (path);
    }
};
} // namespace

void tourSignedInEditor (HostWindow& window, const HostPlugFrame& frame, const std::string& screenshotDir,
                         int timeoutSeconds)
{
    Tour (window, frame, screenshotDir, timeoutSeconds).run();
}
} // namespace testhost
