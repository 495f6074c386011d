// A whole sign-in as the demo runs it: the sign-in screen's button, the demo's
// stand-in browser on the provider fakes, the callback, the code exchange, the
// session start and the Files page. The log users attach to bug reports must
// then hold the user's e-mail address only masked.

#include "EditorTestSupport.h"
#include "SessionTestSupport.h"

#include "BrowserLauncher.h"
#include "ProcessSession.h"
#include "ProgramBrowser.h"
#include "ProviderHosts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <regex>

namespace signinlogprivacytests
{
using namespace editortest;

namespace
{
using namespace std::chrono_literals;

struct DemoSignIn
{
    const char* name;
    const char* button;
};

void PrintTo (const DemoSignIn& c, std::ostream* os) { *os << c.name; }

class SignInLog : public sessiontest::StandinSessionTest,
                  public testing::WithParamInterface<DemoSignIn>
{
protected:
    void SetUp() override
    {
        StandinSessionTest::SetUp();
        if (IsSkipped())
            return;
        auth::setProviderBaseUrlForTesting (StandinClient::backendUrl());
        auth::setBrowserLauncherForTesting (auth::programAsBrowser (DEMO_BROWSER_PATH));
    }

    void TearDown() override
    {
        auth::setBrowserLauncherForTesting ({});
        auth::setProviderBaseUrlForTesting ({});
        StandinSessionTest::TearDown();
    }
};

// Any run of two or more address characters, "@" and a dotted domain: how an
// address stands in the clear. A masked one has "***" before its "@".
const std::regex addressInTheClear (R"([A-Za-z0-9._%+-]{2,}@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+)");

TEST_P (SignInLog, HoldsTheUsersAddressOnlyMasked)
{
    standin.configure (R"({"nextUser":{"email":"ada.lovelace@example.test","id":"1001","name":"Ada L","login":"ada"}})");
    const sessiontest::TestRoots roots;
    const LogReader log;

    ViewRef editor (sessiontest::makeEditor (roots));
    auto* button = dynamic_cast<juce::Button*> (childNamed (*editor, GetParam().button));
    ASSERT_NE (button, nullptr);
    button->triggerClick();

    // Signed in: the session is saved and the Files page has the user.
    auto* tabs = tabsOf (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible() && log.contains ("Process session saved for: "); }, 30s))
        << log.text();
    EXPECT_EQ (getProcessSession().email, "ada.lovelace@example.test");

    // The address went through the log, masked each time.
    EXPECT_TRUE (log.contains ("a***@example.test"));
    for (const auto& line : log.lines())
        EXPECT_FALSE (std::regex_search (line, addressInTheClear)) << line;
    EXPECT_EQ (log.text().find ("lovelace"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P (Demo, SignInLog, testing::Values (
    DemoSignIn { "Google", "googleLoginButton" },
    DemoSignIn { "Microsoft", "microsoftLoginButton" },
    DemoSignIn { "GitHub", "githubLoginButton" },
    DemoSignIn { "Discord", "discordLoginButton" }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
} // namespace signinlogprivacytests
