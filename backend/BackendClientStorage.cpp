// Storage endpoints: grants, server-side file operations and usage reports.

#include "BackendClient.h"

#include "ErrorText.h"
#include "JsonFields.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "RequestEnvelope.h"

#include <cstdio>

using backend::RequestEnvelope;

namespace
{
// Asks the backend for storage grants, for server-side copy, move, rename and delete, and for
// usage updates, each sent by post as a RequestEnvelope. Optional keys such as projectId,
// blobPath, conflictResolution and destScope are added through withIf only when they carry a
// value. The file operations share handleFileOperationResponse, which splits an answer three ways:
// a parsed result, a conflict on status 409 when a conflict callback exists, or an error. Grant
// and usage answers go through the handleObjectResponse template defined with the user requests.
// defaultConflictText is what the conflict callback gets when a 409 body yields no message.
constexpr const char* defaultConflictText = "An item with that name already exists";

// Copy and move send the same keys; a destination scope only when the item
// leaves its own scope.
RequestEnvelope transferEnvelope (const std::string& provider, const std::string& token,
                                  const std::string& scope, const std::string& projectId,
                                  const std::string& sourcePath, const std::string& destinationFolder, bool isFolder,
                                  const std::string& conflictResolution, const std::string& destScope)
{
    RequestEnvelope envelope (provider, token);
    // projectId and conflictResolution are left out when empty, and destScope is left out when
    // empty or equal to scope: scope "a" with destScope "a" sends no destScope, while destScope
    // "b" sends "b".
    envelope.with ("scope", scope)
        .withIf (! projectId.empty(), "projectId", projectId)
        .with ("sourcePath", sourcePath)
        .with ("destinationFolder", destinationFolder)
        .with ("isFolder", isFolder)
        .withIf (! conflictResolution.empty(), "conflictResolution", conflictResolution)
        .withIf (! destScope.empty() && destScope != scope, "destScope", destScope);
    return envelope;
}

std::string transferLogLine (const char* verb, const std::string& sourcePath, const std::string& destinationFolder,
                             const std::string& scope, const std::string& destScope)
{
    // Each value is capped, then the whole line is redacted; destScope is logged even when it is
    // empty or equal to scope, unlike in the request.
    return redactForLog (std::string (verb) + " request: " + capForLog (sourcePath) + " -> " + capForLog (destinationFolder)
                         + " (scope: " + capForLog (scope) + ", destScope: " + capForLog (destScope) + ")");
}

std::string sixDecimals (double value)
{
    char text[512];
    // The %f format prints six digits after the decimal point, so 1.5 becomes "1.500000" and -0.25
    // becomes "-0.250000"; 512 bytes hold even the widest double printed this way, and snprintf
    // truncates rather than writing past the buffer.
    std::snprintf (text, sizeof (text), "%f", value);
    return text;
}
} // namespace

void BackendClient::getSasToken (const std::string& provider, const std::string& token,
                                 const std::string& scope, const std::string& permissions, const std::string& projectId,
                                 std::function<void (const SasTokenResponse&)> onSuccess, ErrorCallback onError,
                                 const std::string& blobPath)
{
    // The blobPath part of the log line appears only when blobPath is non-empty.
    Logger::getInstance().info (redactForLog ("Getting SAS token for scope: " + capForLog (scope) + ", permissions: " + capForLog (permissions)
                                              + (blobPath.empty() ? std::string() : ", blobPath: " + capForLog (blobPath))));

    // scope and permissions are always sent; projectId and blobPath only when non-empty.
    post ("/api/storage/sas",
          RequestEnvelope (provider, token)
              .with ("scope", scope)
              .with ("permissions", permissions)
              .withIf (! projectId.empty(), "projectId", projectId)
              .withIf (! blobPath.empty(), "blobPath", blobPath),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleSasTokenResponse (body, status, onSuccess, onError); });
}

// Copy and move differ only in their endpoint and log verb; both send the envelope built by
// transferEnvelope and can report a conflict through onConflict.
void BackendClient::copyItem (const std::string& provider, const std::string& token,
                              const std::string& scope, const std::string& projectId,
                              const std::string& sourcePath, const std::string& destinationFolder, bool isFolder,
                              const std::string& conflictResolution,
                              FileOperationCallback onSuccess, ConflictCallback onConflict, ErrorCallback onError,
                              const std::string& destScope)
{
    Logger::getInstance().info (transferLogLine ("Copy", sourcePath, destinationFolder, scope, destScope));

    post ("/api/storage/copy",
          transferEnvelope (provider, token, scope, projectId, sourcePath, destinationFolder, isFolder,
                            conflictResolution, destScope),
          [onSuccess = std::move (onSuccess), onConflict = std::move (onConflict), onError = std::move (onError)]
          (const juce::String& body, int status)
          { handleFileOperationResponse (body, status, onSuccess, onConflict, onError); });
}

void BackendClient::moveItem (const std::string& provider, const std::string& token,
                              const std::string& scope, const std::string& projectId,
                              const std::string& sourcePath, const std::string& destinationFolder, bool isFolder,
                              const std::string& conflictResolution,
                              FileOperationCallback onSuccess, ConflictCallback onConflict, ErrorCallback onError,
                              const std::string& destScope)
{
    // Same keys and handling as copyItem, with the move endpoint and the "Move" verb in the log.
    Logger::getInstance().info (transferLogLine ("Move", sourcePath, destinationFolder, scope, destScope));

    post ("/api/storage/move",
          transferEnvelope (provider, token, scope, projectId, sourcePath, destinationFolder, isFolder,
                            conflictResolution, destScope),
          [onSuccess = std::move (onSuccess), onConflict = std::move (onConflict), onError = std::move (onError)]
          (const juce::String& body, int status)
          { handleFileOperationResponse (body, status, onSuccess, onConflict, onError); });
}

