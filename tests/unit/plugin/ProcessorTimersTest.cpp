#include "ProcessorTestSupport.h"

#include <cmath>
#include <thread>

// The processor's timers are driven by calling their handlers, in the order and at the moments
// the message thread would; the audio in between is processed block by block.
class ProcessorTimers : public ProcessorTest
{
protected:
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 441; // 10 ms
    static constexpr int fadeSteps = 4410; // 0.1 s

    void SetUp() override
    {
        processor->prepareToPlay (sampleRate, blockSize);
        // With the master bypass on, the output is the input times the preset fade alone.
        set (*processor, "master_bandctrl_byp", 1.0f);
        processor->stopTimer (Vuvozir2AudioProcessor::modifiedMarkerTimer);
        // Audio runs: loads fade on its time (a load before any audio is taken whole).
        run (1);
        out.clear();
    }

    // Processes n blocks of a constant 1.0 and appends the left output to `out`.
    void run (int numBlocks)
    {
        juce::AudioBuffer<float> buffer (3, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < numBlocks; ++b)
        {
            buffer.clear();
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, blockSize);
            processor->processBlock (buffer, midi);
            for (int i = 0; i < blockSize; ++i)
                out.push_back (buffer.getSample (0, i));
        }
    }

    std::unique_ptr<juce::XmlElement> stateWith (const juce::String& name, float lowIn)
    {
        auto xml = std::make_unique<juce::XmlElement> ("VUVOZIR2");
        xml->setAttribute ("presetName", name);
        xml->setAttribute ("master_bandctrl_byp", 1.0);
        xml->setAttribute ("low_bandctrl_in", (double) lowIn);
        return xml;
    }

    // The largest jump between neighbouring output samples. A ramp step is 1/4410; the float
    // sum of 4410 steps falls a little short, so its last step may run a little long.
    float largestStep() const
    {
        float largest = 0.0f;
        for (size_t i = 1; i < out.size(); ++i)
            largest = std::max (largest, std::abs (out[i] - out[i - 1]));
        return largest;
    }

    std::vector<float> out;
};

TEST_F (ProcessorTimers, QueuedLoadFadesOutAppliesAndFadesIn)
{
    auto& p = *processor;
    p.queueStateLoad (stateWith ("Queued", 0.2f));
    EXPECT_TRUE (p.isStatePending());
    ASSERT_TRUE (p.isTimerRunning (Vuvozir2AudioProcessor::applyQueuedStateTimer));
    EXPECT_EQ (p.getTimerInterval (Vuvozir2AudioProcessor::applyQueuedStateTimer), 30);

    run (3);
    EXPECT_NEAR (out.back(), 1.0f - 1323.0f / fadeSteps, 1.0e-4f);
    EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.5f) << "nothing is applied before timer 6";

    p.timerCallback (Vuvozir2AudioProcessor::applyQueuedStateTimer);
    EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.2f);
    EXPECT_EQ (p.presetNameValue.toString(), "Queued");
    EXPECT_TRUE (p.isStatePending());
    EXPECT_FALSE (p.isTimerRunning (Vuvozir2AudioProcessor::applyQueuedStateTimer));
    ASSERT_TRUE (p.isTimerRunning (Vuvozir2AudioProcessor::fadeInTimer));
    EXPECT_EQ (p.getTimerInterval (Vuvozir2AudioProcessor::fadeInTimer), 50);
    ASSERT_TRUE (p.isTimerRunning (Vuvozir2AudioProcessor::stateLoadEndTimer));
    EXPECT_EQ (p.getTimerInterval (Vuvozir2AudioProcessor::stateLoadEndTimer), 100);

    run (5);
    EXPECT_NEAR (out.back(), 1.0f - 3528.0f / fadeSteps, 1.0e-4f);

    p.timerCallback (Vuvozir2AudioProcessor::fadeInTimer);
    EXPECT_FALSE (p.isStatePending());

    run (12);
    EXPECT_NEAR (*std::min_element (out.begin(), out.end()), 0.2f, 1.0e-3f);
    EXPECT_EQ (out.back(), 1.0f);
    EXPECT_LE (largestStep(), 1.5f / fadeSteps) << "the output never steps";

    EXPECT_EQ (p.getStateLoadingValue().getValue(), juce::var (1));
    p.timerCallback (Vuvozir2AudioProcessor::stateLoadEndTimer);
    EXPECT_EQ (p.getStateLoadingValue().getValue(), juce::var (0));
    EXPECT_FALSE (p.isTimerRunning (Vuvozir2AudioProcessor::modifiedMarkerTimer));
    EXPECT_EQ (p.presetNameValue.toString(), "Queued");
}

