/*
 * Shows JUCE alert windows and file choosers for the Files page and hands each answer to a
 * callback on the message thread. Every callback captures a shared alive flag that the destructor
 * lowers, so answers arriving after the service is gone are dropped. Alert windows are tracked by
 * SafePointer so that the destructor can delete those still open. A single FileChooser member
 * holds the current chooser, and starting another one replaces it.
 */
#include "DialogService.h"

#include <algorithm>

namespace filemanager
{
namespace
{
juce::MessageBoxIconType toJuceIcon (DialogService::Icon icon)
{
    switch (icon)
    {
        case DialogService::Icon::info:     return juce::MessageBoxIconType::InfoIcon;
        case DialogService::Icon::warning:  return juce::MessageBoxIconType::WarningIcon;
        case DialogService::Icon::question: return juce::MessageBoxIconType::QuestionIcon;
    }
    // Reached only for a value outside the enum's three cases.
    return juce::MessageBoxIconType::NoIcon;
}
} // namespace

JuceDialogService::JuceDialogService() = default;

JuceDialogService::~JuceDialogService()
{
    // The flag is shared with every pending callback, so it outlives this object and those
    // callbacks can still read it.
    alive->store (false);

    // Deleting a modal window cancels its modal state; its callback then
    // finds the flag down.
    for (auto& window : openWindows)
        delete window.getComponent();
}

void JuceDialogService::open (juce::AlertWindow* window, std::function<void (int)> onResult)
{
    // Windows that already closed deleted themselves, leaving null SafePointers; pruning them
    // keeps the list from growing with each dialog.
    openWindows.erase (std::remove_if (openWindows.begin(), openWindows.end(),
                                       [] (const auto& w) { return w == nullptr; }),
                       openWindows.end());
    openWindows.emplace_back (window);

    // The window deletes itself when it closes (the last argument below).
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [flag = alive, onResult = std::move (onResult)] (int result)
                                 {
                                     // onResult may be empty, as showMessage passes {}.
                                     if (flag->load() && onResult)
                                         onResult (result);
                                 }),
                             true);
}

void JuceDialogService::showMessage (Icon icon, const juce::String& title, const juce::String& message)
{
    auto* window = new juce::AlertWindow (title, message, toJuceIcon (icon));
    // Return and Escape both press OK, which gives result 0.
    window->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    open (window, {});
}

void JuceDialogService::askChoice (Icon icon, const juce::String& title, const juce::String& message,
                                   const std::vector<Button>& buttons, std::function<void (int)> onResult)
{
    auto* window = new juce::AlertWindow (title, message, toJuceIcon (icon));

    // Buttons appear in the given order, with no shortcut keys.
    for (const auto& button : buttons)
        window->addButton (button.text, button.result);

    open (window, std::move (onResult));
}

void JuceDialogService::chooseFilesToOpen (const juce::String& title, const juce::File& startFolder,
                                           std::function<void (const juce::Array<juce::File>&)> onChosen)
{
    // Kept as a member because launchAsync needs the chooser alive until it answers; a new request
    // replaces and destroys any chooser still held.
    chooser = std::make_unique<juce::FileChooser> (title, startFolder);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectMultipleItems,
                          [flag = alive, onChosen = std::move (onChosen)] (const juce::FileChooser& fc)
                          {
                              if (flag->load() && onChosen)
                                  onChosen (fc.getResults());
                          });
}

void JuceDialogService::chooseFileToSave (const juce::String& title, const juce::File& suggested,
                                          std::function<void (const juce::File&)> onChosen)
{
    chooser = std::make_unique<juce::FileChooser> (title, suggested);
    // warnAboutOverwriting makes the chooser itself ask before an existing file is picked.
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [flag = alive, onChosen = std::move (onChosen)] (const juce::FileChooser& fc)
                          {
                              if (flag->load() && onChosen)
                                  onChosen (fc.getResult());
                          });
}
} // namespace filemanager
