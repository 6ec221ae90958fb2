/*
 * Draws a plain juce::Label through each label look into a recording renderer, then checks both
 * the resulting pixels and what the look asked the renderer to do. drawLabel returns a Drawn
 * snapshot holding the image plus the fonts, glyph colours and filled paths it recorded.
 * setUpLabel gives each label its size and text, and the background and text colours that the
 * assertions compare against later. Every test first opens a ScopedBaseLook, so the base look is
 * installed while drawing and the typeface cache is cleared afterwards.
 */
#include "LookTestSupport.h"
#include "lookandfeel/KwCLAF_InfoSvgLabel.h"
#include "lookandfeel/KwCLAF_LogoLabel.h"
#include "lookandfeel/KwCLAF_SectionLabel.h"
#include "lookandfeel/KwCLAF_SliderLabel.h"
#include "lookandfeel/KwCLAF_TooltipLabel.h"
#include "lookandfeel/KwCLAF_XpointLabel.h"
#include "resources/KwIcons.h"

using looktest::RecordingContext;

namespace
{
// Everything one drawLabel call leaves behind, copied out of the RecordingContext so that it
// outlives the renderer.
struct Drawn
{
    juce::Image image;
    std::vector<juce::Font> fonts;
    std::vector<juce::Colour> glyphColours;
    std::vector<RecordingContext::FilledPath> paths;
};

Drawn drawLabel (juce::LookAndFeel& look, juce::Label& label)
{
    // jmax (1, ...) keeps the image at least 1×1, so a zero-sized label still has a valid image to
    // draw into. The three recording lists start empty.
    Drawn drawn { looktest::blankImage (juce::jmax (1, label.getWidth()), juce::jmax (1, label.getHeight())), {}, {}, {} };
    RecordingContext context (drawn.image);
    {
        // The Graphics lives in its own block, so it is destroyed, and all drawing through it has
        // finished, before the recorded lists are copied out below.
        juce::Graphics g (context);
        look.drawLabel (g, label);
    }
    drawn.fonts = context.fonts;
    drawn.glyphColours = context.glyphColours;
    drawn.paths = context.paths;
    return drawn;
}

void setUpLabel (juce::Label& label, int width, int height, const juce::String& text)
{
    label.setSize (width, height);
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font ("Black", 5.0f, juce::Font::italic)); // never used by the looks
    // These two colours are what FontsScaleWithTheLabelHeight later expects at pixel (0, 0) and as
    // the first glyph's colour.
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff262624));
    label.setColour (juce::Label::textColourId, juce::Colour (0xffaaaaaa));
}
} // namespace

// For each look and label height, the first font the look selects must have the row's typeface and
// be bold. Its height is checked in font units, or in points for the tooltip rows.
TEST (LabelLooks, FontsScaleWithTheLabelHeight)
{
    looktest::ScopedBaseLook base;
    juce::SharedResourcePointer<KwCLAF_SectionLabel> section;
    juce::SharedResourcePointer<KwCLAF_XpointLabel> xpoint;
    juce::SharedResourcePointer<KwCLAF_LogoLabel> logo;
    juce::SharedResourcePointer<KwCLAF_SliderLabel> slider;
    juce::SharedResourcePointer<KwCLAF_TooltipLabel> tooltip;

    // Exactly one of fontHeight and pointHeight is non-zero in each row, and the test picks its
    // check by pointHeight > 0. Both tooltip rows fit a point height of 0.88 × label height,
    // rounded: 25 gives 22, and 14 gives 12.32, which rounds to 12.
    struct Row
    {
        juce::LookAndFeel& look;
        int height;
        const char* typeface;
        float fontHeight;  // in the framework's font units
        float pointHeight; // or this, when the look sets the point height
    };
    const Row rows[] = {
        { *section, 20, "Bold", 20.2f, 0.0f },
        { *xpoint, 20, "Bold", 20.0f, 0.0f },
        { *logo, 30, "Bold", 29.1f, 0.0f },
        { *slider, 20, "Bold", 21.0f, 0.0f },
        { *tooltip, 25, "Medium", 0.0f, 22.0f },
        { *tooltip, 14, "Medium", 0.0f, 12.0f }, // round(12.32)
    };

    for (const auto& row : rows)
    {
        // A fresh label per row, so no colour or justification left by one look's row carries into
        // the next.
        juce::Label label;
        setUpLabel (label, 200, row.height, "Mod Sources");
        const auto drawn = drawLabel (row.look, label);

        ASSERT_FALSE (drawn.fonts.empty());
        // Only the first font the look selects is checked; any later setFont calls during the draw
        // are not constrained.
        const auto& font = drawn.fonts.front();
        EXPECT_EQ (font.getTypefaceName(), row.typeface);
        EXPECT_TRUE (font.isBold());
        if (row.pointHeight > 0.0f)
            EXPECT_NEAR (font.getHeightInPoints(), row.pointHeight, 1.0e-3f) << row.height;
        else
            EXPECT_FLOAT_EQ (font.getHeight(), row.fontHeight) << row.height;

        // The corner pixel shows that the background colour from setUpLabel was filled out to the
        // label's edge.
        EXPECT_TRUE (looktest::colourNear (drawn.image.getPixelAt (0, 0), juce::Colour (0xff262624)));
        ASSERT_FALSE (drawn.glyphColours.empty());
        EXPECT_EQ (drawn.glyphColours.front(), juce::Colour (0xffaaaaaa));
    }
}

