/*
 * Implements DialogService over JUCE alert windows and file choosers. open gives each window a
 * growing id and an entry in openWindows that holds a SafePointer, an answerable flag shared with
 * the modal callback, and optionally a FocusGrab. The callback forwards a result only while that
 * flag is raised, which lets closeForm and closeAll silence a window before deleting it. Windows
 * delete themselves when dismissed, and their stale entries are pruned at the next open. File
 * choosers answer through a separate alive flag that closeAll lowers and replaces.
 */
#include "DialogService.h"

#include <algorithm>

namespace ui
{
namespace
{
juce::MessageBoxIconType toJuceIcon (DialogService::Icon icon)
{
    switch (icon)
    {
        case DialogService::Icon::none:     return juce::MessageBoxIconType::NoIcon;
        case DialogService::Icon::info:     return juce::MessageBoxIconType::InfoIcon;
        case DialogService::Icon::warning:  return juce::MessageBoxIconType::WarningIcon;
        case DialogService::Icon::question: return juce::MessageBoxIconType::QuestionIcon;
    }
    // Reached only for a value outside the enum.
    return juce::MessageBoxIconType::NoIcon;
}

void addButtons (juce::AlertWindow& window, const std::vector<DialogService::Button>& buttons)
{
    for (const auto& button : buttons)
        window.addButton (button.text, button.result, button.shortcut);
}

/** Gives a form's text field the keyboard focus shortly after the form
    opens, once its window is on screen. A window the system has not shown
    yet cannot take the focus, so the grab is tried again until the field has
    it, for a few seconds at most. Owned with the form's entry, so it stops
    and goes when the form is closed or the service goes, fired or not. */
class FocusGrab final : public juce::Timer
{
public:
    FocusGrab (juce::AlertWindow& window, const juce::String& fieldName) : window (&window), fieldName (fieldName)
    {
        startTimer (intervalMs);
    }

    ~FocusGrab() override { stopTimer(); }

    void timerCallback() override
    {
        auto* w = window.getComponent();
        auto* editor = w != nullptr ? w->getTextEditor (fieldName) : nullptr;
        // Stops when the window or the field is gone, or once 50 grabs at 100 ms intervals (about
        // five seconds) have failed; the 51st tick ends it.
        if (editor == nullptr || ++attempts > maxAttempts)
        {
            stopTimer();
            return;
        }

        editor->grabKeyboardFocus();
        // With false, this checks the editor itself, not a child of it.
        if (editor->hasKeyboardFocus (false))
            stopTimer();
    }

private:
    static constexpr int intervalMs = 100;
    static constexpr int maxAttempts = 50;

    const juce::Component::SafePointer<juce::AlertWindow> window;
    const juce::String fieldName;
    int attempts = 0;
};
} // namespace

juce::String DialogService::FormAnswer::text (const juce::String& name) const
{
    const auto found = texts.find (name);
    // A name the answer lacks reads as an empty string.
    return found != texts.end() ? found->second : juce::String();
}

int DialogService::FormAnswer::choice (const juce::String& name) const
{
    const auto found = choices.find (name);
    // -1 marks a missing choice, the same value a box with nothing selected reports.
    return found != choices.end() ? found->second : -1;
}

//==============================================================================
JuceDialogService::JuceDialogService() = default;

JuceDialogService::~JuceDialogService()
{
    // Windows still open are deleted with their answers silenced, so no callback reaches a caller
    // after the service is gone.
    closeAll();
}

void JuceDialogService::forgetClosedWindows()
{
    for (auto it = openWindows.begin(); it != openWindows.end();)
        it = it->second.window == nullptr ? openWindows.erase (it) : std::next (it);
}

DialogService::FormId JuceDialogService::open (juce::AlertWindow* window, std::function<void (int)> onResult)
{
    JUCE_ASSERT_MESSAGE_THREAD
    forgetClosedWindows();

    // Ids start at 1 and only grow, so an id is not handed out twice while this service lives.
    const auto id = ++lastId;
    // The flag is shared with the modal callback, which may run after the entry is erased;
    // closeForm and closeAll clear it to silence the result.
    auto answerable = std::make_shared<std::atomic<bool>> (true);
    openWindows[id] = { window, answerable, nullptr };

    // The window deletes itself when it is dismissed (the last argument).
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [answerable, onResult = std::move (onResult)] (int result)
                                 {
                                     // An empty onResult, as showMessage passes, just drops the
                                     // result.
                                     if (answerable->load() && onResult)
                                         onResult (result);
                                 }),
                             true);
    return id;
}

void JuceDialogService::showMessage (Icon icon, const juce::String& title, const juce::String& message)
{
    auto* window = new juce::AlertWindow (title, message, toJuceIcon (icon));
    // Return and Escape both press the one OK button, giving result 0.
    window->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    open (window, {});
}

void JuceDialogService::askChoice (Icon icon, const juce::String& title, const juce::String& message,
                                   const std::vector<Button>& buttons, std::function<void (int)> onResult)
{
    auto* window = new juce::AlertWindow (title, message, toJuceIcon (icon));
    addButtons (*window, buttons);
    open (window, std::move (onResult));
}

