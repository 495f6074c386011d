#pragma once

#include "BackendRecords.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RequestPool.h"

namespace backend { class InFlightRequests; class RequestEnvelope; }

/** The asynchronous client of the backend's REST API: one method per endpoint.

    Each method posts a JSON envelope (provider name and access token first,
    then the endpoint's keys) to a fixed path below the base URL and returns at
    once. The request runs on the client's own pool of four threads; its result
    comes back on the message thread through exactly one of the callbacks. A
    request still queued or running when the client is destroyed never calls
    back.

    Created on the message thread and held through std::shared_ptr. After
    construction it is immutable, so its methods may be called from any thread;
    callbacks always run on the message thread. onSuccess and onError must be
    set; an onConflict may be empty, and a 409 then goes to onError. */
class BackendClient
{
public:
    using ErrorResponse = backend::ErrorResponse;
    using QuotaInfo = backend::QuotaInfo;
    using TierLimits = backend::TierLimits;
    using InitializeResponse = backend::InitializeResponse;
    using SasTokenResponse = backend::SasTokenResponse;
    using FileOperationResponse = backend::FileOperationResponse;
    using ConflictResponse = backend::ConflictResponse;
    using UsageUpdateResponse = backend::UsageUpdateResponse;
    using ProjectSummary = backend::ProjectSummary;
    using MemberSummary = backend::MemberSummary;
    using InvitationSummary = backend::InvitationSummary;
    using QuickShareSummary = backend::QuickShareSummary;
    using QuickShareResponse = backend::QuickShareResponse;

    using Completion = std::function<void (const juce::String& body, int statusCode)>;
    using ErrorCallback = std::function<void (const ErrorResponse&)>;
    using FlagCallback = std::function<void (bool)>;
    using UrlCallback = std::function<void (const std::string&)>;
    using ConflictCallback = std::function<void (const ConflictResponse&)>;
    using FileOperationCallback = std::function<void (const FileOperationResponse&)>;
    using ProjectCallback = std::function<void (const ProjectSummary&)>;
    using MemberCallback = std::function<void (const MemberSummary&)>;
    template <typename Record>
    using ListCallback = std::function<void (const std::vector<Record>&)>;

    BackendClient();

    /** Tests only: a client of the backend at baseUrl (trailing slashes
        dropped), which leaves the process's address and every other client
        alone. The product's clients use the default constructor. */
    static std::shared_ptr<BackendClient> forTesting (const std::string& baseUrl);

    /** Returns at once. Queued requests are discarded; running ones finish on
        their pool threads and their results are dropped, never delivered.
        No pool thread is ever killed; the module's unload aborts what still
        runs then. */
    ~BackendClient();

    const std::string& getBaseUrl() const noexcept { return baseUrl; }

    /** Queues one request; callback runs once on the message thread with the
        body and status (empty and 0 when no answer came), or never when the
        client is destroyed before the answer is in. Any thread. */
    void sendRequest (const juce::URL& url, const std::string& method, const std::string& body, Completion callback);

    /** A GET of "/api/health" on a short-lived thread of its own that holds
        only a copy of the base URL; nothing is reported back. */
    void warmUp();

    //==============================================================================
    // User, account and subscription

    void initializeUser (const std::string& provider, const std::string& token,
                         const std::string& email, const std::string& displayName,
                         std::function<void (const InitializeResponse&)> onSuccess, ErrorCallback onError);

    /** onSuccess gets true for any successful status; the body is not read. */
    void sendVerificationEmail (const std::string& provider, const std::string& token,
                                const std::string& userId, const std::string& email, const std::string& displayName,
                                FlagCallback onSuccess, ErrorCallback onError);

    /** onSuccess only when the answer says "success": true; a successful
        status whose answer lacks that goes to onError with the server's text. */
    void deleteAccount (const std::string& provider, const std::string& token,
                        std::function<void (bool success, const std::string& message)> onSuccess,
                        std::function<void (int statusCode, const std::string& message)> onError);

    void createCheckout (const std::string& provider, const std::string& token, const std::string& tier,
                         UrlCallback onSuccess, ErrorCallback onError);

    void getBillingPortal (const std::string& provider, const std::string& token,
                           UrlCallback onSuccess, ErrorCallback onError);

    //==============================================================================
    // Storage. projectId is empty outside the "project" scope.

    /** A container grant, or a grant for one blob when blobPath is not empty. */
    void getSasToken (const std::string& provider, const std::string& token,
                      const std::string& scope, const std::string& permissions, const std::string& projectId,
                      std::function<void (const SasTokenResponse&)> onSuccess, ErrorCallback onError,
                      const std::string& blobPath = {});