TEST_F (ProcessorTimers, FadeBackInAfterALoadCountsAudioNotTheMessageThread)
{
    // A render faster than real time: the message thread applies the state, and its next timer
    // comes round only after the audio has run on. The fade turns 50 ms of audio after the load.
    auto& p = *processor;
    p.queueStateLoad (stateWith ("Fast", 0.2f));
    run (3);
    p.timerCallback (Vuvozir2AudioProcessor::applyQueuedStateTimer);
    run (20);

    EXPECT_NEAR (*std::min_element (out.begin(), out.end()), 0.2f, 1.0e-3f);
    EXPECT_EQ (out.back(), 1.0f);
    EXPECT_LE (largestStep(), 1.5f / fadeSteps) << "the output never steps";
}

TEST_F (ProcessorTimers, ALoadWhileNoBlockComesIsTakenWholeByTheNextBlock)
{
    // A host that calls no process while its transport is stopped: nothing of the state before
    // the load is heard after it, so nothing fades.
    auto& p = *processor;
    run (3);
    std::this_thread::sleep_for (std::chrono::milliseconds (Vuvozir2AudioProcessor::audioRunningMs + 50));
    p.queueStateLoad (stateWith ("Stopped", 0.2f));
    p.timerCallback (Vuvozir2AudioProcessor::applyQueuedStateTimer);
    EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.2f);
    EXPECT_EQ (p.presetNameValue.toString(), "Stopped");

    out.clear();
    run (20);
    for (const float v : out)
        ASSERT_EQ (v, 1.0f) << "no fade around a load made while no block came";
}

TEST_F (ProcessorTimers, ALoadThatTheNextBlockDoesNotJoinOnToIsTakenWhole)
{
    // A host that calls one block now and then while its transport is stopped: the fade out
    // starts in such a block, the load is applied, and the next block comes from a stopped
    // transport or after a gap longer than the fade. Faded, the load would still be fading
    // when playback starts.
    struct StoppedHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (false);
            return info;
        }
    } stopped;

    struct Case
    {
        const char* what;
        juce::AudioPlayHead* head;
        int gapMs;
    };
    // The gap stays under audioRunningMs: audio still counts as running when the load comes.
    static_assert (150 < Vuvozir2AudioProcessor::audioRunningMs);
    for (const auto& c : { Case { "a stopped transport", &stopped, 0 }, Case { "a gap", nullptr, 150 } })
    {
        SCOPED_TRACE (c.what);
        auto& p = *processor;
        p.setPlayHead (c.head);
        run (3);
        std::this_thread::sleep_for (std::chrono::milliseconds (c.gapMs));
        p.queueStateLoad (stateWith (c.what, 0.2f));
        run (1);
        ASSERT_LT (out.back(), 1.0f) << "the fade out began";
        std::this_thread::sleep_for (std::chrono::milliseconds (c.gapMs));
        p.timerCallback (Vuvozir2AudioProcessor::applyQueuedStateTimer);
        EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.2f);

        out.clear();
        run (20);
        for (const float v : out)
            ASSERT_EQ (v, 1.0f) << "no fade around the load";
        p.setPlayHead (nullptr);
    }
}

TEST_F (ProcessorTimers, TwoLoadsInQuickSuccessionApplyOnlyTheLast)
{
    auto& p = *processor;
    p.queueStateLoad (stateWith ("First", 0.1f));
    run (1);
    p.queueStateLoad (stateWith ("Second", 0.3f));
    EXPECT_EQ (p.getTimerInterval (Vuvozir2AudioProcessor::applyQueuedStateTimer), 30);
    run (1);
    EXPECT_NEAR (out.back(), 1.0f - 882.0f / fadeSteps, 1.0e-4f) << "the fade keeps gliding from where it was";

    p.timerCallback (Vuvozir2AudioProcessor::applyQueuedStateTimer);
    EXPECT_EQ (p.presetNameValue.toString(), "Second");
    EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.3f);
    EXPECT_FALSE (p.isTimerRunning (Vuvozir2AudioProcessor::applyQueuedStateTimer));
}

