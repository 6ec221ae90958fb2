/*
 * Checks the crossover panel through its public members: the geometry of its body, diagram, knobs,
 * name labels, readouts and mod slot panels at 860 by 50, the static frequencyText law, and how
 * readouts and knobs follow the fixture's parameter state once setAttachments binds them. Other
 * cases pin tooltips and colours, the slots' background coming back after a macro drag, and
 * sampled pixels of a 4× render. Each test builds its own panel through makeCrossover, bound or
 * not.
 */
#include "PanelTestSupport.h"
#include "panels/VuVOZIR2_XoverPanel.h"
#include "support/RenderSupport.h"

namespace
{
class XoverPanelTest : public PanelTest
{
protected:
    // With bound false the panel is never attached to the fixture's parameter state, so its labels
    // keep the texts they got at construction.
    std::unique_ptr<VuVOZIR2_XoverPanel> makeCrossover (bool bound = true)
    {
        auto panel = std::make_unique<VuVOZIR2_XoverPanel>();
        if (bound)
            panel->setAttachments (apvts());
        return panel;
    }
};

TEST_F (XoverPanelTest, LaysOutTheWorkedPanel)
{
    auto panel = makeCrossover();
    // At 860 by 50 the body is inset 1.5 on the left, top and right but 3 at the bottom: 860 − 3 =
    // 857 wide and 50 − 4.5 = 45.5 high.
    kwtest::layOut (*panel, 860, 50);

    EXPECT_EQ (panel->bodyArea, juce::Rectangle<float> (1.5f, 1.5f, 857.0f, 45.5f));
    EXPECT_NEAR (panel->diagramThickness, 1.35f, 1.0e-6f);
    // The diagram's top line at 0.18 of the body, its crossings reaching the bottom at 47.
    const auto diagram = panel->diagram.getBounds();
    // 8.19 is 0.18 × 45.5, taken from the component's top edge, not from the body's top at 1.5.
    EXPECT_NEAR (diagram.getY(), 8.19f, 1.0e-3f);
    // 47 is the body bottom (1.5 + 45.5), and the x checks below use the body's edges 1.5 and
    // 858.5, so the diagram spans the whole body width.
    EXPECT_NEAR (diagram.getBottom(), 47.0f, 1.0e-3f);
    EXPECT_NEAR (diagram.getX(), 1.5f, 1.0e-3f);
    EXPECT_NEAR (diagram.getRight(), 858.5f, 1.0e-3f);

    // The left and right halves mirror each other, for example knob 0 at x 218 and knob 1 at 606;
    // each component's name goes into the failure message.
    const std::pair<juce::Component*, juce::Rectangle<int>> rows[] = {
        { &panel->knobs[0], { 218, 14, 32, 32 } },     { &panel->knobs[1], { 606, 14, 32, 32 } },
        { &panel->names[0], { 327, 20, 92, 20 } },     { &panel->names[1], { 436, 20, 92, 20 } },
        { &panel->readouts[0], { 25, 17, 126, 25 } },  { &panel->readouts[1], { 701, 17, 126, 25 } },
        { &panel->slotPanels[0], { 164, 17, 42, 25 } }, { &panel->slotPanels[1], { 650, 17, 42, 25 } },
    };
    for (const auto& [component, bounds] : rows)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    // Both slot panels place their two 18 by 23 slots the same way inside 42 by 25: inset by 1,
    // with the second slot 22 pixels right of the first.
    for (auto& slots : panel->slotPanels)
    {
        EXPECT_EQ (slots.slots[0].getBounds(), juce::Rectangle<int> (1, 1, 18, 23));
        EXPECT_EQ (slots.slots[1].getBounds(), juce::Rectangle<int> (23, 1, 18, 23));
    }
}

// frequencyText is static, so the law is checked without a panel: point 0 runs from 50 Hz at 0 and
// point 1 up to 14000 Hz at 1, rising at each step, with trailing zeros dropped.
TEST_F (XoverPanelTest, ReadoutTextsFollowTheCrossoverLaws)
{
    const struct
    {
        int point;
        double value;
        const char* text;
    } rows[] = {
        { 0, 0.5, "254.95 Hz" },  { 1, 0.5, "4427.18 Hz" }, { 0, 0.75, "575.7 Hz" }, { 1, 0.75, "7872.78 Hz" },
        { 1, 0.9, "11120.6 Hz" }, { 0, 0.25, "112.9 Hz" },  { 1, 0.25, "2489.59 Hz" }, { 0, 0.0, "50 Hz" },
        { 1, 1.0, "14000 Hz" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (VuVOZIR2_XoverPanel::frequencyText (row.point, row.value), juce::String (row.text))
            << row.point << " at " << row.value;
}

TEST_F (XoverPanelTest, ReadoutsStartWithTheirOwnTextsAndShowTheBoundValues)
{
    // Unbound readouts show their construction texts, which are formatted differently from
    // frequencyText: no space before Hz and one decimal, so "254.9Hz" against "254.95 Hz".
    auto loose = makeCrossover (false);
    EXPECT_EQ (loose->readouts[0].getText(), "254.9Hz");
    EXPECT_EQ (loose->readouts[1].getText(), "4427.1Hz");
    EXPECT_EQ (loose->names[0].getText(), "Low/Mid");
    EXPECT_EQ (loose->names[1].getText(), "Mid/High");

    // This is set before the panel exists, so the second readout has to pick up 0.75 when it is
    // bound, while the first keeps its 0.5 text.
    hostSets ("xover_midhigh", 0.75f);
    auto bound = makeCrossover();
    EXPECT_EQ (bound->readouts[0].getText(), "254.95 Hz");
    EXPECT_EQ (bound->readouts[1].getText(), "7872.78 Hz");

    // Changed after binding, the value reaches the readout with no further setAttachments call.
    hostSets ("xover_lowmid", 0.75f);
    EXPECT_EQ (bound->readouts[0].getText(), "575.7 Hz");
}

TEST_F (XoverPanelTest, KnobsFollowTheirParametersAndSnapNearTheCentre)
{
    auto panel = makeCrossover();
    showInEditor (*panel, 860, 50);
    expectFollowsBothWays (panel->knobs[0], "xover_lowmid");
    expectFollowsBothWays (panel->knobs[1], "xover_midhigh");

    hostSets ("xover_lowmid", 0.5f);
    kwtest::dragBy (panel->knobs[0], 0.0f, 2.5f); // 0.49
    // A 2.5 pixel drag from 0.5 would leave 0.49; the knob snaps it back to exactly 0.5, and the
    // readout keeps the centre text.
    EXPECT_EQ (valueOf ("xover_lowmid"), 0.5f);
    EXPECT_EQ (panel->readouts[0].getText(), "254.95 Hz");

    // The crossover knobs never get value pop-ups.
    EXPECT_FALSE (kwtest::showsPopupWhilePressed (panel->knobs[0]));
}

TEST_F (XoverPanelTest, TooltipsAndColours)
{
    // Tooltips and colours are checked on an unbound panel, since binding plays no part in them.
    auto panel = makeCrossover (false);
    EXPECT_EQ (panel->knobs[0].getTooltip(), "CrossOver Frequency(Low/Mid)  :  sets the vrossover frequency");
    EXPECT_EQ (panel->knobs[1].getTooltip(), "CrossOver Frequency(Mid/High)  :  sets the vrossover frequency");
    // The readouts' background 0xff363635 is darker than the name labels' 0xff424241, the same
    // colour as the body probe in the paint test and the slots' own background below.
    EXPECT_EQ (panel->readouts[0].findColour (juce::Label::backgroundColourId), juce::Colour (0xff363635));
    EXPECT_EQ (panel->names[0].findColour (juce::Label::backgroundColourId), juce::Colour (0xff424241));
    EXPECT_EQ (panel->knobs[1].findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colour (0xff676766));
}

// A source dragged over a crossover slot lights it; leaving or dropping gives back the slot's own
// crossover background, not the lighter one of the units' slots.
TEST_F (XoverPanelTest, ModSlotsGetTheirOwnBackgroundBackAfterADrag)
{
    auto panel = makeCrossover();
    juce::Component source;
    const juce::DragAndDropTarget::SourceDetails macro ("macro1", &source, {});
    // Each slot is checked at rest, after entering, after leaving, and after entering and then
    // dropping, so that both the exit path and the drop path restore this colour.
    const juce::Colour own (0xff424241);

    for (auto& slotPanel : panel->slotPanels)
        for (auto& slot : slotPanel.slots)
        {
            EXPECT_EQ (slot.depthKnob.findColour (juce::Slider::backgroundColourId), own);
            slot.itemDragEnter (macro);
            EXPECT_NE (slot.depthKnob.findColour (juce::Slider::backgroundColourId), own);
            slot.itemDragExit (macro);
            EXPECT_EQ (slot.depthKnob.findColour (juce::Slider::backgroundColourId), own);
            slot.itemDragEnter (macro);
            slot.itemDropped (macro);
            EXPECT_EQ (slot.depthKnob.findColour (juce::Slider::backgroundColourId), own);
        }
}

// Probes sit on a 4× render, so a logical point (x, y) maps to pixel (4x, 4y); 4 × 859 + 3 and 4 ×
// 49 + 3 are the last pixels of the 3440 by 200 image, and like the origin they lie outside the
// body.
TEST_F (XoverPanelTest, PaintsBodyAndDiagram)
{
    auto panel = makeCrossover();
    // Pixel row 32 is logical y 8, inside the line's band of about 7.5 to 8.9, so it shows
    // 0xff909090; row 48, logical 12, is below the line on the body.
    const auto image = kwtest::render (*panel, 860, 50, 4.0f, "crossover-panel");
    // The top line runs at 8.19 with a thickness of 1.35.
    EXPECT_TRUE (kwtest::pixelsAre (image, { { 0, 0, juce::Colour (0xff262624) },
                                             { 4 * 859 + 3, 4 * 49 + 3, juce::Colour (0xff262624) },
                                             { 4 * 10, 4 * 30, juce::Colour (0xff424241) },
                                             { 4 * 100, 32, juce::Colour (0xff909090) },
                                             { 4 * 100, 4 * 12, juce::Colour (0xff424241) } }));
}
} // namespace
