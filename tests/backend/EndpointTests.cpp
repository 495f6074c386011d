// Every endpoint against the stand-in backend: the path and the body it sends
// (keys in order, as the stand-in's request log saw them), how a typical
// answer is read, and what faults reach the caller as.

#include "KeyOrder.h"
#include "MessagePump.h"
#include "ModuleThreads.h"
#include "NetworkErrorText.h"
#include "Outcome.h"
#include "StandInFixture.h"

#include <algorithm>

namespace endpointtests
{
namespace
{
using namespace backendtests;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using Credentials = StandInControl::IssuedToken;
using Call = std::function<void (BackendClient&, const Credentials&, Outcome&)>;
using Keys = std::vector<std::pair<std::string, juce::var>>;

// Serialises on one line so two vars compare by JSON text. A bool false and the string "false"
// then differ, as do 1.5 and "1.5".
std::string jsonOf (const juce::var& v)
{
    return juce::JSON::toString (v, true).toStdString();
}

//==============================================================================
struct EndpointCase
{
    // Shown by PrintTo as the test name.
    const char* name;
    // Request path the answer is staged on and the request log is filtered by.
    std::string path;
    // Makes the client call and routes its callbacks into the Outcome.
    Call call;
    // Each value is compared after parsing, through jsonOf, so its JSON type matters too.
    Keys keys;               // after "oauthProvider" and "oauthToken"
    // Status of the staged answer; create endpoints use 201 to show it counts as success.
    int answerStatus;
    std::string answerBody;
    // Compared as one string, so any field the client reads wrongly shows up here.
    std::string outcome;     // Outcome::summary()
};

void PrintTo (const EndpointCase& c, std::ostream* os) { *os << c.name; }

// StandInTest supplies standIn, client and user; the parameter interface adds the row.
class Endpoints : public StandInTest, public testing::WithParamInterface<EndpointCase> {};

TEST_P (Endpoints, SendPathAndKeysInOrderAndReadTheAnswer)
{
    const auto& c = GetParam();
    // Staged before the call, because the client may send at once and the answer must already be
    // waiting for the first request.
    standIn.answerNext (c.path, c.answerStatus, c.answerBody);

    Outcome outcome;
    // Returns before any callback; the answer arrives later on the message thread.
    c.call (*client, user, outcome);
    // Runs the message loop until a callback is recorded. ASSERT ends the test here if none ever
    // arrives.
    ASSERT_TRUE (pumpUntil ([&] { return outcome.calls > 0; }));
    // Keeps pumping a little longer so a second callback would have time to arrive before calls is
    // checked.
    pumpFor (std::chrono::milliseconds (50));

    EXPECT_EQ (outcome.calls, 1);
    // Outcome notes whether every callback ran on the message thread; any call from a worker
    // thread fails this.
    EXPECT_TRUE (outcome.allOnMessageThread);
    EXPECT_EQ (outcome.summary(), c.outcome);

    // Exactly one logged request means the answer was read without a retry.
    const auto requests = standIn.requestsTo (c.path);
    ASSERT_EQ (requests.size(), 1u);
    const auto& r = requests.front();
    EXPECT_EQ (r.method, "POST");
    // Credentials travel in the body, so the request must carry no query string and no
    // Authorization header.
    EXPECT_EQ (r.query, "");
    EXPECT_EQ (r.headerValues ("Content-Type"), std::vector<std::string> { "application/json" });
    EXPECT_TRUE (r.headerValues ("Authorization").empty());

    // Every body is expected to start with the provider and token, followed by the row's keys.
    std::vector<std::string> expectedOrder { "oauthProvider", "oauthToken" };
    for (const auto& [key, value] : c.keys)
        expectedOrder.push_back (key);
    // keysInOrder reads the key order from the raw text sent. The body is streamed on failure so
    // the whole request can be seen.
    EXPECT_EQ (keysInOrder (r.body), expectedOrder) << r.body;

    // Parsed separately so values can be checked after the order check.
    const auto sent = backend::json::parse (juce::String::fromUTF8 (r.body.c_str()));
    EXPECT_EQ (sent["oauthProvider"].toString().toStdString(), user.provider);
    EXPECT_EQ (sent["oauthToken"].toString().toStdString(), user.accessToken);
    for (const auto& [key, value] : c.keys)
        EXPECT_EQ (jsonOf (sent[key.c_str()]), jsonOf (value)) << key;
}

// Wraps a UTF-8 literal as a string var. Rows can then mix strings with plain bool and double
// values whose JSON types stay distinct.
juce::var text (const char* s) { return juce::String::fromUTF8 (s); }

// A full storage grant answer, shared by any row that needs every field present. ContainerGrant's
// expected summary shows url, container, prefix, permissions and quota reaching the caller.
const std::string sasAnswer = R"({"sasUrl": "http://127.0.0.1:47100/acct/quelby?sv=1&sig=abc", "containerName": "quelby",
    "prefix": "users/u1/personal/", "permissions": "read", "expiresAt": "2030-01-01T00:00:00Z", "quota": {"used": 12.5, "total": 200}})";
