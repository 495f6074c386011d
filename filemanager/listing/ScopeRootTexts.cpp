/*
 * Gives the four texts of a scope root (loading, empty, listing error and grant error) for its
 * kind. Shared and project roots get their own wording, and any other kind gets the personal
 * wording.
 */
#include "ScopeRootTexts.h"

ScopeRootTexts ScopeRootTexts::forScope (ScopeKind kind)
{
    // Each literal is read as UTF-8, so its escaped multi-byte characters come through intact.
    const auto t = [] (const char* utf8) { return juce::String::fromUTF8 (utf8); };

    if (kind == ScopeKind::shared)
        return { t ("Loading QuickShare files..."), t ("(No QuickShare files yet)"),
                 t ("Error loading QuickShare files \xe2\x80\x94 click to retry"),
                 t ("QuickShare auth error \xe2\x80\x94 click to retry") };

    if (kind == ScopeKind::project)
        return { t ("Loading project files..."), t ("(No files yet)"),
                 t ("Error loading project files \xe2\x80\x94 click to retry"),
                 t ("Project auth error \xe2\x80\x94 click to retry") };

    return { t ("Loading your files, please wait..."), t ("(No files uploaded yet)"),
             t ("Error loading files \xe2\x80\x94 click to retry"),
             t ("Auth error \xe2\x80\x94 click to retry") };
}
