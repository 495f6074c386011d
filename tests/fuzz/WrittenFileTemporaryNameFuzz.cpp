// File names found beside a file the product writes whole: the writer
// removes a file only when its name has the form of one of that file's own
// temporaries, and every temporary it makes for any file is of that form,
// never the file's own name.

#include "FuzzCheck.h"
#include "WholeFileTemporaries.h"

namespace temporaries = wholefile::temporaries;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader input (data, size);
    const auto targetText = juce::String::fromUTF8 (input.until ('\n').c_str());
    const auto name = juce::String::fromUTF8 (input.rest().c_str());

    // A name a folder can hold; any other stands for the settings file.
    const auto targetName = targetText.isEmpty() || targetText == "." || targetText == ".." || targetText.containsAnyOf ("/\\")
                                ? juce::String ("plugin_settings.txt") : targetText;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quillmere-fuzz-temporaries");
    const auto target = folder.getChildFile (targetName);

    if (temporaries::isTemporaryFor (name, target))
    {
        const auto prefix = "." + target.getFileNameWithoutExtension() + "_temp";
        const auto extension = target.getFileExtension();
        fuzz::require (name.startsWith (prefix) && name.endsWith (extension), "the file's own name around the digits");
        const auto digits = name.substring (prefix.length(), name.length() - extension.length());
        fuzz::require (digits.length() >= 1 && digits.length() <= 8 && digits.containsOnly ("0123456789abcdef"),
                       "one to eight lower-case hex digits");
        fuzz::require (name != target.getFileName(), "never the file itself");
    }

    fuzz::require (! temporaries::isTemporaryFor (target.getFileName(), target), "the file is no temporary of its own");
    const auto made = temporaries::makeFor (target);
    fuzz::require (made.getParentDirectory() == target.getParentDirectory(), "made beside the file");
    fuzz::require (temporaries::isTemporaryFor (made.getFileName(), target), "a temporary it makes is of the form it removes");
    return 0;
}
