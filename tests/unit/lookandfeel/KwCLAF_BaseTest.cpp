#include "LookTestSupport.h"

using looktest::blankImage;
using looktest::colourNear;

namespace
{
struct FaceRow
{
    juce::String typefaceName;
    juce::String family;
    juce::String style;
};

juce::Typeface::Ptr resolve (const juce::String& typefaceName, int styleFlags, float height)
{
    return juce::Font (typefaceName, height, styleFlags).getTypefacePtr();
}
} // namespace

TEST (KwCLAF_Base, TypefaceNamesResolveToTheEmbeddedFaces)
{
    looktest::ScopedBaseLook base;

    const FaceRow rows[] = {
        { "Thin", "Nunito Sans", "ExtraLight" },
        { "Light", "Nunito Sans", "Light" },
        { "Regular", "Nunito Sans", "Regular" },
        { "Medium", "Nunito Sans", "SemiBold" },
        { "SemiBold", "Nunito Sans", "SemiBold" },
        { "Bold", "Nunito Sans", "Bold" },
        { "Black", "Nunito Sans", "Black" },
        { "Numb", "Open Sans", "Bold" },
        // Names are compared whole and case-sensitively; anything else is the semi-bold face.
        { "bold", "Nunito Sans", "SemiBold" },
        { "Bold ", "Nunito Sans", "SemiBold" },
        { "Arial", "Nunito Sans", "SemiBold" },
        { juce::Font::getDefaultSansSerifFontName(), "Nunito Sans", "SemiBold" },
        { juce::Font::getDefaultSerifFontName(), "Nunito Sans", "SemiBold" },
    };

    for (const auto& row : rows)
    {
        // Style flags and size play no part in the choice.
        for (const auto styleFlags : { (int) juce::Font::plain, juce::Font::bold | juce::Font::italic })
        {
            for (const auto height : { 9.0f, 31.0f })
            {
                const auto typeface = resolve (row.typefaceName, styleFlags, height);
                ASSERT_NE (typeface, nullptr) << row.typefaceName;
                EXPECT_EQ (typeface->getName(), row.family) << "'" << row.typefaceName << "'";
                EXPECT_EQ (typeface->getStyle(), row.style) << "'" << row.typefaceName << "'";
            }
        }
    }
}

TEST (KwCLAF_Base, DefaultFontOfTheFrameworkDrawsInTheEmbeddedSemiBold)
{
    looktest::ScopedBaseLook base;
    const juce::Font popupFont = base->getPopupMenuFont();
    EXPECT_EQ (popupFont.getTypefacePtr()->getStyle(), "SemiBold");
    EXPECT_EQ (juce::Font (17.0f, juce::Font::bold).getTypefacePtr()->getName(), "Nunito Sans");
}

TEST (KwCLAF_Base, FontsOfAlertsBubblesAndMetrics)
{
    looktest::ScopedBaseLook base;
    juce::Slider slider;

    EXPECT_EQ (base->getAlertWindowButtonHeight(), 28);
    EXPECT_EQ (base->getAlertBoxWindowFlags(), 0x101);

    struct Row
    {
        juce::Font font;
        juce::String typefaceName;
        float pointHeight;
    };
    const Row rows[] = {
        { base->getAlertWindowTitleFont(), "Medium", 28.0f * 0.58f },
        { base->getAlertWindowMessageFont(), "SemiBold", 28.0f * 0.6f },
        { base->getAlertWindowFont(), "SemiBold", 28.0f * 0.45f },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (row.font.getTypefaceName(), row.typefaceName);
        EXPECT_TRUE (row.font.isBold());
        EXPECT_NEAR (row.font.getHeightInPoints(), row.pointHeight, 1.0e-3f) << row.typefaceName;
    }

    // Value bubbles: "Bold" at 0.28 of the slider's height, rounded to a whole number.
    const std::pair<int, float> popupHeights[] = { { 50, 14.0f }, { 41, 11.0f }, { 45, 13.0f }, { 0, 0.1f } };
    for (const auto& [sliderHeight, fontHeight] : popupHeights)
    {
        slider.setSize (60, sliderHeight);
        const auto font = base->getSliderPopupFont (slider);
        EXPECT_EQ (font.getTypefaceName(), "Bold");
        EXPECT_TRUE (font.isBold());
        EXPECT_FLOAT_EQ (font.getHeight(), fontHeight) << sliderHeight;
    }
    EXPECT_EQ (base->getSliderPopupPlacement (slider), 15);
}

