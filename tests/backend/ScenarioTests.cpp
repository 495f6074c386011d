// The client against the stand-in's real handlers, end to end: the answers
// the backend computes must read into the records the pages rely on.

#include "MessagePump.h"
#include "Outcome.h"
#include "StandInFixture.h"

namespace scenariotests
{
namespace
{
using namespace backendtests;
using testsupport::pumpUntil;

class Scenario : public StandInTest
{
protected:
    // Waits for the one callback of a request and checks how it came.
    static void await (const Outcome& o)
    {
        ASSERT_TRUE (pumpUntil ([&] { return o.calls > 0; }));
        // A second callback for the same request would show up here as a count of 2.
        EXPECT_EQ (o.calls, 1);
        EXPECT_TRUE (o.allOnMessageThread);
    }
};

TEST_F (Scenario, AProjectFromCreationThroughInvitationAndTransferToDeletion)
{
    // The steps build on each other in order: the project id, the invitation token and the member
    // ids from earlier answers feed the later calls.
    auto& c = *client;
    const auto& owner = user;
    // A second account from standIn, used as the invited guest.
    const auto guest = standIn.issueToken ("google", "bea@example.test");

    std::optional<backend::InitializeResponse> init;
    Outcome o;
    c.initializeUser (owner.provider, owner.accessToken, owner.email, "",
                      [&] (const auto& r) { init = r; o.record ("success", ""); }, error (o));
    await (o);
    ASSERT_TRUE (init.has_value()) << o.summary();
    EXPECT_FALSE (init->userId.empty());
    EXPECT_EQ (init->tier, "free");
    EXPECT_TRUE (init->verified);
    ASSERT_TRUE (init->quota.has_value());
    EXPECT_DOUBLE_EQ (init->quota->total, 200.0);
    ASSERT_TRUE (init->limits.has_value());
    EXPECT_EQ (init->limits->maxCollabsPerProject, 1);

    backend::ProjectSummary project;
    // Resetting o before each request sets calls back to zero, so await only sees this request's
    // callback.
    o = {};
    c.createProject (owner.provider, owner.accessToken, "Album", [&] (const auto& p) { project = p; o.record ("success", describe (p)); }, error (o));
    await (o);
    // The fields are id/name/status/role/memberCount, so the new project is active, owned by the
    // caller and has one member.
    EXPECT_EQ (o.summary(), "success:project:" + project.id + "/Album/active/owner/1");

    o = {};
    c.updateProject (owner.provider, owner.accessToken, project.id, "Album II", success<backend::ProjectSummary> (o), error (o));
    await (o);
    EXPECT_EQ (o.summary(), "success:project:" + project.id + "/Album II/active/owner/1");

    backend::MemberSummary invited;
    o = {};
    c.inviteMember (owner.provider, owner.accessToken, project.id, guest.email, "editor",
                    [&] (const auto& m) { invited = m; o.record ("success", describe (m)); }, error (o));
    await (o);
    // The invited member stays pending until they accept.
    EXPECT_EQ (o.summary(), "success:member:" + invited.id + "/bea@example.test/editor/pending");

    std::vector<backend::InvitationSummary> invitations;
    o = {};
    c.listInvitations (guest.provider, guest.accessToken, [&] (const auto& list) { invitations = list; o.record ("success", ""); }, error (o));
    await (o);
    ASSERT_EQ (invitations.size(), 1u) << o.summary();
    EXPECT_EQ (invitations[0].projectId, project.id);
    EXPECT_EQ (invitations[0].projectName, "Album II");
    EXPECT_FALSE (invitations[0].invitationToken.empty());

    o = {};
    // Accepting with the token from the guest's own invitation list makes the guest an editor and
    // raises the member count to 2.
    c.acceptInvite (guest.provider, guest.accessToken, project.id, invitations[0].invitationToken, success<backend::ProjectSummary> (o), error (o));
    await (o);
    EXPECT_EQ (o.summary(), "success:project:" + project.id + "/Album II/active/editor/2");

    std::vector<backend::MemberSummary> members;
    o = {};
    c.listMembers (owner.provider, owner.accessToken, project.id, [&] (const auto& list) { members = list; o.record ("success", ""); }, error (o));
    await (o);
    ASSERT_EQ (members.size(), 2u) << o.summary();
    // The owner comes first in the list, and the owner's id is needed later when the guest removes
    // them.
    const auto ownerMember = members[0];
    EXPECT_EQ (ownerMember.role, "owner");
    EXPECT_EQ (members[1].id, invited.id);
    EXPECT_EQ (members[1].status, "accepted");

    o = {};
    c.updateMemberRole (owner.provider, owner.accessToken, project.id, invited.id, "viewer", success<backend::MemberSummary> (o), error (o));
    await (o);
    EXPECT_EQ (o.summary(), "success:member:" + invited.id + "/bea@example.test/viewer/accepted");

    o = {};
    // Ownership passes to the invited member's id. That is why the guest, not the first owner, can
    // then remove the first owner and delete the project.
    c.transferOwnership (owner.provider, owner.accessToken, project.id, invited.id, flagSuccess (o), error (o));
    await (o);
    EXPECT_EQ (o.summary(), "success:true");

    o = {};
    c.removeMember (guest.provider, guest.accessToken, project.id, ownerMember.id, flagSuccess (o), error (o));
    await (o);
    EXPECT_EQ (o.summary(), "success:true");

    o = {};
    c.listProjects (owner.provider, owner.accessToken, success<std::vector<backend::ProjectSummary>> (o), error (o));
    await (o);
    // Once removed, the first owner belongs to no project, so the list is empty.
    EXPECT_EQ (o.summary(), "success:list0");

    o = {};
    c.deleteProject (guest.provider, guest.accessToken, project.id, flagSuccess (o), error (o));
    await (o);
    EXPECT_EQ (o.summary(), "success:true");

    o = {};
    // A second delete of the same project reaches onError with the backend's 404 text.
    c.deleteProject (guest.provider, guest.accessToken, project.id, flagSuccess (o), error (o));
    await (o);
    EXPECT_EQ (o.summary(), "error:404:Project not found");
}

TEST_F (Scenario, StorageAccountAndShareAnswersReadAsTheBackendSendsThem)
{
    auto& c = *client;
    const auto& u = user;

    std::optional<backend::InitializeResponse> init;
    Outcome o;
    c.initializeUser (u.provider, u.accessToken, u.email, "", [&] (const auto& r) { init = r; o.record ("success", ""); }, error (o));
    await (o);
    ASSERT_TRUE (init.has_value()) << o.summary();

    std::optional<backend::SasTokenResponse> grant;
    o = {};
    c.getSasToken (u.provider, u.accessToken, "personal", "read", "", [&] (const auto& g) { grant = g; o.record ("success", ""); }, error (o));
    await (o);
    ASSERT_TRUE (grant.has_value()) << o.summary();
    // A personal grant is scoped to users/<userId>/personal/.
    EXPECT_EQ (grant->prefix, "users/" + init->userId + "/personal/");
    EXPECT_EQ (grant->permissions, "read");
    EXPECT_NE (grant->sasUrl.find ("sig="), std::string::npos);
    EXPECT_TRUE (grant->quota.has_value());

    o = {};
    c.updateStorageUsage (u.provider, u.accessToken, 0.5, success<backend::UsageUpdateResponse> (o), error (o));
    await (o);
    // The quota in the answer is read as the backend sends it, here 0 of 200.
    EXPECT_EQ (o.summary(), "success:usage:true/quota=0/200");

    o = {};
    // A project grant for a project id the backend does not know is refused with 404.
    c.getSasToken (u.provider, u.accessToken, "project", "read", "prj_missing", success<backend::SasTokenResponse> (o), error (o));
    await (o);
    EXPECT_EQ (o.kind, "error");
    EXPECT_EQ (o.status, 404);

    o = {};
    c.createCheckout (u.provider, u.accessToken, "pro", success<std::string> (o), error (o));
    await (o);
    // The checkout URL must start with standIn's base URL followed by the plan path.
    EXPECT_EQ (o.detail.rfind (standIn.getBaseUrl() + "/billing/checkout/pro/", 0), 0u) << o.summary();

    o = {};
    c.getBillingPortal (u.provider, u.accessToken, success<std::string> (o), error (o));
    await (o);
    // A free account has no billing portal, so the backend's 404 text reaches onError.
    EXPECT_EQ (o.summary(), "error:404:There is no subscription to manage on the free plan");

    o = {};
    c.createQuickShare (u.provider, u.accessToken, "Nowhere", "read", success<backend::QuickShareResponse> (o), error (o));
    await (o);
    EXPECT_EQ (o.summary(), "error:404:The folder does not exist");

    o = {};
    c.listQuickShares (u.provider, u.accessToken, success<std::vector<backend::QuickShareSummary>> (o), error (o));
    await (o);
    EXPECT_EQ (o.summary(), "success:list0");

    o = {};
    c.revokeQuickShare (u.provider, u.accessToken, "missing", flagSuccess (o), error (o));
    await (o);
    EXPECT_EQ (o.summary(), "error:404:Share not found");

    // Sets standIn to report the account as unverified before the verification e-mail is
    // requested.
    standIn.configure (juce::JSON::parse (R"({"verified": false})"));
    o = {};
    c.sendVerificationEmail (u.provider, u.accessToken, init->userId, u.email, "", flagSuccess (o), error (o));
    await (o);
    EXPECT_EQ (o.summary(), "success:true");

    o = {};
    // deleteAccount's callbacks take a bool with a message and a status with a message, so they
    // are recorded by hand.
    c.deleteAccount (u.provider, u.accessToken,
                     [&] (bool ok, const std::string& m) { o.record ("success", describe (ok) + ":" + m); },
                     [&] (int s, const std::string& m) { o.record ("error", m, s); });
    await (o);
    EXPECT_EQ (o.summary(), "success:true:Account deleted");

    // A token the backend does not know is refused with its own short text.
    o = {};
    c.initializeUser (u.provider, "not-a-token", u.email, "", success<backend::InitializeResponse> (o), error (o));
    await (o);
    EXPECT_EQ (o.summary(), "error:401:Unauthorized");
}
TEST_F (Scenario, FileOperationsOnStoredBlobsAndTheirConflicts)
{
    auto& c = *client;
    const auto& u = user;

    Outcome o;
    c.initializeUser (u.provider, u.accessToken, u.email, "", success<backend::InitializeResponse> (o), error (o));
    await (o);
    ASSERT_EQ (o.kind, "success") << o.summary();

    // One blob in the personal area, written through a blob grant as an upload would.
    std::string sasUrl;
    o = {};
    c.getSasToken (u.provider, u.accessToken, "personal", "write", "",
                   [&] (const auto& g) { sasUrl = g.sasUrl; o.record ("success", ""); }, error (o), "Beats/loop.wav");
    await (o);
    ASSERT_FALSE (sasUrl.empty()) << o.summary();
    const std::string bytes (2048, 'a');
    // Uploads 2048 bytes straight to the grant URL with the block-blob header; 201 means the blob
    // now exists for the file operations below.
    ASSERT_EQ (plainHttp ("PUT", sasUrl, { "x-ms-blob-type: BlockBlob" }, bytes).status, 201);

    // Copies the file into the folder it is already in, so a same-name clash is certain unless a
    // resolution is given.
    const auto copyInPlace = [&] (const std::string& resolution, bool withConflictCallback)
    {
        o = {};
        c.copyItem (u.provider, u.accessToken, "personal", "", "Beats/loop.wav", "Beats", false, resolution,
                    success<backend::FileOperationResponse> (o), withConflictCallback ? conflict (o) : BackendClient::ConflictCallback(),
                    error (o), "personal");
        await (o);
    };

    // With a conflict callback, the clash goes to onConflict.
    copyInPlace ("", true);
    EXPECT_EQ (o.summary(), "conflict:An item named \"loop.wav\" already exists in this location");

    // Without a conflict callback, the same clash reaches onError as a 409.
    copyInPlace ("", false);
    EXPECT_EQ (o.summary(), "error:409:An item named \"loop.wav\" already exists in this location");

    copyInPlace ("keepBoth", true);
    // keepBoth gives the copy a numbered name. Two blobs of 2048 bytes make 4096 bytes, which is
    // 4096 / 1048576 = 0.00390625 MB used.
    EXPECT_EQ (o.summary(), "success:fileop:true/Beats/loop (1).wav/1/quota=0.00390625/200");

    o = {};
    c.renameItem (u.provider, u.accessToken, "personal", "", "Beats/loop (1).wav", "take.wav", false,
                  success<backend::FileOperationResponse> (o), conflict (o), error (o));
    await (o);
    EXPECT_EQ (o.summary(), "success:fileop:true/Beats/take.wav/1/quota=0.00390625/200");

    o = {};
    c.moveItem (u.provider, u.accessToken, "personal", "", "Beats/take.wav", "Archive", false, "",
                success<backend::FileOperationResponse> (o), conflict (o), error (o), "");
    await (o);
    EXPECT_EQ (o.summary(), "success:fileop:true/Archive/take.wav/1/quota=0.00390625/200");

    o = {};
    // take.wav has already moved to Archive, so deleting Beats removes one blob. Usage drops to
    // 2048 bytes, or 0.001953125 MB, which prints as 0.00195312, and newPath is empty.
    c.deleteItem (u.provider, u.accessToken, "personal", "", "Beats", true, success<backend::FileOperationResponse> (o), error (o));
    await (o);
    EXPECT_EQ (o.summary(), "success:fileop:true//1/quota=0.00195312/200");

    o = {};
    // A second delete of the same folder gives 404.
    c.deleteItem (u.provider, u.accessToken, "personal", "", "Beats", true, success<backend::FileOperationResponse> (o), error (o));
    await (o);
    EXPECT_EQ (o.summary(), "error:404:The item does not exist");
}
} // namespace
} // namespace scenariotests