// A file-operation answer with a renamed path and a quota. Copy and rename both expect it to read
// back unchanged.
const std::string fileOpAnswer = R"({"success": true, "newPath": "Mixes/take (1).wav", "itemsProcessed": 1, "quota": {"used": 3, "total": 200}})";
// Shared by create, update and accept. The owner role and count of 2 in their summaries come from
// this answer, not from the request.
const std::string projectAnswer = R"({"project": {"id": "prj_1", "name": "Album", "slug": "album", "status": "active",
    "usedMB": 1.5, "role": "owner", "memberCount": 2, "createdAt": "2026-01-01T00:00:00Z"}})";
// Shared by invite and role update. UpdateMemberRole sends "viewer" yet expects "editor", showing
// the callback gets the answer as given, not the request echoed back.
const std::string memberAnswer = R"({"member": {"id": "mem_2", "email": "bea@example.test", "displayName": "",
    "role": "editor", "status": "pending", "invitedAt": "2026-01-02T00:00:00Z", "acceptedAt": null}})";

// The rows pin down which empty arguments are left out. Empty projectId, blobPath and
// conflictResolution are absent from the keys, but an empty name or displayName is still sent.
// destScope appears in the copy row, where it differs from scope, and not in the move row, where
// it equals it.
INSTANTIATE_TEST_SUITE_P (StandIn, Endpoints, testing::Values (
    // User, account and subscription
    EndpointCase { "InitializeUser", "/api/user/initialize",
        [] (auto& c, auto& u, auto& o) { c.initializeUser (u.provider, u.accessToken, u.email, "", success<backend::InitializeResponse> (o), error (o)); },
        { { "email", text ("tester@quillmere.test") }, { "displayName", text ("") }, { "pluginVersion", text ("0.7.6.1") } },
        200, R"({"userId": "usr_1", "status": "active", "verified": true, "quota": {"used": 12.5, "total": 200}, "tier": "pro",
                 "limits": {"maxProjects": 100}, "storageRegion": "eu", "minPluginVersion": "0.7.0.0"})",
        "success:init:usr_1/pro/true/quota=12.5/200/limits=100/eu/0.7.0.0" },
    EndpointCase { "SendVerificationEmail", "/api/user/send-verification",
        [] (auto& c, auto& u, auto& o) { c.sendVerificationEmail (u.provider, u.accessToken, "usr_1", u.email, "", flagSuccess (o), error (o)); },
        { { "userId", text ("usr_1") }, { "email", text ("tester@quillmere.test") }, { "displayName", text ("") } },
        200, R"({"success": true})", "success:true" },
    EndpointCase { "DeleteAccount", "/api/user/delete",
        [] (auto& c, auto& u, auto& o) {
            // deleteAccount's callbacks have their own shapes, so they are recorded inline as in
            // the rule tests.
            c.deleteAccount (u.provider, u.accessToken,
                             [&o] (bool ok, const std::string& m) { o.record ("success", describe (ok) + ":" + m); },
                             [&o] (int s, const std::string& m) { o.record ("error", m, s); }); },
        {}, 200, R"({"success": true, "message": "Account deleted"})", "success:true:Account deleted" },
    EndpointCase { "DeleteAccountRefused", "/api/user/delete",
        [] (auto& c, auto& u, auto& o) {
            // The answer is a 200 with success false. The row expects an error carrying the
            // answer's message and that status.
            c.deleteAccount (u.provider, u.accessToken,
                             [&o] (bool ok, const std::string& m) { o.record ("success", describe (ok) + ":" + m); },
                             [&o] (int s, const std::string& m) { o.record ("error", m, s); }); },
        {}, 200, R"({"success": false, "message": "Cancel the subscription first"})", "error:200:Cancel the subscription first" },
    EndpointCase { "CreateCheckout", "/api/subscription/checkout",
        [] (auto& c, auto& u, auto& o) { c.createCheckout (u.provider, u.accessToken, "starter", success<std::string> (o), error (o)); },
        { { "tier", text ("starter") } }, 200, R"({"checkoutUrl": "https://pay.example/c/1"})", "success:https://pay.example/c/1" },
    EndpointCase { "GetBillingPortal", "/api/subscription/portal",
        [] (auto& c, auto& u, auto& o) { c.getBillingPortal (u.provider, u.accessToken, success<std::string> (o), error (o)); },
        {}, 200, R"({"portalUrl": "https://pay.example/p/1"})", "success:https://pay.example/p/1" },

    // Storage
    EndpointCase { "ContainerGrant", "/api/storage/sas",
        [] (auto& c, auto& u, auto& o) { c.getSasToken (u.provider, u.accessToken, "personal", "read", "", success<backend::SasTokenResponse> (o), error (o), ""); },
        { { "scope", text ("personal") }, { "permissions", text ("read") } },
        200, sasAnswer, "success:sas:http://127.0.0.1:47100/acct/quelby?sv=1&sig=abc/quelby/users/u1/personal//read/quota=12.5/200" },
    EndpointCase { "ProjectBlobGrant", "/api/storage/sas",
        [] (auto& c, auto& u, auto& o) { c.getSasToken (u.provider, u.accessToken, "project", "write", "prj_1", success<backend::SasTokenResponse> (o), error (o), "Mixes/a.wav"); },
        { { "scope", text ("project") }, { "permissions", text ("write") }, { "projectId", text ("prj_1") }, { "blobPath", text ("Mixes/a.wav") } },
        200, R"({"sasUrl": "u"})", "success:sas:u////quota=none" },
    EndpointCase { "CopyAcrossScopesWithResolution", "/api/storage/copy",
        [] (auto& c, auto& u, auto& o) { c.copyItem (u.provider, u.accessToken, "shared", "", "Beats/loop.wav", "Inbox", false, "keepBoth",
                                                     success<backend::FileOperationResponse> (o), conflict (o), error (o), "personal"); },
        { { "scope", text ("shared") }, { "sourcePath", text ("Beats/loop.wav") }, { "destinationFolder", text ("Inbox") },
          { "isFolder", false }, { "conflictResolution", text ("keepBoth") }, { "destScope", text ("personal") } },
        200, fileOpAnswer, "success:fileop:true/Mixes/take (1).wav/1/quota=3/200" },
    EndpointCase { "MoveWithinAProject", "/api/storage/move",
        [] (auto& c, auto& u, auto& o) { c.moveItem (u.provider, u.accessToken, "project", "prj_1", "Mixes", "Archive", true, "",
                                                     success<backend::FileOperationResponse> (o), conflict (o), error (o), "project"); },
        { { "scope", text ("project") }, { "projectId", text ("prj_1") }, { "sourcePath", text ("Mixes") },
          { "destinationFolder", text ("Archive") }, { "isFolder", true } },
        200, R"({"success": true})", "success:fileop:true//0/quota=none" },
    EndpointCase { "Rename", "/api/storage/rename",
        [] (auto& c, auto& u, auto& o) { c.renameItem (u.provider, u.accessToken, "personal", "", "a.wav", "b.wav", false,
                                                       success<backend::FileOperationResponse> (o), conflict (o), error (o)); },
        { { "scope", text ("personal") }, { "sourcePath", text ("a.wav") }, { "newName", text ("b.wav") }, { "isFolder", false } },
        200, fileOpAnswer, "success:fileop:true/Mixes/take (1).wav/1/quota=3/200" },
    EndpointCase { "DeleteItem", "/api/storage/delete-item",
        [] (auto& c, auto& u, auto& o) { c.deleteItem (u.provider, u.accessToken, "project", "prj_1", "Old", true,
                                                       success<backend::FileOperationResponse> (o), error (o)); },
        { { "scope", text ("project") }, { "projectId", text ("prj_1") }, { "path", text ("Old") }, { "isFolder", true } },
        200, R"({"success": true, "itemsDeleted": 3, "quota": null})", "success:fileop:true//0/quota=none" },
    EndpointCase { "UpdateStorageUsage", "/api/storage/update-usage",
        [] (auto& c, auto& u, auto& o) { c.updateStorageUsage (u.provider, u.accessToken, 1.5, success<backend::UsageUpdateResponse> (o), error (o)); },
        { { "deltaMB", 1.5 } }, 200, R"({"success": true, "quota": {"used": 14, "total": 200}})", "success:usage:true/quota=14/200" },

    // Projects, members and invitations
    EndpointCase { "ListProjects", "/api/projects/list",
        [] (auto& c, auto& u, auto& o) { c.listProjects (u.provider, u.accessToken, success<std::vector<backend::ProjectSummary>> (o), error (o)); },
        {}, 200, R"({"projects": [{"id": "b", "name": "Second"}, {"id": "a", "name": "First", "role": "viewer", "memberCount": 3}]})",
        "success:list2|project:b/Second/active//0|project:a/First/active/viewer/3" },
    EndpointCase { "CreateProject", "/api/projects/create",
        [] (auto& c, auto& u, auto& o) { c.createProject (u.provider, u.accessToken, "", success<backend::ProjectSummary> (o), error (o)); },
        { { "name", text ("") } }, 201, projectAnswer, "success:project:prj_1/Album/active/owner/2" },
    EndpointCase { "UpdateProject", "/api/projects/update",
        [] (auto& c, auto& u, auto& o) { c.updateProject (u.provider, u.accessToken, "prj_1", "Album", success<backend::ProjectSummary> (o), error (o)); },
        { { "projectId", text ("prj_1") }, { "name", text ("Album") } }, 200, projectAnswer, "success:project:prj_1/Album/active/owner/2" },
    EndpointCase { "DeleteProject", "/api/projects/delete",
        [] (auto& c, auto& u, auto& o) { c.deleteProject (u.provider, u.accessToken, "prj_1", flagSuccess (o), error (o)); },
        { { "projectId", text ("prj_1") } }, 200, R"({"success": true})", "success:true" },
    EndpointCase { "ListMembers", "/api/projects/members",
        [] (auto& c, auto& u, auto& o) { c.listMembers (u.provider, u.accessToken, "prj_1", success<std::vector<backend::MemberSummary>> (o), error (o)); },
        { { "projectId", text ("prj_1") } }, 200, R"({"members": [{"id": "m1", "email": "o@x.test", "role": "owner", "status": "accepted"}]})",
        "success:list1|member:m1/o@x.test/owner/accepted" },
    EndpointCase { "InviteMember", "/api/projects/invite",
        [] (auto& c, auto& u, auto& o) { c.inviteMember (u.provider, u.accessToken, "prj_1", "bea@example.test", "editor", success<backend::MemberSummary> (o), error (o)); },
        { { "projectId", text ("prj_1") }, { "email", text ("bea@example.test") }, { "role", text ("editor") } },
        201, memberAnswer, "success:member:mem_2/bea@example.test/editor/pending" },
    EndpointCase { "UpdateMemberRole", "/api/projects/update-role",
        [] (auto& c, auto& u, auto& o) { c.updateMemberRole (u.provider, u.accessToken, "prj_1", "mem_2", "viewer", success<backend::MemberSummary> (o), error (o)); },
        { { "projectId", text ("prj_1") }, { "memberId", text ("mem_2") }, { "role", text ("viewer") } },
        200, memberAnswer, "success:member:mem_2/bea@example.test/editor/pending" },
    EndpointCase { "RemoveMember", "/api/projects/remove-member",
        [] (auto& c, auto& u, auto& o) { c.removeMember (u.provider, u.accessToken, "prj_1", "mem_2", flagSuccess (o), error (o)); },
        { { "projectId", text ("prj_1") }, { "memberId", text ("mem_2") } }, 200, "{}", "success:false" },
    EndpointCase { "TransferOwnership", "/api/projects/transfer-ownership",
        [] (auto& c, auto& u, auto& o) { c.transferOwnership (u.provider, u.accessToken, "prj_1", "mem_2", flagSuccess (o), error (o)); },
        { { "projectId", text ("prj_1") }, { "newOwnerMemberId", text ("mem_2") } }, 200, R"({"success": true})", "success:true" },
    EndpointCase { "ListInvitations", "/api/projects/invitations",
        [] (auto& c, auto& u, auto& o) { c.listInvitations (u.provider, u.accessToken, success<std::vector<backend::InvitationSummary>> (o), error (o)); },
        {}, 200, R"({"invitations": [{"projectId": "prj_1", "projectName": "Album", "invitedBy": "Olga", "invitationToken": "inv1"}]})",
        "success:list1|inv:prj_1/Album/Olga/inv1" },
    EndpointCase { "AcceptInvite", "/api/projects/accept-invite",
        [] (auto& c, auto& u, auto& o) { c.acceptInvite (u.provider, u.accessToken, "prj_1", "inv1", success<backend::ProjectSummary> (o), error (o)); },
        { { "projectId", text ("prj_1") }, { "invitationToken", text ("inv1") } }, 200, projectAnswer, "success:project:prj_1/Album/active/owner/2" },

    // QuickShare
    EndpointCase { "CreateQuickShare", "/api/quickshare/create",
        [] (auto& c, auto& u, auto& o) { c.createQuickShare (u.provider, u.accessToken, "Beats", "readwrite", success<backend::QuickShareResponse> (o), error (o)); },
        { { "folderPath", text ("Beats") }, { "permissions", text ("readwrite") } },
        200, R"({"shareUrl": "http://s/q/t1", "token": "t1", "expiresAt": "2030-01-01T00:00:00Z", "permissions": "readwrite"})",
        "success:share:http://s/q/t1/t1/readwrite/2030-01-01T00:00:00Z" },
    EndpointCase { "ListQuickShares", "/api/quickshare/list",
        [] (auto& c, auto& u, auto& o) { c.listQuickShares (u.provider, u.accessToken, success<std::vector<backend::QuickShareSummary>> (o), error (o)); },
        {}, 200, R"({"shares": [{"token": "t1", "folderPath": "Beats"}]})", "success:list1|qs:t1/Beats/read" },
    EndpointCase { "RevokeQuickShare", "/api/quickshare/revoke",
        [] (auto& c, auto& u, auto& o) { c.revokeQuickShare (u.provider, u.accessToken, "t1", flagSuccess (o), error (o)); },
        { { "token", text ("t1") } }, 200, R"({"success": true})", "success:true" },
    EndpointCase { "SendQuickShareEmail", "/api/quickshare/send-email",
        [] (auto& c, auto& u, auto& o) { c.sendQuickShareEmail (u.provider, u.accessToken, "t1", "bea@example.test", flagSuccess (o), error (o)); },
        { { "token", text ("t1") }, { "recipientEmail", text ("bea@example.test") } }, 200, R"({"success": false})",
        "error:200:The QuickShare e-mail could not be sent" }));

