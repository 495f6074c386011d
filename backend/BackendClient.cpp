/*
 * Sends each backend request as a JSON POST to the client's base URL and routes the answer to the
 * matching AnswerRules rule. Every endpoint method logs a line, builds a RequestEnvelope from
 * provider and token plus its own keys, and calls post, which makes the URL and hands a RequestJob
 * to the thread pool through sendRequest. answeredBy packs the rule and copies of the caller's
 * callbacks into the job's completion, so neither the client nor the caller has to outlive the
 * request. Jobs and the client share one InFlightRequests, which the destructor closes and the
 * module drain cancels.
 */
#include "BackendClient.h"
#include "WarmUpPing.h"

#include "BackendBaseUrl.h"
#include "InFlightRequests.h"
#include "LogRedaction.h"
#include "LogText.h"
#include "Logger.h"
#include "PluginVersion.h"
#include "RequestEnvelope.h"
#include "RequestJob.h"

#include <cstdio>
#include <tuple>

using backend::AnswerRules;
using backend::RequestEnvelope;
using quillmere::pluginVersion;

namespace
{
// The completion of one request: it holds the rule and copies of the
// callbacks (with the rule's key, where it takes one) and nothing else, no
// client and no caller, and hands them the answer on the message thread.
template <typename Rule, typename... Callbacks>
BackendClient::Completion answeredBy (Rule rule, Callbacks... callbacks)
{
    // The callbacks are moved into a tuple held by value in the lambda, and std::apply spreads
    // them after body and status, e.g. answeredBy (handleUrlResponse, "checkoutUrl", s, e) calls
    // handleUrlResponse (body, status, "checkoutUrl", s, e). Each key passed here is a string
    // literal, so the held pointer stays valid however long the completion lives.
    return [rule, held = std::make_tuple (std::move (callbacks)...)] (const juce::String& body, int status)
    {
        std::apply ([&] (const auto&... c) { rule (body, status, c...); }, held);
    };
}

void logInfo (const std::string& line)
{
    // The whole line is redacted after its parts were capped; the project, member and invitation
    // methods log through here.
    Logger::getInstance().info (redactForLog (line));
}

std::string sixDecimals (double value)
{
    // "%f" prints fixed notation with six decimals, e.g. 0.25 becomes "0.250000", for the storage
    // usage log line.
    char text[512];
    std::snprintf (text, sizeof (text), "%f", value);
    return text;
}
} // namespace

// The base URL is read once here, so a later setBaseUrlForTesting leaves this client at the
// address it started with.
BackendClient::BackendClient()
    : BackendClient (AtAddress {}, backend::serviceBaseUrl())
{
}

std::shared_ptr<BackendClient> BackendClient::forTesting (const std::string& url)
{
    auto address = url;
    while (! address.empty() && address.back() == '/')
        address.pop_back();
    return std::shared_ptr<BackendClient> (new BackendClient (AtAddress {}, std::move (address)));
}

// Both constructors above end here with an address that has no trailing slash. The drain lambda
// holds its own reference to the InFlightRequests, so it can still cancel requests after the
// client is gone.
BackendClient::BackendClient (AtAddress, std::string url)
    : baseUrl (std::move (url)),
      inFlight (std::make_shared<backend::InFlightRequests>()),
      // At unload the drain aborts the connections of whatever still runs.
      pool (4, [requests = inFlight] { requests->cancelAll(); })
{
    Logger::getInstance().info ("BackendClient initialized with URL: " + redactForLog (baseUrl));
}

BackendClient::~BackendClient()
{
    // Never waits: this runs on the host's UI thread when an editor closes.
    // Queued jobs are discarded and never call back. A running request goes
    // on to its end on its pool thread, which holds only the job and the
    // shared InFlightRequests; its answer is then dropped with a log line
    // (a usage report already sent still counts on the server). A request
    // waiting to retry gives up. What still runs when the module is unloaded
    // is aborted there by the ModuleThreads drain.
    inFlight->closeClient();
    pool.close();
}

