#pragma once

#include "AliveFlag.h"
#include "FilesBackend.h"
#include "PagePort.h"
#include "QuickShareLinks.h"

#include <functional>
#include <memory>
#include <string>

namespace structure
{
/** The QuickShare dialog of a shared folder: creates the link, puts it on the
    clipboard, optionally e-mails it to the recipients typed into the dialog,
    and reports the outcome with the link's expiry.

    The clipboard is a seam: the page passes the system's, tests their own.
    Message thread. Answers arriving after this object is gone do nothing. */
class QuickShareCreation
{
public:
    using Clipboard = std::function<void (const juce::String&)>;

    /** The system clipboard. */
    static Clipboard systemClipboard();

    QuickShareCreation (filemanager::PagePort& page, std::shared_ptr<BackendClient> backend, QuickShareLinks& links,
                        Clipboard clipboard = systemClipboard());
    ~QuickShareCreation();

    /** permissions is "read" or "readwrite"; the QuickShare root itself
        only gets a hint to create a subfolder first. The link is made for the
        page's user of this moment, and not at all once they have signed out. */
    void showQuickShareDialog (const juce::String& folderPath, const juce::String& folderName,
                               const std::string& permissions, bool isQuickShareRoot);

private:
    void create (const backend::UserRef& user, const juce::String& folderPath, const std::string& permissions,
                 const juce::StringArray& recipients);
    void created (const backend::UserRef& user, const BackendClient::QuickShareResponse& response,
                  const juce::String& label, const juce::StringArray& recipients);
    void sendEmails (const backend::UserRef& user, const std::string& shareToken, const juce::String& label, const juce::String& phrase,
                     const juce::StringArray& recipients);

    filemanager::PagePort& page;
    filemanager::FilesBackend backend;
    QuickShareLinks& links;
    Clipboard clipboard;
    const AliveFlag alive = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (QuickShareCreation)
};
} // namespace structure
