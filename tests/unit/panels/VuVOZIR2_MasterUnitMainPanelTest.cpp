/*
 * Tests the master section, which stacks the master control strip, the master effect unit and the
 * equaliser in one column. The section is built with an empty string and a default Value and then
 * bound to the apvts. The tests check where the three parts land at the column's size, that the
 * strip scales with other sizes, and what the section paints inside the editor.
 */
#include "PanelTestSupport.h"
#include "panels/VuVOZIR2_MasterUnitMainPanel.h"
#include "support/RenderSupport.h"

namespace
{
class MasterSectionTest : public PanelTest
{
protected:
    std::unique_ptr<VuVOZIR2_MasterUnitMainPanel> makeSection()
    {
        auto section = std::make_unique<VuVOZIR2_MasterUnitMainPanel> (apvts(), meter (0), meter (1), false, juce::String(),
                                                                       juce::Value());
        section->setAttachments (apvts());
        return section;
    }
};

struct SectionCase
{
    int width, height;
    juce::Rectangle<int> strip;
};

TEST_F (MasterSectionTest, SplitsTheColumnIntoStripUnitAndEqualiser)
{
    auto section = makeSection();
    kwtest::layOut (*section, 289, 373);
    EXPECT_EQ (section->masterCtrlPanel.getBounds(), juce::Rectangle<int> (5, 6, 278, 76));
    // The effect unit runs from y 87 to 262, where the equaliser takes over down to 368, leaving 5
    // pixels at the bottom of the 373-pixel height.
    EXPECT_EQ (section->masterFxUnit.getBounds(), juce::Rectangle<int> (4, 87, 281, 175));
    EXPECT_EQ (section->eqPanel.getBounds(), juce::Rectangle<int> (4, 262, 281, 106));

    // The strip's size follows both the width and the height of the section, from 144 by 39 up to
    // 674 by 183.
    for (const auto& c : { SectionCase { 150, 300, { 3, 4, 144, 39 } }, SectionCase { 700, 800, { 13, 14, 674, 183 } } })
    {
        kwtest::layOut (*section, c.width, c.height);
        EXPECT_EQ (section->masterCtrlPanel.getBounds(), c.strip) << c.width << "x" << c.height;
    }
}

TEST_F (MasterSectionTest, DrawsItsThreeAreasInsideTheEditor)
{
    auto section = makeSection();
    showInEditor (*section, 289, 373);
    const auto image = kwtest::render (*section, 1.0f, "master-section");
    // Outer fill, the rounded panel, the strip's title row and its knob band.
    EXPECT_TRUE (kwtest::pixelsAre (image, { { 0, 0, juce::Colour (0xff262624) },
                                             { 2, 100, juce::Colour (0xff4b4b48) },
                                             { 100, 12, juce::Colour (0xff4b4b48) },
                                             { 8, 40, juce::Colour (0xff3c3c3c) } }));
    // The 2x render is only checked for completing, not for its pixels.
    kwtest::render (*section, 2.0f, "master-section-2x");
}
} // namespace
