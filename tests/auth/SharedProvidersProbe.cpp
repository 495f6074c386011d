// Takes the process's shared providers twice, the way two editors do, and
// leaves them to be destroyed when the process ends, so a test can read the
// whole log the process leaves behind.

#include "SharedOAuthManagers.h"

int main()
{
    const auto first = getSharedOAuthManagers();
    const auto second = getSharedOAuthManagers();

    const bool allThere = first.googleOAuth != nullptr && first.githubOAuth != nullptr
                       && first.discordOAuth != nullptr && first.microsoftOAuth != nullptr;
    const bool shared = first.googleOAuth == second.googleOAuth && first.githubOAuth == second.githubOAuth
                     && first.discordOAuth == second.discordOAuth && first.microsoftOAuth == second.microsoftOAuth;
    const bool rightProviders = first.googleOAuth->getProviderType() == OAuthProvider::google
                             && first.githubOAuth->getProviderType() == OAuthProvider::github
                             && first.discordOAuth->getProviderType() == OAuthProvider::discord
                             && first.microsoftOAuth->getProviderType() == OAuthProvider::microsoft;

    return allThere && shared && rightProviders ? 0 : 1;
}
