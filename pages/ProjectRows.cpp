/*
 * Paints the rows of the Projects page's two lists and builds their text. paintProject and
 * paintInvitation each fill a rounded card inset 2 px at the sides and 1 px at top and bottom,
 * then draw text in fixed boxes. Storage text, selection and dark mode all come from the caller,
 * so nothing here keeps state. Project names, roles and invitation fields go through shown()
 * before they are drawn.
 */
#include "ProjectRows.h"

#include "ProjectDialogsHost.h"

namespace pages::rows
{
juce::String roleText (const std::string& role)
{
    const auto text = shown (role);
    // Only the first character is capitalised: "owner" gives "Owner", and an empty role stays
    // empty.
    return text.substring (0, 1).toUpperCase() + text.substring (1);
}

juce::String projectDetailsText (int memberCount, const juce::String& storageText)
{
    // Plural for every count but one: 1 gives "1 member", 0 gives "0 members".
    return juce::String (memberCount) + " member" + (memberCount == 1 ? "" : "s") + "  |  " + storageText;
}

juce::String invitationText (const BackendClient::InvitationSummary& invitation)
{
    return shown (invitation.projectName) + " (from " + shown (invitation.invitedBy) + ")";
}

void paintProject (juce::Graphics& g, const BackendClient::ProjectSummary& project, const juce::String& storageText,
                   int width, int height, bool selected, bool dark)
{
    const auto background = selected ? (dark ? juce::Colour (0xff3a3a5a) : juce::Colour (0xffd0d8ff))
                                     : (dark ? juce::Colour (0xff2a2a2a) : juce::Colour (0xfff5f5f5));
    g.setColour (background);
    g.fillRoundedRectangle (2.0f, 1.0f, (float) width - 4.0f, (float) height - 2.0f, 6.0f);

    g.setColour (dark ? juce::Colours::white : juce::Colours::black);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    // The name box ends 120 px before the right edge, leaving room for the 50 px role box that
    // starts at width - 110; a longer name is cut with an ellipsis.
    g.drawText (shown (project.name), 12, 4, width - 120, 22, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xff4dabf7));
    g.setFont (juce::Font (11.0f));
    g.drawText (roleText (project.role), width - 110, 6, 50, 18, juce::Justification::centredRight, true);

    g.setColour (dark ? juce::Colours::lightgrey : juce::Colour (0xff808080));
    g.setFont (juce::Font (12.0f));
    g.drawText (projectDetailsText (project.memberCount, storageText), 12, 26, width - 24, 18,
                juce::Justification::centredLeft, true);
}

void paintInvitation (juce::Graphics& g, const BackendClient::InvitationSummary& invitation,
                      int width, int height, bool dark)
{
    g.setColour (dark ? juce::Colour (0xff2a3a2a) : juce::Colour (0xffe8f5e8));
    g.fillRoundedRectangle (2.0f, 1.0f, (float) width - 4.0f, (float) height - 2.0f, 6.0f);

    g.setColour (dark ? juce::Colours::white : juce::Colours::black);
    g.setFont (juce::Font (13.0f));
    // The invitation text stops 100 px from the right edge, where "Click to Accept" is drawn in a
    // 90 px box.
    g.drawText (invitationText (invitation), 12, 0, width - 100, height, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xff44bb44));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText ("Click to Accept", width - 100, 0, 90, height, juce::Justification::centredRight, true);
}
} // namespace pages::rows
