#pragma once

#include "DialogService.h"
#include "PageServices.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

/** Records every dialog a page asks for and holds its callback until the
    test answers it, so a test can answer late, after the page went, or not
    at all. Opened addresses are recorded, never opened. */
class HeldDialogs final : public ui::DialogService
{
public:
    enum class Kind { message, choice, form };

    struct Request
    {
        Kind kind;
        Icon icon = Icon::none;
        juce::String title, message;
        std::vector<Button> buttons;
        Form form;
        std::function<void (int)> onResult;
        std::function<void (const FormAnswer&)> onAnswer;
        bool answered = false;
    };

    std::vector<Request> requests;
    std::vector<juce::String> openedUrls;

    void showMessage (Icon icon, const juce::String& title, const juce::String& message) override
    {
        requests.push_back ({ Kind::message, icon, title, message, {}, {}, {}, {}, true });
    }

    void askChoice (Icon icon, const juce::String& title, const juce::String& message,
                    const std::vector<Button>& buttons, std::function<void (int)> onResult) override
    {
        requests.push_back ({ Kind::choice, icon, title, message, buttons, {}, std::move (onResult), {}, false });
    }

    FormId askForm (const Form& form, std::function<void (const FormAnswer&)> onAnswer) override
    {
        requests.push_back ({ Kind::form, form.icon, form.title, form.message, form.buttons, form, {}, std::move (onAnswer), false });
        return static_cast<FormId> (requests.size());
    }

    void closeForm (FormId) override {}

    void chooseFilesToOpen (const juce::String&, const juce::File&,
                            std::function<void (const juce::Array<juce::File>&)>) override
    {
        ADD_FAILURE() << "no file chooser is expected here";
    }

    void chooseFileToSave (const juce::String&, const juce::File&, std::function<void (const juce::File&)>) override
    {
        ADD_FAILURE() << "no file chooser is expected here";
    }

    void openUrl (const juce::String& url) override { openedUrls.push_back (url); }
    void closeAll() override {}

    //==============================================================================
    /** The titles of everything asked or shown, in order. */
    std::vector<juce::String> titles() const
    {
        std::vector<juce::String> result;
        for (const auto& request : requests)
            result.push_back (request.title);
        return result;
    }

    const Request* find (const juce::String& title) const
    {
        for (const auto& request : requests)
            if (request.title == title)
                return &request;
        return nullptr;
    }

    /** Answers the open question titled so with result and, for a form, the
        given field contents. Fails the test when there is none. */
    void answer (const juce::String& title, int result, std::map<juce::String, juce::String> texts = {},
                 std::map<juce::String, int> choices = {})
    {
        for (auto& request : requests)
        {
            if (request.title != title || request.answered || request.kind == Kind::message)
                continue;

            request.answered = true;
            if (request.kind == Kind::choice)
            {
                if (request.onResult)
                    request.onResult (result);
            }
            else if (request.onAnswer)
            {
                FormAnswer formAnswer;
                formAnswer.result = result;
                formAnswer.texts = std::move (texts);
                formAnswer.choices = std::move (choices);
                request.onAnswer (formAnswer);
            }
            return;
        }
        ADD_FAILURE() << "nothing open titled " << title;
    }
};

/** Services over these dialogs and this backend client (none by default). */
inline PageServices servicesWith (std::shared_ptr<ui::DialogService> dialogs,
                                  std::shared_ptr<BackendClient> backend = nullptr)
{
    PageServices services;
    services.backend = std::move (backend);
    services.dialogs = std::move (dialogs);
    return services;
}
