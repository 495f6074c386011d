/*
 * Runs AccountView through a real BackendClient against the local backend that StandinClient
 * provides, so deletion and billing requests reach a server whose accounts, received requests and
 * injected faults the tests can set and inspect. Each test signs in with a token issued by that
 * backend, answers the held dialogs, then pumps the message loop until the asynchronous reply
 * shows a dialog or opens an address. Whether an account survived is judged by asking the backend
 * for the account's id again and comparing it with the id read at sign-in.
 */
#include "AccountView.h"
#include "BackendClient.h"
#include "HeldDialogs.h"
#include "MessagePump.h"
#include "StandinClient.h"

#include <BackendBaseUrl.h>

using testsupport::pumpUntil;

namespace
{
/** An Account page signed in at the stand-in backend, its questions held. */
class AccountAtStandin : public testing::Test
{
protected:
    void SetUp() override
    {
        // Without a backend address the whole test is skipped rather than failed.
        if (StandinClient::backendUrl().empty())
            GTEST_SKIP() << "needs the stand-ins (run through ctest)";

        // Resets the backend before the client is pointed at it, so each test starts from the
        // backend's initial state.
        standins.reset();
        backend::setBaseUrlForTesting (StandinClient::backendUrl());
        backendClient = std::make_shared<BackendClient>();
        signIn ("seed.user@example.test");
    }

    void TearDown() override
    {
        // The page is dropped before the client it uses, and the base address is cleared last so
        // later tests do not inherit it.
        page.reset();
        backendClient.reset();
        backend::setBaseUrlForTesting ({});
    }

    void signIn (const std::string& email)
    {
        // The token carries the email as its claim, so each email signs in a separate account.
        token = standins.issueToken ("google", R"({"email":")" + email + R"("})");
        ASSERT_FALSE (token.empty());
        // A fresh recorder for each sign-in keeps find() from returning dialogs from an earlier
        // page.
        dialogs = std::make_shared<HeldDialogs>();
        page = std::make_unique<AccountView> (servicesWith (dialogs, backendClient));
        page->setCredentials ("google", token);
        page->onAccountDeleted = [this] { ++deletedCalls; };
        page->onLogout = [this] { ++logoutCalls; };
        // Read once at sign-in; accountStillThere compares every later read with this id.
        firstAccountId = accountId();
        ASSERT_TRUE (firstAccountId.isNotEmpty());
    }

    /** Both questions answered "yes", the second with the word typed. */
    void confirmDeletion (const juce::String& typed)
    {
        page->confirmDeleteAccount();
        dialogs->answer ("Delete Account", 1);
        dialogs->answer ("Final Confirmation", 1, { { "confirmText", typed } });
    }

    /** The backend's id of the signed-in account. The stand-in makes a new
        account, with a new id, for a user whose account was deleted. */
    juce::String accountId()
    {
        const auto reply = standins.post ("/api/user/initialize",
                                          R"({"oauthProvider":"google","oauthToken":")" + token
                                              + R"(","email":"x@example.test","displayName":"","pluginVersion":"0.7.6.1"})");
        // Any reply other than 200 fails the current test, and the id read from it is then empty
        // or unusable.
        EXPECT_EQ (reply.status, 200) << reply.body;
        return reply.json()["userId"].toString();
    }

    bool accountStillThere() { return accountId() == firstAccountId; }

    StandinClient standins;
    std::shared_ptr<BackendClient> backendClient;
    std::shared_ptr<HeldDialogs> dialogs;
    std::unique_ptr<AccountView> page;
    std::string token;
    juce::String firstAccountId;
    int deletedCalls = 0, logoutCalls = 0;
};
} // namespace

