#pragma once

#include "BackendRecords.h"

#include <functional>
#include <memory>
#include <string>

class BackendClient;

/** The two backend calls a session start makes: the user's initialisation
    and the resend of the verification e-mail. The real one goes through the
    editor's BackendClient; the session's transition tests answer them
    themselves.

    Message thread. Exactly one callback runs, later, on the message thread,
    or none when the backend is gone first. */
class SessionBackend
{
public:
    virtual ~SessionBackend() = default;

    virtual void initializeUser (const std::string& provider, const std::string& token, const std::string& email,
                                 std::function<void (const backend::InitializeResponse&)> onSuccess,
                                 std::function<void (const backend::ErrorResponse&)> onError) = 0;

    virtual void sendVerificationEmail (const std::string& provider, const std::string& token,
                                        const std::string& userId, const std::string& email,
                                        std::function<void (bool sent)> onSuccess,
                                        std::function<void (const backend::ErrorResponse&)> onError) = 0;

    /** Both calls through client, with an empty display name. */
    static std::shared_ptr<SessionBackend> over (std::shared_ptr<BackendClient> client);
};