TEST (KwCLAF_Base, AlertIconSquare)
{
    struct Row
    {
        int alertHeight, textAreaHeight;
        bool crowded;
        int size;
    };
    const Row rows[] = {
        { 60, 30, false, 40 },  // 10 from the top and bottom edges
        { 200, 30, false, 70 }, // 10 from the text, which starts 80 right of the text area's edge
        { 200, 10, true, 60 },  // three buttons or extra components: bounded by the text
        { 12, 40, false, 0 },
    };
    for (const auto& row : rows)
        EXPECT_EQ (KwCLAF_Base::alertIconSize (row.alertHeight, row.textAreaHeight, row.crowded), row.size);
}

// The warning triangle of a question stands whole inside its window, left of the text.
TEST (KwCLAF_Base, AlertWarningIconIsWhole)
{
    looktest::ScopedBaseLook base;
    for (const auto& message : { juce::String ("\"Bright.kworvx\" already exists.\nDo you want to replace it?"),
                                 juce::String ("Preset folder not found") })
    {
        std::unique_ptr<juce::AlertWindow> alert (base->createAlertWindow (
            {}, message, "Replace", "Cancel", {}, juce::MessageBoxIconType::WarningIcon, 2, nullptr));
        ASSERT_NE (alert, nullptr);
        auto image = blankImage (alert->getWidth(), alert->getHeight());
        {
            juce::Graphics g (image);
            alert->paintEntireComponent (g, false);
        }
        // The icon is drawn in translucent red over the teal background, left of the text and above
        // the buttons: where red rises well above the background's.
        juce::Rectangle<int> icon;
        for (int y = 0; y < image.getHeight() - 40; ++y)
            for (int x = 0; x < 90; ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > 0x50 && c.getGreen() < 0xa0)
                    icon = icon.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : icon.getUnion ({ x, y, 1, 1 });
        EXPECT_GE (icon.getX(), 8) << message;
        EXPECT_GE (icon.getY(), 8) << message;
        EXPECT_LE (icon.getRight(), 82) << message;
        EXPECT_LE (icon.getBottom(), alert->getHeight() - 8) << message;
        // Whole: as tall as wide, give or take the rounded corners.
        EXPECT_GT (icon.getHeight(), 30) << message;
        EXPECT_NEAR (icon.getHeight(), icon.getWidth(), 6) << message;
    }
}

TEST (KwCLAF_Base, BubbleArrowAndColours)
{
    EXPECT_FLOAT_EQ (KwCLAF_Base::bubbleArrowBaseWidth ({ 0.0f, 0.0f, 40.0f, 20.0f }), 4.0f);
    EXPECT_FLOAT_EQ (KwCLAF_Base::bubbleArrowBaseWidth ({ 0.0f, 0.0f, 200.0f, 100.0f }), 15.0f);
    EXPECT_FLOAT_EQ (KwCLAF_Base::bubbleArrowBaseWidth ({ 0.0f, 0.0f, 30.0f, 100.0f }), 6.0f);

    looktest::ScopedBaseLook base;
    struct Bubble : juce::BubbleComponent
    {
        void getContentSize (int& w, int& h) override { w = h = 10; }
        void paintContent (juce::Graphics&, int, int) override {}
    } bubble;
    auto image = blankImage (80, 60);
    juce::Graphics g (image);
    base->drawBubble (g, bubble, { 40.0f, 55.0f }, { 10.0f, 10.0f, 60.0f, 30.0f });

    EXPECT_TRUE (colourNear (image.getPixelAt (40, 25), juce::Colour (0xff303030)));
    EXPECT_TRUE (colourNear (image.getPixelAt (40, 50), juce::Colour (0xff303030))); // inside the arrow
    EXPECT_TRUE (colourNear (image.getPixelAt (5, 25), juce::Colour (0x00000000)));
    EXPECT_GT (image.getPixelAt (40, 10).getRed(), 0x50); // the light outline on the top edge
}

