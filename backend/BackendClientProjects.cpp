// Project, member and invitation endpoints, and the completion rules the
// QuickShare endpoints share with them.

#include "BackendClient.h"

#include "ErrorText.h"
#include "JsonFields.h"
#include "LogRedaction.h"
#include "LogText.h"
#include "Logger.h"
#include "RequestEnvelope.h"

using backend::RequestEnvelope;

namespace
{
// Sends each project, member and invitation request through post with a RequestEnvelope that holds
// the provider and token plus the request's own keys, and turns the status and body of each answer
// into one call of either the success or the error callback. Each request method logs a line
// first, capping or masking any user values, then moves its callbacks into the completion lambda
// it gives to post. That lambda routes the answer to a handler for a single record under a key, a
// list under a key, or a success flag. The QuickShare requests reuse the list and flag handlers,
// so the list template is also instantiated here for QuickShareSummary.
void logInfo (const std::string& line)
{
    // Runs the whole line through redactForLog before it reaches the logger, on top of any
    // capForLog the caller already applied to the values it spliced in.
    Logger::getInstance().info (redactForLog (line));
}

// Declared but never defined: only the four specializations below exist, so using a Record type
// without one leaves no definition and fails to link.
template <typename Record>
Record parseRecord (const juce::var& value);

// Each specialization forwards to the matching static parser of BackendClient, so the handler
// templates pick their parser from the Record type alone.
template <> BackendClient::ProjectSummary parseRecord (const juce::var& v)     { return BackendClient::parseProjectSummary (v); }
template <> BackendClient::MemberSummary parseRecord (const juce::var& v)      { return BackendClient::parseMemberSummary (v); }
template <> BackendClient::InvitationSummary parseRecord (const juce::var& v)  { return BackendClient::parseInvitationSummary (v); }
template <> BackendClient::QuickShareSummary parseRecord (const juce::var& v)  { return BackendClient::parseQuickShareSummary (v); }

// The record under key; an answer without that key cannot be used.
template <typename Record>
void handleRecordResponse (const juce::String& body, int statusCode, const char* key,
                           const std::function<void (const Record&)>& onSuccess,
                           const BackendClient::ErrorCallback& onError)
{
    // A non-success status is turned into the error by parseErrorResponse from the body, and the
    // record key is never looked at.
    if (! backend::isSuccessStatus (statusCode))
    {
        onError (BackendClient::parseErrorResponse (body, statusCode));
        return;
    }

    const auto answer = backend::json::parse (body);
    // No object check comes first: whatever parse returns goes straight to has, and any answer in
    // which has finds no key is reported as invalidResponseText with the HTTP status, even when
    // that status was a success.
    if (! backend::json::has (answer, key))
    {
        onError ({ backend::invalidResponseText, statusCode });
        return;
    }

    // answer[key] goes to parseRecord as it is, so a key holding null or a value of the wrong type
    // still reaches the record parser and then onSuccess.
    onSuccess (parseRecord<Record> (answer[key]));
}
} // namespace

// Only the provider and token are sent; the array under "projects" becomes the list, and an empty
// list reaches onSuccess only when that array is present and empty.
void BackendClient::listProjects (const std::string& provider, const std::string& token,
                                  ListCallback<ProjectSummary> onSuccess, ErrorCallback onError)
{
    logInfo ("Listing projects");
    post ("/api/projects/list", RequestEnvelope (provider, token),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleListResponse<ProjectSummary> (body, status, "projects", onSuccess, onError); });
}

// The name is sent in full but logged only through capForLog; the created project must come back
// under the "project" key.
void BackendClient::createProject (const std::string& provider, const std::string& token, const std::string& name,
                                   ProjectCallback onSuccess, ErrorCallback onError)
{
    logInfo ("Creating project: " + capForLog (name));
    post ("/api/projects/create", RequestEnvelope (provider, token).with ("name", name),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleProjectResponse (body, status, onSuccess, onError); });
}

// The project id and the new name go in one request; as with createProject, the answer must carry
// the updated record under "project".
void BackendClient::updateProject (const std::string& provider, const std::string& token,
                                   const std::string& projectId, const std::string& name,
                                   ProjectCallback onSuccess, ErrorCallback onError)
{
    logInfo ("Updating project: " + capForLog (projectId));
    post ("/api/projects/update", RequestEnvelope (provider, token).with ("projectId", projectId).with ("name", name),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleProjectResponse (body, status, onSuccess, onError); });
}

