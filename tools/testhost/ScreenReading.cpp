/*
 * Reads what an editor shows from a screenshot alone. findGoogleMark locates a four-colour mark by
 * its colours. readTabBar splits one pixel row into flat-coloured tabs and picks the odd-coloured
 * one. countInkBands counts bands of ink against the area's most common colour. checkShowsContent
 * throws unless the image looks painted rather than blank. Colours are compared by their largest
 * single RGB channel difference, ignoring alpha.
 */
#include "ScreenReading.h"

#include "Check.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <unordered_map>

namespace testhost::screen
{
namespace
{
int channel (std::uint32_t argb, int shift)
{
    return static_cast<int> ((argb >> shift) & 0xFF);
}

/** The largest difference of one colour channel. */
int distance (std::uint32_t a, std::uint32_t b)
{
    // Example: 0xFF102030 against 0xFF152A30 differs by 5, 10 and 0, so the distance is 10.
    return std::max ({ std::abs (channel (a, 16) - channel (b, 16)), std::abs (channel (a, 8) - channel (b, 8)),
                       std::abs (channel (a, 0) - channel (b, 0)) });
}

std::uint32_t mostCommonColour (const Screenshot& shot, int top, int bottom)
{
    std::unordered_map<std::uint32_t, int> counts;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < shot.width; ++x)
            ++counts[shot.at (x, y)];

