#pragma once

#include "AliveFlag.h"
#include "QuickShareLinks.h"
#include "StructurePage.h"

#include <BackendClient.h>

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

    QuickShareCreation (StructurePage& page, std::shared_ptr<BackendClient> backend, QuickShareLinks& links,
                        Clipboard clipboard = systemClipboard());
    ~QuickShareCreation();

    /** permissions is "read" or "readwrite"; the QuickShare root itself
        only gets a hint to create a subfolder first. */
    void showQuickShareDialog (const juce::String& folderPath, const juce::String& folderName,
                               const std::string& permissions, bool isQuickShareRoot);

private:
    void create (const juce::String& folderPath, const std::string& permissions, const juce::StringArray& recipients);
    void created (const BackendClient::QuickShareResponse& response, const juce::String& label,
                  const juce::StringArray& recipients);
    void sendEmails (const std::string& shareToken, const juce::String& label, const juce::String& phrase,
                     const juce::StringArray& recipients);

    StructurePage& page;
    std::shared_ptr<BackendClient> backend;
    QuickShareLinks& links;
    Clipboard clipboard;
    const AliveFlag alive = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (QuickShareCreation)
};
} // namespace structure
