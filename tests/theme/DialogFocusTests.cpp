#include "DialogService.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

// Keyboard focus is the display's: these cases run alone, so that no other
// program's window takes it while they look.
namespace
{
using ui::DialogService;

juce::AlertWindow* topAlertWindow()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0)) : nullptr;
}

DialogService::Form renameForm()
{
    DialogService::Form form;
    form.title = "Rename";
    form.textFields = { { "before", "", "Before", false }, { "name", "old.wav", "Name", true } };
    form.buttons = { { "Rename", 1 }, { "Cancel", 0 } };
    return form;
}

bool focusArrives (juce::Component::SafePointer<juce::TextEditor> field)
{
    return testsupport::pumpUntil ([&field] { return field != nullptr && field->hasKeyboardFocus (false); },
                                   std::chrono::seconds (10));
}
} // namespace

TEST (JuceDialogFocus, AFormGivesItsFocusFieldTheKeyboardFocusOnceItIsOnScreen)
{
    ui::JuceDialogService dialogs;
    dialogs.askForm (renameForm(), [] (const auto&) {});

    auto* window = topAlertWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (focusArrives (window->getTextEditor ("name")));
}

TEST (JuceDialogFocus, AFieldThatCouldNotTakeTheFocusAtFirstGetsItOnceItCan)
{
    // A loaded machine shows a new window late, and a window not on screen
    // cannot take the focus: here the first grabs fail as the field is
    // disabled for a while.
    ui::JuceDialogService dialogs;
    dialogs.askForm (renameForm(), [] (const auto&) {});

    auto* window = topAlertWindow();
    ASSERT_NE (window, nullptr);
    juce::Component::SafePointer<juce::TextEditor> field (window->getTextEditor ("name"));
    field->setEnabled (false);
    testsupport::pumpUntil ([] { return false; }, std::chrono::milliseconds (400));
    ASSERT_NE (field, nullptr);
    EXPECT_FALSE (field->hasKeyboardFocus (false));

    field->setEnabled (true);
    EXPECT_TRUE (focusArrives (field));
}
