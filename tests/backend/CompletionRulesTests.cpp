// What each endpoint's completion does with an answer: which callback runs,
// once, and with what. The rules are called directly, as the message
// thread would call them once the answer is in.

#include "AnswerRules.h"
#include "BackendClient.h"
#include "NetworkErrorText.h"
#include "Outcome.h"

#include <gtest/gtest.h>


namespace completionrulestests
{
namespace
{
using Client = BackendClient;
using Rules = backend::AnswerRules;

using namespace backendtests;

using Handler = std::function<void (const juce::String&, int, Outcome&)>;

// Adapts handleProjectResponse to the shared Handler shape, so each rule in the table below runs
// through one test body. The success<T> and error helpers record into the Outcome. The first cases
// expect a record given only id and name to read back with status "active", an empty role and a
// count of 0.
const Handler projectRecord = [] (const juce::String& b, int s, Outcome& o)
{ Rules::handleProjectResponse (b, s, success<Client::ProjectSummary> (o), error (o)); };

// Used only for the empty-body and status-300 rows, so the record rule is also checked with a
// second element type.
const Handler memberRecord = [] (const juce::String& b, int s, Outcome& o)
{ Rules::handleMemberResponse (b, s, success<Client::MemberSummary> (o), error (o)); };

// handleListResponse is one template for every list endpoint. It takes the element type and the
// JSON key that must hold the array. Here the key is "members".
const Handler memberList = [] (const juce::String& b, int s, Outcome& o)
{ Rules::handleListResponse<Client::MemberSummary> (b, s, "members", success<std::vector<Client::MemberSummary>> (o), error (o)); };

// Same list rule with key "invitations". Its case expects a non-object element to give an
// all-default entry rather than an error.
const Handler invitationList = [] (const juce::String& b, int s, Outcome& o)
{ Rules::handleListResponse<Client::InvitationSummary> (b, s, "invitations", success<std::vector<Client::InvitationSummary>> (o), error (o)); };

// Same list rule with key "shares". Its case expects a missing "permissions" to read as "read" and
// an explicit null to read as empty.
const Handler shareList = [] (const juce::String& b, int s, Outcome& o)
{ Rules::handleListResponse<Client::QuickShareSummary> (b, s, "shares", success<std::vector<Client::QuickShareSummary>> (o), error (o)); };

// flagSuccess records the boolean as "true" or "false". The cases expect a missing flag, and even
// an empty body, to be a success carrying false, not an error.
const Handler successFlag = [] (const juce::String& b, int s, Outcome& o)
{ Rules::handleSuccessFlagResponse (b, s, flagSuccess (o), error (o)); };

// Its cases expect an empty object to be a success with defaults, but an array or empty body to be
// "Invalid JSON response".
const Handler quickShareCreate = [] (const juce::String& b, int s, Outcome& o)
{ Rules::handleQuickShareResponse (b, s, success<Client::QuickShareResponse> (o), error (o)); };

// Uses the same flagSuccess recorder as successFlag, but the cases expect a different rule. An
// empty 2xx body counts as sent, while an explicit false becomes an error, using the answer's
// "error" text when given and a fixed sentence otherwise.
const Handler quickShareEmail = [] (const juce::String& b, int s, Outcome& o)
{ Rules::handleQuickShareEmailResponse (b, s, flagSuccess (o), error (o)); };

// The cases expect a 2xx answer to succeed with true whatever the body holds, even text that is
// not JSON.
const Handler verification = [] (const juce::String& b, int s, Outcome& o)
{ Rules::handleVerificationResponse (b, s, flagSuccess (o), error (o)); };

// handleUrlResponse reads the named key. A 2xx body that is not JSON is expected to succeed with
// an empty string rather than fail.
const Handler checkout = [] (const juce::String& b, int s, Outcome& o)
{ Rules::handleUrlResponse (b, s, "checkoutUrl", success<std::string> (o), error (o)); };

// Records only userId, prefixed "user:", because the row checks that one field reached the
// callback.
const Handler initialize = [] (const juce::String& b, int s, Outcome& o)
{ Rules::handleInitializeResponse (b, s, [&o] (const Client::InitializeResponse& r) { o.record ("success", "user:" + r.userId); }, error (o)); };

// Records only sasUrl, prefixed "sas:", for the same reason.
const Handler sasGrant = [] (const juce::String& b, int s, Outcome& o)
{ Rules::handleSasTokenResponse (b, s, [&o] (const Client::SasTokenResponse& r) { o.record ("success", "sas:" + r.sasUrl); }, error (o)); };

// Records only the success flag through describe, so "true" or "false".
const Handler usageUpdate = [] (const juce::String& b, int s, Outcome& o)
{ Rules::handleUsageUpdateResponse (b, s, [&o] (const Client::UsageUpdateResponse& r) { o.record ("success", describe (r.success)); }, error (o)); };

// Passes conflict(o), so the cases can check that a 409 lands in the conflict callback. This holds
// even when the body is not JSON, and then the default sentence is used.
const Handler fileOpWithConflict = [] (const juce::String& b, int s, Outcome& o)
{ Rules::handleFileOperationResponse (b, s, [&o] (const Client::FileOperationResponse& r) { o.record ("success", describe (r.success)); }, conflict (o), error (o)); };

// Passes an empty std::function in place of the conflict callback. The cases expect a 409 then to
// go to the error callback with the answer's message.
const Handler fileOpWithoutConflict = [] (const juce::String& b, int s, Outcome& o)
{ Rules::handleFileOperationResponse (b, s, [&o] (const Client::FileOperationResponse& r) { o.record ("success", describe (r.success)); }, {}, error (o)); };

// Its callbacks take (bool, message) and (status, message) rather than the helper shapes, so both
// are recorded inline.
const Handler deleteAccount = [] (const juce::String& b, int s, Outcome& o)
{
    // The cases expect several things here. A bare {"success": true} gives the message "Account
    // deleted". An answer without the flag is an error carrying its message. A refusal without a
    // message gets a fixed sentence.
    Rules::handleDeleteAccountResponse (b, s,
        [&o] (bool ok, const std::string& message) { o.record ("success", describe (ok) + ":" + message); },
        [&o] (int status, const std::string& message) { o.record ("error", message, status); });
};

// One row of the table: which rule, the answer fed to it, and the single callback result expected.
struct Case
{
    // Printed by PrintTo below, so a failing row is reported by this name.
    const char* name;
    Handler handler;
    // HTTP status handed to the rule as received. Rows use 0 for no connection, and expect the
    // shared networkError text.
    int status;
    // Raw UTF-8 answer body; an empty string means no body at all.
    const char* body;
    // Which callback is expected: "success", "error" or "conflict", as Outcome records it.
    std::string kind;
    std::string detail;
    // Compared only when kind is "error", so success and conflict rows leave the -1 default.
    int errorStatus = -1;
};

// gtest finds this overload by argument-dependent lookup. Without it, parameters would print as
// raw bytes.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

class CompletionRules : public testing::TestWithParam<Case> {};

TEST_P (CompletionRules, CallExactlyOneCallbackWithTheRightValue)
{
    const auto& c = GetParam();
    Outcome outcome;
    // The body goes through fromUTF8, so literals with non-ASCII text reach the rule as the same
    // characters.
    c.handler (juce::String::fromUTF8 (c.body), c.status, outcome);

    // Exactly one call catches both a rule that never answers and one that calls two callbacks.
    EXPECT_EQ (outcome.calls, 1);
    EXPECT_EQ (outcome.kind, c.kind);
    EXPECT_EQ (outcome.detail, c.detail);
    // Success and conflict outcomes carry no status, so it is compared only for errors.
    if (c.kind == "error")
    {
        EXPECT_EQ (outcome.status, c.errorStatus);
    }
}

using backendtests::networkError;

// Rows are grouped by rule. Some endpoints, named "ShortRule" here, are expected to report the
// "error" field even when "message" is present, while the standard rule prefers "message".
// Statuses of 300 and above are failures reported as "HTTP <status>: <body>" when the body gives
// no text.
INSTANTIATE_TEST_SUITE_P (Backend, CompletionRules, testing::Values (
    // Record rule
    Case { "RecordOnlyIdAndName", projectRecord, 200, R"({"project": {"id": "p1", "name": "N"}})", "success", "project:p1/N/active//0" },
    Case { "RecordNullGivesDefaults", projectRecord, 200, R"({"project": null})", "success", "project://active//0" },
    Case { "RecordStatus201IsSuccess", projectRecord, 201, R"({"project": {"id": "p2"}})", "success", "project:p2//active//0" },
    Case { "RecordWithoutKey", projectRecord, 200, R"({"id": "p1"})", "error", "Invalid response", 200 },
    Case { "RecordEmptyBody", memberRecord, 200, "", "error", "Invalid response", 200 },
    Case { "RecordStatus300IsFailure", memberRecord, 300, R"({"member": {}})", "error", R"(HTTP 300: {"member": {}})", 300 },
    Case { "RecordForbiddenPrefersMessage", projectRecord, 403, R"({"error": "Forbidden", "message": "Only the owner"})", "error", "Only the owner", 403 },
    Case { "RecordNoConnection", projectRecord, 0, "", "error", networkError, 0 },

    // List rule: an unreadable answer never passes as an empty list
    Case { "ListReadsInOrder", memberList, 200, R"({"members": [{"id": "a", "role": "owner"}, {"id": "b"}]})", "success", "list2|member:a//owner/|member:b///" },
    Case { "ListEmptyArray", memberList, 200, R"({"members": []})", "success", "list0" },
    Case { "ListNonObjectElementGivesDefaults", invitationList, 200, R"({"invitations": [1, {"projectId": "p"}]})", "success", "list2|inv:///|inv:p///" },
    Case { "ListSharePermissions", shareList, 200, R"({"shares": [{"token": "t"}, {"token": "u", "permissions": null}]})", "success", "list2|qs:t//read|qs:u//" },
    Case { "ListEmptyBody", memberList, 200, "", "error", "Invalid JSON response", 200 },
    Case { "ListNotJson", shareList, 200, "<html>", "error", "Invalid JSON response", 200 },
    Case { "ListWithoutKey", memberList, 200, "{}", "error", "Invalid response", 200 },
    Case { "ListKeyHoldsObject", memberList, 200, R"({"members": {}})", "error", "Invalid response", 200 },
    Case { "ListKeyNull", invitationList, 200, R"({"invitations": null})", "error", "Invalid response", 200 },
    Case { "ListServerError", memberList, 500, "oops", "error", "HTTP 500: oops", 500 },

    // Success-flag rule
    Case { "FlagTrue", successFlag, 200, R"({"success": true})", "success", "true" },
    Case { "FlagFalse", successFlag, 200, R"({"success": false})", "success", "false" },
    Case { "FlagMissing", successFlag, 200, "{}", "success", "false" },
    Case { "FlagEmptyBody", successFlag, 200, "", "success", "false" },
    Case { "FlagError", successFlag, 404, R"({"error": "Not found", "message": "Share not found"})", "error", "Share not found", 404 },

    // QuickShare
    Case { "ShareCreateEmptyObject", quickShareCreate, 200, "{}", "success", "share://read/" },
    Case { "ShareCreateArray", quickShareCreate, 200, "[]", "error", "Invalid JSON response", 200 },
    Case { "ShareCreateEmptyBody", quickShareCreate, 200, "", "error", "Invalid JSON response", 200 },
    Case { "ShareEmailSent", quickShareEmail, 200, R"({"success": true})", "success", "true" },
    Case { "ShareEmailWithoutFlagCountsAsSent", quickShareEmail, 200, "", "success", "true" },
    Case { "ShareEmailRefusedWithReason", quickShareEmail, 200, R"({"success": false, "error": "Mailbox unavailable"})", "error", "Mailbox unavailable", 200 },
    Case { "ShareEmailRefusedSilently", quickShareEmail, 200, R"({"success": false})", "error", "The QuickShare e-mail could not be sent", 200 },
    Case { "ShareEmailRejected", quickShareEmail, 400, R"({"error": "Bad request"})", "error", "Bad request", 400 },

    // User and account
    Case { "VerificationIgnoresBody", verification, 200, "not json", "success", "true" },
    Case { "VerificationShortRule", verification, 400, R"({"error": "Bad request", "message": "Already verified"})", "error", "Bad request", 400 },
    Case { "InitializeShortRule", initialize, 403, R"({"error": "Forbidden", "message": "Blocked"})", "error", "Forbidden", 403 },
    Case { "Initialize204", initialize, 204, "", "error", "Invalid JSON response", 204 },
    Case { "InitializeArray", initialize, 200, "[{}]", "error", "Invalid JSON response", 200 },
    Case { "InitializeObject", initialize, 200, R"({"userId": "u"})", "success", "user:u" },
    Case { "CheckoutNotJson", checkout, 200, "nope", "success", "" },
    Case { "CheckoutUrl", checkout, 200, R"({"checkoutUrl": "https://pay.example/x"})", "success", "https://pay.example/x" },
    Case { "CheckoutStandardRule", checkout, 402, R"({"error": "Payment", "message": "Card declined"})", "error", "Card declined", 402 },
    Case { "DeleteAccountConfirmed", deleteAccount, 200, R"({"success": true})", "success", "true:Account deleted" },
    Case { "DeleteAccountRefusedSilently", deleteAccount, 200, R"({"success": false})", "error", "The account could not be deleted", 200 },
    Case { "DeleteAccountWithoutFlag", deleteAccount, 200, R"({"message": "Queued"})", "error", "Queued", 200 },
    Case { "DeleteAccountRefusedWithReason", deleteAccount, 200, R"({"success": false, "message": "Cancel the subscription first"})", "error", "Cancel the subscription first", 200 },
    Case { "DeleteAccountNotJson", deleteAccount, 200, "x", "error", "Invalid JSON response", 200 },
    Case { "DeleteAccountShortRule", deleteAccount, 500, R"({"error": "E", "message": "M"})", "error", "E", 500 },
    Case { "DeleteAccountNoConnection", deleteAccount, 0, "", "error", networkError, 0 },

    // Storage
    Case { "SasShortRule", sasGrant, 500, R"({"error": "E", "message": "M"})", "error", "E", 500 },
    Case { "SasNotJson", sasGrant, 200, "", "error", "Invalid JSON response", 200 },
    Case { "SasGrant", sasGrant, 200, R"({"sasUrl": "http://blob/c?sig=1"})", "success", "sas:http://blob/c?sig=1" },
    Case { "UsageNotJson", usageUpdate, 200, "ok", "error", "Invalid JSON response", 200 },
    Case { "UsageSuccess", usageUpdate, 200, R"({"success": true})", "success", "true" },
    Case { "FileOp409WithConflictCallback", fileOpWithConflict, 409, R"({"error": "Conflict", "message": "Name taken"})", "conflict", "Name taken" },
    Case { "FileOp409NotJson", fileOpWithConflict, 409, "conflict!", "conflict", "An item with that name already exists" },
    Case { "FileOp409WithoutConflictCallback", fileOpWithoutConflict, 409, R"({"error": "Conflict", "message": "Name taken"})", "error", "Name taken", 409 },
    Case { "FileOpNoConnectionIsNoConflict", fileOpWithConflict, 0, "", "error", networkError, 0 },
    Case { "FileOpNotJson", fileOpWithConflict, 200, "", "error", "Invalid JSON response", 200 },
    Case { "FileOpSuccess", fileOpWithoutConflict, 200, R"({"success": true})", "success", "true" }));
} // namespace
} // namespace completionrulestests
