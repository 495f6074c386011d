#include "ProjectDialogsHost.h"

#include "DisplayText.h"

namespace pages
{
juce::String shown (const std::string& serverText)
{
    return juce::String::fromUTF8 (listing::cleanForDisplay (serverText).c_str());
}

BackendClient::ErrorCallback errorBox (const ProjectDialogsContext& context, const juce::String& title)
{
    return postedWhileAlive<BackendClient::ErrorResponse> (context.alive,
        [dialogs = context.dialogs, title] (const BackendClient::ErrorResponse& error)
        {
            dialogs->showMessage (ui::DialogService::Icon::warning, title, shown (error.message));
        });
}

BackendClient::FlagCallback succeededOrBox (const ProjectDialogsContext& context, const juce::String& title,
                                            std::function<void()> done)
{
    return postedWhileAlive<bool> (context.alive, [dialogs = context.dialogs, title, done = std::move (done)] (bool success)
    {
        if (success)
            done();
        else
            dialogs->showMessage (ui::DialogService::Icon::warning, title,
                                  "The server did not confirm the change. Please try again.");
    });
}
} // namespace pages
