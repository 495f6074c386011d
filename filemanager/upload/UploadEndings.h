#pragma once

#include "AliveFlag.h"
#include "PagePort.h"
#include "UploadFailureRow.h"

#include <juce_events/juce_events.h>

#include <memory>

class SasTokenManager;
struct BatchUploadTracker;
struct UploadItem;

/** How a file's upload ends on the page: the texts, the message, the batch's
    summary once its last file has ended, and the refresh of the scope (its
    read grant dropped, listed again at once and once more about 2 s later,
    the other pages told).

    An item whose user is no longer the page's signed-in user ends without a
    trace on the page: its batch gets no summary, its scope no refresh.

    Owned by the UploadPipeline. Message thread. */
class UploadEndings
{
public:
    using Item = std::shared_ptr<UploadItem>;

    UploadEndings (filemanager::PagePort& page, std::shared_ptr<SasTokenManager> grants);

    void uploaded (const Item& item, bool usageReported);
    void cancelled (const Item& item);
    void failed (const Item& item, const UploadFailureRow& row);

    /** Delay of the second listing of a scope after an upload. */
    static constexpr int retryRefreshDelayMs = 2000;

private:
    bool reachesPage (const UploadItem& item) const;
    void finishBatchItem (const Item& item, BatchUploadTracker& tracker);
    void refreshScopeAfterUpload (const Item& item, const ScopeKey& scope);

    /** The second listing: a later upload replaces one still pending, and
        none happens once the page holds another user or nobody. */
    class RetryRefresh : private juce::Timer
    {
    public:
        RetryRefresh (filemanager::PagePort& p, std::shared_ptr<SasTokenManager> g) : page (p), grants (std::move (g)) {}
        ~RetryRefresh() override { stopTimer(); }
        void arm (const backend::UserRef& user, const ScopeKey& scope);

    private:
        void timerCallback() override;
        filemanager::PagePort& page;
        std::shared_ptr<SasTokenManager> grants;
        backend::UserRef user;
        ScopeKey scope;
    };

    filemanager::PagePort& page;
    std::shared_ptr<SasTokenManager> grants;
    RetryRefresh retryRefresh { page, grants };

    JUCE_DECLARE_NON_COPYABLE (UploadEndings)
};