TEST_F (ProcessorTimers, FadeThatReachedSilenceComesBackByItself)
{
    auto& p = *processor;
    p.queueStateLoad (stateWith ("Late", 0.5f));
    run (10);
    EXPECT_EQ (out.back(), 0.0f);
    run (1);
    for (int i = 0; i < blockSize; ++i)
        EXPECT_EQ (out[out.size() - (size_t) blockSize + (size_t) i], 0.0f);
    run (11);
    EXPECT_EQ (out.back(), 1.0f);
    EXPECT_LE (largestStep(), 1.5f / fadeSteps);
}

TEST_F (ProcessorTimers, PreparationDropsAFadeInProgress)
{
    auto& p = *processor;
    p.queueStateLoad (stateWith ("Dropped", 0.5f));
    run (2);
    EXPECT_LT (out.back(), 1.0f);
    p.prepareToPlay (48000.0, blockSize);
    // A switch-on after playing fades in over its own few milliseconds (one block here); the
    // load's fade does not come back after it.
    ASSERT_LE (KwSwitchFade::fadeSeconds * 48000.0, (double) blockSize);
    run (1);
    out.clear();
    run (1);
    for (const float v : out)
        EXPECT_EQ (v, 1.0f);
}

TEST_F (ProcessorTimers, ModifiedMarkerFollowsChangesOnce)
{
    auto& p = *processor;
    set (p, "low_bandctrl_in", 0.3f);
    ASSERT_TRUE (p.isTimerRunning (Vuvozir2AudioProcessor::modifiedMarkerTimer));
    EXPECT_EQ (p.getTimerInterval (Vuvozir2AudioProcessor::modifiedMarkerTimer), 300);
    EXPECT_EQ (p.presetNameValue.toString(), "Preset");
    p.timerCallback (Vuvozir2AudioProcessor::modifiedMarkerTimer);
    EXPECT_EQ (p.presetNameValue.toString(), "Preset*");
    EXPECT_FALSE (p.isTimerRunning (Vuvozir2AudioProcessor::modifiedMarkerTimer));

    set (p, "low_bandctrl_in", 0.4f);
    p.timerCallback (Vuvozir2AudioProcessor::modifiedMarkerTimer);
    EXPECT_EQ (p.presetNameValue.toString(), "Preset*");

    const std::pair<const char*, const char*> names[] = { { "", "Preset*" }, { "a*b", "a*b" }, { "Bright", "Bright*" } };
    for (const auto& [before, after] : names)
    {
        p.presetNameValue = juce::String (before);
        set (p, "low_bandctrl_in", p.getValueTreeState()->getRawParameterValue ("low_bandctrl_in")->load() == 0.3f ? 0.6f : 0.3f);
        p.timerCallback (Vuvozir2AudioProcessor::modifiedMarkerTimer);
        EXPECT_EQ (p.presetNameValue.toString(), after) << before;
    }
}

// A "*" recorded with an edit's values but not yet shown when a host's restore comes belongs to the
// state the restore replaced: the next edit records its own, and undoing that edit takes it back.
TEST_F (ProcessorTimers, AMarkerOutdatedByARestoreLeavesTheNextEditItsOwn)
{
    auto& p = *processor;
    const auto edit = [&] (float lowIn) {
        p.beginUserEdit();
        set (p, "low_bandctrl_in", lowIn);
        // The service tick takes the values into the history, and the "*" with them.
        p.timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
        ASSERT_TRUE (p.isTimerRunning (Vuvozir2AudioProcessor::modifiedMarkerTimer));
    };

    edit (0.3f);
    const auto restored = stateWith ("Preset", 0.5f);
    p.loadStateFromXML (restored.get(), true);
    ASSERT_EQ (p.presetNameValue.toString(), "Preset");

    edit (0.7f);
    p.timerCallback (Vuvozir2AudioProcessor::modifiedMarkerTimer);
    ASSERT_EQ (p.presetNameValue.toString(), "Preset*");

    p.undoUserEdit (false);
    EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.5f);
    EXPECT_EQ (p.presetNameValue.toString(), "Preset");
    p.undoUserEdit (true);
    EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.7f);
    EXPECT_EQ (p.presetNameValue.toString(), "Preset*");
}

