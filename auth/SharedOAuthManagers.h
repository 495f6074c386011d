#pragma once

#include "OAuthManager.h"

#include <memory>

/** The four provider objects of the process, shared by every editor. */
struct SharedOAuthManagers
{
    std::shared_ptr<OAuthManager> googleOAuth;
    std::shared_ptr<OAuthManager> githubOAuth;
    std::shared_ptr<OAuthManager> discordOAuth;
    std::shared_ptr<OAuthManager> microsoftOAuth;
};

/** Copies of the process's providers, created on the first call in the order
    Google, GitHub, Discord, Microsoft and kept until unload, when they go in
    the reverse order. Message thread only; takes no lock. A provider whose
    construction throws is left out of this call's record and tried again on
    the next; the exception reaches the caller. */
SharedOAuthManagers getSharedOAuthManagers();

namespace auth
{
/** For an editor built without some of the shared providers: creates its own
    object for each empty pointer, Google, GitHub, Discord and Microsoft in that
    order, and logs which ones were shared and which were created. */
void createFallbackProviders (SharedOAuthManagers& providers);
} // namespace auth
