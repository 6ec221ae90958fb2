/*
 * Tests the modulation section built by the ModSectionTest fixture. Six source buttons, the macro
 * toggle, the hidden-bar tabs and the "mod_wndwsel" parameter must agree on one selected source.
 * Selection value 6 instead flips "macrodisp_onoff", which swaps the sweep display for the macro
 * knobs. Several tests attach a HostSpy around host writes, builds and state loads to prove the
 * window never writes a selection back. The last test drives processBlock and one display tick by
 * hand to show that the sweep and level bars move in that tick.
 */
#include "ModSectionTestSupport.h"
#include "support/RenderSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

using modtest::ModSectionTest;
using modtest::runMessageLoop;

TEST_F (ModSectionTest, LayoutAtItsPlaceInTheWindow)
{
    // 289 x 288: strip (44, 14, 229, 38), cells 22 wide one pixel apart, buttons from y 33.
    struct Row
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    std::vector<Row> rows {
        { &section->getTabs(), { 4, 61, 281, 141 } },
        { &section->getDisplayPanel(), { 4, 209, 281, 70 } },
        { &section->getMacroPanel(), { 4, 209, 281, 70 } },
        { &section->getLevelBars(), { 44, 10, 229, 3 } },
        { &section->getButton (VuVOZIR2_ModUnit_MainPanel::macroToggle), { 182, 33, 91, 19 } },
    };
    for (int k = 0; k < VuVOZIR2_ModUnit_MainPanel::numSourceButtons; ++k)
        rows.push_back ({ &section->getButton (k), { 44 + 23 * k, 33, 22, 19 } });
    for (int i = 0; i < VuVOZIR2_ModUnit_MainPanel::numDragItems; ++i)
        rows.push_back ({ &section->getDragItem (i), { 44 + 23 * i, 15, 22, 16 } });

    for (const auto& row : rows)
    {
        ASSERT_NE (row.component, nullptr);
        EXPECT_EQ (row.component->getBounds(), row.bounds) << row.component->getName();
    }

    EXPECT_EQ (section->getCaption().getBounds(), juce::Rectangle<int> (6, 9, 36, 16));
    EXPECT_EQ (section->getCaption().getText(), "Mod");
    // The tab bar has no depth; tabs are switched only through the source buttons.
    EXPECT_EQ (section->getTabs().getTabBarDepth(), 0);

    // Inside the display area: the sweep in its frame, the macro knobs in one centred row.
    EXPECT_EQ (section->getWaveform().getBounds(), juce::Rectangle<int> (5, 5, 270, 59));
    // The macro knobs are 56 wide and 63 apart, starting 18 pixels into the display area.
    for (int k = 0; k < MacroPanel::numMacros; ++k)
        EXPECT_EQ (section->getMacroPanel().getKnob (k).getBounds(), juce::Rectangle<int> (18 + 63 * k, 9, 56, 53));
}

TEST_F (ModSectionTest, NarrowStripLeavesEmptyCellsWithoutHarm)
{
    // A 10-pixel width leaves no room for the cells. The source buttons and drag items get width 0
    // and the macro toggle gets 3, and rendering must still succeed.
    section->setBounds (0, 0, 10, 288);
    for (int k = 0; k < VuVOZIR2_ModUnit_MainPanel::numButtons; ++k)
        EXPECT_EQ (section->getButton (k).getWidth(), k == VuVOZIR2_ModUnit_MainPanel::macroToggle ? 3 : 0);
    for (int i = 0; i < VuVOZIR2_ModUnit_MainPanel::numDragItems; ++i)
        EXPECT_EQ (section->getDragItem (i).getWidth(), 0);
    kwtest::render (*section, 1.0f);
}