TEST_F (ProcessorTimers, SettingAParameterToTheValueItHoldsTellsNobody)
{
    auto& p = *processor;
    set (p, "low_bandctrl_in", 0.3f);
    p.timerCallback (Vuvozir2AudioProcessor::modifiedMarkerTimer);
    ASSERT_FALSE (p.isTimerRunning (Vuvozir2AudioProcessor::modifiedMarkerTimer));

    set (p, "low_bandctrl_in", 0.3f);
    EXPECT_FALSE (p.isTimerRunning (Vuvozir2AudioProcessor::modifiedMarkerTimer));
    set (p, "low_bandctrl_in", 0.35f);
    EXPECT_TRUE (p.isTimerRunning (Vuvozir2AudioProcessor::modifiedMarkerTimer));
}

TEST_F (ProcessorTimers, ChangesFromOtherThreadsStartNoTimerThemselves)
{
    auto& p = *processor;
    std::thread automation ([&] { set (p, "low_bandctrl_out", 0.8f); });
    automation.join();
    EXPECT_EQ (plain (p, "low_bandctrl_out"), 0.8f);
    EXPECT_FALSE (p.isTimerRunning (Vuvozir2AudioProcessor::modifiedMarkerTimer));

    p.timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
    ASSERT_TRUE (p.isTimerRunning (Vuvozir2AudioProcessor::modifiedMarkerTimer));
    EXPECT_EQ (p.getTimerInterval (Vuvozir2AudioProcessor::modifiedMarkerTimer), 300);
}

TEST_F (ProcessorTimers, StartupWindowClosesAtItsTimer)
{
    auto& p = *processor;
    EXPECT_TRUE (p.initialRestore.load());
    p.timerCallback (Vuvozir2AudioProcessor::startupWindowTimer);
    EXPECT_FALSE (p.initialRestore.load());
    EXPECT_FALSE (p.isTimerRunning (Vuvozir2AudioProcessor::startupWindowTimer));
}

TEST_F (ProcessorTimers, LoadEndTogglesTheRefreshOnlyWhileAWindowIsOpen)
{
    auto& p = *processor;
    juce::XmlElement xml ("VUVOZIR2");
    p.loadStateFromXML (&xml);
    p.timerCallback (Vuvozir2AudioProcessor::stateLoadEndTimer);
    EXPECT_EQ (p.getStateLoadingValue().getValue(), juce::var (0));
    EXPECT_TRUE (p.getGuiRefreshToggle().getValue().isVoid());

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    p.timerCallback (Vuvozir2AudioProcessor::stateLoadEndTimer);
    EXPECT_EQ (p.getGuiRefreshToggle().getValue(), juce::var (1));
    p.timerCallback (Vuvozir2AudioProcessor::stateLoadEndTimer);
    EXPECT_EQ (p.getGuiRefreshToggle().getValue(), juce::var (0));
    editor.reset();
}

//==============================================================================
// The processor's one running timer: at the effect units' rate while a build waits and audio
// runs; with a window it is the display tick, on the 30 ms marks, the first at least half a tick
// away; else at 20 Hz on the 50 ms marks while
// audio runs, at 4 Hz on the 250 ms marks while it does not, and at 1 Hz on the whole seconds
// once the instance rests (no audio and no preparation for a while).
// A run of the service timer between two marks (it polls a unit's build faster) is no display
// tick: the meters would fall three times as fast while a build waits.
TEST (ProcessorServiceTimer, AMeterTickIsTheFirstRunPastAMarkHalfATickAfterTheLast)
{
    struct Row
    {
        juce::uint32 now, lastTick;
        bool due;
    };
    const Row rows[] = {
        { 1020, 1000, true },   { 1019, 1000, false }, // 1020 is a mark, 1019 is not
        { 1030, 1020, false },  { 1049, 1020, false }, // no mark passed since the last tick
        { 1050, 1040, false },  { 1055, 1040, true },  { 1110, 1040, true },
        { 10, 0xfffffff0u, true }, // the counter wraps around between the two
    };
    for (const auto& row : rows)
        EXPECT_EQ (KwGraphComp::isTickDue (row.now, row.lastTick), row.due) << row.now << " " << row.lastTick;
}

