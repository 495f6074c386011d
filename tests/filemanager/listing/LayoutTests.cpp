/*
 * Tests the blob layout helpers and the scope roots. The tests check that a container name is
 * taken from an https blob service URL, falling back to a default name. They check that a storage
 * account name for the log is only the host's first label, and that a logged prefix has its
 * e-mail-like segments masked. They also check each scope kind's user texts and state keys, and
 * how `ScopeSet::named` turns a scope name and project id into its roots.
 */
#include <BlobLayout.h>
#include <ScopeKey.h>
#include <ScopeRootTexts.h>

#include <gtest/gtest.h>

using listing::layout::containerNameOf;
using listing::layout::parseContainerFromSasUrl;
using listing::layout::storageAccountOf;

TEST (BlobLayout, TheContainerComesFromTheServiceUrlOrIsTheDefault)
{
    // A case with `std::nullopt` expects the parser to reject the URL, and `containerNameOf` then
    // expects the default name.
    struct UrlCase { const char* label; std::string url; std::optional<std::string> container; };
    // A container is only accepted for https on a blob host, from a non-empty first path segment;
    // the query after `?` is dropped. For example, the first case's URL gives "quelby-eu", while
    // plain http or a loopback host give nothing.
    const std::vector<UrlCase> cases {
        { "containerWithQuery",  "https://acct.blob.core.windows.net/quelby-eu?sv=1&sig=x", "quelby-eu" },
        { "containerNoQuery",    "https://acct.blob.core.windows.net/c2",                  "c2" },
        { "emptyContainer",      "https://acct.blob.core.windows.net/?sv=1&sig=x",         std::nullopt },
        { "noSlashAfterHost",    "https://acct.blob.core.windows.net?sv=1",                std::nullopt },
        { "plainHttp",           "http://acct.blob.core.windows.net/c?sig=x",              std::nullopt },
        { "otherHost",           "https://127.0.0.1:47100/devstoreaccount1/quelby?sig=x",  std::nullopt },
        { "tooShort",            "https://",                                               std::nullopt },
        { "empty",               "",                                                       std::nullopt },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (parseContainerFromSasUrl (c.url), c.container) << c.label;
        // `containerNameOf` gives the parsed name or "quelby". For example, the `emptyContainer`
        // case expects "quelby".
        EXPECT_EQ (containerNameOf (c.url), c.container.value_or ("quelby")) << c.label;
    }
}

TEST (BlobLayout, TheLoggedAccountIsAPlainHostLabelOrNothing)
{
    EXPECT_EQ (storageAccountOf ("https://acct01.blob.core.windows.net/c?sig=x"), "acct01");
    EXPECT_EQ (storageAccountOf ("http://127.0.0.1:47100/devstoreaccount1/quelby?sig=x"), "");
    // A URL with user info in its authority gives an empty account name, even though its host ends
    // in the blob suffix.
    EXPECT_EQ (storageAccountOf ("https://user:pw@acct.blob.core.windows.net/c"), "") << "user info never reaches the log";
    // The blob suffix appears only inside the query and the host is "x", so the result is empty:
    // matching the suffix anywhere in the string is not enough.
    EXPECT_EQ (storageAccountOf ("https://x/c?sig=secret&u=.blob.core.windows.net"), "");
}

TEST (BlobLayout, ALoggedPrefixShowsNoEmailAddress)
{
    EXPECT_EQ (listing::layout::prefixForLog ("users/u-17/"), "users/u-17/");
    // Only the segment containing `@` is replaced by the placeholder; the surrounding slashes and
    // folders stay.
    EXPECT_EQ (listing::layout::prefixForLog ("users/alice@example.com/"), "users/<e-mail>/");
    EXPECT_EQ (listing::layout::prefixForLog ("bob@example.com"), "<e-mail>");
    EXPECT_EQ (listing::layout::prefixForLog (""), "");
}

TEST (ScopeRoots, EachKindOfRootHasItsOwnTextsAndStateKey)
{
    const auto shared = ScopeRootTexts::forScope (ScopeKind::shared);
    EXPECT_EQ (shared.listingError, juce::String::fromUTF8 ("Error loading QuickShare files \xe2\x80\x94 click to retry"));
    EXPECT_EQ (ScopeRootTexts::forScope (ScopeKind::project).grantError, juce::String::fromUTF8 ("Project auth error \xe2\x80\x94 click to retry"));
    EXPECT_EQ (ScopeRootTexts::forScope (ScopeKind::personal).empty, "(No files uploaded yet)");
    EXPECT_EQ (ScopeRootTexts::forScope (ScopeKind::personal).loading, "Loading your files, please wait...");

    EXPECT_EQ (ScopeKey::personal().stateKey(), "personal");
    EXPECT_EQ (ScopeKey::shared().stateKey(), "shared");
    // A project's state key joins "project:" and its id, so two project ids give distinct keys, as
    // the next check expects.
    EXPECT_EQ (ScopeKey::project ("p-7").stateKey(), "project:p-7");
    EXPECT_NE (ScopeKey::project ("p-7"), ScopeKey::project ("p-8"));
}

TEST (ScopeRoots, AScopesTextNamesItsRootsAndNothingElse)
{
    using Roots = std::vector<ScopeKey>;
    struct Case { const char* scope; const char* projectId; Roots roots; bool projectList; };
    // Scope names match exactly and case-sensitively. "project" needs a non-empty id or it yields
    // no roots. "both" and "all" give personal plus shared with the project list, whatever the id.
    const Case cases[] {
        { "personal", "",    { ScopeKey::personal() }, false },
        { "shared",   "p-7", { ScopeKey::shared() }, false },
        { "both",     "",    { ScopeKey::personal(), ScopeKey::shared() }, true },
        { "all",      "p-7", { ScopeKey::personal(), ScopeKey::shared() }, true },
        { "project",  "p-7", { ScopeKey::project ("p-7") }, false },
        { "project",  "",    {}, false },
        { "Personal", "",    {}, false },
        { "",         "p-7", {}, false },
        { "project:p-7", "", {}, false },
    };
    for (const auto& c : cases)
    {
        const auto set = ScopeSet::named (c.scope, c.projectId);
        EXPECT_EQ (set.roots, c.roots) << '"' << c.scope << "\" \"" << c.projectId << '"';
        EXPECT_EQ (set.projectList, c.projectList) << c.scope;

        // One root's name reads back as that root.
        if (c.roots.size() == 1)
        {
            // Each single-root case must survive a round trip through its wire name and project
            // id.
            EXPECT_EQ (ScopeKey::fromWireName (c.roots[0].wireName(), c.roots[0].projectId), c.roots[0]);
        }
    }
}
