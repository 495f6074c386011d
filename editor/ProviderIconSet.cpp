/*
 * Hands out the provider logos from a cache that fills on demand. get decodes an embedded PNG on
 * its first request and keeps the result. decode crops the Microsoft images to their mark before
 * scaling. The cache holds one size at a time, so a request for another size marks every entry
 * undecoded again.
 */
#include "ProviderIconSet.h"

namespace
{
// The Microsoft images are a mark followed by the word; the buttons show the mark.
constexpr int microsoftMarkSize = 41;
} // namespace

JUCE_IMPLEMENT_SINGLETON (ProviderIconSet)

ProviderIconSet::~ProviderIconSet()
{
    clearSingletonInstance();
}

juce::Image ProviderIconSet::get (ProviderIcon icon, int size)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (size != decodedSize)
    {
        decoded.fill (false);
        decodedSize = size;
    }

    const auto index = static_cast<std::size_t> (icon);
    if (index >= iconCount)
        return {};

    if (! decoded[index])
    {
        images[index] = decode (icon, size);
        // The entry is marked decoded even when decode returned an invalid image, so a broken PNG
        // is not retried until the size changes.
        decoded[index] = true;
    }
    return images[index];
}

juce::Image ProviderIconSet::decode (ProviderIcon icon, int size)
{
    const auto& png = providerIconPngs[static_cast<std::size_t> (icon)];
    auto image = juce::ImageFileFormat::loadFrom (png.data, png.size);
    if (! image.isValid())
        return {};

    if (icon == ProviderIcon::microsoftLight || icon == ProviderIcon::microsoftDark)
        image = image.getClippedImage ({ 0, 0, microsoftMarkSize, microsoftMarkSize });

    return image.rescaled (size, size, juce::Graphics::highResamplingQuality);
}
