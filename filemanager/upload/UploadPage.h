#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <vector>

/** What the upload pipeline needs of the Files page that owns it: the status
    line, the progress bar, questions and messages, the listings of a scope,
    and the page's credentials, quota and project roles.

    Every call comes on the message thread, from the pipeline's own steps, and
    only while the pipeline exists (the page destroys it before itself).

    Wiring in the Files page: the page implements this interface (or holds a
    small adapter that does), owns a std::unique_ptr<UploadPipeline> built
    with its SasTokenManager and StorageUsageTracker, and resets it first in
    its destructor. filesDropped picks the target row and calls
    UploadPipeline::filesDropped with its scope, project id and folder; the
    upload chooser calls UploadPipeline::handleDroppedFile per file.
    relistScope lists the roots the scope names again (ScopeKey::rootsNamed,
    FileManagerView::reload); storageQuotaChanged is setStorageQuota. */
class UploadPage
{
public:
    virtual ~UploadPage() = default;

    //==============================================================================
    struct Credentials
    {
        std::string provider;
        std::string accessToken;
    };
    virtual Credentials getCredentials() const = 0;

    /** The storage figures the page shows: 0 of 200 MB until the backend told them. */
    struct Quota
    {
        double usedMB = 0.0;
        double limitMB = 200.0;
    };
    virtual Quota getQuota() const = 0;

    /** The user's role in a project as the project list gave it ("owner",
        "editor", "viewer", ...), empty when the project is not known. */
    virtual std::string getProjectRole (const std::string& projectId) const = 0;

    //==============================================================================
    /** A text that returns to the signed-in text 10 s later. */
    virtual void setStatusText (const juce::String& text) = 0;

    /** A text written straight into the status label; the return time stays. */
    virtual void setLabelText (const juce::String& text) = 0;

    /** 0 to 1; shows the bar when hidden. */
    virtual void setProgress (double fraction) = 0;
    virtual bool isProgressVisible() const = 0;
    virtual void hideProgress() = 0;

    //==============================================================================
    enum class QuestionIcon { question, warning };

    struct Question
    {
        juce::String title;
        juce::String message;
        juce::StringArray buttons;   ///< the i-th returns i; button 0 and Escape cancel
        QuestionIcon icon = QuestionIcon::question;
    };

    /** A modal question that returns at once; answer runs once, later, with
        the chosen button's index (0 when the dialog is dismissed). */
    virtual void ask (const Question& question, std::function<void (int)> answer) = 0;

    enum class MessageKind { information, warning };
    virtual void showMessage (MessageKind kind, const juce::String& title, const juce::String& text) = 0;

    //==============================================================================
    /** Lists the scope again on this page (its read grant was dropped first). */
    virtual void relistScope (const std::string& scope, const std::string& projectId) = 0;

    /** Tells every other open Files page of the process to list the scope again. */
    virtual void broadcastScopeChanged (const std::string& scope, const std::string& projectId) = 0;

    /** The backend's new figures after an upload (FileManagerView::setStorageQuota). */
    virtual void storageQuotaChanged (double limitMB, double usedMB) = 0;
};
