/*
 * Draws the tree's three icons with JUCE Graphics into 64-pixel transparent ARGB images and
 * encodes each to PNG once, on the first call to its accessor. The image accessors decode those
 * bytes through juce::ImageCache and keep the result in a function-local static. The dark file
 * icon is built once from the light one by inverting red, green and blue while keeping alpha. An
 * image accessor builds its PNG bytes first if they do not exist yet.
 */
#include "RowIcons.h"

namespace filemanager
{
namespace
{
// Every coordinate below is a fraction of this size, so changing it rescales all icons; for
// example 0.08 * 64 = 5.12 pixels.
constexpr int iconSize = 64;

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Draw order matters: tab, then a darker back panel, then the optional paper, then the front body,
// which hides the paper's lower part so only its top shows above the folder.
void drawFolder (juce::Graphics& g, bool withContents)
{
    const auto s = static_cast<float> (iconSize);
    const juce::Colour body (0xffe8b04a), tab (0xffd49a32), paper (0xfffafafa);

    g.setColour (tab);
    g.fillRoundedRectangle (s * 0.08f, s * 0.18f, s * 0.38f, s * 0.16f, s * 0.04f);
    g.setColour (body.darker (0.15f));
    g.fillRoundedRectangle (s * 0.08f, s * 0.26f, s * 0.84f, s * 0.58f, s * 0.06f);

    if (withContents)
    {
        g.setColour (paper);
        g.fillRect (s * 0.18f, s * 0.22f, s * 0.64f, s * 0.30f);
        g.setColour (juce::Colour (0xffb0b0b0));
        // Three grey text lines on the paper, at 0.28, 0.35 and 0.42 of the size.
        for (int line = 0; line < 3; ++line)
            g.fillRect (s * 0.24f, s * (0.28f + 0.07f * (float) line), s * 0.50f, s * 0.025f);
    }

    // The front body starts at 0.38 of the size (about 24 pixels), covering the paper from there
    // down to its end at 0.52.
    g.setColour (body);
    g.fillRoundedRectangle (s * 0.08f, s * 0.38f, s * 0.84f, s * 0.46f, s * 0.06f);
}

// The sheet's top-right corner is cut from (0.62, 0.08) to (0.8, 0.26), and the fold path draws
// the crease inside that cut.
void drawFile (juce::Graphics& g)
{
    const auto s = static_cast<float> (iconSize);
    juce::Path sheet;
    sheet.startNewSubPath (s * 0.2f, s * 0.08f);
    sheet.lineTo (s * 0.62f, s * 0.08f);
    sheet.lineTo (s * 0.8f, s * 0.26f);
    sheet.lineTo (s * 0.8f, s * 0.92f);
    sheet.lineTo (s * 0.2f, s * 0.92f);
    sheet.closeSubPath();

    g.setColour (juce::Colour (0xfff4f6f8));
    g.fillPath (sheet);
    g.setColour (juce::Colour (0xff5a6570));
    g.strokePath (sheet, juce::PathStrokeType (s * 0.04f));

    juce::Path fold;
    fold.startNewSubPath (s * 0.62f, s * 0.08f);
    fold.lineTo (s * 0.62f, s * 0.26f);
    fold.lineTo (s * 0.8f, s * 0.26f);
    g.strokePath (fold, juce::PathStrokeType (s * 0.04f));

    // Four text lines at 0.42, 0.52, 0.62 and 0.72 of the size.
    g.setColour (juce::Colour (0xff8a96a0));
    for (int line = 0; line < 4; ++line)
        g.fillRect (s * 0.3f, s * (0.42f + 0.1f * (float) line), s * 0.4f, s * 0.03f);
}

juce::MemoryBlock makeIconPng (void (*draw) (juce::Graphics&))
{
    // The last argument clears the image to transparent, so only the drawn shapes are opaque.
    juce::Image image (juce::Image::ARGB, iconSize, iconSize, true);
    {
        // The Graphics context lives only in this block, so all drawing has ended before the image
        // is encoded.
        juce::Graphics g (image);
        draw (g);
    }
    return encodePng (image);
}

juce::Image invertColours (const juce::Image& source)
{
    // An invalid source gives an invalid image, which is simply not drawn.
    if (! source.isValid())
        return {};

    // Works on a copy, so the cached light image stays as it is, converted to ARGB so every pixel
    // carries alpha.
    auto copy = source.createCopy().convertedToFormat (juce::Image::ARGB);
    juce::Image::BitmapData pixels (copy, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            // Each channel becomes 255 minus itself: the sheet's 0xfff4f6f8 becomes 0xff0b0907,
            // and alpha is kept so the transparent background stays transparent.
            const auto c = pixels.getPixelColour (x, y);
            pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) (255 - c.getRed()),
                                                       (juce::uint8) (255 - c.getGreen()),
                                                       (juce::uint8) (255 - c.getBlue()),
                                                       c.getAlpha()));
        }

    return copy;
}

juce::Image fromPng (const juce::MemoryBlock& png)
{
    // ImageCache keys its entries by the data, so repeated calls with the same bytes can share one
    // decoded image.
    return juce::ImageCache::getFromMemory (png.getData(), static_cast<int> (png.getSize()));
}
} // namespace

namespace RowIcons
{
const juce::MemoryBlock& folderWithContentsPng()
{
    // A function-local static: the drawing and encoding run once per process, and C++ initialises
    // it once even if several threads call at the same time.
    static const auto png = makeIconPng ([] (juce::Graphics& g) { drawFolder (g, true); });
    return png;
}

const juce::MemoryBlock& emptyFolderPng()
{
    static const auto png = makeIconPng ([] (juce::Graphics& g) { drawFolder (g, false); });
    return png;
}

const juce::MemoryBlock& filePng()
{
    static const auto png = makeIconPng ([] (juce::Graphics& g) { drawFile (g); });
    return png;
}

// Each image is kept here as well as in the ImageCache, whose entries age out.
juce::Image getFolderWithContents()
{
    static const auto image = fromPng (folderWithContentsPng());
    return image;
}

juce::Image getEmptyFolder()
{
    static const auto image = fromPng (emptyFolderPng());
    return image;
}

juce::Image getFile (bool dark)
{
    static const auto light = fromPng (filePng());
    if (! dark)
        return light;

    // Built on the first dark request only; later calls return the same inverted image.
    static const auto inverted = invertColours (light);
    return inverted;
}
} // namespace RowIcons
} // namespace filemanager
