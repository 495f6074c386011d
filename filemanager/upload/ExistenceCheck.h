#pragma once

#include "AliveFlag.h"
#include "PagePort.h"

#include <cstdint>
#include <memory>
#include <string>

class SasTokenManager;
class UploadEndings;
class UploadTransfer;
struct UploadItem;

/** Whether a dropped file's name is already taken in its folder, and what
    the user wants then: the existence check, the "File Exists" question
    (Cancel, Replace, Keep Both), the question when the check could not be
    made, and Keep Both's search for a free numbered name.

    The check and the search run on the module's check lane, never behind an
    upload, with the read grant of the item's own user and scope: another
    scope's grant may not reach these blobs, and a check that cannot be made
    must not read as "absent". Work whose user has signed out meanwhile stops
    where it is and writes nothing.

    Owned by the UploadPipeline. Message thread, except the lane's jobs,
    which hold a snapshot of the item and copies, never this object or the
    item: what they find comes back in a message that does nothing once this
    object is gone. A check that throws is a check not made (the user is
    asked); a search that throws ends its file failed. */
class ExistenceCheck
{
public:
    using Item = std::shared_ptr<UploadItem>;

    ExistenceCheck (filemanager::PagePort& page, std::shared_ptr<SasTokenManager> grants,
                    UploadTransfer& transfer, UploadEndings& endings);
    ~ExistenceCheck();

    /** Checks the item's blob, then asks or goes on to the upload. */
    void check (const Item& item);

private:
    enum class Existence { absent, exists, unknown };

    /** What the check found; reason says why it is unknown. */
    struct Look
    {
        Existence outcome = Existence::unknown;
        std::int64_t storedBytes = -1;
        std::string reason;
    };

    /** The blob's properties read through the grant. Worker thread. */
    static Look lookAt (const std::string& sasUrl, const std::string& blobName);

    void withReadGrant (const Item& item, std::function<void (const std::string& sasUrl, const std::string& prefix)> granted,
                        std::function<void (const std::string& message)> refused);
    void existenceKnown (const Item& item, const Look& look);
    void askAboutConflict (const Item& item);
    void askAboutUnknownExistence (const Item& item, const std::string& reason);
    void keepBoth (const Item& item);
    void freeNameFound (const Item& item, const std::string& name);

    filemanager::PagePort& page;
    std::shared_ptr<SasTokenManager> grants;
    UploadTransfer& transfer;
    UploadEndings& endings;
    const AliveFlag alive = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (ExistenceCheck)
};