TEST_F (AccountAtStandin, DeleteTypedInAnyCaseWithSpacesDeletesTheAccountAndHandsOver)
{
    int n = 0;
    // All four words must delete the account: the check ignores case and any spaces, tabs or
    // newlines around the word.
    for (const auto* typed : { "DELETE", "delete", "  Delete  ", "\tdElEtE\n" })
    {
        // A new user is signed in for each word, because the previous round's account is gone.
        signIn ("user" + std::to_string (++n) + "@example.test");
        deletedCalls = 0;
        confirmDeletion (typed);

        // The deletion finishes asynchronously; pumpUntil returns false if the dialog never
        // appears, which ends this round.
        ASSERT_TRUE (pumpUntil ([&] { return dialogs->find ("Account Deleted") != nullptr; })) << typed;
        EXPECT_EQ (dialogs->find ("Account Deleted")->message, "Your account and all data have been permanently deleted.");
        EXPECT_EQ (dialogs->find ("Account Deleted")->icon, ui::DialogService::Icon::info);
        EXPECT_EQ (deletedCalls, 1) << "handed over as soon as the backend deleted it, before the message";
        EXPECT_FALSE (accountStillThere()) << typed;

        // Answering the final message changes nothing: it neither hands over again nor logs out.
        dialogs->answer ("Account Deleted", 1);
        EXPECT_EQ (deletedCalls, 1) << "the message only informs";
        EXPECT_EQ (logoutCalls, 0);
        EXPECT_EQ (page->getDeletionStep(), AccountDeletion::Step::idle);
    }
}

TEST_F (AccountAtStandin, WithoutADeletionCallbackTheDeletionLogsOut)
{
    // With no deletion callback set, the page calls onLogout once, before its message is answered,
    // and the answer adds no second call.
    page->onAccountDeleted = nullptr;
    confirmDeletion ("DELETE");
    ASSERT_TRUE (pumpUntil ([&] { return dialogs->find ("Account Deleted") != nullptr; }));
    EXPECT_EQ (logoutCalls, 1);
    dialogs->answer ("Account Deleted", 0);
    EXPECT_EQ (logoutCalls, 1);
}

TEST_F (AccountAtStandin, AWrongWordSendsNoRequest)
{
    confirmDeletion ("DELETED");
    EXPECT_NE (dialogs->find ("Cancelled"), nullptr);
    // After a wrong word the backend receives no delete request, and the account keeps its first
    // id.
    EXPECT_TRUE (standins.requestsTo ("/api/user/delete").isEmpty());
    EXPECT_TRUE (accountStillThere());
}

TEST_F (AccountAtStandin, ARefusalOrAFailedRequestIsReportedAndKeepsTheUserSignedIn)
{
    struct Case { const char* name; const char* fault; };
    // Only a 2xx reply whose body has success set to true counts as a deletion; a false flag, a
    // missing flag, a 500 and a 403 must all end in Delete Failed.
    for (const auto c : { Case { "2xx with success false", R"({"path":"/api/user/delete","status":200,"body":{"success":false,"message":"Cancel your subscription first"}})" },
                          Case { "2xx without success", R"({"path":"/api/user/delete","status":200,"body":{"message":"Account deleted"}})" },
                          Case { "server error", R"({"path":"/api/user/delete","status":500,"body":{"error":"boom"}})" },
                          Case { "refused", R"({"path":"/api/user/delete","status":403,"body":{"error":"Forbidden"}})" } })
    {
        // Cleared so that the find() calls below see only this round's dialogs.
        dialogs->requests.clear();
        // Makes the backend answer /api/user/delete with this case's status and body.
        standins.addFault (c.fault);
        confirmDeletion ("DELETE");

        ASSERT_TRUE (pumpUntil ([&] { return dialogs->find ("Delete Failed") != nullptr; })) << c.name;
        EXPECT_EQ (dialogs->find ("Delete Failed")->message, "Could not delete account. Please try again later.");
        EXPECT_EQ (dialogs->find ("Account Deleted"), nullptr) << c.name;
        EXPECT_EQ (page->getDeletionStep(), AccountDeletion::Step::idle) << c.name;
        EXPECT_EQ (deletedCalls + logoutCalls, 0) << c.name;
        // The user is neither handed over nor logged out, and the backend still returns the first
        // id.
        EXPECT_TRUE (accountStillThere()) << c.name;
    }
}