    /** destScope is sent only when it is set and differs from scope. */
    void copyItem (const std::string& provider, const std::string& token,
                   const std::string& scope, const std::string& projectId,
                   const std::string& sourcePath, const std::string& destinationFolder, bool isFolder,
                   const std::string& conflictResolution,
                   FileOperationCallback onSuccess, ConflictCallback onConflict, ErrorCallback onError,
                   const std::string& destScope = {});

    void moveItem (const std::string& provider, const std::string& token,
                   const std::string& scope, const std::string& projectId,
                   const std::string& sourcePath, const std::string& destinationFolder, bool isFolder,
                   const std::string& conflictResolution,
                   FileOperationCallback onSuccess, ConflictCallback onConflict, ErrorCallback onError,
                   const std::string& destScope = {});

    void renameItem (const std::string& provider, const std::string& token,
                     const std::string& scope, const std::string& projectId,
                     const std::string& sourcePath, const std::string& newName, bool isFolder,
                     FileOperationCallback onSuccess, ConflictCallback onConflict, ErrorCallback onError);

    /** Every failure, a 409 included, goes to onError. */
    void deleteItem (const std::string& provider, const std::string& token,
                     const std::string& scope, const std::string& projectId,
                     const std::string& path, bool isFolder,
                     FileOperationCallback onSuccess, ErrorCallback onError);

    void updateStorageUsage (const std::string& provider, const std::string& token, double deltaMB,
                             std::function<void (const UsageUpdateResponse&)> onSuccess, ErrorCallback onError);

    //==============================================================================
    // Projects, members and invitations. A list answer that cannot be read
    // goes to onError, never to onSuccess as an empty list.

    void listProjects (const std::string& provider, const std::string& token,
                       ListCallback<ProjectSummary> onSuccess, ErrorCallback onError);
    void createProject (const std::string& provider, const std::string& token, const std::string& name,
                        ProjectCallback onSuccess, ErrorCallback onError);
    void updateProject (const std::string& provider, const std::string& token,
                        const std::string& projectId, const std::string& name,
                        ProjectCallback onSuccess, ErrorCallback onError);
    void deleteProject (const std::string& provider, const std::string& token, const std::string& projectId,
                        FlagCallback onSuccess, ErrorCallback onError);
    void listMembers (const std::string& provider, const std::string& token, const std::string& projectId,
                      ListCallback<MemberSummary> onSuccess, ErrorCallback onError);
    void inviteMember (const std::string& provider, const std::string& token,
                       const std::string& projectId, const std::string& email, const std::string& role,
                       MemberCallback onSuccess, ErrorCallback onError);
    void updateMemberRole (const std::string& provider, const std::string& token,
                           const std::string& projectId, const std::string& memberId, const std::string& role,
                           MemberCallback onSuccess, ErrorCallback onError);
    void removeMember (const std::string& provider, const std::string& token,
                       const std::string& projectId, const std::string& memberId,
                       FlagCallback onSuccess, ErrorCallback onError);
    void transferOwnership (const std::string& provider, const std::string& token,
                            const std::string& projectId, const std::string& newOwnerMemberId,
                            FlagCallback onSuccess, ErrorCallback onError);
    void listInvitations (const std::string& provider, const std::string& token,
                          ListCallback<InvitationSummary> onSuccess, ErrorCallback onError);
    void acceptInvite (const std::string& provider, const std::string& token,
                       const std::string& projectId, const std::string& invitationToken,
                       ProjectCallback onSuccess, ErrorCallback onError);

    //==============================================================================
    // QuickShare links

    void createQuickShare (const std::string& provider, const std::string& token,
                           const std::string& folderPath, const std::string& permissions,
                           std::function<void (const QuickShareResponse&)> onSuccess, ErrorCallback onError);
    void listQuickShares (const std::string& provider, const std::string& token,
                          ListCallback<QuickShareSummary> onSuccess, ErrorCallback onError);
    void revokeQuickShare (const std::string& provider, const std::string& token, const std::string& shareToken,
                           FlagCallback onSuccess, ErrorCallback onError);
    /** onSuccess gets true for a successful status, unless the answer says
        "success": false: that goes to onError with the server's text. */
    void sendQuickShareEmail (const std::string& provider, const std::string& token,
                              const std::string& shareToken, const std::string& recipientEmail,
                              FlagCallback onSuccess, ErrorCallback onError);

    //==============================================================================
    // Reading answers. Each completion rule runs on the message thread with the
    // body and status of one answer and calls exactly one of its callbacks.
    // Static and stateless, so they can be checked without a server.

