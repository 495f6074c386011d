#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace filemanager
{
/** Every question, message box and file chooser of the Files page and its
    upload pipeline goes through one of these, so that tests can answer them
    without a window. Message thread only; every answer arrives later on the
    message thread, or never when the service is destroyed first. */
class DialogService
{
public:
    enum class Icon { info, warning, question };

    /** One button of a question and the result it gives; 0 is kept for cancel. */
    struct Button
    {
        juce::String text;
        int result = 0;
    };

    virtual ~DialogService() = default;

    /** An asynchronous message box with one "OK" button. */
    virtual void showMessage (Icon icon, const juce::String& title, const juce::String& message) = 0;

    /** A modal question; onResult gets the chosen button's result, 0 when the
        dialog was closed. */
    virtual void askChoice (Icon icon, const juce::String& title, const juce::String& message,
                            const std::vector<Button>& buttons, std::function<void (int)> onResult) = 0;

    /** Files to open (several allowed); an empty array when cancelled. */
    virtual void chooseFilesToOpen (const juce::String& title, const juce::File& startFolder,
                                    std::function<void (const juce::Array<juce::File>&)> onChosen) = 0;

    /** A file to save to; a default juce::File when cancelled. */
    virtual void chooseFileToSave (const juce::String& title, const juce::File& suggested,
                                   std::function<void (const juce::File&)> onChosen) = 0;
};

/** The JUCE windows: AlertWindow for messages and questions, FileChooser for
    the choosers. Callbacks that arrive after this object is gone are dropped. */
/** Alert windows and file choosers of JUCE. The windows it opened and that
    are still open close with it: none outlives the page that asked. */
class JuceDialogService final : public DialogService
{
public:
    JuceDialogService();
    ~JuceDialogService() override;

    void showMessage (Icon icon, const juce::String& title, const juce::String& message) override;
    void askChoice (Icon icon, const juce::String& title, const juce::String& message,
                    const std::vector<Button>& buttons, std::function<void (int)> onResult) override;
    void chooseFilesToOpen (const juce::String& title, const juce::File& startFolder,
                            std::function<void (const juce::Array<juce::File>&)> onChosen) override;
    void chooseFileToSave (const juce::String& title, const juce::File& suggested,
                           std::function<void (const juce::File&)> onChosen) override;

private:
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    std::unique_ptr<juce::FileChooser> chooser;
    std::vector<juce::Component::SafePointer<juce::AlertWindow>> openWindows;

    void open (juce::AlertWindow* window, std::function<void (int)> onResult);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceDialogService)
};
} // namespace filemanager
