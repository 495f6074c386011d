/*
 * Runs the QuickShare flow for one folder. A form asks for optional recipients and an action.
 * create then requests the link, created copies it to the injected clipboard and refreshes the
 * shared QuickShareLinks map, and sendEmails mails it to each recipient. The user captured when
 * the form opens is passed through every step. A form answer is dropped once the page is signed in
 * as someone else. Backend and dialog callbacks go through ifAlive on the alive flag, which the
 * destructor clears.
 */
#include "QuickShareCreation.h"

#include "DisplayText.h"
#include "QuickShareTexts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace structure
{
using Icon = ui::DialogService::Icon;
namespace texts = quicksharetexts;

namespace
{
juce::String fromUtf8 (const std::string& text)
{
    // The response text is read as UTF-8 explicitly, so non-ASCII characters in the link survive
    // the conversion.
    return juce::String::fromUTF8 (text.c_str());
}
} // namespace

QuickShareCreation::Clipboard QuickShareCreation::systemClipboard()
{
    // The default clipboard writer; the constructor takes any other callable with the same
    // signature.
    return [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); };
}

QuickShareCreation::QuickShareCreation (filemanager::PagePort& owner, std::shared_ptr<BackendClient> client,
                                        QuickShareLinks& activeLinks, Clipboard clipboardFn)
    : page (owner), backend (std::move (client)), links (activeLinks), clipboard (std::move (clipboardFn))
{
}

QuickShareCreation::~QuickShareCreation()
{
    alive->store (false);
}

