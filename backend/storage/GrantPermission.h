#pragma once

#include <optional>
#include <string>

/** What a storage grant lets its holder do. Text only where the grant cache
    asks the backend for a grant and in its string members (wireNameOf,
    grantPermissionFrom); everything else holds this. */
enum class GrantPermission
{
    read,
    write
};

/** "read" or "write": the backend's name of a permission. */
constexpr const char* wireNameOf (GrantPermission permission) noexcept
{
    return permission == GrantPermission::write ? "write" : "read";
}

/** The permission a backend name stands for; nothing for any other text. */
inline std::optional<GrantPermission> grantPermissionFrom (const std::string& name)
{
    for (const auto permission : { GrantPermission::read, GrantPermission::write })
        if (name == wireNameOf (permission))
            return permission;
    return std::nullopt;
}
