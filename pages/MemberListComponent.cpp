/*
 * Builds the member list from a ready text and a count. The constructor fills the label and the
 * read-only text and fixes the size once, and resized stacks the two.
 */
#include "MemberListComponent.h"

#include <algorithm>

MemberListComponent::MemberListComponent (const juce::String& text, int count)
{
    countLabel.setText ("Members (" + juce::String (count) + ")", juce::dontSendNotification);
    countLabel.setFont (juce::Font (13.0f));
    addAndMakeVisible (countLabel);

    membersText.setMultiLine (true, false);
    membersText.setReadOnly (true);
    membersText.setScrollbarsShown (true);
    membersText.setText (text, false);
    membersText.setCaretPosition (0);
    addAndMakeVisible (membersText);

    // Count 0 gives 28 high, and count 5 clamps to 3 and gives 3 x 22 + 28 = 94. A negative count
    // clamps to 0.
    setSize (400, std::clamp (count, 0, 3) * 22 + 28);
}

void MemberListComponent::resized()
{
    auto area = getLocalBounds();
    countLabel.setBounds (area.removeFromTop (18));
    area.removeFromTop (2);
    membersText.setBounds (area);
}