void BackendClient::sendRequest (const juce::URL& url, const std::string& method, const std::string& body,
                                 Completion callback)
{
    // Only the URL without its GET parameters is logged, and redacted; the request body is not
    // logged here.
    Logger::getInstance().info ("HTTP " + method + " request to: " + redactForLog (url.toString (false).toStdString()));
    // Each job owns its URL, method, body, completion and a reference to the shared
    // InFlightRequests; the lambda is mutable so run() can work on the job it owns.
    pool.add ([job = backend::RequestJob (url, method, body, std::move (callback), inFlight)]() mutable { job.run(); });
}

void BackendClient::post (const char* path, const backend::RequestEnvelope& envelope, Completion completion)
{
    // Unparsed, so nothing in the address is taken apart and rebuilt.
    const auto url = juce::URL::createWithoutParsing (juce::String::fromUTF8 ((baseUrl + path).c_str()));
    // Every endpoint goes through here as a POST whose body is the envelope's JSON.
    sendRequest (url, "POST", envelope.toJson(), std::move (completion));
}

void BackendClient::warmUp()
{
    Logger::getInstance().info ("Sending warm-up ping to backend...");
    // The ping goes through startWarmUpPing rather than the request pool and takes no completion
    // from this client.
    backend::startWarmUpPing (baseUrl + "/api/health");
}

//==============================================================================
// User, account and subscription

void BackendClient::initializeUser (const std::string& provider, const std::string& token,
                                    const std::string& email, const std::string& displayName,
                                    std::function<void (const InitializeResponse&)> onSuccess, ErrorCallback onError)
{
    Logger::getInstance().info ("Initializing user with provider: " + redactForLog (provider));

    // Besides provider and token, the user's email, display name and the plug-in's version are
    // sent; the answer takes the short error rule and is logged by it.
    post ("/api/user/initialize",
          RequestEnvelope (provider, token)
              .with ("email", email)
              .with ("displayName", displayName)
              .with ("pluginVersion", pluginVersion),
          answeredBy (AnswerRules::handleInitializeResponse, std::move (onSuccess), std::move (onError)));
}

void BackendClient::sendVerificationEmail (const std::string& provider, const std::string& token,
                                           const std::string& userId, const std::string& email,
                                           const std::string& displayName,
                                           FlagCallback onSuccess, ErrorCallback onError)
{
    // Only a masked, capped address is logged; the full address goes in the request.
    Logger::getInstance().info ("Sending verification email to: " + capForLog (backend::maskEmailForLog (email)));

    post ("/api/user/send-verification",
          RequestEnvelope (provider, token)
              .with ("userId", userId)
              .with ("email", email)
              .with ("displayName", displayName),
          answeredBy (AnswerRules::handleVerificationResponse, std::move (onSuccess), std::move (onError)));
}

void BackendClient::deleteAccount (const std::string& provider, const std::string& token,
                                   std::function<void (bool, const std::string&)> onSuccess,
                                   std::function<void (int, const std::string&)> onError)
{
    Logger::getInstance().info ("Deleting user account");

    // Nothing beyond provider and token is sent; the rule reports success only when the server
    // answers "success": true.
    post ("/api/user/delete",
          RequestEnvelope (provider, token),
          answeredBy (AnswerRules::handleDeleteAccountResponse, std::move (onSuccess), std::move (onError)));
}

void BackendClient::createCheckout (const std::string& provider, const std::string& token, const std::string& tier,
                                    UrlCallback onSuccess, ErrorCallback onError)
{
    Logger::getInstance().info ("Creating checkout for tier: " + redactForLog (tier));

    // The checkout link is read from "checkoutUrl"; the tier is sent and logged redacted.
    post ("/api/subscription/checkout",
          RequestEnvelope (provider, token).with ("tier", tier),
          answeredBy (AnswerRules::handleUrlResponse, "checkoutUrl", std::move (onSuccess), std::move (onError)));
}

