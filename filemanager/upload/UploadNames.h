#pragma once

#include <string>

/** Names of uploaded blobs: the numbered variants "Keep Both" tries, and the
    test that a relative blob path is one the file tree would show. Pure
    functions; any thread. */
namespace uploadnames
{
    /** The N-th numbered variant of a relative path: "Beats/loop.wav" gives
        "Beats/loop (N).wav"; "archive.tar.gz" gives "archive.tar (N).gz";
        ".env" and "README" get the number at their end. */
    std::string numberedVariant (const std::string& relativeBlobPath, int n);

    /** Why the file tree would refuse a file at this relative path ("no file
        name", or the reason of listing::pathrules::refusalOfPath), or nullptr
        when it would show it. The tree hides such blobs, so uploading one
        would store a file the user can never see again. */
    const char* refusalOf (const std::string& relativeBlobPath);

    /** Numbered variants tried before "Keep Both" gives up. */
    inline constexpr int maxNumberedVariants = 99;
}
