#pragma once

#include "BackendClient.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** How one row of the Projects page's two lists looks: a project (name,
    role, members and the account's storage) and a pending invitation (project,
    who invited, "Click to Accept"). Names and roles are server text and are
    shown cleaned. Pure drawing; message thread, like all painting. */
namespace pages::rows
{
/** "owner" shows "Owner": the role with its first character upper-cased. */
juce::String roleText (const std::string& role);

/** "3 members  |  12.3 / 200.0 MB"; "1 member" for one. */
juce::String projectDetailsText (int memberCount, const juce::String& storageText);

/** "Project (from someone)". */
juce::String invitationText (const BackendClient::InvitationSummary& invitation);

void paintProject (juce::Graphics& g, const BackendClient::ProjectSummary& project, const juce::String& storageText,
                   int width, int height, bool selected, bool dark);

void paintInvitation (juce::Graphics& g, const BackendClient::InvitationSummary& invitation,
                      int width, int height, bool dark);
} // namespace pages::rows