void BackendClient::getBillingPortal (const std::string& provider, const std::string& token,
                                      UrlCallback onSuccess, ErrorCallback onError)
{
    Logger::getInstance().info ("Getting billing portal URL");

    // The portal link is read from "portalUrl"; an answer without it reaches onSuccess as an empty
    // string.
    post ("/api/subscription/portal",
          RequestEnvelope (provider, token),
          answeredBy (AnswerRules::handleUrlResponse, "portalUrl", std::move (onSuccess), std::move (onError)));
}

//==============================================================================
// Storage: grants, server-side file operations and usage reports

void BackendClient::getSasToken (const std::string& provider, const std::string& token,
                                 const std::string& scope, const std::string& permissions, const std::string& projectId,
                                 std::function<void (const SasTokenResponse&)> onSuccess, ErrorCallback onError,
                                 const std::string& blobPath)
{
    // Each part is capped and then the whole line redacted; the blob path appears only when one
    // was given.
    Logger::getInstance().info (redactForLog ("Getting SAS token for scope: " + capForLog (scope) + ", permissions: " + capForLog (permissions)
                                              + (blobPath.empty() ? std::string() : ", blobPath: " + capForLog (blobPath))));

    // projectId and blobPath are sent only when non-empty, so a request without them omits both
    // keys.
    post ("/api/storage/sas",
          RequestEnvelope (provider, token)
              .with ("scope", scope)
              .with ("permissions", permissions)
              .withIf (! projectId.empty(), "projectId", projectId)
              .withIf (! blobPath.empty(), "blobPath", blobPath),
          answeredBy (AnswerRules::handleSasTokenResponse, std::move (onSuccess), std::move (onError)));
}

void BackendClient::copyItem (const std::string& provider, const std::string& token,
                              const std::string& scope, const std::string& projectId,
                              const std::string& sourcePath, const std::string& destinationFolder, bool isFolder,
                              const std::string& conflictResolution,
                              FileOperationCallback onSuccess, ConflictCallback onConflict, ErrorCallback onError,
                              const std::string& destScope)
{
    // Copy and move differ only in the verb logged and the endpoint path.
    transferItem ("Copy", "/api/storage/copy", provider, token, scope, projectId, sourcePath, destinationFolder,
                  isFolder, conflictResolution, std::move (onSuccess), std::move (onConflict), std::move (onError),
                  destScope);
}

void BackendClient::moveItem (const std::string& provider, const std::string& token,
                              const std::string& scope, const std::string& projectId,
                              const std::string& sourcePath, const std::string& destinationFolder, bool isFolder,
                              const std::string& conflictResolution,
                              FileOperationCallback onSuccess, ConflictCallback onConflict, ErrorCallback onError,
                              const std::string& destScope)
{
    transferItem ("Move", "/api/storage/move", provider, token, scope, projectId, sourcePath, destinationFolder,
                  isFolder, conflictResolution, std::move (onSuccess), std::move (onConflict), std::move (onError),
                  destScope);
}

// Copy and move send the same keys and read the same answer; a destination
// scope goes only when the item leaves its own scope.
void BackendClient::transferItem (const char* verb, const char* path,
                                  const std::string& provider, const std::string& token,
                                  const std::string& scope, const std::string& projectId,
                                  const std::string& sourcePath, const std::string& destinationFolder, bool isFolder,
                                  const std::string& conflictResolution,
                                  FileOperationCallback onSuccess, ConflictCallback onConflict, ErrorCallback onError,
                                  const std::string& destScope)
{
    // Both scopes are logged even when equal, though destScope is sent only when it differs.
    Logger::getInstance().info (redactForLog (std::string (verb) + " request: " + capForLog (sourcePath) + " -> " + capForLog (destinationFolder)
                                              + " (scope: " + capForLog (scope) + ", destScope: " + capForLog (destScope) + ")"));

    // projectId and conflictResolution go only when non-empty, destScope only when non-empty and
    // different from scope, e.g. scope "project" with destScope "project" sends no destScope while
    // "personal" would; isFolder is always sent.
    post (path,
          RequestEnvelope (provider, token)
              .with ("scope", scope)
              .withIf (! projectId.empty(), "projectId", projectId)
              .with ("sourcePath", sourcePath)
              .with ("destinationFolder", destinationFolder)
              .with ("isFolder", isFolder)
              .withIf (! conflictResolution.empty(), "conflictResolution", conflictResolution)
              .withIf (! destScope.empty() && destScope != scope, "destScope", destScope),
          answeredBy (AnswerRules::handleFileOperationResponse, std::move (onSuccess), std::move (onConflict), std::move (onError)));
}

