/*
 * Adapts BackendClient to SessionBackend. over() wraps a shared client in a private implementation
 * whose two calls forward straight to it, passing both callbacks through unchanged.
 */
#include "SessionBackend.h"

#include "BackendClient.h"

namespace
{
class ClientSessionBackend final : public SessionBackend
{
public:
    explicit ClientSessionBackend (std::shared_ptr<BackendClient> c) : client (std::move (c)) {}

    void initializeUser (const std::string& provider, const std::string& token, const std::string& email,
                         std::function<void (const backend::InitializeResponse&)> onSuccess,
                         std::function<void (const backend::ErrorResponse&)> onError) override
    {
        client->initializeUser (provider, token, email, {}, std::move (onSuccess), std::move (onError));
    }

    void sendVerificationEmail (const std::string& provider, const std::string& token,
                                const std::string& userId, const std::string& email,
                                std::function<void (bool)> onSuccess,
                                std::function<void (const backend::ErrorResponse&)> onError) override
    {
        client->sendVerificationEmail (provider, token, userId, email, {}, std::move (onSuccess), std::move (onError));
    }

private:
    // Shared ownership keeps the client alive for as long as this backend, even after other
    // holders drop it.
    const std::shared_ptr<BackendClient> client;
};
} // namespace

// Returns the base type, so the controller depends only on SessionBackend and tests can hand in
// their own implementation instead.
std::shared_ptr<SessionBackend> SessionBackend::over (std::shared_ptr<BackendClient> client)
{
    return std::make_shared<ClientSessionBackend> (std::move (client));
}
