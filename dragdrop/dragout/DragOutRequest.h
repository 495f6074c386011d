#pragma once

#include <ScopeKey.h>
#include <SignedInUser.h>

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace dragout
{
/** What a fetch needs of one dragged file row: whose it is, where it lives and
    what it is called. */
struct DragOutRequest
{
    backend::UserRef user;         ///< captured when the drag started; the fetch never asks who is signed in
    ScopeKey scope;                ///< the row's scope root, read once from the drag description
    std::string blobPath;          ///< relative to the scope, UTF-8
    juce::String itemName;         ///< as the listing gave it: not yet a safe file name
    juce::int64 sizeBytes = 0;

    /** The first item of a row's drag description ("items", then
        "sourceScope" and "sourceProjectId"), when it is a file with a blob
        path of a scope the description names; nothing for folders, empty
        descriptions, descriptions that name no scope and anything else. The
        user is left for the caller to set. */
    static std::optional<DragOutRequest> fromDescription (const juce::var& description);

    /** The drag cache's key of this blob for this user. */
    std::string cacheKey() const;
};
} // namespace dragout
