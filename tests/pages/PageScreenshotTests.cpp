#include "AboutView.h"
#include "AccountView.h"
#include "DragCache.h"
#include "HeldDialogs.h"
#include "OptionsView.h"
#include "Pixels.h"
#include "Screenshot.h"
#include "SettingsGuard.h"

#include "TestSupport.h"

// Each page rendered in both themes, saved for people to look at, and its
// pixels checked: the theme's background, and text, lines and controls in
// their colours where the layout puts them.

namespace
{
struct Theme
{
    bool dark;
    const char* name;
    juce::Colour background, title;
};

const Theme themes[] = {
    { false, "light", juce::Colour (0xffffffff), juce::Colour (0xff000000) },
    { true, "dark", juce::Colour (0xff1e1e1e), juce::Colour (0xffffffff) },
};

juce::Colour pick (const Theme& theme, juce::uint32 dark, juce::uint32 light)
{
    return juce::Colour (theme.dark ? dark : light);
}

/** The background in the left corners, and text of the title's colour inside its bounds. */
void expectPageBasics (const juce::Image& image, const Theme& theme, juce::Rectangle<int> titleBounds)
{
    for (const auto corner : { juce::Point<int> (2, 2), juce::Point<int> (2, image.getHeight() - 3) })
        EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getARGB(), theme.background.getARGB()) << theme.name;

    EXPECT_GT (pixels::countNear (image, titleBounds, theme.title, 40), 20) << theme.name << ": no title text";
}

void save (juce::Component& page, const juce::String& name, const Theme& theme)
{
    EXPECT_TRUE (testsupport::saveScreenshot (page, name + "-" + theme.name).existsAsFile());
}
} // namespace

TEST (PageScreenshots, AccountPage)
{
    auto dialogs = std::make_shared<HeldDialogs>();
    AccountView page (servicesWith (dialogs));
    page.setUserInfo ("seed.user@example.test", "google", "u-1234");
    page.setPlanInfo ("starter", 2, 1);
    page.setStorageRegion ("eu");
    page.setStorageUsage (3072.0, 5120.0);
    page.setSize (500, 670);

    const auto bar = page.getUsageBarBounds();
    const auto deleteButton = findButton (page, "Delete Account")->getBounds();

    for (const auto& theme : themes)
    {
        page.setTheme (theme.dark);
        const auto image = pixels::render (page);
        expectPageBasics (image, theme, { 20, 10, 460, 30 });

        EXPECT_TRUE (pixels::near (image.getPixelAt (bar.getX() + 10, bar.getCentreY()), juce::Colour (0xff44bb44), 2)) << theme.name;
        EXPECT_TRUE (pixels::near (image.getPixelAt (bar.getRight() - 10, bar.getCentreY()), pick (theme, 0xff3a3a3a, 0xffe0e0e0), 2))
            << theme.name;
        EXPECT_GT (pixels::countNear (image, deleteButton.withWidth (40), pick (theme, 0xff5a2020, 0xffffdddd), 24), 200) << theme.name;
        EXPECT_GT (pixels::countNear (image, deleteButton, pick (theme, 0xffff6b6b, 0xff8b0000), 60), 10) << theme.name;
        EXPECT_GT (pixels::countNear (image, { 20, 146, 460, 20 }, juce::Colour (0xff4dabf7), 40), 10) << theme.name << ": invitations";
        save (page, "account-page", theme);
    }
}

TEST (PageScreenshots, OptionsPage)
{
    SettingsGuard settings;
    testsupport::TempFolder temp;
    DragCache cache (temp.root.getChildFile ("cache"));
    OptionsView page (servicesWith (std::make_shared<HeldDialogs>()), cache, temp.root);
    page.setSize (500, 670);

    const auto box = page.findChildWithID ("rowHeight")->getBounds();
    const auto clear = page.findChildWithID ("clearCache")->getBounds();

    for (const auto& theme : themes)
    {
        page.setTheme (theme.dark);
        const auto image = pixels::render (page);
        expectPageBasics (image, theme, { 20, 20, 460, 28 });

        // The headings: a rule on either side of a centred title.
        const auto rule = pick (theme, 0xff4a4a4a, 0xffc0c0c0);
        for (const int y : { 88, 210, 376 })
        {
            EXPECT_TRUE (pixels::near (image.getPixelAt (25, y), rule, 2)) << theme.name << " heading at " << y;
            EXPECT_TRUE (pixels::near (image.getPixelAt (page.getWidth() - 25, y), rule, 2)) << theme.name << " heading at " << y;
            EXPECT_GT (pixels::countNear (image, { 150, y - 7, 200, 14 }, pick (theme, 0xff999999, 0xff888888), 40), 10)
                << theme.name << " heading at " << y;
        }

        EXPECT_GT (pixels::countNear (image, box.reduced (4), pick (theme, 0xff3a4048, 0xfff5f5f5), 4), 500) << theme.name;
        EXPECT_GT (pixels::countNear (image, clear.withWidth (20).reduced (2), pick (theme, 0xff3a4048, 0xffe8e8e8), 24), 200)
            << theme.name;
        save (page, "options-page", theme);
    }
}

TEST (PageScreenshots, AboutPage)
{
    AboutView page (servicesWith (std::make_shared<HeldDialogs>()));
    page.setUpdateAvailable ("0.8.0");
    page.setSize (500, 900);   // tall enough to show the version line

    const juce::Component* filesHeading = nullptr;
    const juce::Component* versionLine = nullptr;
    for (auto* child : page.getContent().getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            if (label->getText() == "Files")
                filesHeading = label;
            if (label->getText().startsWith ("Version "))
                versionLine = label;
        }
    ASSERT_NE (filesHeading, nullptr);
    ASSERT_NE (versionLine, nullptr);
    ASSERT_LT (versionLine->getBottom(), page.getHeight());

    for (const auto& theme : themes)
    {
        page.setTheme (theme.dark);
        const auto image = pixels::render (page);
        expectPageBasics (image, theme, { 20, 8, 460, 28 });

        EXPECT_GT (pixels::countNear (image, filesHeading->getBounds(), pick (theme, 0xff90caf9, 0xff1565c0), 40), 10) << theme.name;
        EXPECT_GT (pixels::countNear (image, versionLine->getBounds(), juce::Colour (0xff2196f3), 40), 20) << theme.name;
        save (page, "about-page", theme);
    }
}