//==============================================================================
// Faults as the stand-in stages them, and what the caller receives.

struct FaultCase
{
    // Shown by PrintTo as the test name.
    const char* name;
    // Path whose next request gets the fault.
    std::string path;
    // One of the Call constants defined below.
    Call call;
    int status;              // 0: the connection is dropped after the request arrived
    // Body of the staged answer; unused when status is 0.
    std::string body;
    // Expected Outcome::summary(), with the status included for errors.
    std::string outcome;
};

void PrintTo (const FaultCase& c, std::ostream* os) { *os << c.name; }

// Same fixture as Endpoints, with FaultCase rows.
class Faults : public StandInTest, public testing::WithParamInterface<FaultCase> {};

TEST_P (Faults, ReachTheCallerOnceAndAreNeverRetried)
{
    const auto& c = GetParam();
    // Status 0 stages a dropped connection instead of an answer, so the client sees no HTTP status
    // at all.
    if (c.status == 0)
        standIn.dropNext (c.path);
    else
        standIn.answerNext (c.path, c.status, c.body);

    Outcome outcome;
    c.call (*client, user, outcome);
    // The dropped-connection rows rely on the client still calling back once the connection fails.
    ASSERT_TRUE (pumpUntil ([&] { return outcome.calls > 0; }));
    pumpFor (std::chrono::milliseconds (50));

    EXPECT_EQ (outcome.calls, 1);
    EXPECT_TRUE (outcome.allOnMessageThread);
    EXPECT_EQ (outcome.summary(), c.outcome);
    // One logged request even after a drop or a 5xx shows the client does not send again.
    EXPECT_EQ (standIn.requestsTo (c.path).size(), 1u);
}

