/*
 * Supplies the real SessionDialogs. show builds a framework alert window with one button per label
 * and runs it modally. openInBrowser hands the URL to the default browser. forThisUser makes a
 * fresh instance on each call.
 */
#include "SessionDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class AlertWindowDialogs final : public SessionDialogs
{
public:
    // Button i returns i, so with the default single "OK" button a click and a close both report
    // 0.
    void show (const Box& box, std::function<void (int)> onDismissed) override
    {
        JUCE_ASSERT_MESSAGE_THREAD

        const auto icon = box.icon == Icon::warning ? juce::MessageBoxIconType::WarningIcon
                                                    : juce::MessageBoxIconType::InfoIcon;
        auto window = std::make_unique<juce::AlertWindow> (juce::String (box.title), juce::String (box.message), icon);

        // Each button returns its own index; closing the window returns 0.
        for (std::size_t i = 0; i < box.buttons.size(); ++i)
            window->addButton (juce::String (box.buttons[i]), static_cast<int> (i));

        // onDismissed is copied into the callback and tested when the box is dismissed, so a
        // caller may pass an empty function.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([onDismissed] (int result)
        {
            if (onDismissed)
                onDismissed (result);
        }), true);

        // The modal state deletes the window when it is dismissed.
        window.release();
    }

    void openInBrowser (const std::string& url) override
    {
        juce::URL (juce::String (url)).launchInDefaultBrowser();
    }
};
} // namespace

std::shared_ptr<SessionDialogs> SessionDialogs::forThisUser()
{
    return std::make_shared<AlertWindowDialogs>();
}