void BackendClient::renameItem (const std::string& provider, const std::string& token,
                                const std::string& scope, const std::string& projectId,
                                const std::string& sourcePath, const std::string& newName, bool isFolder,
                                FileOperationCallback onSuccess, ConflictCallback onConflict, ErrorCallback onError)
{
    Logger::getInstance().info (redactForLog ("Rename request: " + capForLog (sourcePath) + " -> " + capForLog (newName)));

    // Rename sends the new name instead of a destination folder and no conflict resolution; a 409
    // still reaches onConflict when one is given.
    post ("/api/storage/rename",
          RequestEnvelope (provider, token)
              .with ("scope", scope)
              .withIf (! projectId.empty(), "projectId", projectId)
              .with ("sourcePath", sourcePath)
              .with ("newName", newName)
              .with ("isFolder", isFolder),
          answeredBy (AnswerRules::handleFileOperationResponse, std::move (onSuccess), std::move (onConflict), std::move (onError)));
}

void BackendClient::deleteItem (const std::string& provider, const std::string& token,
                                const std::string& scope, const std::string& projectId,
                                const std::string& path, bool isFolder,
                                FileOperationCallback onSuccess, ErrorCallback onError)
{
    Logger::getInstance().info (redactForLog ("Delete item request: " + capForLog (path)));

    // An empty ConflictCallback turns a 409 here into an ordinary error through the standard rule.
    post ("/api/storage/delete-item",
          RequestEnvelope (provider, token)
              .with ("scope", scope)
              .withIf (! projectId.empty(), "projectId", projectId)
              .with ("path", path)
              .with ("isFolder", isFolder),
          answeredBy (AnswerRules::handleFileOperationResponse, std::move (onSuccess), ConflictCallback {}, std::move (onError)));
}

void BackendClient::updateStorageUsage (const std::string& provider, const std::string& token, double deltaMB,
                                        std::function<void (const UsageUpdateResponse&)> onSuccess,
                                        ErrorCallback onError)
{
    // The delta is logged with six decimals, e.g. 1.5 as "1.500000 MB", and sent under "deltaMB".
    Logger::getInstance().info ("Updating storage usage: " + sixDecimals (deltaMB) + " MB");

    post ("/api/storage/update-usage",
          RequestEnvelope (provider, token).with ("deltaMB", deltaMB),
          answeredBy (AnswerRules::handleUsageUpdateResponse, std::move (onSuccess), std::move (onError)));
}

//==============================================================================
// Projects, members and invitations

void BackendClient::listProjects (const std::string& provider, const std::string& token,
                                  ListCallback<ProjectSummary> onSuccess, ErrorCallback onError)
{
    // The names and ids in these lines are capped first and the whole line redacted by logInfo.
    logInfo ("Listing projects");
    // The array is read from "projects"; a missing or non-array value is an error, not an empty
    // list.
    post ("/api/projects/list", RequestEnvelope (provider, token),
          answeredBy (AnswerRules::handleListResponse<ProjectSummary>, "projects", std::move (onSuccess), std::move (onError)));
}

void BackendClient::createProject (const std::string& provider, const std::string& token, const std::string& name,
                                   ProjectCallback onSuccess, ErrorCallback onError)
{
    logInfo ("Creating project: " + capForLog (name));
    // The new project comes back under "project".
    post ("/api/projects/create", RequestEnvelope (provider, token).with ("name", name),
          answeredBy (AnswerRules::handleProjectResponse, std::move (onSuccess), std::move (onError)));
}

