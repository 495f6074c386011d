#pragma once

#include "BackendRecords.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <vector>

namespace backend
{
/** What each endpoint makes of an answer: given the body and the HTTP status
    of one answer, a rule calls exactly one of its callbacks, once.

    Every rule starts from the status: 200 to 299 is success, anything else
    (0 when no answer came) fails with the standard error rule, or with the
    short one where the rule says so. On success a rule reads the body as
    JSON and passes a record from RecordReader on, or fails with
    "Invalid JSON response" / "Invalid response" and the successful status
    when the body cannot be used. Rules log only where their comment says.

    Stateless: the client's completions call them on the message thread, and
    tests call them directly without a server. */
class AnswerRules
{
public:
    using ErrorCallback = std::function<void (const ErrorResponse&)>;
    using FlagCallback = std::function<void (bool)>;
    using UrlCallback = std::function<void (const std::string&)>;
    using ConflictCallback = std::function<void (const ConflictResponse&)>;
    using FileOperationCallback = std::function<void (const FileOperationResponse&)>;
    using ProjectCallback = std::function<void (const ProjectSummary&)>;
    using MemberCallback = std::function<void (const MemberSummary&)>;
    template <typename Record>
    using ListCallback = std::function<void (const std::vector<Record>&)>;

    //==============================================================================
    // User, account and subscription

    /** Short error rule, logged as "User initialization failed: "; success
        logs the user id. */
    static void handleInitializeResponse (const juce::String& body, int statusCode,
                                          const std::function<void (const InitializeResponse&)>& onSuccess,
                                          const ErrorCallback& onError);

    /** Short error rule, logged as "Failed to send verification email: "; any
        successful status is true, the body unread, and logged as sent. */
    static void handleVerificationResponse (const juce::String& body, int statusCode,
                                            const FlagCallback& onSuccess, const ErrorCallback& onError);

    /** Short error rule, logged as "Failed to delete account: "; onError takes
        the status and the text. Only an answer that says "success": true
        reaches onSuccess (and logs the deletion): a refusal is logged like a
        failure and goes to onError with the server's text. */
    static void handleDeleteAccountResponse (const juce::String& body, int statusCode,
                                             const std::function<void (bool, const std::string&)>& onSuccess,
                                             const std::function<void (int, const std::string&)>& onError);

    /** Checkout and billing portal: the text of urlKey, "" when there is none. */
    static void handleUrlResponse (const juce::String& body, int statusCode, const char* urlKey,
                                   const UrlCallback& onSuccess, const ErrorCallback& onError);

    //==============================================================================
    // Storage

    /** Short error rule, logged as "Failed to get SAS token: "; success logs the expiry. */
    static void handleSasTokenResponse (const juce::String& body, int statusCode,
                                        const std::function<void (const SasTokenResponse&)>& onSuccess,
                                        const ErrorCallback& onError);

    /** Copy, move, rename and delete. A 409 goes to onConflict when it is set
        (delete passes none), with the server's "message" or a default text. */
    static void handleFileOperationResponse (const juce::String& body, int statusCode,
                                             const FileOperationCallback& onSuccess,
                                             const ConflictCallback& onConflict, const ErrorCallback& onError);

    /** Short error rule, logged as "Failed to update storage usage: "; success
        is logged whatever the answer's "success" says. */
    static void handleUsageUpdateResponse (const juce::String& body, int statusCode,
                                           const std::function<void (const UsageUpdateResponse&)>& onSuccess,
                                           const ErrorCallback& onError);

    //==============================================================================
    // Projects, members, invitations and QuickShare links

    /** The record under "project"; an answer without that key is "Invalid response". */
    static void handleProjectResponse (const juce::String& body, int statusCode,
                                       const ProjectCallback& onSuccess, const ErrorCallback& onError);

    /** The record under "member"; an answer without that key is "Invalid response". */
    static void handleMemberResponse (const juce::String& body, int statusCode,
                                      const MemberCallback& onSuccess, const ErrorCallback& onError);

    /** The array under key read element by element; an answer without that
        array is an error, so a list never empties because a body was
        unreadable. Made for ProjectSummary, MemberSummary, InvitationSummary
        and QuickShareSummary. */
    template <typename Record>
    static void handleListResponse (const juce::String& body, int statusCode, const char* key,
                                    const ListCallback<Record>& onSuccess, const ErrorCallback& onError);

    /** The answer's "success", false when it has none. */
    static void handleSuccessFlagResponse (const juce::String& body, int statusCode,
                                           const FlagCallback& onSuccess, const ErrorCallback& onError);

    /** The link just created, read from an object; success logs the expiry. */
    static void handleQuickShareResponse (const juce::String& body, int statusCode,
                                          const std::function<void (const QuickShareResponse&)>& onSuccess,
                                          const ErrorCallback& onError);

    /** True for a successful status, unless the answer says "success": false:
        that goes to onError with the server's text. */
    static void handleQuickShareEmailResponse (const juce::String& body, int statusCode,
                                               const FlagCallback& onSuccess, const ErrorCallback& onError);

    AnswerRules() = delete;
};
} // namespace backend
