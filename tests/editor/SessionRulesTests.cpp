// The session start's pure rules: version comparison, the status texts of a
// failed initialisation, when the upgrade tips show, and the one refresh and
// one retry after a 401.

#include "RefreshOnUnauthorised.h"
#include "SessionFiles.h"
#include "SessionTexts.h"
#include "VersionCompare.h"

#include <gtest/gtest.h>

#include <limits>

TEST (VersionCompare, ReadsFourPartsAndNeverFailsOnText)
{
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
    const struct { const char* minimum; bool below; } cases[] {
        { "0.7.6.1", false }, { "0.7.6", false }, { "0.7.7", true }, { "1", true },
        { "0.7.6.1.5", false }, { "v1", false }, { "0.7.10", true }, { "0.7.6.2", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (version::isVersionBelow ("0.7.6.1", c.minimum), c.below) << c.minimum;
}

TEST (SessionTexts, TheStatusChoosesThePrefix)
{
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
    EXPECT_TRUE (SessionFiles::showsUpgradeTips ("  free \n"));
    EXPECT_FALSE (SessionFiles::showsUpgradeTips ("pro"));
    EXPECT_FALSE (SessionFiles::showsUpgradeTips ("Free"));
}

//==============================================================================
namespace
{
/** Answers each attempt from a list of statuses (200 for success). */
struct ScriptedCall
{
    explicit ScriptedCall (std::vector<int> answers) : statuses (std::move (answers)) {}

    std::vector<int> statuses;
    std::vector<std::string> tokensSeen;
    int successes = 0;
    std::vector<backend::ErrorResponse> errors;
    int refreshes = 0;

    void run (const std::string& refreshedToken, bool withRefresher = true)
    {
        backend::TokenRefresher refresher;
        if (withRefresher)
            refresher = [this, refreshedToken] (std::function<void (const std::string&)> done)
            {
                ++refreshes;
                done (refreshedToken);
            };

        backend::runWithOneRefresh ("old",
                                    [this] (const std::string& token, std::function<void (const backend::ErrorResponse&)> onError)
                                    {
                                        const auto status = statuses.at (tokensSeen.size());
                                        tokensSeen.push_back (token);
                                        if (status == 200)
                                            ++successes;
                                        else
                                            onError ({ "status " + std::to_string (status), status });
                                    },
                                    refresher,
                                    [this] (const backend::ErrorResponse& error) { errors.push_back (error); });
    }
};
} // namespace

TEST (RefreshOnUnauthorised, A401IsRefreshedOnceAndRetriedOnce)
{
    ScriptedCall call ({ 401, 200 });
    call.run ("new");
    EXPECT_EQ (call.tokensSeen, (std::vector<std::string> { "old", "new" }));
    EXPECT_EQ (call.successes, 1);
    EXPECT_EQ (call.refreshes, 1);
    EXPECT_TRUE (call.errors.empty());

    ScriptedCall twice ({ 401, 401 });
    twice.run ("new");
    EXPECT_EQ (twice.tokensSeen.size(), 2u);
    EXPECT_EQ (twice.refreshes, 1);
    ASSERT_EQ (twice.errors.size(), 1u);
    EXPECT_EQ (twice.errors[0].statusCode, 401);
}

TEST (RefreshOnUnauthorised, OtherFailuresAndAFailedRefreshEndAtOnce)
{
    ScriptedCall serverError ({ 500 });
    serverError.run ("new");
    EXPECT_EQ (serverError.refreshes, 0);
    ASSERT_EQ (serverError.errors.size(), 1u);
    EXPECT_EQ (serverError.errors[0].statusCode, 500);

    ScriptedCall noNewToken ({ 401 });
    noNewToken.run ("");
    EXPECT_EQ (noNewToken.tokensSeen.size(), 1u);
    ASSERT_EQ (noNewToken.errors.size(), 1u);
    EXPECT_EQ (noNewToken.errors[0].message, "status 401");

    ScriptedCall noRefresher ({ 401 });
    noRefresher.run ("new", false);
    EXPECT_EQ (noRefresher.tokensSeen.size(), 1u);
    EXPECT_EQ (noRefresher.errors.size(), 1u);
}
