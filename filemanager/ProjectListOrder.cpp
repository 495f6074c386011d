/*
 * signature() joins each project's fields into one line per project. sorted() returns a copy
 * reordered by case-insensitive name for modes 1 and 2.
 */
#include "ProjectListOrder.h"

#include <algorithm>
#include <cstdio>

namespace filemanager::projectlist
{
std::string signature (const std::vector<BackendClient::ProjectSummary>& projects)
{
    std::string text;
    for (const auto& project : projects)
    {
        // "%f" of a huge value runs to hundreds of digits: sized first.
        std::string used (static_cast<std::size_t> (std::max (0, std::snprintf (nullptr, 0, "%f", project.usedMB))), '\0');
        // size() + 1 lets snprintf write all the digits plus its terminating null; for usedMB 2.5
        // the text is "2.500000".
        std::snprintf (used.data(), used.size() + 1, "%f", project.usedMB);
        text += project.id + ":" + project.name + ":" + project.role + ":" + std::to_string (project.memberCount)
                + ":" + used + "\n";
    }
    return text;
}

std::vector<BackendClient::ProjectSummary> sorted (std::vector<BackendClient::ProjectSummary> projects, int sortMode)
{
    if (sortMode != 1 && sortMode != 2)
        return projects;

    const auto descending = sortMode == 2;
    // stable_sort keeps equal names, such as "Alpha" and "alpha", in the backend's order.
    std::stable_sort (projects.begin(), projects.end(), [descending] (const auto& a, const auto& b)
    {
        const auto order = juce::String::fromUTF8 (a.name.data(), static_cast<int> (a.name.size()))
                               .compareIgnoreCase (juce::String::fromUTF8 (b.name.data(), static_cast<int> (b.name.size())));
        return descending ? order > 0 : order < 0;
    });
    return projects;
}
} // namespace filemanager::projectlist
