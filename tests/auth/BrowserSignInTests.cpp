// A sign-in of each provider from authenticate to its OAuthResult through a real
// browser: headless Chromium opens the stand-in's authorization page, follows
// its redirect to the loopback callback server and shows the result page.

#include "BrowserLauncher.h"
#include "GoogleOAuth.h"
#include "HeadlessChromium.h"
#include "PageTitle.h"
#include "StandInSignIn.h"

#include <gtest/gtest.h>

#include <ostream>

namespace browsersignintests
{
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

struct ChromiumCase
{
    const char* name;
    OAuthProvider provider;
};

void PrintTo (const ChromiumCase& c, std::ostream* os) { *os << c.name; }

class ChromiumSignInOf : public ChromiumSignIn, public testing::WithParamInterface<ChromiumCase> {};

TEST_P (ChromiumSignInOf, SignsInAndTheBrowserShowsTheSuccessPage)
{
    // The email and id checked below are the ones named here.
    nextUserIs ("grace@example.test", "2002");
    const auto provider = createOAuthManager (GetParam().provider);

    const auto result = signIn (*provider);
    // Taken after signIn returns and waited on for up to 30 seconds. An empty string means
    // Chromium printed no page in that time.
    const auto dom = chromium.waitForDumpedDom (30s);

    ASSERT_TRUE (result.success) << result.errorMessage;
    EXPECT_EQ (result.email, "grace@example.test");
    EXPECT_EQ (result.userId, "2002");
    EXPECT_FALSE (result.accessToken.empty());

    ASSERT_FALSE (dom.empty()) << "Chromium printed no page";
    // Both the title and the heading are checked, so a page with the right title but other content
    // still fails.
    EXPECT_EQ (rawhttp::pageTitle (dom), "Sign-in Complete");
    EXPECT_NE (dom.find ("<h1>Sign-in complete</h1>"), std::string::npos) << dom;
}

INSTANTIATE_TEST_SUITE_P (Auth, ChromiumSignInOf, testing::Values (
    ChromiumCase { "Google", OAuthProvider::google },
    ChromiumCase { "Microsoft", OAuthProvider::microsoft },
    ChromiumCase { "GitHub", OAuthProvider::github },
    ChromiumCase { "Discord", OAuthProvider::discord }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
} // namespace browsersignintests
