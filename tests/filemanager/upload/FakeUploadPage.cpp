/*
 * Gives FakePage a dialog service that writes every message and question into the page's own
 * vectors and answers each question through the page's answer function. The result is delivered
 * later on the message thread, as a modal dialog would deliver it. The page owns the service
 * through recorder and points dialogService at it in its constructor. Forms, file choosers and
 * links are each recorded as test failures.
 */
#include "FakeUploadPage.h"

#include <gtest/gtest.h>

class FakeUploadPage::Dialogs final : public ui::DialogService
{
public:
    explicit Dialogs (FakeUploadPage& p) : page (p) {}
    // Clearing the shared flag stops answers already queued by askChoice from calling onResult
    // once this service is gone.
    ~Dialogs() override { alive->store (false); }

    void showMessage (Icon icon, const juce::String& title, const juce::String& message) override
    {
        page.messages.push_back ({ icon, title, message });
    }

    void askChoice (Icon icon, const juce::String& title, const juce::String& message,
                    const std::vector<Button>& buttons, std::function<void (int)> onResult) override
    {
        Question question { icon, title, message, {} };
        for (const auto& button : buttons)
            question.buttons.add (button.text);
        page.questions.push_back (question);

        // The answer function gives a button index. An index outside the buttons, such as -1 or 2
        // with two buttons, is answered with result 0.
        const auto choice = page.answer (question);
        const auto result = choice >= 0 && choice < (int) buttons.size() ? buttons[(size_t) choice].result : 0;
        // The lambda holds its own copy of the alive pointer, so it can still check the flag after
        // Dialogs is destroyed.
        juce::MessageManager::callAsync ([flag = alive, onResult = std::move (onResult), result]
        {
            if (flag->load())
                onResult (result);
        });
    }

    FormId askForm (const Form& form, std::function<void (const FormAnswer&)>) override
    {
        ADD_FAILURE() << "no form is expected here: " << form.title;
        return 0;
    }

    void closeForm (FormId) override {}
    void chooseFilesToOpen (const juce::String&, const juce::File&, std::function<void (const juce::Array<juce::File>&)>) override
    {
        ADD_FAILURE() << "no chooser is expected here";
    }
    void chooseFileToSave (const juce::String&, const juce::File&, std::function<void (const juce::File&)>) override
    {
        ADD_FAILURE() << "no chooser is expected here";
    }
    void openUrl (const juce::String& url) override { ADD_FAILURE() << "no link is expected here: " << url; }
    void closeAll() override {}

private:
    FakeUploadPage& page;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
};

FakeUploadPage::FakeUploadPage() : recorder (std::make_unique<Dialogs> (*this))
{
    // The page keeps only a raw pointer here; recorder owns the service, which lives as long as
    // the page.
    dialogService = recorder.get();
}

FakeUploadPage::~FakeUploadPage() = default;
