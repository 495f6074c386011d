#pragma once

#include "DialogService.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/** A dialog service for the page tests: records every window it was asked
    to open and keeps questions and forms open until the test answers them;
    the answer arrives later on the message loop, as a modal window's does.
    Message thread only. */
class ScriptedDialogs final : public ui::DialogService
{
public:
    enum class Kind { message, choice, form };

    struct Shown
    {
        Kind kind = Kind::message;
        Icon icon = Icon::none;
        juce::String title, message;
        Form form;                  // the buttons of every kind, the fields of a form
        FormId id = 0;
        bool open = false;          // a question or form not yet answered or closed
        bool closedByOwner = false; // closeForm or closeAll ran on it
        bool taken = false;         // handed to the test by waitFor already
        std::function<void (const FormAnswer&)> onAnswer;

        juce::StringArray buttonTexts() const
        {
            juce::StringArray texts;
            for (const auto& b : form.buttons)
                texts.add (b.text);
            return texts;
        }

        template <typename ComponentType>
        ComponentType* extraAs() const { return dynamic_cast<ComponentType*> (form.extra.get()); }
    };

    std::vector<std::shared_ptr<Shown>> shown;

    ~ScriptedDialogs() override { alive->store (false); }

    //==============================================================================
    /** Runs the message loop until a window that matches and was not handed
        out before is shown, and hands it out; null after the timeout. */
    Shown* waitFor (const std::function<bool (const Shown&)>& matches,
                    std::chrono::milliseconds timeout = std::chrono::seconds (20))
    {
        Shown* found = nullptr;
        testsupport::pumpUntil ([&]
        {
            for (auto& s : shown)
                if (! s->taken && matches (*s))
                {
                    found = s.get();
                    return true;
                }
            return false;
        }, timeout);

        if (found != nullptr)
            found->taken = true;
        return found;
    }

    Shown* waitForTitle (const juce::String& title)
    {
        return waitFor ([title] (const Shown& s) { return s.title == title; });
    }

    /** Windows with this title shown so far. */
    int count (const juce::String& title) const
    {
        return (int) std::count_if (shown.begin(), shown.end(), [&] (const auto& s) { return s->title == title; });
    }

    /** Answers an open question or form with the button of that result; the
        fields keep what the form started with unless given here. */
    void answer (Shown& window, int result, std::map<juce::String, juce::String> texts = {},
                 std::map<juce::String, int> choices = {})
    {
        ASSERT_TRUE (window.open) << "not open: " << window.title;
        window.open = false;

        FormAnswer reply;
        reply.result = result;
        for (const auto& f : window.form.textFields)
            reply.texts[f.name] = texts.count (f.name) != 0 ? texts[f.name] : f.initialText;
        for (const auto& f : window.form.choiceFields)
            reply.choices[f.name] = choices.count (f.name) != 0 ? choices[f.name] : f.selectedIndex;

        juce::MessageManager::callAsync ([flag = alive, onAnswer = window.onAnswer, reply]
        {
            if (flag->load() && onAnswer)
                onAnswer (reply);
        });
    }

    /** Answers with the button of that text. */
    void click (Shown& window, const juce::String& button, std::map<juce::String, juce::String> texts = {},
                std::map<juce::String, int> choices = {})
    {
        for (const auto& b : window.form.buttons)
            if (b.text == button)
                return answer (window, b.result, std::move (texts), std::move (choices));
        ADD_FAILURE() << "no button " << button << " on " << window.title;
    }

    //==============================================================================
    void showMessage (Icon icon, const juce::String& title, const juce::String& message) override
    {
        auto s = record (Kind::message, icon, title, message);
        s->form.buttons = { { "OK", 0 } };
    }

    void askChoice (Icon icon, const juce::String& title, const juce::String& message,
                    const std::vector<Button>& buttons, std::function<void (int)> onResult) override
    {
        auto s = record (Kind::choice, icon, title, message);
        s->form.buttons = buttons;
        s->open = true;
        s->onAnswer = [onResult] (const FormAnswer& a) { if (onResult) onResult (a.result); };
    }

    FormId askForm (const Form& form, std::function<void (const FormAnswer&)> onAnswer) override
    {
        auto s = record (Kind::form, form.icon, form.title, form.message);
        s->form = form;
        s->open = true;
        s->onAnswer = std::move (onAnswer);
        s->id = ++lastId;
        return s->id;
    }

    void closeForm (FormId id) override
    {
        for (auto& s : shown)
            if (s->id == id && s->open)
            {
                s->open = false;
                s->closedByOwner = true;
            }
    }

    void chooseFilesToOpen (const juce::String& title, const juce::File&,
                            std::function<void (const juce::Array<juce::File>&)>) override
    {
        ADD_FAILURE() << "no file chooser is expected here: " << title;
    }

    void chooseFileToSave (const juce::String& title, const juce::File&, std::function<void (const juce::File&)>) override
    {
        ADD_FAILURE() << "no file chooser is expected here: " << title;
    }

    void openUrl (const juce::String& url) override { ADD_FAILURE() << "no link is expected here: " << url; }

    void closeAll() override
    {
        for (auto& s : shown)
            if (s->open)
            {
                s->open = false;
                s->closedByOwner = true;
            }
    }

private:
    std::shared_ptr<Shown> record (Kind kind, Icon icon, const juce::String& title, const juce::String& message)
    {
        auto s = std::make_shared<Shown>();
        s->kind = kind;
        s->icon = icon;
        s->title = title;
        s->message = message;
        shown.push_back (s);
        return s;
    }

    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    FormId lastId = 0;
};