TEST_F (ModSectionTest, ButtonsTextsColoursAndTooltips)
{
    const std::vector<std::pair<juce::String, juce::String>> expected {
        { "L1", "LFO1 Panel  :  selects the lfo1 setting panel" },
        { "L2", "LFO2 Panel  :  selects the lfo2 setting panel" },
        { "L3", "LFO3 Panel  :  selects the lfo3 setting panel" },
        { "L4", "LFO4 Panel  :  selects the lfo4 setting panel" },
        { "E1", "EnvF1 Panel  :  selects the follower1 setting panel" },
        { "E2", "EnvF2 Panel  :  selects the follower2 setting panel" },
        { "Macro", "Macro Panel  :  selects the macro setting panel" },
    };
    for (int k = 0; k < (int) expected.size(); ++k)
    {
        auto& b = section->getButton (k);
        EXPECT_EQ (b.getButtonText(), expected[(size_t) k].first);
        EXPECT_EQ (b.getTooltip(), expected[(size_t) k].second);
        EXPECT_EQ (b.index, k);
    }

    // Button colours are derived from these three base colours with darker and brighter, so the
    // test compares the derived values.
    const juce::Colour lfo (0xff00a3a7), env (0xffe62f8b), macro (0xfffdede4);
    EXPECT_EQ (section->getButton (0).findColour (juce::TextButton::buttonColourId), lfo.darker (0.7f));
    EXPECT_EQ (section->getButton (4).findColour (juce::TextButton::buttonOnColourId), env.brighter (0.8f));
    EXPECT_EQ (section->getButton (6).findColour (juce::TextButton::buttonColourId), macro.darker (0.7f));
    EXPECT_EQ (section->getButton (6).findColour (juce::TextButton::textColourOffId),
               juce::Colour (0xff4b4b48).darker (0.1f));

    const std::vector<juce::String> tabNames { "LFO1", "LFO2", "LFO3", "LFO4", "Env1", "Env2" };
    EXPECT_EQ (section->getTabs().getTabNames(), juce::StringArray (tabNames.data(), (int) tabNames.size()));
    for (int i = 0; i < VuVOZIR2_ModUnit_MainPanel::numDragItems; ++i)
        EXPECT_EQ (section->getDragItem (i).getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor));
}

TEST_F (ModSectionTest, OpensOnTheFirstSourceWithTheSweep)
{
    EXPECT_EQ (litSource(), 0);
    EXPECT_EQ (section->getTabs().getCurrentTabIndex(), 0);
    EXPECT_TRUE (section->getDisplayPanel().isVisible());
    EXPECT_FALSE (section->getMacroPanel().isVisible());
}

TEST_F (ModSectionTest, ClickingASourceSelectsItEverywhere)
{
    // Start from "L3", then click each source: one lit button, its tab, the parameter.
    section->getButton (2).triggerClick();
    runMessageLoop();

    for (int k : { 5, 0, 3, 4 })
    {
        section->getButton (k).triggerClick();
        runMessageLoop();
        EXPECT_EQ (litSource(), k);
        EXPECT_EQ (section->getTabs().getCurrentTabIndex(), k);
        EXPECT_EQ (modtest::plain (*processor, "mod_wndwsel"), (float) k);
        // The macro toggle was never turned on here, and selecting a source does not turn it on.
        EXPECT_FALSE (section->getButton (VuVOZIR2_ModUnit_MainPanel::macroToggle).getToggleState());
    }
}

TEST_F (ModSectionTest, MacroToggleSwapsSweepAndKnobsWithoutChangingTheSource)
{
    auto& macro = section->getButton (VuVOZIR2_ModUnit_MainPanel::macroToggle);
    for (bool on : { true, false })
    {
        macro.triggerClick();
        runMessageLoop();
        EXPECT_EQ (modtest::plain (*processor, "macrodisp_onoff"), on ? 1.0f : 0.0f);
        EXPECT_EQ (section->getMacroPanel().isVisible(), on);
        EXPECT_EQ (section->getMacroPanel().isEnabled(), on);
        EXPECT_EQ (section->getDisplayPanel().isVisible(), ! on);
        // Toggling the macro display leaves the selection at source 0.
        EXPECT_EQ (modtest::plain (*processor, "mod_wndwsel"), 0.0f);
    }
}

TEST_F (ModSectionTest, HostSelectionLightsItsButtonAndSixFlipsTheMacroDisplay)
{
    struct Step
    {
        float selection;
        int litAfter;
        bool macroAfter;
    };
    // Values 0 to 5 light their button and leave the macro toggle as it was. Each 6 flips the
    // macro display and keeps the last lit source.
    const std::vector<Step> steps { { 2, 2, false }, { 6, 2, true }, { 0, 0, true }, { 5, 5, true }, { 6, 5, false } };

    for (const auto& step : steps)
    {
        modtest::hostSets (*processor, "mod_wndwsel", step.selection);
        runMessageLoop();
        EXPECT_EQ (litSource(), step.litAfter) << step.selection;
        EXPECT_EQ (section->getButton (VuVOZIR2_ModUnit_MainPanel::macroToggle).getToggleState(), step.macroAfter);
        EXPECT_EQ (modtest::plain (*processor, "macrodisp_onoff"), step.macroAfter ? 1.0f : 0.0f);
        // The parameter keeps the host's value, including 6; the window does not rewrite it.
        EXPECT_EQ (modtest::plain (*processor, "mod_wndwsel"), step.selection);
    }
}

