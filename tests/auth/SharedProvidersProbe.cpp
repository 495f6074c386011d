// Takes the process's shared providers twice, the way two editors do, and
// leaves them to be destroyed when the process ends, so a test can read the
// whole log the process leaves behind. Its threads are drained first, as
// the module's exit entry point drains them before the module goes.
//
// With --exit-while-the-discord-secret-loads it ends as a host that exits
// without the module's exit entry point, while the Discord provider's secret
// load is held in a store call: the providers go with the statics, where no
// provider's end may wait for it. The store call is let go by an exit
// handler registered before the providers were made, so it runs after they
// have gone.

#include "DiscordClientSecret.h"
#include "FakeCredentialStore.h"
#include "ModuleThreads.h"
#include "SharedOAuthManagers.h"

#include <chrono>
#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    const bool exitWhileTheSecretLoads = argc > 1 && std::string (argv[1]) == "--exit-while-the-discord-secret-loads";
    if (exitWhileTheSecretLoads)
    {
        fakestore::holdEvery (fakestore::Operation::read, auth::discordClientSecretCredential);
        std::atexit ([]
        {
            fakestore::release();
            fakestore::waitUntilHeld (0);
        });
    }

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

    if (exitWhileTheSecretLoads)
    {
        if (! fakestore::waitUntilHeld (1))
            return 3;
    }
    else if (backend::ModuleThreads::getInstance().drain (std::chrono::seconds (20)) != 0)
    {
        return 2;
    }
    return allThere && shared && rightProviders ? 0 : 1;
}