// A rename sends newName in place of a destination folder and sends no conflictResolution, yet a
// 409 answer still goes to onConflict.
void BackendClient::renameItem (const std::string& provider, const std::string& token,
                                const std::string& scope, const std::string& projectId,
                                const std::string& sourcePath, const std::string& newName, bool isFolder,
                                FileOperationCallback onSuccess, ConflictCallback onConflict, ErrorCallback onError)
{
    Logger::getInstance().info (redactForLog ("Rename request: " + capForLog (sourcePath) + " -> " + capForLog (newName)));

    post ("/api/storage/rename",
          RequestEnvelope (provider, token)
              .with ("scope", scope)
              .withIf (! projectId.empty(), "projectId", projectId)
              .with ("sourcePath", sourcePath)
              .with ("newName", newName)
              .with ("isFolder", isFolder),
          [onSuccess = std::move (onSuccess), onConflict = std::move (onConflict), onError = std::move (onError)]
          (const juce::String& body, int status)
          { handleFileOperationResponse (body, status, onSuccess, onConflict, onError); });
}

// An empty ConflictCallback is passed on, so a 409 from delete falls through to onError via
// parseErrorResponse.
void BackendClient::deleteItem (const std::string& provider, const std::string& token,
                                const std::string& scope, const std::string& projectId,
                                const std::string& path, bool isFolder,
                                FileOperationCallback onSuccess, ErrorCallback onError)
{
    Logger::getInstance().info (redactForLog ("Delete item request: " + capForLog (path)));

    post ("/api/storage/delete-item",
          RequestEnvelope (provider, token)
              .with ("scope", scope)
              .withIf (! projectId.empty(), "projectId", projectId)
              .with ("path", path)
              .with ("isFolder", isFolder),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleFileOperationResponse (body, status, onSuccess, {}, onError); });
}

void BackendClient::updateStorageUsage (const std::string& provider, const std::string& token, double deltaMB,
                                        std::function<void (const UsageUpdateResponse&)> onSuccess,
                                        ErrorCallback onError)
{
    // The log shows deltaMB through sixDecimals, e.g. 2.5 is logged as "2.500000 MB", while the
    // request carries the double itself through with.
    Logger::getInstance().info ("Updating storage usage: " + sixDecimals (deltaMB) + " MB");

    post ("/api/storage/update-usage",
          RequestEnvelope (provider, token).with ("deltaMB", deltaMB),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleUsageUpdateResponse (body, status, onSuccess, onError); });
}

//==============================================================================
void BackendClient::handleSasTokenResponse (const juce::String& body, int statusCode,
                                            const std::function<void (const SasTokenResponse&)>& onSuccess,
                                            const ErrorCallback& onError)
{
    // The lambda captures nothing, which lets it convert to the plain function pointer
    // handleObjectResponse takes for its success log line.
    handleObjectResponse<SasTokenResponse> (
        body, statusCode, "Failed to get SAS token: ", parseSasTokenResponse,
        [] (const SasTokenResponse& grant) { return "SAS token received, expires at: " + redactForLog (capForLog (grant.expiresAt)); },
        onSuccess, onError);
}

void BackendClient::handleFileOperationResponse (const juce::String& body, int statusCode,
                                                 const FileOperationCallback& onSuccess,
                                                 const ConflictCallback& onConflict, const ErrorCallback& onError)
{
    // A 2xx answer must parse to a JSON object; parseFileOperationResponse then reads the result
    // fields from it.
    if (backend::isSuccessStatus (statusCode))
    {
        const auto answer = backend::json::parse (body);
        if (backend::json::isObject (answer))
            onSuccess (parseFileOperationResponse (answer));
        else
            onError ({ backend::invalidJsonText, statusCode });
        return;
    }

    // A 409 counts as a conflict only when a conflict callback was given; without one it is
    // treated as an ordinary error below.
    if (statusCode == 409 && onConflict)
    {
        // The text ends up in an alert: a blank one would tell the user nothing.
        auto message = backend::json::text (backend::json::parse (body), "message");
        // A message from the body is capped with capServerText; an empty result from json::text
        // becomes defaultConflictText.
        onConflict ({ message.empty() ? std::string (defaultConflictText) : backend::capServerText (message) });
        return;
    }

    // Every other failure status, and a 409 with no onConflict, goes through parseErrorResponse.
    onError (parseErrorResponse (body, statusCode));
}

void BackendClient::handleUsageUpdateResponse (const juce::String& body, int statusCode,
                                               const std::function<void (const UsageUpdateResponse&)>& onSuccess,
                                               const ErrorCallback& onError)
{
    // The success log needs nothing from the response, so the lambda ignores its argument.
    handleObjectResponse<UsageUpdateResponse> (
        body, statusCode, "Failed to update storage usage: ", parseUsageUpdateResponse,
        [] (const UsageUpdateResponse&) { return std::string ("Storage usage updated successfully"); },
        onSuccess, onError);
}