TEST (KwCLAF_Base, PopupMenuItems)
{
    looktest::ScopedBaseLook base;
    const auto accent = juce::Colour (0xff248984);
    const auto white = juce::Colour (0xffffffff);

    const std::pair<int, float> fontHeights[] = { { 24, 18.0f }, { 4, 2.0f }, { 3, 1.0f }, { 40, 31.0f } };
    for (const auto& [itemHeight, fontHeight] : fontHeights)
        EXPECT_FLOAT_EQ (KwCLAF_Base::popupMenuItemFontHeight (itemHeight), fontHeight) << itemHeight;

    struct Item
    {
        bool separator, active, highlighted;
        juce::Colour background;
    };
    const auto draw = [&] (Item item, juce::LookAndFeel& look)
    {
        auto image = blankImage (200, 24);
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, 200, 24);
        look.drawPopupMenuItem (g, { 0, 0, 200, 24 }, item.separator, item.active, item.highlighted, false, false,
                                "MMMM", {}, nullptr, nullptr);
        return image;
    };

    // The editor's colours: white text on the accent; a highlight is white with darker accent text.
    const auto plain = draw ({ false, true, false, accent }, *base);
    EXPECT_TRUE (colourNear (plain.getPixelAt (1, 1), accent));
    const auto plainText = looktest::firstColumnWhere (plain, { 0, 0, 200, 24 }, looktest::isLight);
    // The icon square is kept without icon or tick: text starts after 1 + 5 + 22.
    EXPECT_GE (plainText, 28);
    EXPECT_LT (plainText, 34);

    const auto highlighted = draw ({ false, true, true, accent }, *base);
    EXPECT_TRUE (colourNear (highlighted.getPixelAt (1, 1), white));
    EXPECT_TRUE (colourNear (highlighted.getPixelAt (0, 0), accent));
    EXPECT_EQ (looktest::firstColumnWhere (highlighted, { 1, 1, 198, 22 },
                                           [] (juce::Colour c) { return c.getRed() < 0x40; }),
               plainText);

    // Inactive items are never highlighted.
    const auto inactive = draw ({ false, false, true, accent }, *base);
    EXPECT_TRUE (colourNear (inactive.getPixelAt (1, 1), accent));

    // Separator: white at alpha 0x4c, one pixel high at round(11.5) = 12, 5 in from both sides.
    const auto separator = draw ({ true, true, false, accent }, *base);
    const auto line = accent.overlaidWith (white.withAlpha ((juce::uint8) 0x4c));
    EXPECT_TRUE (colourNear (separator.getPixelAt (10, 12), line));
    EXPECT_TRUE (colourNear (separator.getPixelAt (194, 12), line));
    EXPECT_TRUE (colourNear (separator.getPixelAt (10, 11), accent));
    EXPECT_TRUE (colourNear (separator.getPixelAt (10, 13), accent));
    EXPECT_TRUE (colourNear (separator.getPixelAt (4, 12), accent));
    EXPECT_TRUE (colourNear (separator.getPixelAt (195, 12), accent));

    // Another look draws the background and plain text from its own table, the highlight and the
    // separator from the default look's.
    KwCLAF_Base other;
    other.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff102030));
    other.setColour (juce::PopupMenu::textColourId, juce::Colour (0xffff0000));
    other.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff00ff00));
    const auto otherPlain = draw ({ false, true, false, accent }, other);
    EXPECT_TRUE (colourNear (otherPlain.getPixelAt (1, 1), juce::Colour (0xff102030)));
    EXPECT_GE (looktest::firstColumnWhere (otherPlain, { 0, 0, 200, 24 },
                                           [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60; }),
               28);
    const auto otherHighlighted = draw ({ false, true, true, accent }, other);
    EXPECT_TRUE (colourNear (otherHighlighted.getPixelAt (1, 1), white));
    const auto otherSeparator = draw ({ true, true, false, accent }, other);
    EXPECT_TRUE (colourNear (otherSeparator.getPixelAt (10, 12),
                             juce::Colour (0xff102030).overlaidWith (white.withAlpha ((juce::uint8) 0x4c))));
}

TEST (KwCLAF_Base, IdealPopupMenuItemSize)
{
    looktest::ScopedBaseLook base;
    const juce::String text ("Load Preset Folder");

    struct Row
    {
        bool separator;
        int standardHeight;
        int width, height; // width -1: wide enough for the text, checked below
    };
    const Row rows[] = {
        { true, 24, 50, 2 },
        { true, 0, 50, 10 },
        { false, 24, -1, 24 },
        { false, 18, -1, 18 },
        { false, 0, -1, 22 }, // round(17 x 1.3)
    };
    for (const auto& row : rows)
    {
        int width = -1, height = -1;
        base->getIdealPopupMenuItemSize (text, row.separator, row.standardHeight, width, height);
        if (row.width >= 0)
        {
            EXPECT_EQ (width, row.width) << row.separator << " " << row.standardHeight;
        }
        EXPECT_EQ (height, row.height) << row.separator << " " << row.standardHeight;
    }
}