//==============================================================================
TEST_F (AccountAtStandin, TheFreeTiersPlanChoiceOpensTheBackendsOwnCheckout)
{
    page->setPlanInfo ("free", 0, 0);
    // On the free tier the plan options first ask which tier to buy.
    page->showPlanOptions();

    const auto* choice = dialogs->find ("Choose Your Plan");
    ASSERT_NE (choice, nullptr);
    ASSERT_EQ (choice->form.choiceFields.size(), 1u);
    EXPECT_EQ (choice->form.choiceFields[0].name, "tierSelect");
    EXPECT_EQ (choice->form.choiceFields[0].items, juce::StringArray ({ "Starter", "Pro" }));
    // Choice index 1 is Pro, so the checkout request must carry tier pro, and the address opened
    // is the backend's own checkout page for pro.
    dialogs->answer ("Choose Your Plan", 1, {}, { { "tierSelect", 1 } });

    ASSERT_TRUE (pumpUntil ([&] { return ! dialogs->openedUrls.empty(); }));
    EXPECT_TRUE (dialogs->openedUrls[0].startsWith (juce::String (StandinClient::backendUrl()) + "/billing/checkout/pro/"))
        << dialogs->openedUrls[0];
    const auto sent = standins.requestsTo ("/api/subscription/checkout");
    ASSERT_EQ (sent.size(), 1);
    EXPECT_EQ (juce::JSON::parse (sent[0]["body"].toString())["tier"].toString(), "pro");
}

TEST_F (AccountAtStandin, CheckoutAndPortalAddressesOffTheBackendsSiteAreRefused)
{
    const auto base = StandinClient::backendUrl();
    // Takes everything after the scheme separator, which is the host and port, to build addresses
    // that resemble the backend's own.
    const auto hostAndPort = base.substr (base.find ("://") + 3);

    struct Case { const char* tier; const char* path; const char* key; std::string address; };
    // Each address differs from the backend's own in one way: another host, the same host and port
    // under https, a loopback address on port 1, a user name placed before the host, a javascript
    // scheme, or a host name that only begins with localhost.
    for (const auto& c : { Case { "free", "/api/subscription/checkout", "checkoutUrl", "https://checkout.evil.example/pay" },
                           Case { "free", "/api/subscription/checkout", "checkoutUrl", "https://" + hostAndPort + "/billing/x" },
                           Case { "free", "/api/subscription/checkout", "checkoutUrl", "http://127.0.0.1:1/billing/x" },
                           Case { "free", "/api/subscription/checkout", "checkoutUrl", "http://evil@" + hostAndPort + "/billing/x" },
                           Case { "pro", "/api/subscription/portal", "portalUrl", "javascript:alert(1)" },
                           Case { "pro", "/api/subscription/portal", "portalUrl", "http://localhost.evil.example/portal" } })
    {
        dialogs->requests.clear();
        // Builds the fault as JSON: a 200 reply on this case's path whose body holds nothing but
        // the address under the expected key.
        auto body = std::make_unique<juce::DynamicObject>();
        body->setProperty (c.key, juce::String (c.address));
        auto fault = std::make_unique<juce::DynamicObject>();
        fault->setProperty ("path", c.path);
        fault->setProperty ("status", 200);
        fault->setProperty ("body", juce::var (body.release()));
        standins.addFault (juce::JSON::toString (juce::var (fault.release()), true).toStdString());

        page->setPlanInfo (c.tier, 0, 0);
        page->showPlanOptions();
        // Only the free tier asks for a tier; index 0 picks Starter.
        if (std::string (c.tier) == "free")
            dialogs->answer ("Choose Your Plan", 1, {}, { { "tierSelect", 0 } });

        ASSERT_TRUE (pumpUntil ([&] { return dialogs->find ("Address Refused") != nullptr; })) << c.address;
        // A refused address is reported in a dialog and never opened.
        EXPECT_TRUE (dialogs->openedUrls.empty()) << c.address;
    }

    // The portal's own address still opens (the stand-in has a portal only
    // for a paid plan).
    standins.configure (R"({"tier":"pro"})");
    // With the backend set to a paid plan, the portal address it returns on its own is opened.
    page->setPlanInfo ("pro", 0, 0);
    page->showPlanOptions();
    ASSERT_TRUE (pumpUntil ([&] { return ! dialogs->openedUrls.empty(); }));
    EXPECT_TRUE (dialogs->openedUrls[0].startsWith (juce::String (base) + "/billing/portal/"));
}
