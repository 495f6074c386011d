/*
 * Turns a row's drag description into a DragOutRequest and derives the request's drag-cache key.
 * Only the first item is read, and the user is never set here.
 */
#include "DragOutRequest.h"

#include "DragCache.h"

namespace dragout
{
std::optional<DragOutRequest> DragOutRequest::fromDescription (const juce::var& description)
{
    const auto* items = description.getProperty ("items", {}).getArray();
    if (items == nullptr || items->isEmpty())
        return std::nullopt;

    const auto& first = items->getReference (0);
    // A missing isFolder defaults to true, so an item that doesn't say it is a file is refused.
    if (first.getDynamicObject() == nullptr || static_cast<bool> (first.getProperty ("isFolder", true)))
        return std::nullopt;

    // The scope is text only in the description: from here on it is the root it names.
    const auto scope = ScopeKey::fromWireName (description.getProperty ("sourceScope", {}).toString().toStdString(),
                                               description.getProperty ("sourceProjectId", {}).toString().toStdString());
    if (! scope)
        return std::nullopt;

    DragOutRequest request;
    request.scope = *scope;
    request.blobPath = first.getProperty ("blobPath", {}).toString().toStdString();
    request.itemName = first.getProperty ("itemName", {}).toString();
    // A missing size reads as 0.
    request.sizeBytes = static_cast<juce::int64> (first.getProperty ("sizeInBytes", 0));

    if (request.blobPath.empty())
        return std::nullopt;

    return request;
}

std::string DragOutRequest::cacheKey() const
{
    // A null user gives an empty id in the key's user part.
    return DragCache::makeKey (user != nullptr ? user->getUserId() : std::string(), scope.wireName(), scope.projectId, blobPath);
}
} // namespace dragout
