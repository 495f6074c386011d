#pragma once

#include <string>
#include <tuple>
#include <vector>

/** One scope root of the tree: "personal", "shared", or "project" with the
    project's id. Identifies a root by value, never by its row, which a rebuild
    of the project folders may replace. */
struct ScopeKey
{
    std::string scope;
    std::string projectId;   ///< empty outside "project"

    static ScopeKey personal()                        { return { "personal", {} }; }
    static ScopeKey shared()                          { return { "shared", {} }; }
    static ScopeKey project (const std::string& id)   { return { "project", id }; }

    bool isPersonal() const noexcept { return scope == "personal"; }
    bool isShared() const noexcept   { return scope == "shared"; }
    bool isProject() const noexcept  { return scope == "project"; }

    /** The folder-state key: "personal", "shared" or "project:" + id. */
    std::string stateKey() const { return isProject() ? "project:" + projectId : scope; }

    /** The roots a scope's text names, as the page's callers, its files and
        its peers spell it: "personal", "shared", "both" or "all" (the two
        storage roots, personal first), or "project" with a non-empty id.
        Any other text names none. */
    static std::vector<ScopeKey> rootsNamed (const std::string& scope, const std::string& projectId)
    {
        if (scope == "project")
            return projectId.empty() ? std::vector<ScopeKey>() : std::vector<ScopeKey> { project (projectId) };
        if (scope == "personal")
            return { personal() };
        if (scope == "shared")
            return { shared() };
        if (scope == "both" || scope == "all")
            return { personal(), shared() };
        return {};
    }

    bool operator== (const ScopeKey& o) const { return scope == o.scope && projectId == o.projectId; }
    bool operator!= (const ScopeKey& o) const { return ! (*this == o); }
    bool operator<  (const ScopeKey& o) const { return std::tie (scope, projectId) < std::tie (o.scope, o.projectId); }
};
