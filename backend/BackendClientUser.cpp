// User, account and subscription endpoints.

#include "BackendClient.h"

#include "ErrorText.h"
#include "JsonFields.h"
#include "LogRedaction.h"
#include "LogText.h"
#include "Logger.h"
#include "PluginVersion.h"
#include "RequestEnvelope.h"

using backend::RequestEnvelope;

using quillmere::pluginVersion;

// Sends the user, verification, account-deletion and subscription requests with the
// RequestEnvelope and post pattern and interprets their answers. handleObjectResponse, a template
// defined here and also called by the storage handlers, checks the status, requires a JSON object,
// parses it with the function it is given, logs the result and then calls onSuccess; for that
// reason its instantiations for the storage response types also live in this file. Failure
// statuses here go through shortErrorRule and are logged as errors, except in handleUrlResponse,
// which uses parseErrorResponse and logs nothing. Account deletion reports through two plain
// callbacks, one taking a flag and message, the other a status and message.
void BackendClient::initializeUser (const std::string& provider, const std::string& token,
                                    const std::string& email, const std::string& displayName,
                                    std::function<void (const InitializeResponse&)> onSuccess, ErrorCallback onError)
{
    Logger::getInstance().info ("Initializing user with provider: " + redactForLog (provider));

    // pluginVersion goes out with each initialization, next to the e-mail and display name.
    post ("/api/user/initialize",
          RequestEnvelope (provider, token)
              .with ("email", email)
              .with ("displayName", displayName)
              .with ("pluginVersion", pluginVersion),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleInitializeResponse (body, status, onSuccess, onError); });
}

void BackendClient::sendVerificationEmail (const std::string& provider, const std::string& token,
                                           const std::string& userId, const std::string& email,
                                           const std::string& displayName,
                                           FlagCallback onSuccess, ErrorCallback onError)
{
    // userId, email and displayName are all sent; the log shows only the masked, capped address.
    Logger::getInstance().info ("Sending verification email to: " + capForLog (backend::maskEmailForLog (email)));

    post ("/api/user/send-verification",
          RequestEnvelope (provider, token)
              .with ("userId", userId)
              .with ("email", email)
              .with ("displayName", displayName),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleVerificationResponse (body, status, onSuccess, onError); });
}

// The callbacks are plain std::function types here: onSuccess takes a flag and the backend's
// message, and onError a status code and a message instead of an error record.
void BackendClient::deleteAccount (const std::string& provider, const std::string& token,
                                   std::function<void (bool, const std::string&)> onSuccess,
                                   std::function<void (int, const std::string&)> onError)
{
    Logger::getInstance().info ("Deleting user account");

    post ("/api/user/delete",
          RequestEnvelope (provider, token),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleDeleteAccountResponse (body, status, onSuccess, onError); });
}

void BackendClient::createCheckout (const std::string& provider, const std::string& token, const std::string& tier,
                                    UrlCallback onSuccess, ErrorCallback onError)
{
    // The tier is logged through redactForLog without capping; the answer yields the URL under
    // "checkoutUrl".
    Logger::getInstance().info ("Creating checkout for tier: " + redactForLog (tier));

    post ("/api/subscription/checkout",
          RequestEnvelope (provider, token).with ("tier", tier),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleUrlResponse (body, status, "checkoutUrl", onSuccess, onError); });
}

void BackendClient::getBillingPortal (const std::string& provider, const std::string& token,
                                      UrlCallback onSuccess, ErrorCallback onError)
{
    Logger::getInstance().info ("Getting billing portal URL");

    // Handled like createCheckout, with the URL read from "portalUrl".
    post ("/api/subscription/portal",
          RequestEnvelope (provider, token),
          [onSuccess = std::move (onSuccess), onError = std::move (onError)] (const juce::String& body, int status)
          { handleUrlResponse (body, status, "portalUrl", onSuccess, onError); });
}

//==============================================================================
template <typename Response>
void BackendClient::handleObjectResponse (const juce::String& body, int statusCode, const char* failureLog,
                                          Response (*parse) (const juce::var&),
                                          std::string (*successLog) (const Response&),
                                          const std::function<void (const Response&)>& onSuccess,
                                          const ErrorCallback& onError)
{
    if (! backend::isSuccessStatus (statusCode))
    {
        // shortErrorRule builds the error here instead of parseErrorResponse, and the failure log
        // puts failureLog before the capped, redacted message, while onError gets the same error.
        const auto error = backend::shortErrorRule (body, statusCode);
        Logger::getInstance().error (failureLog + redactForLog (capForLog (error.message)));
        onError (error);
        return;
    }

    const auto answer = backend::json::parse (body);
    // A 2xx body that is not a JSON object is an error, so parse only ever sees an object.
    if (! backend::json::isObject (answer))
    {
        onError ({ backend::invalidJsonText, statusCode });
        return;
    }

    const auto response = parse (answer);
    // The parsed response is logged through successLog first and only then passed to onSuccess.
    Logger::getInstance().info (successLog (response));
    onSuccess (response);
}

