#pragma once

#include "AnswerRules.h"
#include "BackendRecords.h"
#include "ErrorText.h"
#include "RecordReader.h"
#include "RequestPool.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>

namespace backend { class InFlightRequests; class RequestEnvelope; }

/** The asynchronous client of the backend's REST API: one method per endpoint.

    Each method posts a JSON envelope (provider name and access token first,
    then the endpoint's keys) to a fixed path below the base URL and returns at
    once. The request runs on the client's own pool of four threads; its result
    comes back on the message thread through exactly one of the callbacks,
    chosen by the endpoint's rule in backend::AnswerRules. A request still
    queued or running when the client is destroyed never calls back.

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
    using ErrorCallback = backend::AnswerRules::ErrorCallback;
    using FlagCallback = backend::AnswerRules::FlagCallback;
    using UrlCallback = backend::AnswerRules::UrlCallback;
    using ConflictCallback = backend::AnswerRules::ConflictCallback;
    using FileOperationCallback = backend::AnswerRules::FileOperationCallback;
    using ProjectCallback = backend::AnswerRules::ProjectCallback;
    using MemberCallback = backend::AnswerRules::MemberCallback;
    template <typename Record>
    using ListCallback = backend::AnswerRules::ListCallback<Record>;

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
    // Reading answers: the rules live in backend::AnswerRules, the records are
    // read by backend::RecordReader, the error texts built in ErrorText.h.
    // These names reach the same functions from the client.

    static constexpr auto parseErrorResponse = &backend::standardErrorRule;
    static constexpr auto handleProjectResponse = &backend::AnswerRules::handleProjectResponse;
    static constexpr auto handleMemberResponse = &backend::AnswerRules::handleMemberResponse;
    template <typename Record>
    static constexpr auto handleListResponse = &backend::AnswerRules::handleListResponse<Record>;
    static constexpr auto handleSuccessFlagResponse = &backend::AnswerRules::handleSuccessFlagResponse;
    static constexpr auto handleFileOperationResponse = &backend::AnswerRules::handleFileOperationResponse;
    static constexpr auto handleQuickShareResponse = &backend::AnswerRules::handleQuickShareResponse;
    static constexpr auto handleQuickShareEmailResponse = &backend::AnswerRules::handleQuickShareEmailResponse;
    static constexpr auto parseProjectSummary = &backend::RecordReader::parseProjectSummary;
    static constexpr auto parseMemberSummary = &backend::RecordReader::parseMemberSummary;
    static constexpr auto parseInvitationSummary = &backend::RecordReader::parseInvitationSummary;

private:
    struct AtAddress {};
    BackendClient (AtAddress, std::string baseUrl);

    void post (const char* path, const backend::RequestEnvelope& envelope, Completion completion);

    /** copyItem and moveItem, which differ only in the log line's verb and the path. */
    void transferItem (const char* verb, const char* path,
                       const std::string& provider, const std::string& token,
                       const std::string& scope, const std::string& projectId,
                       const std::string& sourcePath, const std::string& destinationFolder, bool isFolder,
                       const std::string& conflictResolution,
                       FileOperationCallback onSuccess, ConflictCallback onConflict, ErrorCallback onError,
                       const std::string& destScope);

    const std::string baseUrl;
    const std::shared_ptr<backend::InFlightRequests> inFlight;
    backend::RequestPool pool; // last: closed before anything else goes

    JUCE_DECLARE_NON_COPYABLE (BackendClient)
};
