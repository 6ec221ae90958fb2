#include "ModTestSupport.h"
#include "panels/modSigAnimationComp.h"
#include "support/RenderSupport.h"

using modtest::runMessageLoop;

namespace
{
const juce::Colour ground (0xff1a1a19);
const juce::Colour lfoBar = juce::Colour (0xff00a3a7).brighter (0.65f);
const juce::Colour envBar = juce::Colour (0xffe62f8b).brighter (0.65f);
const juce::Colour macroBar = juce::Colour (0xfffdede4).brighter (0.65f);

// Publishes levels as the processor does: entries 9 down to 1, entry 0 last, then the display
// tick.
void publish (ModSigState& state, const std::array<double, 10>& levels)
{
    for (int i = 9; i >= 0; --i)
        state.values[(size_t) i] = levels[(size_t) i];
    state.tick();
}
} // namespace

TEST (modSigAnimationComp, BarsFillTheirCellsByLevelAndStayUntilTheNextLevels)
{
    ModSigState state;
    modSigAnimationComp bars (state);
    bars.setSize (109, 6); // cells 10 wide, one pixel apart

    publish (state, { 0.5, 1.0, 0.0, 0.25, 0.5, 1.0, 0.5, 0.0, 1.0, 0.3 });
    runMessageLoop();

    // Bar i starts at 11 i; a level L fills L x 10 pixels.
    const std::vector<kwtest::PixelProbe> probes {
        { 0, 3, lfoBar },    { 4, 3, lfoBar },    { 5, 3, ground },     { 11, 3, lfoBar },   { 20, 3, lfoBar },
        { 22, 3, ground },   { 33, 3, lfoBar },   { 36, 3, ground },    { 48, 3, envBar },   { 49, 3, ground },
        { 64, 3, envBar },   { 70, 3, macroBar }, { 71, 3, ground },    { 77, 3, ground },   { 96, 3, macroBar },
        { 10, 3, ground },   { 108, 3, ground },
    };
    EXPECT_TRUE (kwtest::pixelsAre (kwtest::render (bars, 1.0f), probes));
    // A repaint with no new levels (a menu passing over, the transport stopped) keeps the bars.
    EXPECT_TRUE (kwtest::pixelsAre (kwtest::render (bars, 1.0f), probes));

    // Entry 0 unchanged while another source moves: that bar follows all the same.
    state.values[3] = 1.0;
    state.tick();
    EXPECT_TRUE (kwtest::pixelsAre (kwtest::render (bars, 1.0f), { { 36, 3, lfoBar }, { 42, 3, lfoBar } }));

    // A new size rebuilds from the current levels at once.
    bars.setSize (209, 6); // cells 20 wide
    EXPECT_TRUE (kwtest::pixelsAre (kwtest::render (bars, 1.0f), { { 9, 3, lfoBar }, { 10, 3, ground }, { 82, 3, lfoBar } }));

    bars.setSize (9, 6);
    EXPECT_TRUE (kwtest::pixelsAre (kwtest::render (bars, 1.0f), { { 0, 3, ground }, { 8, 3, ground } }));
}

TEST (modSigAnimationComp, FollowsTheProcessorsPublications)
{
    ScopedHome home;
    Vuvozir2AudioProcessor processor;
    modSigAnimationComp bars (processor.getModSigState());
    bars.setSize (109, 6);

    // The processor writes the engine's levels on its message-thread timer; the bars take them
    // at its next display tick.
    for (int i = 9; i >= 0; --i)
        processor.getModSigState().values[(size_t) i] = i == 0 ? 0.7 : 0.0;
    processor.timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
    EXPECT_TRUE (kwtest::pixelsAre (kwtest::render (bars, 1.0f), { { 6, 3, lfoBar }, { 7, 3, ground } }));
}

// LFO 1 resting at exactly 0 (its offset at 0) must not freeze the other bars: macro 1 turned to
// the middle shows as a half bar once the audio has run and the meter timer has carried it over.
TEST (modSigAnimationComp, AMacroShowsWhileLfoOneRestsAtZero)
{
    ScopedHome home;
    Vuvozir2AudioProcessor processor;
    modSigAnimationComp bars (processor.getModSigState());
    bars.setSize (109, 6);

    constexpr int blockSize = 512;
    processor.prepareToPlay (44100.0, blockSize);
    modtest::hostSets (processor, "lfo_unit1_offst", 0.0f);
    modtest::hostSets (processor, "macro1", 0.5f);

    juce::AudioBuffer<float> buffer (3, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
    processor.timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
    runMessageLoop();

    ASSERT_EQ ((double) processor.getModSigState().values[0].getValue(), 0.0);
    // Bar 6 starts at 66 and is 10 wide: half of it lit.
    EXPECT_TRUE (kwtest::pixelsAre (kwtest::render (bars, 1.0f), { { 67, 3, macroBar }, { 70, 3, macroBar },
                                                                    { 71, 3, ground }, { 0, 3, ground } }));
}

// A publication repaints only what it changed: nothing when no bar moved (most of the ten
// notifications of one publication), else the strip between a bar's old and new edge.
TEST (modSigAnimationComp, RepaintsOnlyTheStripsWhereBarsMoved)
{
    ModSigState state;
    modSigAnimationComp bars (state);
    bars.setSize (109, 6); // cells 10 wide at 11 i
    publish (state, { 0.5, 0, 0, 0, 0, 0, 0.2, 0, 0, 0 });
    runMessageLoop();

    struct Case
    {
        const char* name;
        std::array<double, 10> levels;
        juce::Rectangle<int> within; // empty: nothing to repaint
    };
    const Case cases[] = {
        { "the same levels again", { 0.5, 0, 0, 0, 0, 0, 0.2, 0, 0, 0 }, {} },
        { "a change no pixel shows", { 0.5 + 1.0e-5, 0, 0, 0, 0, 0, 0.2, 0, 0, 0 }, {} },
        { "LFO 1 from half to most of its cell", { 0.8, 0, 0, 0, 0, 0, 0.2, 0, 0, 0 }, { 4, 0, 6, 6 } },
        { "macro 1 falls back", { 0.8, 0, 0, 0, 0, 0, 0.0, 0, 0, 0 }, { 65, 0, 4, 6 } },
    };
    for (const auto& c : cases)
    {
        publish (state, c.levels);
        runMessageLoop();
        const auto area = bars.getLastRepaintArea();
        if (c.within.isEmpty())
            EXPECT_TRUE (area.isEmpty()) << c.name << ": " << area.toString();
        else
            EXPECT_TRUE (! area.isEmpty() && c.within.contains (area)) << c.name << ": " << area.toString();
    }
    // What was repainted shows the new levels.
    EXPECT_TRUE (kwtest::pixelsAre (kwtest::render (bars, 1.0f), { { 7, 3, lfoBar }, { 8, 3, ground }, { 66, 3, ground } }));
}
