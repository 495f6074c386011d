/*
 * Checks the modal windows that JuceDialogService opens. They must close with the service, a form
 * must answer with the field values as they stood at the click, and a closed dialog must never
 * call back. Each case drives the windows through ModalComponentManager. It then runs the message
 * loop briefly so that any posted callbacks arrive before the answers are counted.
 */
#include "DialogService.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using ui::DialogService;

// Takes the modal component at index 0 as the top window. The result is nullptr when nothing is
// modal or when that component is not an AlertWindow.
juce::AlertWindow* topAlertWindow()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0)) : nullptr;
}

void settle()
{
    // Runs the message loop for 50 ms, so that callbacks posted by a closing window have time to
    // run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}
} // namespace

TEST (JuceDialogService, WindowsItOpenedCloseWithItAndAnswerNothing)
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    const auto before = modal.getNumModalComponents();
    int answers = 0;

    {
        ui::JuceDialogService dialogs;
        dialogs.showMessage (DialogService::Icon::info, "Upload Complete", "1 file uploaded");
        dialogs.askChoice (DialogService::Icon::question, "File Exists", "Replace it?",
                           { { "Cancel", 0 }, { "Replace", 1 } }, [&answers] (int) { ++answers; });
        // A message box plus a choice box adds exactly two modal components.
        EXPECT_EQ (modal.getNumModalComponents(), before + 2);
    }

    // Leaving the block destroys the service, and both of its windows must be gone with it.
    EXPECT_EQ (modal.getNumModalComponents(), before);
    settle();
    // settle gives any answer a window might have posted time to arrive; none may come.
    EXPECT_EQ (answers, 0);
}

TEST (JuceDialogService, AFormAnswersWithTheFieldsAsTheyStoodWhenItsButtonWasClicked)
{
    ui::JuceDialogService dialogs;
    DialogService::Form form;
    form.title = "Invite Member";
    form.textFields = { { "email", "", "E-mail", true } };
    form.choiceFields = { { "role", { "Editor", "Viewer" }, 0, "Role" } };
    form.extra = std::make_shared<juce::Label> ("members", "Members (2)");
    form.extra->setSize (200, 40);
    form.buttons = { { "Invite", 1 }, { "Cancel", 0 } };

    std::optional<DialogService::FormAnswer> answer;
    // The weak pointer watches the extra component without keeping it alive. The reset below drops
    // the caller's own reference, so after that only the dialog can hold it.
    std::weak_ptr<juce::Component> extra = form.extra;
    dialogs.askForm (form, [&answer] (const auto& a) { answer = a; });
    form.extra.reset();

    auto* window = topAlertWindow();
    ASSERT_NE (window, nullptr);
    window->getTextEditor ("email")->setText ("a@example.com");
    window->getComboBoxComponent ("role")->setSelectedItemIndex (1);
    // Result 1 is the value of the Invite button, so the answer must carry the field values set
    // just above.
    window->exitModalState (1);
    settle();

    ASSERT_TRUE (answer.has_value());
    EXPECT_EQ (answer->result, 1);
    EXPECT_EQ (answer->text ("email"), "a@example.com");
    EXPECT_EQ (answer->choice ("role"), 1);
    // A choice field name the form does not have reads as -1.
    EXPECT_EQ (answer->choice ("missing"), -1);
    EXPECT_TRUE (extra.expired()) << "the caller's component is let go once the form has closed";
    EXPECT_EQ (dialogs.getNumOpenWindows(), 0);
}

TEST (JuceDialogService, AClosedFormNeverAnswersAndLaterDialogsStillDo)
{
    ui::JuceDialogService dialogs;
    int formAnswers = 0, choices = 0;

    // The fields are positional: icon, title, message, three empty field lists, and a single Close
    // button.
    const auto id = dialogs.askForm ({ DialogService::Icon::none, "Project", "Loading members...", {}, {}, {}, { { "Close", 0 } } },
                                     [&formAnswers] (const auto&) { ++formAnswers; });
    EXPECT_EQ (dialogs.getNumOpenWindows(), 1);
    dialogs.closeForm (id);
    dialogs.closeForm (id);   // closing twice is harmless
    settle();
    EXPECT_EQ (dialogs.getNumOpenWindows(), 0);

    dialogs.askChoice (DialogService::Icon::warning, "Update Required", "Please update.", { { "OK", 1 } },
                       [&choices] (int) { ++choices; });
    // closeAll also drops the pending choice callback, so this box adds nothing to choices.
    dialogs.closeAll();
    settle();

    dialogs.askChoice (DialogService::Icon::warning, "Delete", "Sure?", { { "Cancel", 0 }, { "Delete", 1 } },
                       [&choices] (int result) { choices += result; });
    auto* window = topAlertWindow();
    ASSERT_NE (window, nullptr);
    // The callback adds its result, 1, so choices ends at exactly 1 only if nothing earlier
    // answered.
    window->exitModalState (1);
    settle();

    EXPECT_EQ (formAnswers, 0);
    EXPECT_EQ (choices, 1) << "only the box opened after closeAll answers";
}
