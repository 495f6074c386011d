// The Files page and the user it works for, against the storage emulator and
// the stand-in backend: answers for the user who left (listings, the project
// list, the QuickShare links) change nothing once the page holds another
// user, and a refused token is renewed once for every request refused
// meanwhile, without a failure shown.

#include "FakeRowOwner.h"
#include "FileManagerView.h"
#include "LogReader.h"
#include "MessagePump.h"
#include "ScopeRootTexts.h"
#include "StandinClient.h"
#include "TempFolder.h"
#include "TestPageServices.h"

#include <BlockBlobClient.h>

#include <gtest/gtest.h>

namespace pageusertests
{
using namespace filemanager;
using testsupport::pumpUntil;

namespace
{
std::vector<juce::String> rowNames (juce::TreeViewItem* parent)
{
    std::vector<juce::String> names;
    for (int i = 0; i < parent->getNumSubItems(); ++i)
        names.push_back (static_cast<FileTreeItem*> (parent->getSubItem (i))->name);
    return names;
}

struct Account
{
    std::string email, token;
    backend::UserRef user;
};
} // namespace

class PageForAUser : public ::testing::Test
{
protected:
    // The suite needs a running backend URL; without one every test is skipped. Resetting the
    // backend state here means no test sees accounts, files or faults left by an earlier one.
    void SetUp() override
    {
        if (StandinClient::backendUrl().empty())
            GTEST_SKIP() << "needs the stand-ins (run through ctest)";
        standins.reset();
    }

    // The page is also reset at the end of each case, so the next case's openPage builds a fresh
    // view.
    void TearDown() override { page.reset(); }

    // The email is passed as both the second and third constructor argument, and the user is built
    // around the token just issued for it.
    Account signUp (const std::string& email)
    {
        Account account;
        account.email = email;
        account.token = standins.issueToken ("google", userJson (email));
        account.user = std::make_shared<backend::SignedInUser> ("google", email, email, account.token);
        return account;
    }

    static std::string userJson (const std::string& email) { return R"({"email":")" + email + R"("})"; }

    // Asks the backend for a write grant on the path and writes a four-byte file through the
    // grant's SAS URL. The local upload.bin is overwritten on each call, which is harmless because
    // each upload finishes before the next one starts.
    void upload (const Account& account, const std::string& scope, const std::string& path)
    {
        const auto grant = standins.grant ("google", account.token, scope, "write", path);
        auto client = storage::BlockBlobClient::fromUrl (grant.sasUrl);
        ASSERT_TRUE (client.ok()) << path;
        ASSERT_TRUE (temp.root.createDirectory());
        const auto file = temp.root.getChildFile ("upload.bin");
        ASSERT_TRUE (file.replaceWithText ("data"));
        ASSERT_TRUE (client.get().uploadFromFile (file, {}).ok()) << path;
    }

    // The fields are JSON members without braces. For example, "name":"A Band" becomes
    // {"oauthProvider":"google","oauthToken":"<token>","name":"A Band"}. Any status outside
    // 200–299 fails the test.
    void post (const Account& account, const std::string& path, const std::string& fields)
    {
        const auto reply = standins.post (path, R"({"oauthProvider":"google","oauthToken":")" + account.token + R"(",)" + fields + "}");
        ASSERT_TRUE (reply.status >= 200 && reply.status < 300) << path << ": " << reply.body;
    }

    // Assigning page destroys any view left from before. The view gets its own temp and app-data
    // roots and scripted dialogs.
    FileManagerView& openPage()
    {
        PageEnvironment environment;
        environment.tempRoot = temp.root;
        environment.appDataRoot = appData.root;
        page = std::make_unique<FileManagerView> (testPageServices (StandinClient::backendUrl(), std::make_shared<ScriptedDialogs>()),
                                                  environment);
        return *page;
    }

