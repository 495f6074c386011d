#include "StandInSignIn.h"

#include "BackendBaseUrl.h"
#include "BrowserLauncher.h"
#include "MessagePump.h"
#include "ProviderHosts.h"

namespace authtests
{

// Wraps a new DynamicObject in a var, which holds it by reference count; objectOf({{"a", 1}})
// gives {"a": 1}.
juce::var objectOf (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : members)
        object->setProperty (key, value);
    return juce::var (object);
}

void StandInSignIn::SetUp()
{
    ASSERT_FALSE (standIn.getBaseUrl().empty())
        << "QM_BACKEND_URL is not set: run these tests through ctest, which starts the stand-ins";
    standIn.reset();
    backend::setBaseUrlForTesting (standIn.getBaseUrl());
    auth::setProviderBaseUrlForTesting (standIn.getBaseUrl());
}

void StandInSignIn::TearDown()
{
    auth::setBrowserLauncherForTesting ({});
    auth::setProviderBaseUrlForTesting ({});
    backend::setBaseUrlForTesting ({});
}

void StandInSignIn::nextUserIs (const char* email, const char* id)
{
    standIn.configure (objectOf ({ { "nextUser", objectOf ({ { "email", email }, { "id", id },
                                                             { "name", "Ada L" }, { "login", "ada" } }) } }));
}

OAuthResult StandInSignIn::signIn (OAuthManager& provider)
{
    Outcome outcome;
    provider.authenticate (outcome.callback());
    // EXPECT rather than ASSERT, so after a timeout the default-constructed result is still
    // returned for the test to examine.
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return outcome.calls > 0; }, std::chrono::seconds (20)));
    EXPECT_EQ (outcome.calls, 1);
    return outcome.result;
}

OAuthResult StandInSignIn::refresh (OAuthManager& provider, const std::string& refreshToken)
{
    Outcome outcome;
    provider.refreshAccessToken (refreshToken, outcome.callback());
    EXPECT_EQ (outcome.calls, 0) << "never inside the call";
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return outcome.calls > 0; }, std::chrono::seconds (20)));
    // The extra 50 ms of pumping lets a second, late callback run, so the count check below would
    // see it.
    testsupport::pumpFor (std::chrono::milliseconds (50));
    EXPECT_EQ (outcome.calls, 1);
    return outcome.result;
}
} // namespace authtests