    // Picks the colour with the highest count over rows top to bottom-1. On a tie, the winner
    // depends on the map's iteration order.
    return std::max_element (counts.begin(), counts.end(), [] (const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// The Google mark's blue, red, yellow and green. Its red and yellow are close
// to the Microsoft mark's, its blue and green are not: all four together
// are the Google mark only.
constexpr std::array<std::uint32_t, 4> googleColours { 0xFF4285F4, 0xFFEA4335, 0xFFFBBC05, 0xFF34A853 };
constexpr int googleTolerance = 20;
constexpr int markBox = 24;   // the 18-pixel mark and some room

int googleColourAt (const Screenshot& shot, int x, int y)
{
    for (size_t i = 0; i < googleColours.size(); ++i)
        if (distance (shot.at (x, y), googleColours[i]) <= googleTolerance)
            return static_cast<int> (i);
    return -1;
}
} // namespace

std::optional<Point> findGoogleMark (const Screenshot& shot)
{
    for (int y = 0; y < shot.height; ++y)
    {
        for (int x = 0; x < shot.width; ++x)
        {
            // Only a pixel near the first colour starts a search, so each such pixel costs a scan
            // of up to 48 by 48 pixels around it.
            if (googleColourAt (shot, x, y) != 0)
                continue;

            // A blue pixel: are the other three colours in the box around it?
            std::array<bool, 4> seen {};
            int left = shot.width, right = -1, upper = shot.height, lower = -1;
            for (int by = std::max (0, y - markBox); by < std::min (shot.height, y + markBox); ++by)
            {
                for (int bx = std::max (0, x - markBox); bx < std::min (shot.width, x + markBox); ++bx)
                {
                    const auto which = googleColourAt (shot, bx, by);
                    if (which < 0)
                        continue;
                    seen[static_cast<size_t> (which)] = true;
                    left = std::min (left, bx);
                    right = std::max (right, bx);
                    upper = std::min (upper, by);
                    lower = std::max (lower, by);
                }
            }

            // All four colours must appear, and the box holding every mark-coloured pixel must
            // span under 24 pixels each way. For example, left 100 and right 117 give a centre x
            // of 108.
            if (std::all_of (seen.begin(), seen.end(), [] (bool b) { return b; }) && right - left < markBox
                && lower - upper < markBox)
                return Point { (left + right) / 2, (upper + lower) / 2 };
        }
    }
    return std::nullopt;
}

TabBar readTabBar (const Screenshot& shot, int row, int expectedTabs)
{
    // A run of one exact colour must be at least 12 pixels wide to count as a tab; shorter runs
    // are stepped over.
    constexpr int shortestTab = 12;

    TabBar bar;
    std::vector<std::uint32_t> colours;
    for (int x = 0; x < shot.width && static_cast<int> (bar.tabs.size()) < expectedTabs;)
    {
        const auto colour = shot.at (x, row);
        int end = x + 1;
        while (end < shot.width && shot.at (end, row) == colour)
            ++end;

        if (end - x >= shortestTab)
        {
            bar.tabs.push_back ({ x, end });
            colours.push_back (colour);
        }
        x = end;
    }

    // With the wrong number of tabs, the runs found so far are returned and selected is not set
    // here.
    if (static_cast<int> (bar.tabs.size()) != expectedTabs)
        return bar;

    std::map<std::uint32_t, int> counts;
    for (const auto colour : colours)
        ++counts[colour];

    // A selected tab is recognised only when the tabs use exactly two colours, as the tab whose
    // colour occurs once. Colours A, B, A give counts 2 and 1, so tab 1 is selected.
    if (counts.size() == 2)
        for (size_t i = 0; i < colours.size(); ++i)
            if (counts[colours[i]] == 1)
                bar.selected = static_cast<int> (i);
    return bar;
}

int countInkBands (const Screenshot& shot, int top, int bottom, int minHeight)
{
    constexpr int inkContrast = 40;
    top = std::clamp (top, 0, shot.height);
    bottom = std::clamp (bottom, top, shot.height);
    const auto rows = bottom - top;
    if (rows == 0)
        return 0;

    const auto background = mostCommonColour (shot, top, bottom);
    const auto isInk = [&] (int x, int y) { return distance (shot.at (x, y), background) > inkContrast; };

    // Lines down the whole area (borders, scroll bars) would join every row
    // into one band: such columns do not count.
    std::vector<bool> lineColumn (static_cast<size_t> (shot.width));
    for (int x = 0; x < shot.width; ++x)
    {
        int inked = 0;
        for (int y = top; y < bottom; ++y)
            inked += isInk (x, y) ? 1 : 0;
        // A column inked in more than 60% of the rows counts as a line; with 50 rows it needs more
        // than 30 inked pixels.
        lineColumn[static_cast<size_t> (x)] = inked > rows * 6 / 10;
    }

    int bands = 0, height = 0;
    // The loop runs one row past bottom with no ink counted there, so a band touching the bottom
    // edge is still closed and counted.
    for (int y = top; y <= bottom; ++y)
    {
        int inked = 0;
        if (y < bottom)
            for (int x = 0; x < shot.width; ++x)
                inked += (! lineColumn[static_cast<size_t> (x)] && isInk (x, y)) ? 1 : 0;

        // A row belongs to a band when at least three of its pixels outside line columns are ink.
        // Bands shorter than minHeight rows are dropped.
        if (inked >= 3)
        {
            ++height;
            continue;
        }
        bands += height >= minHeight ? 1 : 0;
        height = 0;
    }
    return bands;
}

void checkShowsContent (const Screenshot& shot, const std::string& what)
{
    check (shot.width > 0 && shot.height > 0, what + ": an image");

    std::unordered_map<std::uint32_t, long> counts;
    for (const auto pixel : shot.pixels)
        ++counts[pixel];

    long mostCommon = 0;
    for (const auto& entry : counts)
        mostCommon = std::max (mostCommon, entry.second);

    check (counts.count (HostWindow::backgroundColour) == 0, what + ": the editor covers the whole window");
    check (counts.size() >= 40, what + ": " + std::to_string (counts.size()) + " colours, not a blank fill");
    // The most common colour must cover under 97% of the pixels; for 800 x 600 that means fewer
    // than 465600.
    check (mostCommon < static_cast<long> (shot.pixels.size()) * 97 / 100, what + ": more than one colour fills it");
}
} // namespace testhost::screen
