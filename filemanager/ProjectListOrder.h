#pragma once

#include "BackendClient.h"

#include <string>
#include <vector>

/** The Files page's view of the project list: whether it changed since the
    rows were built, and the order of the project folders. Pure; any thread. */
namespace filemanager::projectlist
{
/** For each project in the backend's order: id ":" name ":" role ":"
    memberCount ":" usedMB (six decimals) and a line feed. Empty for no
    projects. A change of any of these rebuilds the project folders. */
std::string signature (const std::vector<BackendClient::ProjectSummary>& projects);

/** The projects in the order of sort mode 0 (the backend's), 1 (name A-Z) or
    2 (name Z-A), names compared without regard to case; other modes keep the
    backend's order. */
std::vector<BackendClient::ProjectSummary> sorted (std::vector<BackendClient::ProjectSummary> projects, int sortMode);
} // namespace filemanager::projectlist