DialogService::FormId JuceDialogService::askForm (const Form& form, std::function<void (const FormAnswer&)> onAnswer)
{
    auto* window = new juce::AlertWindow (form.title, form.message, toJuceIcon (form.icon));

    if (form.extra != nullptr)
        window->addCustomComponent (form.extra.get());

    for (const auto& field : form.textFields)
        window->addTextEditor (field.name, field.initialText, field.label);

    for (const auto& field : form.choiceFields)
    {
        window->addComboBox (field.name, field.items, field.label);
        // Selects without notification, so no change listener fires while the form is being built.
        if (auto* box = window->getComboBoxComponent (field.name))
            box->setSelectedItemIndex (field.selectedIndex, juce::dontSendNotification);
    }

    addButtons (*window, form.buttons);

    // The fields are read while the window still exists: the modal callback
    // runs before the window deletes itself.
    juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);
    // The callback holds its own copy of form, so it still knows the field names after the
    // caller's form is gone.
    const auto id = open (window, [safeWindow, form, onAnswer = std::move (onAnswer)] (int result)
    {
        FormAnswer answer;
        answer.result = result;

        if (auto* w = safeWindow.getComponent())
        {
            for (const auto& field : form.textFields)
                answer.texts[field.name] = w->getTextEditorContents (field.name);
            for (const auto& field : form.choiceFields)
                if (auto* box = w->getComboBoxComponent (field.name))
                    answer.choices[field.name] = box->getSelectedItemIndex();

            // The window does not own the caller's component: take it out
            // before the window goes.
            if (form.extra != nullptr)
                w->removeCustomComponent (w->getNumCustomComponents() - 1);
        }

        // onAnswer runs even when the window is already gone, and then only result is set, with no
        // field values.
        if (onAnswer)
            onAnswer (answer);
    });

    for (const auto& field : form.textFields)
    {
        // Only the first field asking for focus gets a grab; the break leaves the others without
        // one.
        if (field.takesFocus)
        {
            // The grab lives in the window's entry, so closeForm, closeAll or the pruning of a
            // closed window destroys it and stops its timer.
            openWindows[id].focusGrab = std::make_unique<FocusGrab> (*window, field.name);
            break;
        }
    }

    return id;
}

void JuceDialogService::closeForm (FormId id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto found = openWindows.find (id);
    if (found == openWindows.end())
        return;

    // The entry is moved out and erased first; its FocusGrab goes when entry leaves scope, after
    // the window has been deleted.
    auto entry = std::move (found->second);
    openWindows.erase (found);

    // Cleared before the deletion, so a modal callback run for the deleted window forwards
    // nothing.
    entry.answerable->store (false);
    delete entry.window.getComponent();   // cancels its modal state
}

void JuceDialogService::chooseFilesToOpen (const juce::String& title, const juce::File& startFolder,
                                           std::function<void (const juce::Array<juce::File>&)> onChosen)
{
    // Replacing the chooser destroys the previous one; only the latest chooser is kept.
    chooser = std::make_unique<juce::FileChooser> (title, startFolder);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectMultipleItems,
                          [flag = alive, onChosen = std::move (onChosen)] (const juce::FileChooser& fc)
                          {
                              // The flag copied into the callback is the one current at launch;
                              // closeAll lowers it, so a later answer from this chooser is
                              // dropped.
                              if (flag->load() && onChosen)
                                  onChosen (fc.getResults());
                          });
}

void JuceDialogService::chooseFileToSave (const juce::String& title, const juce::File& suggested,
                                          std::function<void (const juce::File&)> onChosen)
{
    chooser = std::make_unique<juce::FileChooser> (title, suggested);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [flag = alive, onChosen = std::move (onChosen)] (const juce::FileChooser& fc)
                          {
                              if (flag->load() && onChosen)
                                  onChosen (fc.getResult());
                          });
}

void JuceDialogService::openUrl (const juce::String& url)
{
    juce::URL (url).launchInDefaultBrowser();
}

void JuceDialogService::closeAll()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The chooser's callback finds its flag down; a later chooser gets a
    // new one.
    alive->store (false);
    alive = std::make_shared<std::atomic<bool>> (true);
    chooser.reset();

    auto windows = std::move (openWindows);
    // A moved-from map is valid but unspecified, so it is cleared to be sure it is empty while the
    // windows are deleted.
    openWindows.clear();

    for (auto& [id, entry] : windows)
    {
        entry.answerable->store (false);
        delete entry.window.getComponent();   // cancels its modal state
    }
}

int JuceDialogService::getNumOpenWindows() const
{
    // Counts only windows that still exist, since entries of dismissed windows linger until the
    // next open prunes them.
    return (int) std::count_if (openWindows.begin(), openWindows.end(),
                                [] (const auto& entry) { return entry.second.window != nullptr; });
}
} // namespace ui