// Move and copy pass conflict(o), so a 409 is expected in the conflict callback.
const Call moveWithConflict = [] (auto& c, auto& u, auto& o)
{ c.moveItem (u.provider, u.accessToken, "personal", "", "a.wav", "Dest", false, "", success<backend::FileOperationResponse> (o), conflict (o), error (o), ""); };
const Call copyWithConflict = [] (auto& c, auto& u, auto& o)
{ c.copyItem (u.provider, u.accessToken, "personal", "", "a.wav", "Dest", false, "", success<backend::FileOperationResponse> (o), conflict (o), error (o), ""); };
// Passes an empty conflict callback, so its 409 is expected as an error with the answer's message.
const Call renameWithoutConflict = [] (auto& c, auto& u, auto& o)
{ c.renameItem (u.provider, u.accessToken, "personal", "", "a.wav", "b.wav", false, success<backend::FileOperationResponse> (o), {}, error (o)); };
// deleteItem takes no conflict callback at all, so a 409 can only reach error(o).
const Call deleteItem = [] (auto& c, auto& u, auto& o)
{ c.deleteItem (u.provider, u.accessToken, "personal", "", "a.wav", false, success<backend::FileOperationResponse> (o), error (o)); };
const Call listProjects = [] (auto& c, auto& u, auto& o)
{ c.listProjects (u.provider, u.accessToken, success<std::vector<backend::ProjectSummary>> (o), error (o)); };
const Call createProject = [] (auto& c, auto& u, auto& o)
{ c.createProject (u.provider, u.accessToken, "X", success<backend::ProjectSummary> (o), error (o)); };
// Uses the endpoint that the rows expect to follow the short rule, reporting "error" over
// "message".
const Call initializeUser = [] (auto& c, auto& u, auto& o)
{ c.initializeUser (u.provider, u.accessToken, u.email, "", success<backend::InitializeResponse> (o), error (o)); };
// A usage report is a row of its own, so a dropped report is shown to be sent only once.
const Call updateUsage = [] (auto& c, auto& u, auto& o)
{ c.updateStorageUsage (u.provider, u.accessToken, 2.0, success<backend::UsageUpdateResponse> (o), error (o)); };
const Call createQuickShare = [] (auto& c, auto& u, auto& o)
{ c.createQuickShare (u.provider, u.accessToken, "Beats", "read", success<backend::QuickShareResponse> (o), error (o)); };
const Call listQuickShares = [] (auto& c, auto& u, auto& o)
{ c.listQuickShares (u.provider, u.accessToken, success<std::vector<backend::QuickShareSummary>> (o), error (o)); };

