// Takes the process's shared providers twice, the way two editors do, and
// leaves them to be destroyed when the process ends, so a test can read the
// whole log the process leaves behind. Its threads are drained first, as
// the module's exit entry point drains them before the module goes.

#include "ModuleThreads.h"
#include "SharedOAuthManagers.h"

#include <chrono>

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

    if (backend::ModuleThreads::getInstance().drain (std::chrono::seconds (20)) != 0)
        return 2;
    return allThere && shared && rightProviders ? 0 : 1;
}
