#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

/** Every box the session start and logout show, and the one page they open in
    the browser, go through this service, so tests can answer them. The real
    one (forThisUser) shows the GUI framework's alert windows.

    Message thread only. onDismissed is called at most once, on the message
    thread, with the index of the clicked button in Box::buttons, or 0 when the
    box was closed otherwise. */
class SessionDialogs
{
public:
    enum class Icon { information, warning };

    struct Box
    {
        Icon icon = Icon::information;
        std::string title;
        std::string message;
        std::vector<std::string> buttons { "OK" };
    };

    virtual ~SessionDialogs() = default;

    virtual void show (const Box& box, std::function<void (int buttonIndex)> onDismissed) = 0;
    virtual void openInBrowser (const std::string& url) = 0;

    /** Alert windows without keyboard shortcuts, deleted when dismissed, and
        the user's default browser. */
    static std::shared_ptr<SessionDialogs> forThisUser();
};
