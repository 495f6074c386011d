#pragma once

#include <juce_graphics/juce_graphics.h>

namespace filemanager
{
/** The tree's three icons (a folder with contents, an empty folder, a file),
    kept as PNG data and decoded once per process through juce::ImageCache;
    the dark theme's file icon is the light one with its colours inverted.
    An image that fails to decode is invalid and not drawn. Message thread. */
namespace RowIcons
{
    juce::Image getFolderWithContents();
    juce::Image getEmptyFolder();
    juce::Image getFile (bool dark);

    /** The PNG bytes behind the icons, drawn by the plug-in itself. */
    const juce::MemoryBlock& folderWithContentsPng();
    const juce::MemoryBlock& emptyFolderPng();
    const juce::MemoryBlock& filePng();
}
} // namespace filemanager
