// A Google sign-in from authenticate to its OAuthResult through a real
// browser: headless Chromium opens the stand-in's authorization page, follows
// its redirect to the loopback callback server and shows the result page.

#include "BrowserLauncher.h"
#include "GoogleOAuth.h"
#include "HeadlessChromium.h"
#include "PageTitle.h"
#include "StandInSignIn.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using authtests::HeadlessChromium;

class ChromiumSignIn : public authtests::StandInSignIn
{
protected:
    void SetUp() override
    {
        if (! HeadlessChromium::isInstalled())
            GTEST_SKIP() << HeadlessChromium::program << " is not installed (tools/install-deps.sh installs it)";
        StandInSignIn::SetUp();
        auth::setBrowserLauncherForTesting ([this] (const std::string& url) { return chromium.open (url); });
    }

    HeadlessChromium chromium;
};

TEST_F (ChromiumSignIn, GoogleSignsInAndTheBrowserShowsTheSuccessPage)
{
    nextUserIs ("grace@example.test", "2002");
    GoogleOAuth google;

    const auto result = signIn (google);
    const auto dom = chromium.waitForDumpedDom (30s);

    ASSERT_TRUE (result.success) << result.errorMessage;
    EXPECT_EQ (result.email, "grace@example.test");
    EXPECT_EQ (result.userId, "2002");
    EXPECT_FALSE (result.accessToken.empty());

    ASSERT_FALSE (dom.empty()) << "Chromium printed no page";
    EXPECT_EQ (rawhttp::pageTitle (dom), "Sign-in Complete");
    EXPECT_NE (dom.find ("<h1>Sign-in complete</h1>"), std::string::npos) << dom;
    EXPECT_EQ (standIn.requestsTo ("/api/auth/token-exchange").size(), 1u);
}
} // namespace
