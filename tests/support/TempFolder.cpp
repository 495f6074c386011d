#include "TempFolder.h"

namespace testsupport
{
TempFolder::TempFolder()
    : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("qm-test-" + juce::Uuid().toString()))
{
}

TempFolder::~TempFolder()
{
    root.deleteRecursively();
}
} // namespace testsupport
