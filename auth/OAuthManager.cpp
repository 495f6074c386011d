/*
 * Builds a new provider object that the caller owns, for google, microsoft, github or discord.
 */
#include "OAuthManager.h"

#include "DiscordOAuth.h"
#include "GitHubOAuth.h"
#include "GoogleOAuth.h"
#include "MicrosoftOAuth.h"

#include <stdexcept>

std::unique_ptr<OAuthManager> createOAuthManager (OAuthProvider provider)
{
    switch (provider)
    {
        case OAuthProvider::google:    return std::make_unique<GoogleOAuth>();
        case OAuthProvider::microsoft: return std::make_unique<MicrosoftOAuth>();
        case OAuthProvider::github:    return std::make_unique<GitHubOAuth>();
        case OAuthProvider::discord:   return std::make_unique<DiscordOAuth>();
        case OAuthProvider::apple:     throw std::runtime_error ("Apple OAuth not yet implemented");
        case OAuthProvider::facebook:  throw std::runtime_error ("Facebook OAuth not yet implemented");
    }

    // Reached only by a value that names no enumerator, such as a cast integer.
    throw std::runtime_error ("Unknown OAuth provider");
}