// The outcome is the backend's "success" flag passed to onSuccess as a bool, so a 2xx answer with
// a false flag still arrives at onSuccess, not at onError.
void BackendClient::deleteProject (const std::string& provider, const std::string& token, const std::string& projectId,
                                   FlagCallback onSuccess, ErrorCallback onError)
{
    logInfo ("Deleting project: " + capForLog (projectId));
    post ("/api/projects/delete", RequestEnvelope (provider, token).with ("projectId", projectId),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleSuccessFlagResponse (body, status, onSuccess, onError); });
}

// Members come back as an array under "members", each element parsed through parseMemberSummary.
void BackendClient::listMembers (const std::string& provider, const std::string& token, const std::string& projectId,
                                 ListCallback<MemberSummary> onSuccess, ErrorCallback onError)
{
    logInfo ("Listing members for project: " + capForLog (projectId));
    post ("/api/projects/members", RequestEnvelope (provider, token).with ("projectId", projectId),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleListResponse<MemberSummary> (body, status, "members", onSuccess, onError); });
}

// The address is logged only after maskEmailForLog and capForLog, while the request body carries
// it as given, together with the role.
void BackendClient::inviteMember (const std::string& provider, const std::string& token,
                                  const std::string& projectId, const std::string& email, const std::string& role,
                                  MemberCallback onSuccess, ErrorCallback onError)
{
    logInfo ("Inviting member: " + capForLog (backend::maskEmailForLog (email)) + " to project: " + capForLog (projectId));
    post ("/api/projects/invite",
          RequestEnvelope (provider, token).with ("projectId", projectId).with ("email", email).with ("role", role),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleMemberResponse (body, status, onSuccess, onError); });
}

// Answered like inviteMember: the changed member must come back under "member".
void BackendClient::updateMemberRole (const std::string& provider, const std::string& token,
                                      const std::string& projectId, const std::string& memberId,
                                      const std::string& role, MemberCallback onSuccess, ErrorCallback onError)
{
    logInfo ("Updating member role: " + capForLog (memberId) + " to " + capForLog (role) + " in project: " + capForLog (projectId));
    post ("/api/projects/update-role",
          RequestEnvelope (provider, token).with ("projectId", projectId).with ("memberId", memberId).with ("role", role),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleMemberResponse (body, status, onSuccess, onError); });
}

// As with deleteProject and transferOwnership, the result is only the "success" flag of a 2xx
// answer.
void BackendClient::removeMember (const std::string& provider, const std::string& token,
                                  const std::string& projectId, const std::string& memberId,
                                  FlagCallback onSuccess, ErrorCallback onError)
{
    logInfo ("Removing member: " + capForLog (memberId) + " from project: " + capForLog (projectId));
    post ("/api/projects/remove-member",
          RequestEnvelope (provider, token).with ("projectId", projectId).with ("memberId", memberId),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleSuccessFlagResponse (body, status, onSuccess, onError); });
}

// The new owner is named by member id, sent as "newOwnerMemberId"; the answer yields only the
// success flag.
void BackendClient::transferOwnership (const std::string& provider, const std::string& token,
                                       const std::string& projectId, const std::string& newOwnerMemberId,
                                       FlagCallback onSuccess, ErrorCallback onError)
{
    logInfo ("Transferring ownership of project: " + capForLog (projectId) + " to member: " + capForLog (newOwnerMemberId));
    post ("/api/projects/transfer-ownership",
          RequestEnvelope (provider, token).with ("projectId", projectId).with ("newOwnerMemberId", newOwnerMemberId),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleSuccessFlagResponse (body, status, onSuccess, onError); });
}

// No project id is sent, only the provider and token; invitations arrive as an array under
// "invitations".
void BackendClient::listInvitations (const std::string& provider, const std::string& token,
                                     ListCallback<InvitationSummary> onSuccess, ErrorCallback onError)
{
    logInfo ("Listing invitations");
    post ("/api/projects/invitations", RequestEnvelope (provider, token),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleListResponse<InvitationSummary> (body, status, "invitations", onSuccess, onError); });
}

