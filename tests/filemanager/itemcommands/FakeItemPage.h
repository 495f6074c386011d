/*
 * Test doubles for the item commands. FakeDialogs records every message, choice and form in shown,
 * and leaves choices and forms open until the test calls click. click builds the answer from the
 * chosen button and the form's text fields, then delivers it later on the message loop. The save
 * dialog answers the same way with saveTo. FakeItemPage hands these dialogs to FakePage. An alive
 * flag, shared with every posted answer, stops answers from reaching a FakeDialogs that has been
 * destroyed.
 */
#pragma once

#include "FakePage.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace itemtests
{
/** A dialog service that records every window and keeps questions and forms
    open until the test answers them; the answer arrives later on the message
    loop, as a modal window's does. The save dialog answers with saveTo (a
    default File: cancelled). */
class FakeDialogs final : public ui::DialogService
{
public:
    // One recorded window; shown holds shared_ptrs, so the pointers that last and waitFor return
    // stay valid as more windows are added.
    struct Shown
    {
        Icon icon = Icon::none;
        juce::String title, message;
        Form form;
        // Set only by askChoice and askForm; a plain message stays closed, so click on it fails.
        bool open = false;
        std::function<void (const FormAnswer&)> onAnswer;
    };

    std::vector<std::shared_ptr<Shown>> shown;
    juce::File saveTo;
    juce::File suggestedSaveFile;
    int saveDialogs = 0;

    ~FakeDialogs() override { alive->store (false); }

    // Searches from the newest window, so when a title repeats the latest one is returned; nullptr
    // if no window has that title.
    Shown* last (const juce::String& title)
    {
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            if ((*it)->title == title)
                return it->get();
        return nullptr;
    }

    // The result of pumpUntil is ignored, so this returns nullptr if no such window appeared
    // before it gave up.
    Shown* waitFor (const juce::String& title)
    {
        testsupport::pumpUntil ([&] { return last (title) != nullptr; });
        return last (title);
    }

    int count (const juce::String& title) const
    {
        return (int) std::count_if (shown.begin(), shown.end(), [&] (const auto& s) { return s->title == title; });
    }

    // A window can be answered once, since it is closed here. An unknown button leaves
    // reply.result at its default. Each field takes the text given for its name or else keeps its
    // initial text: a field "name" starting as "a", with texts {"name": "b"}, answers "b". Names
    // that match no field are ignored.
    void click (Shown& window, const juce::String& button, std::map<juce::String, juce::String> texts = {})
    {
        ASSERT_TRUE (window.open) << window.title;
        window.open = false;
        FormAnswer reply;
        for (const auto& b : window.form.buttons)
            if (b.text == button)
                reply.result = b.result;
        for (const auto& f : window.form.textFields)
            reply.texts[f.name] = texts.count (f.name) != 0 ? texts[f.name] : f.initialText;
        // onAnswer is copied into the call, so the answer does not depend on the Shown record
        // afterwards.
        later ([onAnswer = window.onAnswer, reply] { onAnswer (reply); });
    }

    void showMessage (Icon icon, const juce::String& title, const juce::String& message) override
    {
        record (icon, title, message);
    }

    void askChoice (Icon icon, const juce::String& title, const juce::String& message,
                    const std::vector<Button>& buttons, std::function<void (int)> onResult) override
    {
        auto& s = record (icon, title, message);
        s.form.buttons = buttons;
        s.open = true;
        s.onAnswer = [onResult] (const FormAnswer& a) { onResult (a.result); };
    }

    FormId askForm (const Form& form, std::function<void (const FormAnswer&)> onAnswer) override
    {
        auto& s = record (form.icon, form.title, form.message);
        s.form = form;
        s.open = true;
        s.onAnswer = std::move (onAnswer);
        // Ids count windows of every kind and start at 1: the first window of a test gets 1,
        // whatever it is.
        return (FormId) shown.size();
    }

    // Closing is ignored, so a form stays open in the record until the test clicks it.
    void closeForm (FormId) override {}

    void chooseFilesToOpen (const juce::String& title, const juce::File&,
                            std::function<void (const juce::Array<juce::File>&)>) override
    {
        // The failure does not stop the test, and the callback is never called.
        ADD_FAILURE() << "no open dialog is expected here: " << title;
    }

    void chooseFileToSave (const juce::String&, const juce::File& suggested, std::function<void (const juce::File&)> onChosen) override
    {
        ++saveDialogs;
        suggestedSaveFile = suggested;
        // saveTo is copied when the dialog is asked for, so changing it afterwards does not change
        // this answer.
        later ([onChosen, file = saveTo] { onChosen (file); });
    }

    void openUrl (const juce::String& url) override { ADD_FAILURE() << "no link is expected here: " << url; }
    void closeAll() override {}

private:
    Shown& record (Icon icon, const juce::String& title, const juce::String& message)
    {
        auto s = std::make_shared<Shown>();
        s->icon = icon;
        s->title = title;
        s->message = message;
        shown.push_back (s);
        return *s;
    }

    void later (std::function<void()> fn)
    {
        // A call that is delivered after this service is destroyed finds the flag false and does
        // nothing.
        juce::MessageManager::callAsync ([flag = alive, fn] { if (flag->load()) fn(); });
    }

    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
};

/** The Files page as the item commands see it: FakePage with dialogs that
    stay open until the test answers them. */
class FakeItemPage final : public FakePage
{
public:
    FakeDialogs dialogs;

    // FakePage's getDialogs now reaches this page's own dialogs, which live exactly as long as the
    // page.
    FakeItemPage() { dialogService = &dialogs; }
};
} // namespace itemtests