TEST (ProcessorServiceTimer, IntervalFollowsWhatIsPending)
{
    struct Row
    {
        bool window, buildWaiting, audioRunning, resting;
        juce::uint32 now;
        int expected;
    };
    const Row rows[] = {
        { true, false, false, false, 1003, 17 }, { true, false, false, true, 1003, 17 }, // 1003 % 30 = 13
        { true, false, true, false, 1005, 15 },  { true, false, true, false, 1006, 44 },
        { true, false, true, false, 1020, 30 },  { true, false, true, false, 1019, 31 },
        { true, false, true, false, 0xffffffffu, 15 }, // 4294967295 % 30 = 15
        { true, true, true, false, 1003, 10 },
        { false, true, true, false, 1003, 10 },    { false, true, false, false, 1003, 247 }, // a build waits for audio that has stopped
        { false, false, true, false, 1000, 50 },   { false, false, true, false, 1049, 1 },   { false, false, true, false, 1020, 30 },
        { false, false, false, false, 1000, 250 }, { false, false, false, false, 1120, 130 },
        { false, false, false, true, 1000, 1000 }, { false, false, false, true, 1120, 880 },
        { false, true, false, true, 1003, 997 },
        { false, false, true, false, 0xffffffffu, 5 }, // 4294967295 % 50 = 45
    };
    for (const auto& row : rows)
        EXPECT_EQ (Vuvozir2AudioProcessor::serviceIntervalMs (row.window, row.buildWaiting, row.audioRunning, row.resting, row.now),
                   row.expected)
            << row.window << row.buildWaiting << row.audioRunning << row.resting << " " << row.now;
}

TEST_F (ProcessorTimers, WithoutAWindowNoDisplayTicksAndTheServiceTimerIdles)
{
    auto& p = *processor;
    p.timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
    ASSERT_TRUE (p.isTimerRunning (Vuvozir2AudioProcessor::outputMeterTimer));
    EXPECT_LE (p.getTimerInterval (Vuvozir2AudioProcessor::outputMeterTimer), Vuvozir2AudioProcessor::quietTickMs);
    for (int i = 0; i < Vuvozir2AudioProcessor::numMeters; ++i)
        EXPECT_FALSE (p.getMeter (i).isTimerRunning()) << i;

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (p.getTimerInterval (Vuvozir2AudioProcessor::outputMeterTimer), Vuvozir2AudioProcessor::firstMeterFeedMs);
    p.timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
    EXPECT_GE (p.getTimerInterval (Vuvozir2AudioProcessor::outputMeterTimer), 1);
    EXPECT_LT (p.getTimerInterval (Vuvozir2AudioProcessor::outputMeterTimer), KwGraphComp::timerMs * 3 / 2);
    // The service tick is the meters' display tick: none of them wakes the message thread itself.
    for (int i = 0; i < Vuvozir2AudioProcessor::numMeters; ++i)
    {
        EXPECT_NE (p.getMeter (i).getAnalysisThread(), nullptr) << i;
        EXPECT_FALSE (p.getMeter (i).isTimerRunning()) << i;
    }

    editor.reset();
    for (int i = 0; i < Vuvozir2AudioProcessor::numMeters; ++i)
        EXPECT_FALSE (p.getMeter (i).isTimerRunning()) << i;
}

namespace
{
struct LitRecorder : KwMeterLevel::Face
{
    void showLitSegments (int lit) override { shown.push_back (lit); }
    void levelRests() override {}
    std::vector<int> shown;
};
} // namespace