// Enablement is set on a parent panel, not on the label itself, so the look has to follow the
// state inherited through Component::isEnabled.
TEST (LabelLooks, SliderCaptionsDimWhenDisabledAndAreAlwaysCentred)
{
    looktest::ScopedBaseLook base;
    juce::SharedResourcePointer<KwCLAF_SliderLabel> look;

    struct Row
    {
        juce::Colour textColour;
        bool panelEnabled;
        juce::uint8 alpha;
    };
    // 0.35 × 255 = 89.25, which is kept as 89. The rows with a text alpha of 0x80 still expect
    // 0xff when enabled, so the text colour's own alpha does not reach the glyph.
    const Row rows[] = {
        { juce::Colour (0xffdddddd), true, 0xff },
        { juce::Colour (0xffdddddd), false, 89 }, // 0.35
        { juce::Colour (0x80dddddd), true, 0xff },
        { juce::Colour (0x80dddddd), false, 89 },
    };

    for (const auto& row : rows)
    {
        juce::Component panel;
        juce::Label label;
        panel.addAndMakeVisible (label);
        panel.setEnabled (row.panelEnabled);
        setUpLabel (label, 120, 16, "Mix");
        label.setColour (juce::Label::textColourId, row.textColour);
        label.setJustificationType (juce::Justification::right);

        const auto drawn = drawLabel (*look, label);
        ASSERT_FALSE (drawn.glyphColours.empty());
        EXPECT_EQ (drawn.glyphColours.front().getAlpha(), row.alpha);

        // Centred in spite of the right justification.
        const auto lit = [] (juce::Colour c) { return c.getRed() > 0x60; };
        const auto left = looktest::firstColumnWhere (drawn.image, { 0, 0, 120, 16 }, lit);
        // The scan mirrors firstColumnWhere from the right: columns are scanned from 119
        // downwards, and the loop stops once a lit column is found.
        int right = -1;
        for (int x = 119; x >= 0 && right < 0; --x)
            for (int y = 0; y < 16; ++y)
                if (lit (drawn.image.getPixelAt (x, y)))
                    right = x;
        // A negative left means nothing was drawn at all, which would make the sum below
        // meaningless.
        ASSERT_GE (left, 0);
        // Text centred in 120 columns has left + right ≈ 119; for example, text spanning columns
        // 40 to 79 gives 119. Right-justified text would push the sum well above this. The
        // tolerance of 3 absorbs side bearings and anti-aliasing.
        EXPECT_NEAR (left + right, 119, 3);
    }
}

TEST (LabelLooks, StatusLineTooLowDrawsNothingAndSqueezesLongTips)
{
    looktest::ScopedBaseLook base;
    juce::SharedResourcePointer<KwCLAF_TooltipLabel> look;

    juce::Label low;
    // At 300 pixels wide there is room for the text, so only the 2-pixel height can be what
    // suppresses the glyphs.
    setUpLabel (low, 300, 2, "Dry/Wet Mix Control");
    EXPECT_TRUE (drawLabel (*look, low).glyphColours.empty());

    juce::Label label;
    setUpLabel (label, 60, 20, "Dry/Wet Mix Control :  controls the mix balance");
    // getLabelFont is asked directly, without drawing. It reports the same typeface name that
    // setUpLabel put on the label.
    EXPECT_EQ (look->getLabelFont (label).getTypefaceName(), "Black");

    // Text too long is squeezed down to a tenth of its width before it is shortened.
    const auto drawn = drawLabel (*look, label);
    // The look may select several fonts while shortening the text, so the smallest horizontal
    // scale across all of them is taken. A value below 0.5 shows that squeezing happened.
    float smallestScale = 1.0f;
    for (const auto& font : drawn.fonts)
        smallestScale = juce::jmin (smallestScale, font.getHorizontalScale());
    EXPECT_LT (smallestScale, 0.5f);
    EXPECT_GE (smallestScale, 0.1f);
}

// For wide, tall and square labels, the info look draws no text, only its icon. The icon is scaled
// so that its longer side equals the label's shorter side, and it is centred.
TEST (LabelLooks, InfoSymbolFillsTheSmallerSideCentred)
{
    looktest::ScopedBaseLook base;
    juce::SharedResourcePointer<KwCLAF_InfoSvgLabel> look;

    const std::pair<int, int> sizes[] = { { 60, 20 }, { 20, 60 }, { 24, 24 } };
    for (const auto& [w, h] : sizes)
    {
        juce::Label label;
        setUpLabel (label, w, h, "ignored");
        const auto drawn = drawLabel (*look, label);

        EXPECT_TRUE (drawn.glyphColours.empty());
        // findIcon compares the untransformed path, so the placement comes only from the recorded
        // transform.
        const auto* icon = looktest::findIcon (drawn.paths, KwIcons::infoSvgData.load());
        ASSERT_NE (icon, nullptr);
        EXPECT_EQ (icon->colour, juce::Colour (0xffcccccc));
        const auto bounds = icon->path.getBoundsTransformed (icon->transform);
        const auto side = (float) juce::jmin (w, h);
        // For example, a 60×20 label gives side 20: the icon's larger dimension must be 20,
        // centred on (30, 10).
        EXPECT_NEAR (juce::jmax (bounds.getWidth(), bounds.getHeight()), side, 0.05f);
        EXPECT_NEAR (bounds.getCentreX(), (float) w / 2.0f, 0.05f);
        EXPECT_NEAR (bounds.getCentreY(), (float) h / 2.0f, 0.05f);
        // The probe sits 0.35 × side above the centre, for example at (30, 3) for 60×20 or (10,
        // 23) for 20×60. That point must fall on a filled part of the icon.
        EXPECT_TRUE (looktest::colourNear (drawn.image.getPixelAt (w / 2, (int) ((float) h / 2.0f - side * 0.35f)), juce::Colour (0xffcccccc)));
        EXPECT_TRUE (looktest::colourNear (drawn.image.getPixelAt (0, 0), juce::Colour (0xff262624)));
    }
}
