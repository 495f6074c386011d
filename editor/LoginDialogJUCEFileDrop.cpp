// The editor as a file-drop target: files dropped on it go to the Files page,
// which picks the folder and uploads them, while someone is signed in.

#include "LoginDialogJUCE.h"

#include "FileManagerView.h"
#include "Logger.h"

bool LoginDialogJUCE::isInterestedInFileDrag (const juce::StringArray& files)
{
    const auto interested = isLoggedIn && fileManagerView != nullptr && ! files.isEmpty();
    Logger::getInstance().info ("isInterestedInFileDrag: " + std::to_string (files.size()) + " files, interested="
                                + (interested ? "yes" : "no"));
    return interested;
}

void LoginDialogJUCE::filesDropped (const juce::StringArray& files, int x, int y)
{
    Logger::getInstance().info ("filesDropped: " + std::to_string (files.size()) + " files at " + std::to_string (x)
                                + "," + std::to_string (y));

    if (fileManagerView != nullptr && isLoggedIn)
        fileManagerView->filesDropped (files, x, y);
}