using backendtests::networkError;

// The conflict default sentence and the networkError text are the same ones the rule tests expect.
// Both layers are checked to agree.
INSTANTIATE_TEST_SUITE_P (StandIn, Faults, testing::Values (
    FaultCase { "MoveConflictGoesToOnConflict", "/api/storage/move", moveWithConflict, 409,
                R"({"error": "Conflict", "message": "An item named \"a.wav\" already exists in this location"})",
                "conflict:An item named \"a.wav\" already exists in this location" },
    FaultCase { "ConflictWithoutTextGetsTheDefault", "/api/storage/copy", copyWithConflict, 409, "taken",
                "conflict:An item with that name already exists" },
    FaultCase { "ConflictWithoutOnConflictGoesToOnError", "/api/storage/rename", renameWithoutConflict, 409,
                R"({"error": "Conflict", "message": "Name taken"})", "error:409:Name taken" },
    FaultCase { "DeleteConflictIsAnError", "/api/storage/delete-item", deleteItem, 409,
                R"({"error": "Conflict"})", "error:409:Conflict" },
    FaultCase { "ClientErrorPrefersMessage", "/api/projects/create", createProject, 404,
                R"({"error": "Not found", "message": "Project not found"})", "error:404:Project not found" },
    FaultCase { "ShortRuleTakesError", "/api/user/initialize", initializeUser, 403,
                R"({"error": "Forbidden", "message": "Blocked"})", "error:403:Forbidden" },
    FaultCase { "ServerErrorWithTextBody", "/api/projects/list", listProjects, 500, "Internal meltdown",
                "error:500:HTTP 500: Internal meltdown" },
    FaultCase { "UnreadableListIsAnErrorNotAnEmptyList", "/api/projects/list", listProjects, 200, "<html>oops</html>",
                "error:200:Invalid JSON response" },
    FaultCase { "ListWithoutItsArrayIsAnError", "/api/quickshare/list", listQuickShares, 200, R"({"ok": true})",
                "error:200:Invalid response" },
    FaultCase { "RecordAnswerIsNotJson", "/api/quickshare/create", createQuickShare, 200, "created",
                "error:200:Invalid JSON response" },
    FaultCase { "DroppedUsageReportIsNotSentTwice", "/api/storage/update-usage", updateUsage, 0, "",
                "error:0:" + networkError },
    FaultCase { "DroppedListIsNotSentTwice", "/api/quickshare/list", listQuickShares, 0, "",
                "error:0:" + networkError }));

