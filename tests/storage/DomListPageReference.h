#pragma once

#include <BlobTypes.h>
#include <StorageResult.h>

#include <string>

namespace storage::reference
{
/** The listing reader the fast one replaced: UntrustedXml's check, JUCE's
    tree, then a walk of it. Kept for tests alone, to compare the fast reader
    against and to time it by. */
Result<BlobListPage> parseListPageByDom (const std::string& xml);
} // namespace storage::reference
