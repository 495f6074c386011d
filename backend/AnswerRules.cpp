/*
 * Turns each endpoint's HTTP answer into exactly one callback call. Anonymous helpers carry the
 * shared steps: failedWithStandardError ends a rule on a non-2xx status with the standard error,
 * loggedShortError builds and logs the short error, objectOrInvalid rejects any body that is not a
 * JSON object, and parseRecord picks the RecordReader function for a record type.
 * handleObjectResponse and handleRecordResponse combine these for single-record answers, while the
 * list, flag, URL, account-deletion and QuickShare rules call them in their own order. Nothing is
 * kept between calls; the only effects are log lines and the callbacks.
 */
#include "AnswerRules.h"

#include "ErrorText.h"
#include "JsonFields.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "RecordReader.h"

#include <optional>

namespace backend
{
namespace
{
using ErrorCallback = AnswerRules::ErrorCallback;

// Used for a 409 whose body has no "message" or an empty one, so the conflict alert always has
// some text.
constexpr const char* defaultConflictText = "An item with that name already exists";

// Declared but not defined: only the four specializations below exist, so a rule instantiated for
// any other record type fails to link.
template <typename Record>
Record parseRecord (const juce::var& value);

template <> ProjectSummary parseRecord (const juce::var& v)     { return RecordReader::parseProjectSummary (v); }
template <> MemberSummary parseRecord (const juce::var& v)      { return RecordReader::parseMemberSummary (v); }
template <> InvitationSummary parseRecord (const juce::var& v)  { return RecordReader::parseInvitationSummary (v); }
template <> QuickShareSummary parseRecord (const juce::var& v)  { return RecordReader::parseQuickShareSummary (v); }

// True when the status failed: onError has had the standard rule's error and
// the rule ends there.
bool failedWithStandardError (const juce::String& body, int statusCode, const ErrorCallback& onError)
{
    // A 2xx status lets the rule go on; anything else, including 0 for no answer, hands onError
    // the standard rule's error so the caller returns at once.
    if (isSuccessStatus (statusCode))
        return false;

    onError (standardErrorRule (body, statusCode));
    return true;
}

// The short rule's error, logged after failureLog before anyone is told.
ErrorResponse loggedShortError (const char* failureLog, const juce::String& body, int statusCode)
{
    // The log line gets a capped, redacted copy of the message; the error returned to the caller
    // keeps the short rule's text unchanged.
    const auto error = shortErrorRule (body, statusCode);
    Logger::getInstance().error (failureLog + redactForLog (capForLog (error.message)));
    return error;
}

// The body when it is a JSON object; otherwise onError has had
// "Invalid JSON response" with the (successful) status.
std::optional<juce::var> objectOrInvalid (const juce::String& body, int statusCode, const ErrorCallback& onError)
{
    // A body that parses to an array, a scalar or nothing is rejected here, so parsers downstream
    // only see an object; the error keeps the 2xx status, e.g. 200 with "Invalid JSON response".
    auto answer = json::parse (body);
    if (json::isObject (answer))
        return answer;

    onError ({ invalidJsonText, statusCode });
    return std::nullopt;
}

// The answers that carry one object: a failure takes the short rule and is
// logged after failureLog; otherwise the record is read, successLog's line
// logged, and the record passed on.
template <typename Response>
void handleObjectResponse (const juce::String& body, int statusCode, const char* failureLog,
                           Response (*parse) (const juce::var&), std::string (*successLog) (const Response&),
                           const std::function<void (const Response&)>& onSuccess, const ErrorCallback& onError)
{
    // Failures are logged through loggedShortError; on success the order is parse, log, then
    // onSuccess, so the success line is written before the callback runs and nothing is logged
    // when the body is not an object.
    if (! isSuccessStatus (statusCode))
    {
        onError (loggedShortError (failureLog, body, statusCode));
        return;
    }

    if (const auto answer = objectOrInvalid (body, statusCode, onError))
    {
        const auto response = parse (*answer);
        Logger::getInstance().info (successLog (response));
        onSuccess (response);
    }
}

// The record under key; an answer without that key cannot be used.
template <typename Record>
void handleRecordResponse (const juce::String& body, int statusCode, const char* key,
                           const std::function<void (const Record&)>& onSuccess, const ErrorCallback& onError)
{
    // These rules take the standard error rule and log nothing; the parsed body is not checked to
    // be an object, so the key alone decides, and a body without it reports invalidResponseText
    // with the 2xx status.
    if (failedWithStandardError (body, statusCode, onError))
        return;

    const auto answer = json::parse (body);
    if (! json::has (answer, key))
    {
        onError ({ invalidResponseText, statusCode });
        return;
    }

    // answer[key] selects the nested value, e.g. the object under "project" in {"project": {...}},
    // and parseRecord<Record> picks the RecordReader function for it.
    onSuccess (parseRecord<Record> (answer[key]));
}
} // namespace

//==============================================================================
void AnswerRules::handleInitializeResponse (const juce::String& body, int statusCode,
                                            const std::function<void (const InitializeResponse&)>& onSuccess,
                                            const ErrorCallback& onError)
{
    // The success line holds the user id, capped and redacted; a failure is logged with this
    // prefix and the short error's message after it.
    handleObjectResponse<InitializeResponse> (
        body, statusCode, "User initialization failed: ", RecordReader::parseInitializeResponse,
        [] (const InitializeResponse& r) { return "User initialized successfully: " + redactForLog (capForLog (r.userId)); },
        onSuccess, onError);
}

void AnswerRules::handleVerificationResponse (const juce::String& body, int statusCode,
                                              const FlagCallback& onSuccess, const ErrorCallback& onError)
{
    // The body is never parsed: any 2xx counts as sent, even an empty or non-JSON one.
    if (! isSuccessStatus (statusCode))
    {
        onError (loggedShortError ("Failed to send verification email: ", body, statusCode));
        return;
    }

    Logger::getInstance().info ("Verification email sent successfully");
    onSuccess (true);
}

void AnswerRules::handleDeleteAccountResponse (const juce::String& body, int statusCode,
                                               const std::function<void (bool, const std::string&)>& onSuccess,
                                               const std::function<void (int, const std::string&)>& onError)
{
    if (! isSuccessStatus (statusCode))
    {
        // This rule's onError takes status and text separately, so the short error is split into
        // its two fields.
        const auto error = loggedShortError ("Failed to delete account: ", body, statusCode);
        onError (error.statusCode, error.message);
        return;
    }

    // The object check is done inline because this onError does not take an ErrorResponse, so
    // objectOrInvalid cannot be used.
    const auto answer = json::parse (body);
    if (! json::isObject (answer))
    {
        onError (statusCode, invalidJsonText);
        return;
    }

    // A 2xx alone does not mean the account is gone: the backend may answer
    // "success": false with its reason, and the user must not be told (nor
    // the local data wiped as if) it was deleted.
    if (! json::flag (answer, "success"))
    {
        // refusalInAnswer gives the server's reason or this fallback text; the line is logged
        // redacted, and onError gets the refusal's status and message.
        const auto refusal = refusalInAnswer (answer, statusCode, "The account could not be deleted");
        Logger::getInstance().error ("Failed to delete account: " + redactForLog (refusal.message));
        onError (refusal.statusCode, refusal.message);
        return;
    }

    // A missing "message" becomes "Account deleted"; whatever text the server sent is capped with
    // capServerText before it is passed on.
    const auto message = capServerText (json::text (answer, "message", "Account deleted"));
    Logger::getInstance().info ("Account deleted successfully");
    onSuccess (true, message);
}

void AnswerRules::handleUrlResponse (const juce::String& body, int statusCode, const char* urlKey,
                                     const UrlCallback& onSuccess, const ErrorCallback& onError)
{
    // The parsed body is not checked to be an object; json::text gives "" when urlKey is missing,
    // so an empty URL still reaches onSuccess.
    if (failedWithStandardError (body, statusCode, onError))
        return;

    onSuccess (json::text (json::parse (body), urlKey));
}

//==============================================================================
void AnswerRules::handleSasTokenResponse (const juce::String& body, int statusCode,
                                          const std::function<void (const SasTokenResponse&)>& onSuccess,
                                          const ErrorCallback& onError)
{
    // The success line carries only the grant's expiry, never the token itself.
    handleObjectResponse<SasTokenResponse> (
        body, statusCode, "Failed to get SAS token: ", RecordReader::parseSasTokenResponse,
        [] (const SasTokenResponse& grant) { return "SAS token received, expires at: " + redactForLog (capForLog (grant.expiresAt)); },
        onSuccess, onError);
}

void AnswerRules::handleFileOperationResponse (const juce::String& body, int statusCode,
                                               const FileOperationCallback& onSuccess,
                                               const ConflictCallback& onConflict, const ErrorCallback& onError)
{
    if (isSuccessStatus (statusCode))
    {
        // Only the success path demands an object; the parsed answer then goes to RecordReader as
        // it is.
        if (const auto answer = objectOrInvalid (body, statusCode, onError))
            onSuccess (RecordReader::parseFileOperationResponse (*answer));
        return;
    }

    // A 409 counts as a conflict only when the caller gave onConflict; deleteItem passes an empty
    // one, so its 409 falls through to the standard rule below.
    if (statusCode == 409 && onConflict)
    {
        // The text ends up in an alert: a blank one would tell the user nothing.
        auto message = json::text (json::parse (body), "message");
        // The server's message is capped with capServerText; an empty one gets the default, e.g.
        // {"message": ""} yields "An item with that name already exists".
        onConflict ({ message.empty() ? std::string (defaultConflictText) : capServerText (message) });
        return;
    }

    onError (standardErrorRule (body, statusCode));
}

void AnswerRules::handleUsageUpdateResponse (const juce::String& body, int statusCode,
                                             const std::function<void (const UsageUpdateResponse&)>& onSuccess,
                                             const ErrorCallback& onError)
{
    // The success line is fixed text, written for any 2xx object, even one whose own "success" is
    // false.
    handleObjectResponse<UsageUpdateResponse> (
        body, statusCode, "Failed to update storage usage: ", RecordReader::parseUsageUpdateResponse,
        [] (const UsageUpdateResponse&) { return std::string ("Storage usage updated successfully"); },
        onSuccess, onError);
}

//==============================================================================
void AnswerRules::handleProjectResponse (const juce::String& body, int statusCode,
                                         const ProjectCallback& onSuccess, const ErrorCallback& onError)
{
    // Create, update and accept-invite all answer with the record under "project".
    handleRecordResponse<ProjectSummary> (body, statusCode, "project", onSuccess, onError);
}

void AnswerRules::handleMemberResponse (const juce::String& body, int statusCode,
                                        const MemberCallback& onSuccess, const ErrorCallback& onError)
{
    // Invite and role change both answer with the record under "member".
    handleRecordResponse<MemberSummary> (body, statusCode, "member", onSuccess, onError);
}

template <typename Record>
void AnswerRules::handleListResponse (const juce::String& body, int statusCode, const char* key,
                                      const ListCallback<Record>& onSuccess, const ErrorCallback& onError)
{
    // Failures take the standard rule and are not logged.
    if (failedWithStandardError (body, statusCode, onError))
        return;

    // An unreadable answer must not look like an empty list: the caller would
    // take every project folder or share mark away.
    const auto answer = objectOrInvalid (body, statusCode, onError);
    if (! answer)
        return;

    // juce::var::getArray gives nullptr for a missing key or a non-array value, e.g. {"projects":
    // null}, which becomes invalidResponseText rather than an empty list.
    const auto* elements = (*answer)[key].getArray();
    if (elements == nullptr)
    {
        onError ({ invalidResponseText, statusCode });
        return;
    }

    std::vector<Record> records;
    // The JUCE array's int size is cast for reserve, so the vector does not grow repeatedly while
    // each element is parsed.
    records.reserve (static_cast<std::size_t> (elements->size()));
    for (const auto& element : *elements)
        records.push_back (parseRecord<Record> (element));

    // An empty array is a real empty list and reaches onSuccess; only a missing or non-array value
    // is an error.
    onSuccess (records);
}

// The template is defined in this file, so it exists only for these four record types;
// BackendClient uses all four, and any other type would fail to link.
template void AnswerRules::handleListResponse<ProjectSummary> (
    const juce::String&, int, const char*, const ListCallback<ProjectSummary>&, const ErrorCallback&);
template void AnswerRules::handleListResponse<MemberSummary> (
    const juce::String&, int, const char*, const ListCallback<MemberSummary>&, const ErrorCallback&);
template void AnswerRules::handleListResponse<InvitationSummary> (
    const juce::String&, int, const char*, const ListCallback<InvitationSummary>&, const ErrorCallback&);
template void AnswerRules::handleListResponse<QuickShareSummary> (
    const juce::String&, int, const char*, const ListCallback<QuickShareSummary>&, const ErrorCallback&);

void AnswerRules::handleSuccessFlagResponse (const juce::String& body, int statusCode,
                                             const FlagCallback& onSuccess, const ErrorCallback& onError)
{
    if (failedWithStandardError (body, statusCode, onError))
        return;

    // json::flag gives false when "success" is missing, so a 2xx answer without the flag, or with
    // an unreadable body, reports false rather than an error.
    onSuccess (json::flag (json::parse (body), "success"));
}

void AnswerRules::handleQuickShareResponse (const juce::String& body, int statusCode,
                                            const std::function<void (const QuickShareResponse&)>& onSuccess,
                                            const ErrorCallback& onError)
{
    // Failures take the standard rule and are not logged, unlike handleSasTokenResponse.
    if (failedWithStandardError (body, statusCode, onError))
        return;

    if (const auto answer = objectOrInvalid (body, statusCode, onError))
    {
        const auto link = RecordReader::parseQuickShareResponse (*answer);
        // Only the expiry is logged; the link itself never goes to the log.
        Logger::getInstance().info ("QuickShare created, expires at: " + redactForLog (capForLog (link.expiresAt)));
        onSuccess (link);
    }
}

void AnswerRules::handleQuickShareEmailResponse (const juce::String& body, int statusCode,
                                                 const FlagCallback& onSuccess, const ErrorCallback& onError)
{
    if (failedWithStandardError (body, statusCode, onError))
        return;

    // The backend answers 2xx with "success": false when it did not send the
    // mail (a refused address, a mail service down): that is no success. A
    // body without the flag, or none at all, still counts as sent.
    const auto answer = json::parse (body);
    if (json::has (answer, "success") && ! json::flag (answer, "success"))
    {
        // The error carries the server's reason or this fallback text, together with the 2xx
        // status.
        onError (refusalInAnswer (answer, statusCode, "The QuickShare e-mail could not be sent"));
        return;
    }

    onSuccess (true);
}
} // namespace backend