//==============================================================================
class ClientLifetime : public StandInTest {};

// Destroying the client must neither block on work in flight nor let any callback reach the
// Outcomes afterwards.
TEST_F (ClientLifetime, DestroyingTheClientNeverWaitsAndNoRequestCallsBackAfterwards)
{
    const std::string path = "/api/projects/list";
    // Holds back the next six answers on this path, so every request is still pending when the
    // client is destroyed.
    standIn.delayNext (path, 1500, 6);

    // Sized once and never resized, so the references captured by the callbacks stay valid for the
    // whole test.
    std::vector<Outcome> outcomes (6);
    for (auto& o : outcomes)
        client->listProjects (user.provider, user.accessToken, success<std::vector<backend::ProjectSummary>> (o), error (o));

    // The pool runs four at a time; the other two wait in its queue.
    ASSERT_TRUE (pumpUntil ([&] { return standIn.requestsTo (path).size() == 4; }));
    // Timed around reset alone; 100 ms is far less than the held-back answers take, so waiting on
    // them would fail this.
    const auto started = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (100));

    // The four running ones get their answers on their own threads and drop
    // them; the two queued ones are never sent.
    EXPECT_TRUE (pumpUntil ([] { return backend::ModuleThreads::getInstance().getRunningCount() == 0; }));
    // Extra pumping gives any callback posted to the message thread the chance to run and be
    // caught.
    pumpFor (std::chrono::milliseconds (300));
    for (const auto& o : outcomes)
        EXPECT_EQ (o.calls, 0);
    // Still four requests after everything finished, so the two queued requests were dropped
    // without being sent.
    EXPECT_EQ (standIn.requestsTo (path).size(), 4u);
}
} // namespace
} // namespace endpointtests