// The invitation token goes into the request body but not into the log; the joined project is read
// back under "project".
void BackendClient::acceptInvite (const std::string& provider, const std::string& token,
                                  const std::string& projectId, const std::string& invitationToken,
                                  ProjectCallback onSuccess, ErrorCallback onError)
{
    logInfo ("Accepting invite for project: " + capForLog (projectId));
    post ("/api/projects/accept-invite",
          RequestEnvelope (provider, token).with ("projectId", projectId).with ("invitationToken", invitationToken),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleProjectResponse (body, status, onSuccess, onError); });
}

//==============================================================================
void BackendClient::handleProjectResponse (const juce::String& body, int statusCode,
                                           const ProjectCallback& onSuccess, const ErrorCallback& onError)
{
    // Every request answered with a project record, whether create, update or accept, reads it
    // under the "project" key.
    handleRecordResponse<ProjectSummary> (body, statusCode, "project", onSuccess, onError);
}

void BackendClient::handleMemberResponse (const juce::String& body, int statusCode,
                                          const MemberCallback& onSuccess, const ErrorCallback& onError)
{
    // inviteMember and updateMemberRole both read the member record under the "member" key.
    handleRecordResponse<MemberSummary> (body, statusCode, "member", onSuccess, onError);
}

template <typename Record>
void BackendClient::handleListResponse (const juce::String& body, int statusCode, const char* key,
                                        const ListCallback<Record>& onSuccess, const ErrorCallback& onError)
{
    // A failure status becomes the error through parseErrorResponse before the body is ever read
    // as JSON.
    if (! backend::isSuccessStatus (statusCode))
    {
        onError (parseErrorResponse (body, statusCode));
        return;
    }

    // An unreadable answer must not look like an empty list: the caller would
    // take every project folder or share mark away.
    const auto answer = backend::json::parse (body);
    if (! backend::json::isObject (answer))
    {
        onError ({ backend::invalidJsonText, statusCode });
        return;
    }

    // juce::var::getArray returns nullptr both for a missing key and for a value that is not an
    // array, so {"projects": null} is an error while {"projects": []} gives onSuccess an empty
    // vector.
    const auto* elements = answer[key].getArray();
    if (elements == nullptr)
    {
        onError ({ backend::invalidResponseText, statusCode });
        return;
    }

    std::vector<Record> records;
    records.reserve (static_cast<std::size_t> (elements->size()));
    // No element is skipped: each one, object or not, is handed to parseRecord and yields one
    // record in the same order.
    for (const auto& element : *elements)
        records.push_back (parseRecord<Record> (element));

    onSuccess (records);
}

// The template is defined here but also called by listQuickShares in the QuickShare file, so each
// Record type it is used with must be instantiated here or those calls would not link.
template void BackendClient::handleListResponse<BackendClient::ProjectSummary> (
    const juce::String&, int, const char*, const ListCallback<ProjectSummary>&, const ErrorCallback&);
template void BackendClient::handleListResponse<BackendClient::MemberSummary> (
    const juce::String&, int, const char*, const ListCallback<MemberSummary>&, const ErrorCallback&);
template void BackendClient::handleListResponse<BackendClient::InvitationSummary> (
    const juce::String&, int, const char*, const ListCallback<InvitationSummary>&, const ErrorCallback&);
template void BackendClient::handleListResponse<BackendClient::QuickShareSummary> (
    const juce::String&, int, const char*, const ListCallback<QuickShareSummary>&, const ErrorCallback&);

void BackendClient::handleSuccessFlagResponse (const juce::String& body, int statusCode,
                                               const FlagCallback& onSuccess, const ErrorCallback& onError)
{
    // A failure status goes to onError; any 2xx answer is passed on as the "success" flag of its
    // body, so onSuccess has to look at the bool, because a false flag arrives there rather than
    // at onError.
    if (! backend::isSuccessStatus (statusCode))
    {
        onError (parseErrorResponse (body, statusCode));
        return;
    }

    // There is no object check: the body is parsed and the flag read in one step, leaving an
    // unparsable body or a missing key to whatever json::flag returns for them.
    onSuccess (backend::json::flag (backend::json::parse (body), "success"));
}
