// The editor as a file-drop target. Dropped files are meant for the file page,
// which has no upload path yet, so the editor declines every drag for now.

#include "LoginDialogJUCE.h"

bool LoginDialogJUCE::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}

void LoginDialogJUCE::filesDropped (const juce::StringArray&, int, int)
{
}
