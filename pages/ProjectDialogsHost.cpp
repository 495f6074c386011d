/*
 * Helpers the page's dialogs share: shown cleans server text for display, stillShows decides
 * whether a late callback may still act, and errorBox and succeededOrBox build backend callbacks
 * on top of answerFor that end in a warning box on failure.
 */
#include "ProjectDialogsHost.h"

#include "DisplayText.h"

namespace pages
{
juce::String shown (const std::string& serverText)
{
    return juce::String::fromUTF8 (listing::cleanForDisplay (serverText).c_str());
}

// The null check on the flag comes first; all four tests must hold, so the same user who has since
// signed out fails.
bool stillShows (const ProjectDialogsContext& context, const backend::UserRef& user)
{
    // The flag is one part of the test, so no wrapper of it fits.
    return context.alive != nullptr && context.alive->load() && backend::isSignedIn (user)
        && context.host.getSignedInUser() == user;
}

BackendClient::ErrorCallback errorBox (const ProjectDialogsContext& context, const backend::UserRef& user,
                                       const juce::String& title)
{
    return answerFor<BackendClient::ErrorResponse> (context, user,
        [dialogs = context.dialogs, title] (const BackendClient::ErrorResponse& error)
        {
            dialogs->showMessage (ui::DialogService::Icon::warning, title, shown (error.message));
        });
}

BackendClient::FlagCallback succeededOrBox (const ProjectDialogsContext& context, const backend::UserRef& user,
                                            const juce::String& title, std::function<void()> done)
{
    // done is moved into the callback and runs only on true; false shows a fixed message instead
    // of server text.
    return answerFor<bool> (context, user, [dialogs = context.dialogs, title, done = std::move (done)] (bool success)
    {
        if (success)
            done();
        else
            dialogs->showMessage (ui::DialogService::Icon::warning, title,
                                  "The server did not confirm the change. Please try again.");
    });
}
} // namespace pages