// The template is defined only in this file, yet the storage handlers call it with
// SasTokenResponse and UsageUpdateResponse, so each type it is used with must be instantiated here
// for those calls to link.
template void BackendClient::handleObjectResponse<BackendClient::InitializeResponse> (
    const juce::String&, int, const char*, InitializeResponse (*) (const juce::var&),
    std::string (*) (const InitializeResponse&), const std::function<void (const InitializeResponse&)>&,
    const ErrorCallback&);
template void BackendClient::handleObjectResponse<BackendClient::SasTokenResponse> (
    const juce::String&, int, const char*, SasTokenResponse (*) (const juce::var&),
    std::string (*) (const SasTokenResponse&), const std::function<void (const SasTokenResponse&)>&,
    const ErrorCallback&);
template void BackendClient::handleObjectResponse<BackendClient::UsageUpdateResponse> (
    const juce::String&, int, const char*, UsageUpdateResponse (*) (const juce::var&),
    std::string (*) (const UsageUpdateResponse&), const std::function<void (const UsageUpdateResponse&)>&,
    const ErrorCallback&);

void BackendClient::handleInitializeResponse (const juce::String& body, int statusCode,
                                              const std::function<void (const InitializeResponse&)>& onSuccess,
                                              const ErrorCallback& onError)
{
    // The captureless lambda converts to the successLog function pointer and logs the new user's
    // id, capped and redacted.
    handleObjectResponse<InitializeResponse> (
        body, statusCode, "User initialization failed: ", parseInitializeResponse,
        [] (const InitializeResponse& r) { return "User initialized successfully: " + redactForLog (capForLog (r.userId)); },
        onSuccess, onError);
}

void BackendClient::handleVerificationResponse (const juce::String& body, int statusCode,
                                                const FlagCallback& onSuccess, const ErrorCallback& onError)
{
    // Only the status decides: a 2xx counts as sent without the body being read, unlike
    // handleQuickShareEmailResponse, which checks the "success" flag.
    if (! backend::isSuccessStatus (statusCode))
    {
        const auto error = backend::shortErrorRule (body, statusCode);
        Logger::getInstance().error ("Failed to send verification email: " + redactForLog (capForLog (error.message)));
        onError (error);
        return;
    }

    Logger::getInstance().info ("Verification email sent successfully");
    onSuccess (true);
}

void BackendClient::handleDeleteAccountResponse (const juce::String& body, int statusCode,
                                                 const std::function<void (bool, const std::string&)>& onSuccess,
                                                 const std::function<void (int, const std::string&)>& onError)
{
    if (! backend::isSuccessStatus (statusCode))
    {
        const auto error = backend::shortErrorRule (body, statusCode);
        Logger::getInstance().error ("Failed to delete account: " + redactForLog (capForLog (error.message)));
        // The error is split into its status code and message to fit the two-argument onError.
        onError (error.statusCode, error.message);
        return;
    }

    const auto answer = backend::json::parse (body);
    if (! backend::json::isObject (answer))
    {
        // A non-object 2xx body reports that success status together with invalidJsonText.
        onError (statusCode, backend::invalidJsonText);
        return;
    }

    // A 2xx alone does not mean the account is gone: the backend may answer
    // "success": false with its reason, and the user must not be told (nor
    // the local data wiped as if) it was deleted.
    if (! backend::json::flag (answer, "success"))
    {
        const auto refusal = backend::refusalInAnswer (answer, statusCode, "The account could not be deleted");
        Logger::getInstance().error ("Failed to delete account: " + redactForLog (refusal.message));
        // The refusal's own status and message are logged, then passed on split, just as for a
        // failure status.
        onError (refusal.statusCode, refusal.message);
        return;
    }

    // The message defaults to "Account deleted" and is capped before it reaches onSuccess, which
    // only ever gets true here.
    const auto message = backend::capServerText (backend::json::text (answer, "message", "Account deleted"));
    Logger::getInstance().info ("Account deleted successfully");
    onSuccess (true, message);
}

void BackendClient::handleUrlResponse (const juce::String& body, int statusCode, const char* urlKey,
                                       const UrlCallback& onSuccess, const ErrorCallback& onError)
{
    if (! backend::isSuccessStatus (statusCode))
    {
        onError (parseErrorResponse (body, statusCode));
        return;
    }

    // There is no object or key check: onSuccess gets whatever json::text reads under urlKey, even
    // from a body that did not parse, so a 2xx answer without a URL never reaches onError.
    onSuccess (backend::json::text (backend::json::parse (body), urlKey));
}
