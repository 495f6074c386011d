#pragma once

#include "HostWindow.h"

#include <optional>
#include <string>
#include <vector>

namespace testhost
{
/** What the host reads off a screenshot of the editor: where its controls
    are and whether it shows anything. The host knows the plug-in only
    through the SDK, so it finds the controls by how they look. */
namespace screen
{
struct Point
{
    int x = 0, y = 0;
};

struct Span
{
    int start = 0, end = 0;   // end exclusive

    int centre() const { return (start + end) / 2; }
};

/** The centre of the Google mark on the sign-in screen's Google button: the
    small area where its four colours meet. None when it is not shown. */
std::optional<Point> findGoogleMark (const Screenshot& shot);

/** The tab bar along one row through its tabs: each tab's horizontal extent
    in order, between the one-pixel outlines the tabs draw at their sides,
    and which one is in front (drawn flat in the bar's colour while the
    others show a shade). selected is -1 when no single tab stands out. */
struct TabBar
{
    std::vector<Span> tabs;
    int selected = -1;
};

TabBar readTabBar (const Screenshot& shot, int row, int expectedTabs);

/** Bands of rows in the area holding something other than its most common
    colour (text, icons, controls), at least minHeight rows high: about the
    number of lines of text and controls shown. */
int countInkBands (const Screenshot& shot, int top, int bottom, int minHeight = 4);

/** Throws CheckFailed unless the screenshot shows a drawn editor: no pixel
    of the host's own background, many colours, and no single colour
    filling nearly all of it. */
void checkShowsContent (const Screenshot& shot, const std::string& what);
} // namespace screen
} // namespace testhost