// Steady audio shows as a steady meter, every tick: the tick comes with the feed of what played
// before it, whenever the meter thread wakes, so no tick shows the level fallen for want of data.
TEST_F (ProcessorTimers, WithAWindowEachServiceTickShowsTheBlocksPlayedBeforeIt)
{
    auto& p = *processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    LitRecorder left, right;
    p.getMeter (0).addFace (left);
    p.getMeter (1).addFace (right);

    constexpr int ticks = 8;
    for (int tick = 0; tick < ticks; ++tick)
    {
        run (3); // 30 ms
        p.timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
    }
    p.getMeter (0).removeFace (left);
    p.getMeter (1).removeFace (right);

    const std::vector<int> steady (ticks, KwMeterLevel::segmentsForLevel (1.0f));
    EXPECT_EQ (left.shown, steady);
    EXPECT_EQ (right.shown, steady);
}

TEST_F (ProcessorTimers, TheStoreTreeFollowsChangesOnTheServiceTickAlone)
{
    // The store's own timer would wake every instance for ever; the service tick copies the
    // values into the tree instead, where the undo history records them.
    auto& p = *processor;
    auto& store = *p.getValueTreeState();
    auto& storeTimer = (juce::Timer&) store;
    EXPECT_FALSE (storeTimer.isTimerRunning());

    auto* gain = store.getParameter ("low_bandctrl_in");
    ASSERT_NE (gain, nullptr);
    const auto valueInTree = [&] {
        return (float) store.state.getChildWithProperty ("id", "low_bandctrl_in").getProperty ("value");
    };
    gain->setValueNotifyingHost (0.9f);
    const float plain = gain->convertFrom0to1 (0.9f);
    EXPECT_NE (valueInTree(), plain);

    p.timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
    EXPECT_FLOAT_EQ (valueInTree(), plain);
    EXPECT_FALSE (storeTimer.isTimerRunning());

    // Nothing changed since: the ticks leave the store alone.
    p.timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
    p.timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
    EXPECT_FALSE (storeTimer.isTimerRunning());
}

TEST_F (ProcessorTimers, TypeChangeByAutomationIsBuiltThroughTheMessageLoop)
{
    // The production path: the audio thread only raises an atomic; the processor's timer,
    // run by the message loop between blocks of 10 ms, notices it, builds and lets the next
    // blocks swap the node in.
    auto& p = *processor;
    auto& unit = p.getEngine().getBand (0).getUnit (0);
    std::thread automation ([&] { set (p, "low_unit1_fxtype", 7.0f); });
    automation.join();

    int blocks = 0;
    for (; blocks < 100 && unit.getActiveFxType() != 7; ++blocks)
    {
        run (1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    EXPECT_EQ (unit.getActiveFxType(), 7);
    // Fade-out 50 ms, build, 30 ms to the swap: never sooner than the eighth block.
    EXPECT_GE (blocks, 8);

    // Nothing waits any more, so the timer has no reason to look soon again.
    EXPECT_FALSE (unit.isBuildDue());
}

// An instance neither prepared nor fed for a while rests on a slow tick, but not a new one: the
// host prepares and plays right after creating it. A type change made on the message thread
// while it rests (a preset the host loads while stopped) must be built soon after audio starts,
// so it brings the tick back; changes from other threads start no timer.
TEST_F (ProcessorTest, ChangeOnTheMessageThreadEndsTheRest)
{
    auto& p = *processor; // never prepared
    const auto resting = [&p] { return p.isResting(); };
    const auto interval = [&p] { return p.getTimerInterval (Vuvozir2AudioProcessor::outputMeterTimer); };
    p.timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
    EXPECT_FALSE (resting());
    EXPECT_LE (interval(), Vuvozir2AudioProcessor::quietTickMs);

    juce::Thread::sleep (Vuvozir2AudioProcessor::restAfterMs + 50);
    p.timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
    ASSERT_TRUE (resting());
    const auto restInterval = interval();

    std::thread other ([&p] { set (p, "low_unit1_mix", 0.3f); });
    other.join();
    EXPECT_TRUE (resting());
    EXPECT_EQ (interval(), restInterval);

    set (p, "low_unit1_fxtype", 7.0f);
    EXPECT_FALSE (resting());
    EXPECT_LE (interval(), Vuvozir2AudioProcessor::quietTickMs);

    // The change waits for audio to take it up: the instance does not rest again meanwhile.
    p.timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
    EXPECT_FALSE (resting());
    EXPECT_LE (interval(), Vuvozir2AudioProcessor::quietTickMs);
}