// At its ideal width an item shows its whole text, as it is drawn in a row with room to spare
// (neither squeezed nor cut short), and a sub-menu's arrow beside it: the menus of every window
// size, from the smallest to a host's largest.
TEST (KwCLAF_Base, AnItemAtItsIdealWidthShowsItsWholeText)
{
    looktest::ScopedBaseLook base;
    const auto accent = juce::Colour (0xff248984);
    const auto draw = [&] (const juce::String& text, int width, int height, bool subMenu)
    {
        auto image = blankImage (width + 400, height);
        juce::Graphics g (image);
        g.fillAll (accent);
        base->drawPopupMenuItem (g, { 0, 0, width, height }, false, true, false, false, subMenu, text, {}, nullptr,
                                 nullptr);
        return image;
    };

    for (const auto* text : { "Copy Preset to Clipboard", "Use Corner Resizer", "Not every preset is listed" })
        for (const int height : { 13, 16, 27, 45, 64 })
        {
            int width = 0, idealHeight = 0;
            base->getIdealPopupMenuItemSize (text, false, height, width, idealHeight);
            ASSERT_EQ (idealHeight, height);

            const auto fitted = draw (text, width, height, true);
            const auto roomy = draw (text, width + 400, height, false);
            const auto roomyTextEnd = [&]
            {
                for (int x = width + 399; x >= 0; --x)
                    for (int y = 0; y < height; ++y)
                        if (looktest::isLight (roomy.getPixelAt (x, y)))
                            return x + 1;
                return 0;
            }();
            EXPECT_GT (roomyTextEnd, 0) << text << " at " << height;
            EXPECT_LT (roomyTextEnd, width) << text << " at " << height;
            // Where the text lies the two agree: no squeeze, no ellipsis, no arrow over the text.
            int differing = 0;
            for (int x = 0; x < juce::jmin (roomyTextEnd, width); ++x)
                for (int y = 0; y < height; ++y)
                    differing += fitted.getPixelAt (x, y) != roomy.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0) << text << " at " << height << ": the text is squeezed or cut short";
        }
}

TEST (KwCLAF_Base, CallOutBoxIsDrawnOverItsOwnShadow)
{
    looktest::ScopedBaseLook base;
    juce::Component parent, content;
    parent.setBounds (0, 0, 400, 300);
    content.setSize (100, 60);

    juce::CallOutBox box (content, { 150, 10, 20, 20 }, &parent);
    box.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xff248984));
    box.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xffe5e5e5));

    const auto body = juce::Rectangle<float> (20.0f, 20.0f, 100.0f, 60.0f);
    juce::Path outline;
    outline.addRoundedRectangle (body, 5.0f);

    juce::Image cached;
    auto image = blankImage (box.getWidth(), box.getHeight());
    {
        juce::Graphics g (image);
        base->drawCallOutBoxBackground (box, g, outline, cached);
    }
    ASSERT_FALSE (cached.isNull());
    EXPECT_EQ (cached.getBounds(), box.getLocalBounds());

    EXPECT_TRUE (colourNear (image.getPixelAt (70, 50), juce::Colour (0xff248984)));
    EXPECT_TRUE (colourNear (image.getPixelAt (70, 20), juce::Colour (0xffe5e5e5), 40)); // outline
    // The shadow falls below the box, black, fading.
    const auto shadow = image.getPixelAt (70, 84);
    EXPECT_GT (shadow.getAlpha(), 0);
    EXPECT_LT (shadow.getRed(), 8);

    // The shadow image is rendered once and kept for later paints.
    const auto* pixels = juce::Image::BitmapData (cached, juce::Image::BitmapData::readOnly).data;
    {
        juce::Graphics g (image);
        base->drawCallOutBoxBackground (box, g, outline, cached);
    }
    EXPECT_EQ (juce::Image::BitmapData (cached, juce::Image::BitmapData::readOnly).data, pixels);
}


// The scroll zones of a long menu lie over its rows: nothing of the row cut off beyond the edge
// may show through them, inside the frame's outer line.
TEST (KwCLAF_Base, ScrollZonesHideTheRowsBeneathThem)
{
    looktest::ScopedBaseLook base;
    const juce::Colour row (0xffffffff);
    for (const bool up : { true, false })
    {
        auto image = blankImage (120, 24);
        juce::Graphics g (image);
        g.fillAll (row);
        base->drawPopupMenuUpDownArrow (g, 120, 24, up);
        int showing = 0;
        for (int y = up ? 1 : 0; y < (up ? 24 : 23); ++y)
            for (int x = 1; x < 119; ++x)
                showing += image.getPixelAt (x, y).getPixelARGB().getNativeARGB() == row.getARGB() ? 1 : 0;
        EXPECT_EQ (showing, 0) << (up ? "top" : "bottom") << " zone";
    }
}