void BackendClient::updateProject (const std::string& provider, const std::string& token,
                                   const std::string& projectId, const std::string& name,
                                   ProjectCallback onSuccess, ErrorCallback onError)
{
    logInfo ("Updating project: " + capForLog (projectId));
    // Both id and new name are sent; the updated record comes back under "project".
    post ("/api/projects/update", RequestEnvelope (provider, token).with ("projectId", projectId).with ("name", name),
          answeredBy (AnswerRules::handleProjectResponse, std::move (onSuccess), std::move (onError)));
}

void BackendClient::deleteProject (const std::string& provider, const std::string& token, const std::string& projectId,
                                   FlagCallback onSuccess, ErrorCallback onError)
{
    logInfo ("Deleting project: " + capForLog (projectId));
    // The result is the answer's "success" flag, false when it is absent, so a 2xx can still
    // report false.
    post ("/api/projects/delete", RequestEnvelope (provider, token).with ("projectId", projectId),
          answeredBy (AnswerRules::handleSuccessFlagResponse, std::move (onSuccess), std::move (onError)));
}

void BackendClient::listMembers (const std::string& provider, const std::string& token, const std::string& projectId,
                                 ListCallback<MemberSummary> onSuccess, ErrorCallback onError)
{
    logInfo ("Listing members for project: " + capForLog (projectId));
    // The array is read from "members" for the given project.
    post ("/api/projects/members", RequestEnvelope (provider, token).with ("projectId", projectId),
          answeredBy (AnswerRules::handleListResponse<MemberSummary>, "members", std::move (onSuccess), std::move (onError)));
}

void BackendClient::inviteMember (const std::string& provider, const std::string& token,
                                  const std::string& projectId, const std::string& email, const std::string& role,
                                  MemberCallback onSuccess, ErrorCallback onError)
{
    // The invitee's email is masked in the log but sent in full with the role; the answer's
    // "member" record is the result.
    logInfo ("Inviting member: " + capForLog (backend::maskEmailForLog (email)) + " to project: " + capForLog (projectId));
    post ("/api/projects/invite",
          RequestEnvelope (provider, token).with ("projectId", projectId).with ("email", email).with ("role", role),
          answeredBy (AnswerRules::handleMemberResponse, std::move (onSuccess), std::move (onError)));
}

void BackendClient::updateMemberRole (const std::string& provider, const std::string& token,
                                      const std::string& projectId, const std::string& memberId,
                                      const std::string& role, MemberCallback onSuccess, ErrorCallback onError)
{
    logInfo ("Updating member role: " + capForLog (memberId) + " to " + capForLog (role) + " in project: " + capForLog (projectId));
    // The changed member comes back under "member".
    post ("/api/projects/update-role",
          RequestEnvelope (provider, token).with ("projectId", projectId).with ("memberId", memberId).with ("role", role),
          answeredBy (AnswerRules::handleMemberResponse, std::move (onSuccess), std::move (onError)));
}

void BackendClient::removeMember (const std::string& provider, const std::string& token,
                                  const std::string& projectId, const std::string& memberId,
                                  FlagCallback onSuccess, ErrorCallback onError)
{
    logInfo ("Removing member: " + capForLog (memberId) + " from project: " + capForLog (projectId));
    // Removal reports the answer's "success" flag, false when it is absent.
    post ("/api/projects/remove-member",
          RequestEnvelope (provider, token).with ("projectId", projectId).with ("memberId", memberId),
          answeredBy (AnswerRules::handleSuccessFlagResponse, std::move (onSuccess), std::move (onError)));
}

void BackendClient::transferOwnership (const std::string& provider, const std::string& token,
                                       const std::string& projectId, const std::string& newOwnerMemberId,
                                       FlagCallback onSuccess, ErrorCallback onError)
{
    logInfo ("Transferring ownership of project: " + capForLog (projectId) + " to member: " + capForLog (newOwnerMemberId));
    // The new owner is named by member id; the result is the answer's "success" flag.
    post ("/api/projects/transfer-ownership",
          RequestEnvelope (provider, token).with ("projectId", projectId).with ("newOwnerMemberId", newOwnerMemberId),
          answeredBy (AnswerRules::handleSuccessFlagResponse, std::move (onSuccess), std::move (onError)));
}

