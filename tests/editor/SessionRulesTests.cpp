// The session start's pure rules: version comparison, the status texts of a
// failed initialisation and when the upgrade tips show.

#include "SessionFiles.h"
#include "SessionTexts.h"
#include "VersionCompare.h"

#include <gtest/gtest.h>

#include <limits>

TEST (VersionCompare, ReadsFourPartsAndNeverFailsOnText)
{
    // Each text is paired with the four parts it must give. Missing parts become 0 and parts past
    // the fourth are dropped. A part that starts with a letter counts as 0, while a leading space,
    // a minus sign and trailing letters are tolerated. An overlong number saturates at the largest
    // long long.
    const struct { const char* text; version::Parts parts; } cases[] {
        { "0.7.6.1", { 0, 7, 6, 1 } },
        { "0.7.6", { 0, 7, 6, 0 } },
        { "1", { 1, 0, 0, 0 } },
        { "0.7.6.1.5", { 0, 7, 6, 1 } },
        { "v1", { 0, 0, 0, 0 } },
        { "1..2", { 1, 0, 2, 0 } },
        { " 2.-1.3beta", { 2, -1, 3, 0 } },
        { "", { 0, 0, 0, 0 } },
        { "99999999999999999999999.1", { std::numeric_limits<long long>::max(), 1, 0, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (version::parseVersion (c.text), c.parts) << '"' << c.text << '"';
}

TEST (VersionCompare, ThePluginIsBelowOnlyAHigherMinimum)
{
    // The plugin's version is fixed at 0.7.6.1. A minimum is above it only when some part is
    // numerically higher, so 0.7.10 counts as higher because 10 > 6, not by text order, and a
    // fifth part is ignored.
    const struct { const char* minimum; bool below; } cases[] {
        { "0.7.6.1", false }, { "0.7.6", false }, { "0.7.7", true }, { "1", true },
        { "0.7.6.1.5", false }, { "v1", false }, { "0.7.10", true }, { "0.7.6.2", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (version::isVersionBelow ("0.7.6.1", c.minimum), c.below) << c.minimum;
}

TEST (SessionTexts, TheStatusChoosesThePrefix)
{
    // Only 401, 500 and 503 get a prefix of their own here. 429 shows the message bare, and the
    // other statuses, 0 and 200 included, fall back to "Connection failed".
    const struct { int status; const char* shown; } cases[] {
        { 401, "Authentication error: why" }, { 429, "why" }, { 500, "Server error: why" },
        { 503, "Server error: why" }, { 404, "Connection failed: why" }, { 0, "Connection failed: why" },
        { 200, "Connection failed: why" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (sessiontexts::backendErrorText ({ "why", c.status }), c.shown) << c.status;
}

TEST (SessionFiles, TipsShowForAFreeOrUnknownTier)
{
    EXPECT_TRUE (SessionFiles::showsUpgradeTips ("free"));
    EXPECT_TRUE (SessionFiles::showsUpgradeTips (""));
    // Surrounding whitespace is trimmed before the tier is compared.
    EXPECT_TRUE (SessionFiles::showsUpgradeTips ("  free \n"));
    EXPECT_FALSE (SessionFiles::showsUpgradeTips ("pro"));
    // The comparison is case-sensitive, so "Free" is not the free tier.
    EXPECT_FALSE (SessionFiles::showsUpgradeTips ("Free"));
}
