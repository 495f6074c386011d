/*
 * Finds or creates the folder for one kind of test artifact, and writes a component's snapshot
 * into it as a PNG. saveScreenshot goes through artifactsFolder, so every screenshot lands under
 * the same base folder.
 */
#include "Screenshot.h"

namespace testsupport
{
juce::File artifactsFolder (const juce::String& kind)
{
    auto configured = juce::SystemStats::getEnvironmentVariable ("QM_ARTIFACTS_DIR", {});

   #if JUCE_WINDOWS
    // Under Wine the test command's Unix path is seen through the Z: drive.
    if (configured.startsWithChar ('/'))
        configured = "Z:" + configured;
   #endif

    // An unset or empty QM_ARTIFACTS_DIR falls back to the default folder fixed at build time.
    const auto base = juce::File (configured.isNotEmpty() ? configured : juce::String (QM_DEFAULT_ARTIFACTS_DIR));
    auto folder = base.getChildFile (kind);
    folder.createDirectory();
    return folder;
}

juce::File saveScreenshot (juce::Component& component, const juce::String& name)
{
    // A component with no width or height has nothing to render, so the empty file comes back
    // before any folder is touched.
    if (component.getWidth() <= 0 || component.getHeight() <= 0)
        return {};

    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    const auto file = artifactsFolder ("screenshots").getChildFile (name + ".png");
    // FileOutputStream appends to an existing file, so an older screenshot of the same name is
    // removed first.
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        return {};

    return file;
}
} // namespace testsupport