    /** Both storage roots show their listing, of the user signed in now. */
    bool rootsSettled() const
    {
        // A root counts as settled once its first row is anything but the loading text. A finished
        // listing of an empty scope shows the empty text, which also counts.
        const auto settledRoot = [] (FileTreeItem* root, ScopeKind kind)
        {
            return root->getNumSubItems() > 0
                && static_cast<FileTreeItem*> (root->getSubItem (0))->name != ScopeRootTexts::forScope (kind).loading;
        };
        return settledRoot (page->getRows().personalRootItem, ScopeKind::personal)
            && settledRoot (page->getRows().sharedRootItem, ScopeKind::shared);
    }

    // Counts every request the backend recorded for the path, including ones made by upload and
    // post.
    int requestsTo (const std::string& path) { return standins.requestsTo (path).size(); }

    StandinClient standins;
    testsupport::TempFolder temp, appData;
    std::unique_ptr<FileManagerView> page;
};

TEST_F (PageForAUser, AnswersForThePreviousUserChangeNothingOnThePage)
{
    struct Case { const char* what; bool previousUserSignedOut; };
    for (const auto& c : { Case { "A signed out", true },
                           Case { "the page moved on while A is still signed in elsewhere", false } })
    {
        // The backend is reset in each case so that A's files, project and link from the first
        // case do not carry into the second.
        standins.reset();
        const auto a = signUp ("a.user@example.test"), b = signUp ("b.user@example.test");
        // Only A has data. Anything of A's that appears while B is signed in can only come from a
        // late answer to A's requests.
        upload (a, "personal", "a only.wav");
        upload (a, "shared", "Mix/a.wav");
        post (a, "/api/projects/create", R"("name":"A Band")");
        post (a, "/api/quickshare/create", R"("folderPath":"Mix","permissions":"read")");

        auto& view = openPage();
        std::vector<std::vector<BackendClient::ProjectSummary>> listsSeen;
        view.onProjectsLoaded = [&] (const std::vector<BackendClient::ProjectSummary>& projects) { listsSeen.push_back (projects); };

        // Every answer for A comes late: the grants of its listings, its
        // project list and its links. The first four requests hold the
        // client's four threads; the rest wait for them and go out with A's
        // token all the same.
        const auto grantsBefore = requestsTo ("/api/storage/sas");
        standins.addFault (R"({"path":"/api/storage/sas","count":4,"delayMs":2500})");
        standins.addFault (R"({"path":"/api/projects/list","delayMs":2500})");
        standins.addFault (R"({"path":"/api/quickshare/list","delayMs":2500})");
        view.setSignedInUser (a.user);
        view.refreshQuickShares();
        // Waiting until A's listing grants and project list request are out ensures their delayed
        // answers are still on the way when the user changes.
        ASSERT_TRUE (pumpUntil ([&] { return requestsTo ("/api/storage/sas") >= grantsBefore + 3
                                             && requestsTo ("/api/projects/list") == 1; })) << c.what;

        // In the first case A is forgotten and its session ended before B arrives. In the second
        // case the page just switches to B.
        if (c.previousUserSignedOut)
        {
            view.forgetSignedInUser();
            a.user->end();
        }
        // Lists delivered while A was still the page's user are dropped, so only callbacks after
        // the switch are checked.
        listsSeen.clear();
        view.setSignedInUser (b.user);
        ASSERT_TRUE (pumpUntil ([&] { return rootsSettled(); })) << c.what;
        // B's link list must have been requested, so that the check on the Mix link below is made
        // after B's own answer.
        ASSERT_TRUE (pumpUntil ([&] { return requestsTo ("/api/quickshare/list") >= 1; })) << c.what;
        testsupport::pumpFor (std::chrono::milliseconds (3000));   // every late answer of A's has come by now

        // B uploaded nothing, so each root holds only its empty-text row and none of A's files.
        EXPECT_EQ (rowNames (view.getRows().personalRootItem),
                   std::vector<juce::String> { ScopeRootTexts::forScope (ScopeKind::personal).empty }) << c.what;
        EXPECT_EQ (rowNames (view.getRows().sharedRootItem),
                   std::vector<juce::String> { ScopeRootTexts::forScope (ScopeKind::shared).empty }) << c.what;
        EXPECT_TRUE (view.getRows().getProjects().empty()) << c.what;
        EXPECT_EQ (view.getRows().getProjectsHeader(), nullptr) << c.what;
        EXPECT_FALSE (view.hasActiveQuickShare ("Mix")) << c.what;
        for (const auto& list : listsSeen)
            EXPECT_TRUE (list.empty()) << "only B's lists reach the editor: " << c.what;
        EXPECT_EQ (view.getStatusText(), "Signed in: b.user@example.test") << c.what;
        page.reset();
    }
}

TEST_F (PageForAUser, ARefusedTokenIsRenewedOnceForAllRequestsRefusedMeanwhile)
{
    const std::string email = "renew.user@example.test";
    struct Case { const char* door; bool throughTheSessionsUser; };
    for (const auto& c : { Case { "the session's user", true }, Case { "setOAuthCredentials", false } })
    {
        standins.reset();
        const auto fresh = signUp (email);
        upload (fresh, "personal", "kept.wav");
        post (fresh, "/api/projects/create", R"("name":"Kept Band")");
        // The token issued with a lifetime of -1 is refused at once. The lifetime is then set back
        // to 3600 so that tokens made by the renewer are accepted.
        standins.configure (R"({"accessTokenLifetimeSeconds":-1})");
        const auto expired = standins.issueToken ("google", userJson (email));
        standins.configure (R"({"accessTokenLifetimeSeconds":3600})");

        int renewals = 0;
        // The renewer answers synchronously with a newly issued token. The counter shows how many
        // refusals led to a renewal.
        const auto renew = [&] (std::function<void (const std::string&)> done)
        {
            ++renewals;
            done (standins.issueToken ("google", userJson (email)));
        };

        auto& view = openPage();
        // Only log lines written from this point on are counted.
        const testsupport::LogReader log;
        // The same renewer is reached either through the user's own renewer or through the page's
        // refresh callback.
        if (c.throughTheSessionsUser)
        {
            auto user = std::make_shared<backend::SignedInUser> ("google", email, email, expired);
            user->setRenewer (renew);
            view.setSignedInUser (user);
        }
        else
        {
            view.onTokenRefreshRequested = renew;
            view.setOAuthCredentials ("google", expired, email, email);
        }

        // Both listings' grants, both write grants and the project list went
        // out with the expired token at once.
        ASSERT_TRUE (pumpUntil ([&] { return rootsSettled(); })) << c.door;
        // kept.wav can only appear if the personal listing was retried with the renewed token.
        EXPECT_EQ (rowNames (view.getRows().personalRootItem), std::vector<juce::String> { "kept.wav" }) << c.door;
        ASSERT_TRUE (pumpUntil ([&] { return view.getRows().getProjects().size() == 1; })) << "the project list too: " << c.door;
        // Several requests were refused together, yet the renewer ran just once.
        EXPECT_EQ (renewals, 1) << c.door;
        EXPECT_EQ (view.getStatusText(), "Signed in: " + juce::String (email)) << c.door;
        EXPECT_GE (requestsTo ("/api/storage/sas"), 4) << c.door;
        // Both ways of signing in produce the single line named for setOAuthCredentials.
        EXPECT_EQ (log.count ("[INFO ] FileManagerView::setOAuthCredentials - provider: google, uid: "), 1)
            << "one sign-in line, named for the page's door: " << c.door;
        EXPECT_EQ (log.count ("setSignedInUser"), 0) << c.door;

        // The extra 300 ms gives any later refusal time to show up as a second renewal.
        testsupport::pumpFor (std::chrono::milliseconds (300));
        EXPECT_EQ (renewals, 1) << "no request asked again: " << c.door;
        page.reset();
    }
}
} // namespace pageusertests
