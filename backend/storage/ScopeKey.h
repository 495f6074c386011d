#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

/** Where stored files live: the user's personal storage, the QuickShare area,
    or one project. */
enum class ScopeKind
{
    personal,
    shared,
    project
};

/** One scope root of the tree: the personal root, the QuickShare root, or a
    project with its id. Identifies a root by value, never by its row, which a
    rebuild of the project folders may replace.

    The scope is text only at the edges: the backend's request bodies (wireName,
    with the project id beside it; the grant cache takes this and makes its
    own), folder_prefs.txt (stateKey), and the names a drag description or a
    caller of the page's named members spells (fromWireName, ScopeSet::named).
    Everything between holds this. It lives beside the grant cache, which
    takes it, so that storage and everything above it share the one type. */
struct ScopeKey
{
    ScopeKind kind = ScopeKind::personal;
    std::string projectId;   ///< empty outside a project

    static ScopeKey personal()                        { return { ScopeKind::personal, {} }; }
    static ScopeKey shared()                          { return { ScopeKind::shared, {} }; }
    static ScopeKey project (const std::string& id)   { return { ScopeKind::project, id }; }

    bool isPersonal() const noexcept { return kind == ScopeKind::personal; }
    bool isShared() const noexcept   { return kind == ScopeKind::shared; }
    bool isProject() const noexcept  { return kind == ScopeKind::project; }

    /** "personal", "shared" or "project": the backend's name of the scope
        (the project id travels apart), and the log's. */
    const char* wireName() const noexcept { return wireNameOf (kind); }

    static const char* wireNameOf (ScopeKind kind) noexcept
    {
        switch (kind)
        {
            case ScopeKind::shared:   return "shared";
            case ScopeKind::project:  return "project";
            case ScopeKind::personal: break;
        }
        return "personal";
    }

    /** The folder-state key of folder_prefs.txt: "personal", "shared" or
        "project:" + id. */
    std::string stateKey() const { return isProject() ? "project:" + projectId : wireName(); }

    /** The root a wire name and a project id stand for: "personal" or
        "shared" (the id is not looked at), or "project" with a non-empty id.
        Anything else names no root. */
    static std::optional<ScopeKey> fromWireName (const std::string& name, const std::string& id)
    {
        if (name == "personal")
            return personal();
        if (name == "shared")
            return shared();
        if (name == "project" && ! id.empty())
            return project (id);
        return std::nullopt;
    }

    bool operator== (const ScopeKey& o) const { return kind == o.kind && projectId == o.projectId; }
    bool operator!= (const ScopeKey& o) const { return ! (*this == o); }
    bool operator<  (const ScopeKey& o) const { return std::tie (kind, projectId) < std::tie (o.kind, o.projectId); }
};

/** What a reload or a broadcast covers: some roots, and perhaps the project
    list itself (which rebuilds the project folders when it changed, and then
    lists each of them). */
struct ScopeSet
{
    std::vector<ScopeKey> roots;
    bool projectList = false;

    static ScopeSet of (const ScopeKey& root)   { return { { root }, false }; }

    /** The project list alone. */
    static ScopeSet projects()                  { return { {}, true }; }

    /** The two storage roots, personal first. */
    static ScopeSet storageRoots()              { return { { ScopeKey::personal(), ScopeKey::shared() }, false }; }

    /** Both storage roots and the project list: after a change that may have
        touched any of them (a move or copy from one scope to another). */
    static ScopeSet everything()                { return { { ScopeKey::personal(), ScopeKey::shared() }, true }; }

    /** The set a name spells where the page's named members take text:
        "personal", "shared", "project" with a non-empty id (one root each),
        "both" or "all" (everything). Any other name is the empty set. */
    static ScopeSet named (const std::string& name, const std::string& projectId)
    {
        if (name == "both" || name == "all")
            return everything();
        if (const auto root = ScopeKey::fromWireName (name, projectId))
            return of (*root);
        return {};
    }

    /** The roots of both, each once, this set's first; a project list in
        either is kept. */
    ScopeSet with (const ScopeSet& other) const
    {
        auto joined = *this;
        for (const auto& root : other.roots)
            if (! joined.contains (root))
                joined.roots.push_back (root);
        joined.projectList = projectList || other.projectList;
        return joined;
    }

    bool contains (const ScopeKey& root) const
    {
        for (const auto& r : roots)
            if (r == root)
                return true;
        return false;
    }

    bool isEmpty() const noexcept { return roots.empty() && ! projectList; }

    bool operator== (const ScopeSet& o) const { return roots == o.roots && projectList == o.projectList; }
    bool operator!= (const ScopeSet& o) const { return ! (*this == o); }
};