void QuickShareCreation::showQuickShareDialog (const juce::String& folderPath, const juce::String& folderName,
                                               const std::string& permissions, bool isQuickShareRoot)
{
    auto& dialogs = page.getDialogs();

    // The QuickShare root only gets a hint: no form is shown and no backend request is made.
    if (isQuickShareRoot)
    {
        dialogs.showMessage (Icon::info, "QuickShare",
                             "To use QuickShare, please create a subfolder first.\n\n"
                             "Right-click this folder and select \"Create subfolder...\" to get started.");
        return;
    }
    // The client is checked before the form opens, so the user never types recipients that could
    // not be used.
    if (! backend.hasClient())
    {
        dialogs.showMessage (Icon::warning, "Error", "Backend client not initialized");
        return;
    }

    const auto label = texts::permissionLabel (permissions);

    ui::DialogService::Form form;
    form.title = "QuickShare (" + label + ")";
    form.message = "Share folder '" + listing::cleanForDisplay (folderName) + "' via a temporary link.\n\n"
                   "Optionally enter email addresses to send the link directly.\n"
                   "Separate multiple addresses with semicolons (;):";
    form.textFields.push_back ({ "email", {}, "Recipient emails (optional)", true });
    // The result values drive the answer handler: 2 sends and copies, 1 only copies, 0 cancels.
    // Return picks sending and Escape picks cancel.
    form.buttons = { { "Send & Copy Link", 2, juce::KeyPress (juce::KeyPress::returnKey) },
                     { "Copy Link Only", 1 },
                     { "Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey) } };

    dialogs.askForm (form, ifAlive (alive, [this, user = page.getUser(), folderPath, permissions]
                                           (const ui::DialogService::FormAnswer& answer)
    {
        // A cancel, or a user other than the one captured when the form opened, ends the flow with
        // nothing created.
        if (answer.result == 0 || ! page.isSignedInAs (user))
            return;

        const auto recipients = texts::parseRecipients (answer.text ("email"));
        // For example, "Send & Copy Link" with an empty email field gives no recipients, so send
        // is false and the link is only created and copied.
        const bool send = answer.result == 2 && ! recipients.isEmpty();   // nobody to send to: copy only

        if (send)
        {
            // Addresses are validated only when sending. One invalid address stops the whole
            // request, and no link is created; copy-only ignores whatever was typed.
            const auto invalid = texts::invalidRecipients (recipients);
            if (! invalid.isEmpty())
            {
                page.getDialogs().showMessage (Icon::warning, "Invalid Email",
                                               "The following email addresses are invalid:\n" + invalid.joinIntoString ("\n"));
                return;
            }
        }

        // An empty array tells created to skip e-mail and report the copied link directly.
        create (user, folderPath, permissions, send ? recipients : juce::StringArray());
    }));
}

void QuickShareCreation::create (const backend::UserRef& user, const juce::String& folderPath, const std::string& permissions,
                                 const juce::StringArray& recipients)
{
    const auto label = texts::permissionLabel (permissions);

    page.setLabelText ("Creating QuickShare link...");

    const auto failed = [this] (const juce::String& message)
    {
        page.setStatusText ("QuickShare failed");
        page.getDialogs().showMessage (Icon::warning, "QuickShare Failed", "Failed to create QuickShare link: " + message);
    };

    // The folder path is converted to a std::string for the backend; the captured label is reused
    // in every message.
    backend.createQuickShare (user, folderPath.toStdString(), permissions,
        ifAlive (alive, [this, user, label, recipients, failed] (const BackendClient::QuickShareResponse& response)
        {
            // Nothing to copy or send: no link was made as far as the user can tell.
            if (response.shareUrl.empty() || response.token.empty())
                return failed ("the server sent no link");
            // Only a response with both a URL and a token counts as a link: the URL is copied, and
            // the token is what the e-mails send.
            created (user, response, label, recipients);
        }),
        ifAlive (alive, [failed] (const BackendClient::ErrorResponse& error) { failed (listing::displayTextOf (error.message)); }));
}

void QuickShareCreation::created (const backend::UserRef& user, const BackendClient::QuickShareResponse& response,
                                  const juce::String& label, const juce::StringArray& recipients)
{
    // The link is copied before the map refresh and any e-mail. It is on the clipboard even if
    // every send later fails.
    clipboard (fromUtf8 (response.shareUrl));
    links.refreshQuickShares();

    // The expiry phrase is relative to page.nowMs(), so it is computed once here and shared by
    // every report.
    const auto phrase = texts::expiryPhrase (texts::parseExpiry (response.expiresAt), page.nowMs());

    if (recipients.isEmpty())
    {
        page.setStatusText ("QuickShare link copied to clipboard");
        page.getDialogs().showMessage (Icon::info, "QuickShare Link Created",
                                       "A " + label + " link has been copied to your clipboard.\n\n"
                                       "The link and share will expire " + phrase + ".");
        return;
    }

    // With recipients, the final report waits for sendEmails to count all the answers.
    sendEmails (user, response.token, label, phrase, recipients);
}

void QuickShareCreation::sendEmails (const backend::UserRef& user, const std::string& shareToken, const juce::String& label,
                                     const juce::String& phrase, const juce::StringArray& recipients)
{
    // Counts shared by all per-recipient callbacks through the shared_ptr. sent counts successes
    // and answered counts every reply.
    struct Sending
    {
        int sent = 0, answered = 0;
    };
    auto counts = std::make_shared<Sending>();
    const int total = recipients.size();

    const auto answered = [this, counts, total, label, phrase, recipients] (bool ok)
    {
        if (ok)
            ++counts->sent;
        // The report appears only after the last of total replies. For example, with 3 recipients,
        // 2 successes and 1 error, the third reply brings answered to 3 and sent is 2, which gives
        // the "2 of 3" warning. total is at least 1 because created calls this only with
        // recipients.
        if (++counts->answered < total)
            return;

        const auto expiry = "\n\nThe link and share will expire " + phrase + ".";
        const auto sent = counts->sent;
        if (sent == total)
        {
            page.setStatusText ("QuickShare link sent to " + juce::String (sent) + " recipient(s) and copied");
            page.getDialogs().showMessage (Icon::info, "QuickShare Link Created",
                                           "A " + label + " link has been sent to " + recipients.joinIntoString (", ")
                                               + " and copied to your clipboard." + expiry);
        }
        else if (sent > 0)
        {
            page.setStatusText ("Link sent to " + juce::String (sent) + " of " + juce::String (total) + " recipients and copied");
            page.getDialogs().showMessage (Icon::warning, "QuickShare Link Created",
                                           "A " + label + " link was sent to " + juce::String (sent) + " of "
                                               + juce::String (total) + " recipients and copied to your clipboard." + expiry);
        }
        else
        {
            page.setStatusText ("Link copied (email send failed)");
            page.getDialogs().showMessage (Icon::warning, "QuickShare Link Created",
                                           "The " + label + " link was copied to your clipboard, but the email(s) could not be sent."
                                               + expiry);
        }
    };

    // One request goes out per recipient. A success of false and an error response both count as
    // not sent. Replies that ifAlive drops are never counted, so no report appears.
    for (const auto& recipient : recipients)
        backend.sendQuickShareEmail (user, shareToken, recipient.toStdString(),
                                      ifAlive (alive, [answered] (bool ok) { answered (ok); }),
                                      ifAlive (alive, [answered] (const BackendClient::ErrorResponse&) { answered (false); }));
}
} // namespace structure