void BackendClient::listInvitations (const std::string& provider, const std::string& token,
                                     ListCallback<InvitationSummary> onSuccess, ErrorCallback onError)
{
    logInfo ("Listing invitations");
    // No project id is sent; the array is read from "invitations".
    post ("/api/projects/invitations", RequestEnvelope (provider, token),
          answeredBy (AnswerRules::handleListResponse<InvitationSummary>, "invitations", std::move (onSuccess), std::move (onError)));
}

void BackendClient::acceptInvite (const std::string& provider, const std::string& token,
                                  const std::string& projectId, const std::string& invitationToken,
                                  ProjectCallback onSuccess, ErrorCallback onError)
{
    logInfo ("Accepting invite for project: " + capForLog (projectId));
    // The invitation token goes under "invitationToken", apart from the sign-in token in the
    // envelope; the joined project comes back under "project".
    post ("/api/projects/accept-invite",
          RequestEnvelope (provider, token).with ("projectId", projectId).with ("invitationToken", invitationToken),
          answeredBy (AnswerRules::handleProjectResponse, std::move (onSuccess), std::move (onError)));
}

//==============================================================================
// QuickShare links: temporary web links to folders of the shared area

void BackendClient::createQuickShare (const std::string& provider, const std::string& token,
                                      const std::string& folderPath, const std::string& permissions,
                                      std::function<void (const QuickShareResponse&)> onSuccess, ErrorCallback onError)
{
    // Only the permissions are logged, capped and redacted; the folder path is not.
    Logger::getInstance().info (redactForLog ("Creating QuickShare for folder (permissions: " + capForLog (permissions) + ")"));
    post ("/api/quickshare/create",
          RequestEnvelope (provider, token).with ("folderPath", folderPath).with ("permissions", permissions),
          answeredBy (AnswerRules::handleQuickShareResponse, std::move (onSuccess), std::move (onError)));
}

void BackendClient::listQuickShares (const std::string& provider, const std::string& token,
                                     ListCallback<QuickShareSummary> onSuccess, ErrorCallback onError)
{
    Logger::getInstance().info ("Listing active QuickShares");
    // Active links are read from "shares"; a missing array is an error, not an empty list.
    post ("/api/quickshare/list", RequestEnvelope (provider, token),
          answeredBy (AnswerRules::handleListResponse<QuickShareSummary>, "shares", std::move (onSuccess), std::move (onError)));
}

void BackendClient::revokeQuickShare (const std::string& provider, const std::string& token,
                                      const std::string& shareToken, FlagCallback onSuccess, ErrorCallback onError)
{
    Logger::getInstance().info ("Revoking QuickShare");
    // The link's token travels under "token", separate from the sign-in token the envelope
    // carries, and is not logged.
    post ("/api/quickshare/revoke", RequestEnvelope (provider, token).with ("token", shareToken),
          answeredBy (AnswerRules::handleSuccessFlagResponse, std::move (onSuccess), std::move (onError)));
}

void BackendClient::sendQuickShareEmail (const std::string& provider, const std::string& token,
                                         const std::string& shareToken, const std::string& recipientEmail,
                                         FlagCallback onSuccess, ErrorCallback onError)
{
    Logger::getInstance().info ("Sending QuickShare email to: " + capForLog (backend::maskEmailForLog (recipientEmail)));
    // A 2xx with "success": false is turned into an error by the rule, so the caller is not told
    // the mail went out.
    post ("/api/quickshare/send-email",
          RequestEnvelope (provider, token).with ("token", shareToken).with ("recipientEmail", recipientEmail),
          answeredBy (AnswerRules::handleQuickShareEmailResponse, std::move (onSuccess), std::move (onError)));
}
