/*
 * Tests the flat combo-box look and the thin scrollbar look by calling their drawing methods
 * directly. For the combo box, positionComboBoxText gives the label bounds and font, and
 * drawComboBox paints into a blank image; the test then probes for two markers in the area right
 * of the label, enabled and disabled. For the scrollbar, drawScrollbar paints a vertical bar for
 * rows of track width, thumb size and mouse state, and the test checks the thumb colour and that
 * nothing is drawn outside the thumb.
 */
#include "LookTestSupport.h"
#include "lookandfeel/KwCLAF_FlatMenu.h"
#include "lookandfeel/KwCLAF_Scrollbar.h"

using looktest::colourNear;

TEST (KwCLAF_FlatMenu, TextBoxFontAndMarkers)
{
    looktest::ScopedBaseLook base;
    juce::SharedResourcePointer<KwCLAF_FlatMenu> look;
    const auto background = juce::Colour (0xff272726);
    const auto text = juce::Colour (0xffdddddd);

    struct Row
    {
        int width, height;
        juce::Rectangle<int> labelBounds;
        float pointHeight;
    };
    const Row rows[] = {
        { 100, 20, { 2, 0, 75, 20 }, 14.0f }, // markers in the 23 pixels from x = 77
        { 150, 30, { 2, 0, 112, 30 }, 21.0f },
        { 90, 26, { 2, 0, 68, 26 }, 18.0f },  // round(22.5) = 22, round(17.94) = 18
    };

    for (const auto& row : rows)
    {
        juce::Component panel;
        juce::ComboBox box ("FX Type");
        panel.addAndMakeVisible (box);
        box.setLookAndFeel (&*look);
        box.setColour (juce::ComboBox::backgroundColourId, background);
        box.setColour (juce::ComboBox::textColourId, text);
        box.setSize (row.width, row.height);

        juce::Label label;
        look->positionComboBoxText (box, label);
        EXPECT_EQ (label.getBounds(), row.labelBounds);
        EXPECT_EQ (label.getFont().getTypefaceName(), "Bold");
        EXPECT_NEAR (label.getFont().getHeightInPoints(), row.pointHeight, 1.0e-3f);

        const auto buttonX = row.labelBounds.getRight();
        const auto buttonW = row.width - buttonX;
        // Example for the first row: buttonX 77 and buttonW 23 give x = 77 + 11 = 88. The up
        // marker is at y = int (8.0) = 8 and the down marker at int (12.0) + 1 = 13, leaving y 10
        // between them empty.
        const juce::Point<int> upMarker (buttonX + buttonW / 2, (int) (0.4f * (float) row.height));
        const juce::Point<int> downMarker (buttonX + buttonW / 2, (int) (0.6f * (float) row.height) + 1);

        for (const auto enabled : { true, false })
        {
            // The box is a child of the panel, so this disables the box as well.
            panel.setEnabled (enabled);
            auto image = looktest::blankImage (row.width, row.height);
            {
                juce::Graphics g (image);
                look->drawComboBox (g, row.width, row.height, false, buttonX, 0, buttonW, row.height, box);
            }
            // The markers are expected as the text colour at 0.6 alpha when enabled and 0.3 when
            // disabled, laid over the background.
            const auto marker = background.overlaidWith (text.withMultipliedAlpha (enabled ? 0.6f : 0.3f));
            EXPECT_TRUE (colourNear (image.getPixelAt (1, 1), background));
            EXPECT_TRUE (colourNear (image.getPixelAt (upMarker.x, upMarker.y), marker)) << row.width << enabled;
            EXPECT_TRUE (colourNear (image.getPixelAt (downMarker.x, downMarker.y), marker)) << row.width << enabled;
            EXPECT_TRUE (colourNear (image.getPixelAt (upMarker.x, row.height / 2), background)) << "gap between them";
        }
    }
}

TEST (KwCLAF_Scrollbar, ThinThumbLitUnderTheMouse)
{
    juce::SharedResourcePointer<KwCLAF_Scrollbar> look;
    // A vertical bar (true) is used for every row; its thumb colour is set, but the rows expect
    // other colours depending on the mouse state.
    EXPECT_EQ (look->getDefaultScrollbarWidth(), 8);

    juce::ScrollBar bar (true);
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffbbbbbb));

    struct Row
    {
        int width, thumbStart, thumbSize;
        bool over, down;
        juce::Colour thumb; // transparent: nothing drawn
    };
    // A 2-pixel thumb or a 3-pixel-wide bar is expected to draw nothing at all, even under the
    // mouse. Hover and drag use the same lit colour.
    const Row rows[] = {
        { 8, 20, 60, false, false, juce::Colour (0xff5f5f5f) },
        { 8, 20, 60, true, false, juce::Colour (0xffd1d1d1) },
        { 8, 20, 60, false, true, juce::Colour (0xffd1d1d1) },
        { 8, 20, 2, true, false, juce::Colour (0x00000000) },
        { 3, 20, 60, true, false, juce::Colour (0x00000000) },
    };

    for (const auto& row : rows)
    {
        auto image = looktest::blankImage (8, 100);
        {
            juce::Graphics g (image);
            look->drawScrollbar (g, bar, 0, 0, row.width, 100, true, row.thumbStart, row.thumbSize, row.over, row.down);
        }
        // The probe sits 2 pixels into the thumb and 2 pixels in from the left.
        EXPECT_TRUE (colourNear (image.getPixelAt (2, row.thumbStart + 2), row.thumb));
        // No track: nothing outside the thumb.
        EXPECT_TRUE (colourNear (image.getPixelAt (2, 5), juce::Colour (0x00000000)));
        EXPECT_TRUE (colourNear (image.getPixelAt (7, 50), juce::Colour (0x00000000)));
    }
}
