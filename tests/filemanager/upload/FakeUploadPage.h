#pragma once

#include "FakePage.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

/** A Files page for the pipeline: FakePage with a dialog service that
    records every question and message and answers questions through a
    function the test sets (asynchronously, as a modal dialog would). */
class FakeUploadPage : public FakePage
{
public:
    using Icon = ui::DialogService::Icon;

    struct Question
    {
        Icon icon;
        juce::String title, message;
        juce::StringArray buttons;   ///< the i-th returns i
    };

    struct Message
    {
        Icon icon;
        juce::String title, text;
    };

    std::function<int (const Question&)> answer = [] (const Question&) { return 0; };
    std::vector<Question> questions;
    std::vector<Message> messages;

    FakeUploadPage();
    ~FakeUploadPage() override;

private:
    class Dialogs;
    std::unique_ptr<Dialogs> recorder;
};
