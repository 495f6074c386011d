// The pure pieces: dropped-name screening, numbered names for "Keep Both",
// the tree's refusal of a path, and the texts built from figures.
#include <DroppedFiles.h>
#include <TempFolder.h>
#include <UploadNames.h>
#include <UploadTexts.h>

#include <gtest/gtest.h>

TEST (UploadNames, NumberedVariantsKeepFolderAndExtension)
{
    // The number goes before the last dot of the final segment only: archive.tar.gz keeps .tar in
    // the stem, a leading dot as in .env is no extension, and the dot in the folder a/b.c is
    // ignored.
    const struct { const char* path; int n; const char* expected; } cases[] = {
        { "Beats/loop.wav",  1, "Beats/loop (1).wav" },
        { "Beats/loop.wav",  2, "Beats/loop (2).wav" },
        { "archive.tar.gz",  1, "archive.tar (1).gz" },
        { ".env",            1, ".env (1)" },
        { "README",          1, "README (1)" },
        { "a/b.c/README",   12, "a/b.c/README (12)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (uploadnames::numberedVariant (c.path, c.n), c.expected) << c.path;
}

TEST (UploadNames, PathsTheTreeWouldHideAreRefused)
{
    // Refused are doubled dots, a backslash, a tab, a path ending in a slash and the empty path;
    // single dots and UTF-8 bytes pass.
    const struct { std::string path; bool refused; } cases[] = {
        { "Beats/loop.wav", false },
        { "a.b.wav",        false },
        { "\xc3\xa9t\xc3\xa9.wav", false },   // UTF-8 passes
        { "my..song.wav",   true },
        { "a\\b.wav",       true },
        { "tab\there.wav",  true },
        { "Beats/",         true },
        { "",               true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (uploadnames::refusalOf (c.path) != nullptr, c.refused) << c.path;
}

TEST (DroppedNames, ScreeningPassesOverDotsAndSlashesAndStripsControlBytes)
{
    // Control bytes such as tab and DEL are dropped first, then the rest is checked: a lone dot
    // passes, doubled dots or a slash of either kind refuse, and a name left empty is refused too.
    const struct { std::string name; std::optional<std::string> screened; } cases[] = {
        { "a.b.wav",         "a.b.wav" },
        { ".",               "." },
        { "my..song.wav",    std::nullopt },
        { "..",              std::nullopt },
        { "a/b",             std::nullopt },
        { "a\\b",            std::nullopt },
        { "tab\tname.wav",   "tabname.wav" },
        { "del\x7f.wav",     "del.wav" },
        { "\x01\x02",        std::nullopt },
        { ".\x01.wav",       std::nullopt },   // the dots meet once the byte is gone
        { "\xe6\x97\xa5.wav", "\xe6\x97\xa5.wav" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (droppedfiles::screenName (c.name), c.screened) << c.name;
}

TEST (DroppedNames, FoldersAndMissingPathsArePassedOverAndRefusedNamesAreListed)
{
    const testsupport::TempFolder folder;
    ASSERT_TRUE (folder.root.getChildFile ("Sub").createDirectory());
    ASSERT_TRUE (folder.root.getChildFile ("one.wav").replaceWithText ("12345"));
    ASSERT_TRUE (folder.root.getChildFile ("bad..name.wav").replaceWithText ("x"));

    // Only one.wav is accepted: the folder, the missing file and the relative path are dropped
    // without a word, while bad..name.wav is named as refused; totalBytes 5 is the length of
    // "12345".
    const auto screening = droppedfiles::screen ({ folder.root.getChildFile ("one.wav").getFullPathName(),
                                                   folder.root.getChildFile ("Sub").getFullPathName(),
                                                   folder.root.getChildFile ("missing.wav").getFullPathName(),
                                                   folder.root.getChildFile ("bad..name.wav").getFullPathName(),
                                                   "relative.wav" });
    ASSERT_EQ (screening.accepted.size(), 1u);
    EXPECT_EQ (screening.accepted[0].screenedName, "one.wav");
    EXPECT_EQ (screening.totalBytes, 5);
    EXPECT_EQ (screening.refusedNames, juce::StringArray ("bad..name.wav"));

    // Names as texts show them: without characters that reorder or hide the text around them.
    const auto tricky = folder.root.getChildFile (juce::String::fromUTF8 ("b\xe2\x80\xae" "c.wav"));
    // (A refused name with a bidi control rather than a control byte: Windows
    // refuses control bytes in file names, so the file could not be made there.)
    const auto trickyRefused = folder.root.getChildFile (juce::String::fromUTF8 ("bell\xe2\x80\x8f" "..x.wav"));
    ASSERT_TRUE (tricky.replaceWithText ("x"));
    ASSERT_TRUE (trickyRefused.replaceWithText ("x"));
    // Of the two, only the name with doubled dots is refused; each name as shown loses its bidi
    // control, while the accepted file keeps its full name for storage.
    const auto shown = droppedfiles::screen ({ tricky.getFullPathName(), trickyRefused.getFullPathName() });
    ASSERT_EQ (shown.accepted.size(), 1u);
    EXPECT_EQ (shown.accepted[0].displayName, "bc.wav");
    EXPECT_EQ (shown.accepted[0].screenedName, tricky.getFileName().toStdString()) << "the stored name is decided apart";
    EXPECT_EQ (shown.refusedNames, juce::StringArray ("bell..x.wav"));

    // An empty folder gives the bare name, with no leading slash.
    EXPECT_EQ (droppedfiles::blobPathIn ("Beats", "one.wav"), "Beats/one.wav");
    EXPECT_EQ (droppedfiles::blobPathIn ({}, "one.wav"), "one.wav");
}

TEST (UploadTexts, QuotaMessageShowsOneDecimal)
{
    EXPECT_EQ (uploadtexts::quotaExceeded (50.0 + 1.0 / 1048576.0, 150.0, 200.0),
               "Storage quota exceeded.\n\nFile size: 50.0 MB\nUsed: 150.0 MB of 200.0 MB\nAvailable: 50.0 MB");
    EXPECT_TRUE (uploadtexts::quotaExceeded (1.0, 210.0, 200.0).endsWith ("Available: -10.0 MB"));
}

TEST (UploadTexts, BatchSummaryListsUploadedFailedAndSkipped)
{
    BatchUploadTracker mixed;
    mixed.total = 4;
    mixed.succeeded = { "a.wav", "b.wav" };
    mixed.failed = { "c.wav" };
    const auto summary = uploadtexts::batchSummary (mixed);
    // Skipped is derived: 4 total - 2 uploaded - 1 failed = 1, and a failure puts "with errors" in
    // the title.
    EXPECT_EQ (summary.statusText, "2/4 files uploaded");
    EXPECT_EQ (summary.title, "Upload Complete (with errors)");
    EXPECT_TRUE (summary.withErrors);
    EXPECT_EQ (summary.message, "Uploaded (2):\na.wav\nb.wav\n\nFailed (1):\nc.wav\n\nSkipped: 1");

    BatchUploadTracker allCancelled;
    allCancelled.total = 3;
    const auto cancelled = uploadtexts::batchSummary (allCancelled);
    EXPECT_EQ (cancelled.statusText, "0/3 files uploaded");
    EXPECT_EQ (cancelled.title, "Upload Complete");
    // With nothing uploaded or failed, all 3 count as skipped, and the empty sections leave just a
    // leading line break.
    EXPECT_EQ (cancelled.message, "\nSkipped: 3");
}
