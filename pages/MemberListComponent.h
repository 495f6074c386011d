#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The member list inside a project's details dialog: "Members (N)" above a
    read-only text of one line per member. Three lines show without
    scrolling; more scroll. The dialog service keeps it alive while the
    dialog is open. Message thread only. */
class MemberListComponent : public juce::Component
{
public:
    /** Sizes itself 400 wide and min (count, 3) x 22 + 28 high. */
    MemberListComponent (const juce::String& text, int count);

    juce::String getCountText() const { return countLabel.getText(); }
    juce::String getMembersText() const { return membersText.getText(); }

    void resized() override;

private:
    juce::Label countLabel;
    juce::TextEditor membersText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MemberListComponent)
};
