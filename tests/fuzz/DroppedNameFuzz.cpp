// Names of dropped files (any bytes a file system or a host hands over) and
// the blob paths built from them: screening leaves no separator and no
// control byte, a path the upload accepts keeps its numbered variants for
// "Keep Both" acceptable, and a variant keeps its folder.

#include "DroppedFiles.h"
#include "FuzzCheck.h"
#include "UploadNames.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzz::textOf (data, size);

    const auto screened = droppedfiles::screenName (text);
    if (screened)
    {
        fuzz::require (! screened->empty(), "an accepted name is not empty");
        fuzz::require (screened->find_first_of ("/\\") == std::string::npos, "an accepted name has no separator");
        for (const auto c : *screened)
            fuzz::require ((unsigned char) c >= 0x20 && (unsigned char) c != 0x7F, "no control byte is kept");

        // What screening lets through, the upload's path check decides on
        // (non-UTF-8 text, over-long names): a name it accepts keeps its
        // numbered variants acceptable while they fit a segment.
        const auto path = droppedfiles::blobPathIn ("Beats", *screened);
        const auto refusal = uploadnames::refusalOf (path);
        fuzz::require (refusal == nullptr || *refusal != '\0', "a refusal says why");
        if (refusal == nullptr && screened->size() + 8 <= 255)
        {
            const auto variant = uploadnames::numberedVariant (path, 99);
            fuzz::require (uploadnames::refusalOf (variant) == nullptr, "so is its numbered variant");
            fuzz::require (variant.rfind ("Beats/", 0) == 0, "the variant stays in its folder");
        }
    }

    // Any path at all: the variant differs and keeps the folder part.
    const auto variant = uploadnames::numberedVariant (text, 7);
    fuzz::require (variant != text, "a numbered variant is another name");
    const auto slash = text.rfind ('/');
    if (slash != std::string::npos)
        fuzz::require (variant.compare (0, slash + 1, text, 0, slash + 1) == 0, "the folder part stays");
    return 0;
}
