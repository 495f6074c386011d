// The sign-in buttons' logos: decoded once per process at the buttons' size,
// the right one per theme, and the same images for every editor.

#include "EditorTestSupport.h"
#include "ProviderIconSet.h"

#include <gtest/gtest.h>

TEST (ProviderIcons, EachLogoIsDecodedOnceAtTheButtonsSizeAndSharedByEveryCaller)
{
    auto& icons = *ProviderIconSet::getInstance();
    for (int i = 0; i < static_cast<int> (ProviderIcon::count); ++i)
    {
        const auto icon = static_cast<ProviderIcon> (i);
        const auto first = icons.get (icon, 18);
        ASSERT_TRUE (first.isValid()) << "icon " << i;
        EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 18, 18)) << "icon " << i;

        const auto again = icons.get (icon, 18);
        EXPECT_EQ (again.getPixelData(), first.getPixelData()) << "icon " << i << " was decoded again";

        // Not blank: a logo whose decoding failed quietly would draw nothing.
        bool anyOpaque = false;
        for (int y = 0; y < 18 && ! anyOpaque; ++y)
            for (int x = 0; x < 18 && ! anyOpaque; ++x)
                anyOpaque = first.getPixelAt (x, y).getAlpha() > 128;
        EXPECT_TRUE (anyOpaque) << "icon " << i;
    }

    // The light and dark logos of a provider are not the same image.
    const auto light = icons.get (ProviderIcon::githubLight, 18), dark = icons.get (ProviderIcon::githubDark, 18);
    bool differ = false;
    for (int y = 0; y < 18 && ! differ; ++y)
        for (int x = 0; x < 18 && ! differ; ++x)
            differ = light.getPixelAt (x, y) != dark.getPixelAt (x, y);
    EXPECT_TRUE (differ);

    // Another size is scaled anew from the files.
    EXPECT_EQ (icons.get (ProviderIcon::google, 36).getWidth(), 36);
    EXPECT_EQ (icons.get (ProviderIcon::google, 18).getWidth(), 18);
}
