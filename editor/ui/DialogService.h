#pragma once

// The one rule a form that asks for the typed word DELETE is read with.
#include "TypedConfirmation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ui
{
/** Every question, message box, form, panel window, file chooser and link
    that the editor and its pages open goes through one of these, so that
    tests can answer them without a window. The editor owns one and hands it
    to its pages.

    Message thread only. Every answer arrives later on the message thread, or
    never when the service is destroyed or closeAll() ran first. */
class DialogService
{
public:
    enum class Icon { none, info, warning, question };

    /** One button, the result it gives (0 is kept for cancel) and an
        optional keyboard shortcut. */
    struct Button
    {
        juce::String text;
        int result = 0;
        juce::KeyPress shortcut = {};
    };

    /** A text field of a form, looked up by name in the answer. */
    struct TextField
    {
        juce::String name;
        juce::String initialText;
        juce::String label;
        bool takesFocus = false;   // given the keyboard focus shortly after the form opens
    };

    /** A drop-down list of a form, looked up by name in the answer. */
    struct ChoiceField
    {
        juce::String name;
        juce::StringArray items;
        int selectedIndex = 0;
        juce::String label;
    };

    /** A modal question with optionally one component of the caller's (a
        member list, say) under its message, then text fields and lists, then
        its buttons. The service keeps that component alive until the form
        has closed. */
    struct Form
    {
        Icon icon = Icon::none;
        juce::String title, message;
        std::vector<TextField> textFields;
        std::vector<ChoiceField> choiceFields;
        std::shared_ptr<juce::Component> extra;
        std::vector<Button> buttons;
    };

    /** Names an open form, so that its owner can close it. 0 names none. */
    using FormId = int;

    /** The clicked button's result (0 when the form was closed) and what the
        fields held at that moment. */
    struct FormAnswer
    {
        int result = 0;
        std::map<juce::String, juce::String> texts;
        std::map<juce::String, int> choices;

        juce::String text (const juce::String& name) const;
        int choice (const juce::String& name) const;   // -1 when there is no such list
    };

    virtual ~DialogService() = default;

    /** An asynchronous message box with one "OK" button. */
    virtual void showMessage (Icon icon, const juce::String& title, const juce::String& message) = 0;

    /** A modal question; onResult gets the chosen button's result, 0 when the
        dialog was closed. */
    virtual void askChoice (Icon icon, const juce::String& title, const juce::String& message,
                            const std::vector<Button>& buttons, std::function<void (int)> onResult) = 0;

    /** A modal form; onAnswer gets the button's result and the fields. */
    virtual FormId askForm (const Form& form, std::function<void (const FormAnswer&)> onAnswer) = 0;

    /** Closes the form if it is still open; its onAnswer never runs. */
    virtual void closeForm (FormId id) = 0;

    /** Files to open (several allowed); an empty array when cancelled. */
    virtual void chooseFilesToOpen (const juce::String& title, const juce::File& startFolder,
                                    std::function<void (const juce::Array<juce::File>&)> onChosen) = 0;

    /** A file to save to; a default juce::File when cancelled. */
    virtual void chooseFileToSave (const juce::String& title, const juce::File& suggested,
                                   std::function<void (const juce::File&)> onChosen) = 0;

    /** Opens an address in the user's default browser. */
    virtual void openUrl (const juce::String& url) = 0;

    /** Closes every window this service opened that is still open; their
        callbacks never run. */
    virtual void closeAll() = 0;
};

/** The GUI framework's windows: alert windows for messages, questions and
    forms, file choosers, the default browser. The
    windows it opened and that are still open close with it, so none outlives
    its owner or swallows the clicks of a later editor. */
class JuceDialogService final : public DialogService
{
public:
    JuceDialogService();
    ~JuceDialogService() override;

    void showMessage (Icon icon, const juce::String& title, const juce::String& message) override;
    void askChoice (Icon icon, const juce::String& title, const juce::String& message,
                    const std::vector<Button>& buttons, std::function<void (int)> onResult) override;
    FormId askForm (const Form& form, std::function<void (const FormAnswer&)> onAnswer) override;
    void closeForm (FormId id) override;
    void chooseFilesToOpen (const juce::String& title, const juce::File& startFolder,
                            std::function<void (const juce::Array<juce::File>&)> onChosen) override;
    void chooseFileToSave (const juce::String& title, const juce::File& suggested,
                           std::function<void (const juce::File&)> onChosen) override;
    void openUrl (const juce::String& url) override;
    void closeAll() override;

    /** Windows opened and not yet closed (tests). */
    int getNumOpenWindows() const;

private:
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    std::unique_ptr<juce::FileChooser> chooser;
    /** A window still open and the flag its callback reads: lowered when
        the service closes it, since a deleted modal window still calls back.
        A form's delayed focus grab lives as long as its entry. */
    struct OpenWindow
    {
        juce::Component::SafePointer<juce::AlertWindow> window;
        std::shared_ptr<std::atomic<bool>> answerable;
        std::unique_ptr<juce::Timer> focusGrab;
    };

    std::map<FormId, OpenWindow> openWindows;
    FormId lastId = 0;

    FormId open (juce::AlertWindow* window, std::function<void (int)> onResult);
    void forgetClosedWindows();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceDialogService)
};
} // namespace ui
