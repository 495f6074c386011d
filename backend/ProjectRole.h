#pragma once

#include <string>

namespace backend
{
/** The user's or a member's role in a project. The backend's records carry
    it as text; it is read into this where a record's role comes in, and
    compared as this everywhere after. */
enum class ProjectRole
{
    unknown,   ///< no role, or text that names none
    owner,
    editor,
    viewer
};

/** "owner", "editor" or "viewer" read as its role; any other text, the empty
    one and other spellings of those included, is unknown. */
inline ProjectRole projectRoleFrom (const std::string& text)
{
    if (text == "owner")
        return ProjectRole::owner;
    if (text == "editor")
        return ProjectRole::editor;
    if (text == "viewer")
        return ProjectRole::viewer;
    return ProjectRole::unknown;
}
} // namespace backend