// Two selections close together, as automation or two restores bring them, settle on the last
// one: the window shows it and sends the host nothing back.
TEST_F (ModSectionTest, QuickHostSelectionsSettleOnTheLastAndSendNothingBack)
{
    for (const auto& [first, last] : { std::pair { 2.0f, 4.0f }, std::pair { 5.0f, 1.0f }, std::pair { 3.0f, 0.0f } })
    {
        SCOPED_TRACE (testing::Message() << first << " then " << last);
        modtest::HostSpy spy;
        processor->addListener (&spy);
        modtest::hostSets (*processor, "mod_wndwsel", first);
        modtest::hostSets (*processor, "mod_wndwsel", last);
        // Counts the notifications the two host writes made themselves, so any growth after this
        // point can only come from the window.
        const auto sent = spy.changed.size();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        processor->removeListener (&spy);

        EXPECT_EQ (spy.changed.size(), sent) << "the window wrote the selection back";
        EXPECT_EQ (modtest::plain (*processor, "mod_wndwsel"), last);
        EXPECT_EQ (litSource(), (int) last);
    }
}

// Selections streaming in from a host thread while the window follows them: once the stream
// stops, the window shows the last one and sends nothing back, so its message thread goes idle.
TEST_F (ModSectionTest, AStreamOfHostSelectionsEndsQuietOnTheLast)
{
    std::atomic<bool> stop { false };
    // Writes the selections 0 to 5 in turn every 300 µs until stopped, then ends on 3.
    std::thread automation ([&] {
        for (int n = 0; ! stop.load(); ++n)
        {
            modtest::hostSets (*processor, "mod_wndwsel", (float) (n % 6));
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
        modtest::hostSets (*processor, "mod_wndwsel", 3.0f);
    });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    stop.store (true);
    automation.join();
    // Gives queued updates time to drain before the spy starts counting.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    modtest::HostSpy spy;
    processor->addListener (&spy);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    processor->removeListener (&spy);
    EXPECT_TRUE (spy.changed.empty()) << spy.changed.size() << " changes sent after the host stopped";
    EXPECT_EQ (modtest::plain (*processor, "mod_wndwsel"), 3.0f);
    EXPECT_EQ (litSource(), 3);
}

TEST_F (ModSectionTest, OpeningOnSelectionSixKeepsTheMacroDisplayAndSendsNothing)
{
    section.reset();
    for (float macroOn : { 0.0f, 1.0f })
    {
        // Both values are in place before the section is built, so construction must read
        // selection 6 without flipping the macro display.
        modtest::hostSets (*processor, "mod_wndwsel", 6);
        modtest::hostSets (*processor, "macrodisp_onoff", macroOn);
        modtest::HostSpy spy;
        processor->addListener (&spy);
        build();
        processor->removeListener (&spy);

        EXPECT_EQ (modtest::plain (*processor, "macrodisp_onoff"), macroOn);
        EXPECT_EQ (section->getMacroPanel().isVisible(), macroOn > 0.5f);
        EXPECT_TRUE (spy.changed.empty());
        section.reset();
    }
}

TEST_F (ModSectionTest, AStateLoadShowsExactlyWhatTheStateHolds)
{
    // A load that sets the selection to 6 used to flip "macrodisp_onoff" after the load had set
    // it, and to tell the host about a change nobody made.
    struct Case
    {
        float selection;
        float macroOn;
    };
    for (const auto& c : std::vector<Case> { { 6, 1 }, { 6, 0 }, { 3, 1 }, { 1, 0 } })
    {
        // Starts from selection 2 and the opposite macro value, so every case makes the load
        // change both. Selection 2 is also the lit source expected when the loaded selection is 6.
        modtest::hostSets (*processor, "mod_wndwsel", 2);
        modtest::hostSets (*processor, "macrodisp_onoff", 1.0f - c.macroOn);
        runMessageLoop();

        auto state = processor->getXmlStateForSaveingPreset();
        state.setAttribute ("mod_wndwsel", (double) c.selection);
        state.setAttribute ("macrodisp_onoff", (double) c.macroOn);

        modtest::HostSpy spy;
        processor->addListener (&spy);
        processor->loadStateFromXML (&state);
        runMessageLoop (250);
        processor->removeListener (&spy);

        EXPECT_EQ (modtest::plain (*processor, "mod_wndwsel"), c.selection);
        EXPECT_EQ (modtest::plain (*processor, "macrodisp_onoff"), c.macroOn) << c.selection;
        EXPECT_EQ (section->getButton (VuVOZIR2_ModUnit_MainPanel::macroToggle).getToggleState(), c.macroOn > 0.5f);
        EXPECT_EQ (section->getMacroPanel().isVisible(), c.macroOn > 0.5f);
        EXPECT_EQ (litSource(), c.selection < 6 ? (int) c.selection : 2);

        const auto sentBack = [&] (const juce::String& id)
        { return std::count (spy.changed.begin(), spy.changed.end(), modtest::param (*processor, id).getParameterIndex()); };
        // The load itself announces each value once; the window adds nothing.
        EXPECT_LE (sentBack ("mod_wndwsel"), 1);
        EXPECT_LE (sentBack ("macrodisp_onoff"), 1);
    }
}

TEST_F (ModSectionTest, MacroKnobsBindTheirOwnParameterAndNeverSnap)
{
    auto& macro = section->getMacroPanel();
    for (int k = 0; k < MacroPanel::numMacros; ++k)
    {
        auto& knob = macro.getKnob (k);
        EXPECT_EQ (knob.getName(), "Macro" + juce::String (k + 1));
        EXPECT_EQ (knob.getTooltip(), "Macro Knob" + juce::String (k + 1));
        // snapValue returns the value unchanged; 0.505 is not pulled to 0.5.
        EXPECT_EQ (knob.snapValue (0.5 + 0.005, juce::Slider::absoluteDrag), 0.505);
    }

    // Knob index 2 drives "macro3", and no other macro parameter may move.
    macro.getKnob (2).setValue (0.495, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (modtest::plain (*processor, "macro3"), 0.495f);
    for (auto* other : { "macro1", "macro2", "macro4" })
        EXPECT_EQ (modtest::plain (*processor, other), 0.0f);

    modtest::hostSets (*processor, "macro1", 0.25f);
    runMessageLoop();
    EXPECT_DOUBLE_EQ (macro.getKnob (0).getValue(), 0.25);
}

// The sweep and the bars move in the processor's display tick itself, the round that ticks the
// meters: nothing of theirs is left to a timer or a message of its own, whose paint would come
// in a frame apart from the meters'.
TEST_F (ModSectionTest, SweepAndBarsMoveInTheProcessorsDisplayTick)
{
    auto& sweep = section->getWaveform();
    sweep.setFeedEnabled (true);
    // Enabling the feed starts no timer of the sweep's own.
    EXPECT_FALSE (sweep.isTimerRunning());

    constexpr int blockSize = 512;
    processor->prepareToPlay (44100.0, blockSize);
    modtest::hostSets (*processor, "macro1", 0.5f);
    juce::AudioBuffer<float> buffer (3, blockSize);
    juce::MidiBuffer midi;
    const int before = sweep.getSweepIndex();
    // 40 ms of audio bring new levels, 2048 samples a batch of 16 points.
    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        // Eight blocks of 512 samples make 4096 samples, two batches of 2048.
        processor->processBlock (buffer, midi);
    }

    // Past the next mark, so that the service run is a display tick.
    std::this_thread::sleep_for (std::chrono::milliseconds (KwGraphComp::timerMs + 1));
    // Calls the processor's timer callback directly with the output meter timer's id, as its own
    // timer would.
    processor->timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
    EXPECT_NE (sweep.getSweepIndex(), before);
    EXPECT_FALSE (sweep.getLastRepaintArea().isEmpty());
    // Macro 1's bar (the seventh cell) shows its level.
    auto& bars = section->getLevelBars();
    // The ten cells share the width less 9 one-pixel gaps. At 229 wide each cell is 22, and the
    // seventh cell's inner pixel lies at x 6 × 23 + 1 = 139.
    const auto cellWidth = (bars.getWidth() - 9) / 10;
    EXPECT_TRUE (kwtest::pixelsAre (kwtest::render (bars, 1.0f),
                                    { { 6 * (cellWidth + 1) + 1, bars.getHeight() / 2,
                                        juce::Colour (0xfffdede4).brighter (0.65f) } }));
}
