// QuickShare endpoints: temporary web links to folders of the shared area.

#include "BackendClient.h"

#include "ErrorText.h"
#include "JsonFields.h"
#include "LogRedaction.h"
#include "LogText.h"
#include "Logger.h"
#include "RequestEnvelope.h"

using backend::RequestEnvelope;

// Creates, lists, revokes and e-mails temporary QuickShare links with the same RequestEnvelope and
// post pattern as the project requests. Listing and revoking reuse handleListResponse and
// handleSuccessFlagResponse, while creation and e-mail sending use their own handlers further
// down. A created link is accepted once its answer parses to a JSON object, and
// parseQuickShareResponse reads it; an e-mail send fails on a 2xx answer only when the body
// carries a false "success" flag. The log lines leave out the folder path and the share token, and
// mask the recipient address.
void BackendClient::createQuickShare (const std::string& provider, const std::string& token,
                                      const std::string& folderPath, const std::string& permissions,
                                      std::function<void (const QuickShareResponse&)> onSuccess, ErrorCallback onError)
{
    Logger::getInstance().info (redactForLog ("Creating QuickShare for folder (permissions: " + capForLog (permissions) + ")"));
    post ("/api/quickshare/create",
          RequestEnvelope (provider, token).with ("folderPath", folderPath).with ("permissions", permissions),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleQuickShareResponse (body, status, onSuccess, onError); });
}

// Active shares arrive as an array under "shares"; the QuickShareSummary instance of the list
// template is the one made in the projects file.
void BackendClient::listQuickShares (const std::string& provider, const std::string& token,
                                     ListCallback<QuickShareSummary> onSuccess, ErrorCallback onError)
{
    Logger::getInstance().info ("Listing active QuickShares");
    post ("/api/quickshare/list", RequestEnvelope (provider, token),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleListResponse<QuickShareSummary> (body, status, "shares", onSuccess, onError); });
}

// The share token travels under the key "token", apart from the sign-in token that goes into the
// envelope; revocation is judged by the "success" flag alone.
void BackendClient::revokeQuickShare (const std::string& provider, const std::string& token,
                                      const std::string& shareToken, FlagCallback onSuccess, ErrorCallback onError)
{
    Logger::getInstance().info ("Revoking QuickShare");
    post ("/api/quickshare/revoke", RequestEnvelope (provider, token).with ("token", shareToken),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleSuccessFlagResponse (body, status, onSuccess, onError); });
}

// The recipient address is sent as given but logged masked and capped;
// handleQuickShareEmailResponse judges the answer instead of the plain flag handler, so a missing
// flag counts as sent.
void BackendClient::sendQuickShareEmail (const std::string& provider, const std::string& token,
                                         const std::string& shareToken, const std::string& recipientEmail,
                                         FlagCallback onSuccess, ErrorCallback onError)
{
    Logger::getInstance().info ("Sending QuickShare email to: " + capForLog (backend::maskEmailForLog (recipientEmail)));
    post ("/api/quickshare/send-email",
          RequestEnvelope (provider, token).with ("token", shareToken).with ("recipientEmail", recipientEmail),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleQuickShareEmailResponse (body, status, onSuccess, onError); });
}

//==============================================================================
void BackendClient::handleQuickShareResponse (const juce::String& body, int statusCode,
                                              const std::function<void (const QuickShareResponse&)>& onSuccess,
                                              const ErrorCallback& onError)
{
    // A failure status never reaches the JSON checks: parseErrorResponse turns the body into the
    // error.
    if (! backend::isSuccessStatus (statusCode))
    {
        onError (parseErrorResponse (body, statusCode));
        return;
    }

    const auto answer = backend::json::parse (body);
    if (! backend::json::isObject (answer))
    {
        onError ({ backend::invalidJsonText, statusCode });
        return;
    }

    // Any JSON object is accepted here; parseQuickShareResponse reads the fields itself, with no
    // check at this point that a link or an expiry is present.
    const auto link = parseQuickShareResponse (answer);
    // Only expiresAt of the parsed link is logged, capped and then redacted.
    Logger::getInstance().info ("QuickShare created, expires at: " + redactForLog (capForLog (link.expiresAt)));
    onSuccess (link);
}

void BackendClient::handleQuickShareEmailResponse (const juce::String& body, int statusCode,
                                                   const FlagCallback& onSuccess, const ErrorCallback& onError)
{
    if (! backend::isSuccessStatus (statusCode))
    {
        onError (parseErrorResponse (body, statusCode));
        return;
    }

    // The backend answers 2xx with "success": false when it did not send the
    // mail (a refused address, a mail service down): that is no success. A
    // body without the flag, or none at all, still counts as sent.
    const auto answer = backend::json::parse (body);
    // has must come first so that a missing key counts as sent, whatever flag would return for it:
    // {"success": false} fails, while {} and {"success": true} both succeed.
    if (backend::json::has (answer, "success") && ! backend::json::flag (answer, "success"))
    {
        // refusalInAnswer gets the parsed answer, the status and a fixed sentence, and the error
        // it builds goes to onError.
        onError (backend::refusalInAnswer (answer, statusCode, "The QuickShare e-mail could not be sent"));
        return;
    }

    // onSuccess only ever receives true here, since every refusal has already gone to onError.
    onSuccess (true);
}