    /** The standard error rule: "message" over "error", else "HTTP <status>:
        <body>", else the network-error text; server text capped in length. */
    static ErrorResponse parseErrorResponse (const juce::String& body, int statusCode);

    /** The rule of the answers that carry one object: a failure status takes
        the short error rule and is logged after failureLog; a body that is not
        an object is invalid JSON; otherwise the record is read, successLog's
        line logged, and the record passed on. */
    template <typename Response>
    static void handleObjectResponse (const juce::String& body, int statusCode, const char* failureLog,
                                      Response (*parse) (const juce::var&),
                                      std::string (*successLog) (const Response&),
                                      const std::function<void (const Response&)>& onSuccess,
                                      const ErrorCallback& onError);
    static void handleInitializeResponse (const juce::String& body, int statusCode,
                                          const std::function<void (const InitializeResponse&)>& onSuccess,
                                          const ErrorCallback& onError);
    static void handleVerificationResponse (const juce::String& body, int statusCode,
                                            const FlagCallback& onSuccess, const ErrorCallback& onError);
    static void handleDeleteAccountResponse (const juce::String& body, int statusCode,
                                             const std::function<void (bool, const std::string&)>& onSuccess,
                                             const std::function<void (int, const std::string&)>& onError);
    /** Checkout and billing portal: the text of urlKey, "" when there is none. */
    static void handleUrlResponse (const juce::String& body, int statusCode, const char* urlKey,
                                   const UrlCallback& onSuccess, const ErrorCallback& onError);
    static void handleSasTokenResponse (const juce::String& body, int statusCode,
                                        const std::function<void (const SasTokenResponse&)>& onSuccess,
                                        const ErrorCallback& onError);
    static void handleFileOperationResponse (const juce::String& body, int statusCode,
                                             const FileOperationCallback& onSuccess,
                                             const ConflictCallback& onConflict, const ErrorCallback& onError);
    static void handleUsageUpdateResponse (const juce::String& body, int statusCode,
                                           const std::function<void (const UsageUpdateResponse&)>& onSuccess,
                                           const ErrorCallback& onError);
    static void handleProjectResponse (const juce::String& body, int statusCode,
                                       const ProjectCallback& onSuccess, const ErrorCallback& onError);
    static void handleMemberResponse (const juce::String& body, int statusCode,
                                      const MemberCallback& onSuccess, const ErrorCallback& onError);
    /** The array under key read element by element; an answer without that
        array is an error, so a list never empties because a body was unreadable. */
    template <typename Record>
    static void handleListResponse (const juce::String& body, int statusCode, const char* key,
                                    const ListCallback<Record>& onSuccess, const ErrorCallback& onError);
    static void handleSuccessFlagResponse (const juce::String& body, int statusCode,
                                           const FlagCallback& onSuccess, const ErrorCallback& onError);
    static void handleQuickShareResponse (const juce::String& body, int statusCode,
                                          const std::function<void (const QuickShareResponse&)>& onSuccess,
                                          const ErrorCallback& onError);
    static void handleQuickShareEmailResponse (const juce::String& body, int statusCode,
                                               const FlagCallback& onSuccess, const ErrorCallback& onError);

    // Records from parsed JSON. They never fail: a missing key gives the
    // field's default, a present null gives "", 0 or false, and a value that
    // is not an object gives a record of defaults.
    static std::optional<QuotaInfo> parseQuota (const juce::var& answer);
    static InitializeResponse parseInitializeResponse (const juce::var& answer);
    static SasTokenResponse parseSasTokenResponse (const juce::var& answer);
    static FileOperationResponse parseFileOperationResponse (const juce::var& answer);
    static UsageUpdateResponse parseUsageUpdateResponse (const juce::var& answer);
    static ProjectSummary parseProjectSummary (const juce::var& value);
    static MemberSummary parseMemberSummary (const juce::var& value);
    static InvitationSummary parseInvitationSummary (const juce::var& value);
    static QuickShareSummary parseQuickShareSummary (const juce::var& value);
    static QuickShareResponse parseQuickShareResponse (const juce::var& value);

private:
    struct AtAddress {};
    BackendClient (AtAddress, std::string baseUrl);

    void post (const char* path, const backend::RequestEnvelope& envelope, Completion completion);

    const std::string baseUrl;
    const std::shared_ptr<backend::InFlightRequests> inFlight;
    backend::RequestPool pool; // last: closed before anything else goes

    JUCE_DECLARE_NON_COPYABLE (BackendClient)
};
