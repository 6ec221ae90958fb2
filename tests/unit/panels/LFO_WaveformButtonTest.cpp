/*
 * Tests the eight-button waveform selector bound to the processor's "lfo_unit2_wave" parameter,
 * checking its layout, the lit button, clicks that write the parameter, host changes and state
 * loads. Each test gets a fresh processor, with the selector attached and sized in SetUp. Changes
 * reach the buttons only after runMessageLoop, so each step runs the loop before it checks which
 * button is lit.
 */
#include "ModTestSupport.h"
#include "panels/LFO_WaveformButton.h"
#include "support/RenderSupport.h"

using modtest::runMessageLoop;

namespace
{
class SelectorTest : public ::testing::Test
{
protected:
    ScopedHome home;
    std::unique_ptr<Vuvozir2AudioProcessor> processor = std::make_unique<Vuvozir2AudioProcessor>();
    LFO_WaveformButton selector;

    void SetUp() override
    {
        selector.attachTo (*processor->getValueTreeState(), "lfo_unit2_wave");
        selector.setBounds (0, 0, 66, 105);
        runMessageLoop();
    }

    // Returns the lit button's index when exactly one is lit, or -1 when none is; with buttons 3
    // and 5 lit, found goes -1, then 3, then -2.
    int lit()
    {
        int found = -1;
        for (int k = 0; k < LFO_WaveformButton::numWaves; ++k)
            if (selector.getButton (k).getToggleState())
                found = found < 0 ? k : -2;
        return found;
    }

    // Reads the parameter through modtest::plain, so it can be compared directly with a button
    // index cast to float.
    float wave() { return modtest::plain (*processor, "lfo_unit2_wave"); }
};
} // namespace

TEST_F (SelectorTest, EightButtonsInTwoJoinedColumns)
{
    struct Row
    {
        juce::String text;
        juce::Rectangle<int> bounds;
        int edges;
    };
    // Edges are JUCE connected-edge flags (left 1, right 2, top 4, bottom 8). "Sin" at 10 is right
    // plus bottom, and "Tri" at 14 adds top. The right column uses left instead of right, so "Rnd"
    // at 5 is left plus top. The columns sit at x 1 and 33, each 32 wide, and the rows step down
    // by 22 from y 9.
    const std::vector<Row> rows {
        { "Sin", { 1, 9, 32, 22 }, 10 },     { "Tri", { 1, 31, 32, 22 }, 14 },    { "ExpLog", { 1, 53, 32, 22 }, 14 },
        { "Up", { 1, 75, 32, 22 }, 6 },      { "UpC1", { 33, 9, 32, 22 }, 9 },   { "UpDown", { 33, 31, 32, 22 }, 13 },
        { "RectUp", { 33, 53, 32, 22 }, 13 }, { "Rnd", { 33, 75, 32, 22 }, 5 },
    };
    for (int k = 0; k < LFO_WaveformButton::numWaves; ++k)
    {
        auto& b = selector.getButton (k);
        EXPECT_EQ (b.getButtonText(), rows[(size_t) k].text);
        EXPECT_EQ (b.getBounds(), rows[(size_t) k].bounds) << rows[(size_t) k].text;
        EXPECT_EQ (b.getConnectedEdgeFlags(), rows[(size_t) k].edges) << rows[(size_t) k].text;
        EXPECT_EQ (b.getTooltip(), "Waveform  :   selects the lfo waveform");
        EXPECT_EQ (b.getRadioGroupId(), 1000);
    }
    // The wave slider is never added as a child: only the buttons show the value.
    EXPECT_EQ (selector.getWaveSlider().getParentComponent(), nullptr);
}

TEST_F (SelectorTest, UnboundItLightsSin)
{
    // Built without attachTo, so no parameter can set it.
    LFO_WaveformButton fresh;
    EXPECT_TRUE (fresh.getButton (0).getToggleState());
    for (int k = 1; k < LFO_WaveformButton::numWaves; ++k)
        EXPECT_FALSE (fresh.getButton (k).getToggleState());
}

TEST_F (SelectorTest, ClicksSetTheWave)
{
    // Clicking 7 twice checks that pressing the lit button keeps it lit and the value unchanged.
    for (int k : { 7, 7, 2, 0, 5 })
    {
        selector.getButton (k).triggerClick();
        runMessageLoop();
        EXPECT_EQ (wave(), (float) k);
        EXPECT_EQ (lit(), k);
    }
}

TEST_F (SelectorTest, HostChangesRelightWithoutSendingAnythingBack)
{
    // The host sets the value before the spy listens. The message loop then relights the button,
    // and the spy checks that this sends no parameter change back to the host.
    modtest::hostSets (*processor, "lfo_unit2_wave", 3);
    modtest::HostSpy spy;
    processor->addListener (&spy);
    runMessageLoop();
    processor->removeListener (&spy);
    EXPECT_EQ (lit(), 3);
    EXPECT_TRUE (spy.changed.empty());

    // A burst within one turn of the message loop: nothing relights until the loop runs, then
    // the last value alone.
    for (int i = 0; i < 10; ++i)
        modtest::hostSets (*processor, "lfo_unit2_wave", (float) ((i * 3) % 8));
    EXPECT_EQ (lit(), 3);
    runMessageLoop();
    // The last value sent is (9 * 3) % 8 = 27 % 8 = 3.
    EXPECT_EQ (lit(), (9 * 3) % 8);
}

TEST_F (SelectorTest, StateLoadLightsTheLoadedWave)
{
    // Rewrites one attribute in the saved state and loads it back in, which takes the same path a
    // preset load does.
    auto state = processor->getXmlStateForSaveingPreset();
    state.setAttribute ("lfo_unit2_wave", 5.0);
    processor->loadStateFromXML (&state);
    runMessageLoop();
    EXPECT_EQ (lit(), 5);
}
