/*
 * Tests how parameter changes reach the places that use them: the engine's band mutes and unit
 * orders, the modulation records, the master bypass and the ui-state tree. Each test works on the
 * fixture's processor or on fresh ones, through the host path and the processor's own entry
 * points. The exclusive mute and solo rule gets the most checks: fixed cases, random sequences,
 * undo and redo, and two threads at once. Each switch is read back as the host sees it and as the
 * engine applies it, and the two must always agree.
 */
#include "ProcessorTestSupport.h"

#include <cmath>
#include <thread>

namespace
{
// The band words are in band order. muteId and soloId index this array, so band must be 0, 1 or 2.
const char* const bandWords[] = { "low", "mid", "high" };

juce::String muteId (int band)
{
    return juce::String (bandWords[band]) + "_bandctrl_mute";
}

juce::String soloId (int band)
{
    return juce::String (bandWords[band]) + "_bandctrl_solo";
}
} // namespace

using ProcessorRouting = ProcessorTest;

TEST_F (ProcessorRouting, EveryDefaultHasReachedItsOwnerAfterConstruction)
{
    auto& p = *processor;
    EXPECT_FALSE (p.isMasterBypassed());
    for (int band = 0; band < 3; ++band)
    {
        EXPECT_FALSE (p.getEngine().isBandMuted (band));
        EXPECT_EQ (p.getEngine().getBandOrder (band), (std::array<int, 5> { 0, 1, 2, 3, 4 }));
    }
    // Every slot of every record starts with depth 0, source 0 and not active.
    for (int record = 0; record < Vuvozir2AudioProcessor::numModDepData; ++record)
        for (int slot = 0; slot < ModDepData::numSlots; ++slot)
        {
            const auto& data = p.getModDepData (record);
            EXPECT_EQ (data.depth[slot].load(), 0.0f);
            EXPECT_EQ (data.source[slot].load(), 0);
            EXPECT_FALSE (data.active[slot].load());
        }
    EXPECT_EQ (p.presetNameValue.toString(), "Preset");
    EXPECT_FALSE (p.isTimerRunning (Vuvozir2AudioProcessor::modifiedMarkerTimer));
    // After construction the startup timer is running with a 2000 ms interval, while the
    // modified-marker timer is not running.
    EXPECT_TRUE (p.isTimerRunning (Vuvozir2AudioProcessor::startupWindowTimer));
    EXPECT_EQ (p.getTimerInterval (Vuvozir2AudioProcessor::startupWindowTimer), 2000);
}

TEST_F (ProcessorRouting, OnlyTheBandSwitchesAreMetaParameters)
{
    const auto& params = processor->getParameters();
    ASSERT_EQ (params.size(), 613);
    for (int i = 0; i < params.size(); ++i)
    {
        // The six meta indices are two per band, and the pairs lie 163 indices apart.
        const bool expected = i == 1 || i == 2 || i == 164 || i == 165 || i == 327 || i == 328;
        EXPECT_EQ (params[i]->isMetaParameter(), expected) << i;
    }
}

TEST_F (ProcessorRouting, ValuesSetByIndexReachTheParameterThroughItsRange)
{
    auto& p = *processor;
    p.setValueToValueTree (4, 0.75f);
    EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.75f);
    p.setValueToValueTree (9, 5.0f);
    EXPECT_EQ (plain (p, "low_unit1_fxtype"), 5.0f);
    EXPECT_FLOAT_EQ (p.getParameters()[9]->getValue(), 5.0f / 22.0f);

    // 7 is clamped to 1 and -inf to 0. NaN then leaves 0.
    p.setValueToValueTree (4, 7.0f);
    EXPECT_EQ (plain (p, 4), 1.0f);
    p.setValueToValueTree (4, -std::numeric_limits<float>::infinity());
    EXPECT_EQ (plain (p, 4), 0.0f);
    p.setValueToValueTree (4, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (plain (p, 4), 0.0f);
}

TEST_F (ProcessorRouting, MuteAndSoloStayExclusive)
{
    // Each step sets one switch the way the host or the editor does; the expected row lists the
    // mute and solo of low, mid and high as the host reads them back afterwards.
    struct Step
    {
        bool solo;
        int band;
        bool on;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::array<int, 6> expected; // low mute, low solo, mid mute, mid solo, high mute, high solo
    };

    // Tracing one row, "unmute a soloed band": soloing high mutes low and mid. Muting high clears
    // its solo. Unmuting high leaves low and mid muted, which gives 1 0 1 0 0 0. Unsoloing, as in
    // "unsolo clears a hand mute", clears every mute, even one set by hand.
    const Case cases[] = {
        { "solo low", { { true, 0, true } }, { 0, 1, 1, 0, 1, 0 } },
        { "solo low, then solo mid", { { true, 0, true }, { true, 1, true } }, { 1, 0, 0, 1, 1, 0 } },
        { "solo low on and off", { { true, 0, true }, { true, 0, false } }, { 0, 0, 0, 0, 0, 0 } },
        { "unsolo clears a hand mute", { { false, 1, true }, { true, 0, true }, { true, 0, false } }, { 0, 0, 0, 0, 0, 0 } },
        { "solo unmutes its band", { { false, 0, true }, { true, 0, true } }, { 0, 1, 1, 0, 1, 0 } },
        { "mute a soloed band", { { true, 0, true }, { false, 0, true } }, { 1, 0, 1, 0, 1, 0 } },
        { "unmute a soloed band", { { true, 2, true }, { false, 2, true }, { false, 2, false } }, { 1, 0, 1, 0, 0, 0 } },
        { "plain mutes", { { false, 1, true }, { false, 2, true } }, { 0, 0, 1, 0, 1, 0 } },
        { "same value twice", { { false, 1, true }, { false, 1, true } }, { 0, 0, 1, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh processor, so no switch carries over from the case before.
        Vuvozir2AudioProcessor p;
        for (const auto& step : c.steps)
            set (p, step.solo ? soloId (step.band) : muteId (step.band), step.on ? 1.0f : 0.0f);

        for (int band = 0; band < 3; ++band)
        {
            const auto& params = p.getParameters();
            // Each switch is checked three ways: the host's normalised value, the plain value and
            // the engine's mute flag. The switches are on/off, so the normalised value must be
            // exactly 0 or 1.
            EXPECT_EQ (params[indexOf (p, muteId (band))]->getValue(), (float) c.expected[(size_t) band * 2]) << c.name << " band " << band;
            EXPECT_EQ (params[indexOf (p, soloId (band))]->getValue(), (float) c.expected[(size_t) band * 2 + 1]) << c.name << " band " << band;
            EXPECT_EQ (plain (p, muteId (band)), (float) c.expected[(size_t) band * 2]) << c.name;
            EXPECT_EQ (p.getEngine().isBandMuted (band), c.expected[(size_t) band * 2] == 1) << c.name << " band " << band;
        }
    }
}

// Each press is one step of the history with every switch the rule wrote with it; stepping back
// and forth lands on exactly the switches after each press (host and engine alike), with the
// rule writing nothing over them. The presses of the sequence and of a solo moved from
// band to band.
TEST_F (ProcessorRouting, UndoAndRedoGiveBackTheSwitchesOfEachPress)
{
    struct Press
    {
        bool solo;
        int band;
        bool on;
    };
    const std::vector<Press> sequences[] = {
        { { false, 0, true }, { true, 1, true }, { true, 1, false } },
        { { false, 2, true }, { true, 0, true }, { true, 1, true }, { false, 1, true } },
    };
    for (const auto& presses : sequences)
    {
        Vuvozir2AudioProcessor p;
        // Reads the six plain switch values and checks, on every call, that the engine's mutes
        // match the mute switches.
        const auto switches = [&] {
            std::array<float, 6> values {};
            for (int band = 0; band < 3; ++band)
            {
                values[(size_t) band * 2] = plain (p, muteId (band));
                values[(size_t) band * 2 + 1] = plain (p, soloId (band));
                EXPECT_EQ (p.getEngine().isBandMuted (band), values[(size_t) band * 2] == 1.0f) << "band " << band;
            }
            return values;
        };
        // after[k] holds the switches after press k, and after[0] holds them before any press.
        std::vector<std::array<float, 6>> after { switches() };
        for (const auto& press : presses)
        {
            // Each press opens its own history step, so one undo removes the press together with
            // every switch the rule wrote for it.
            p.beginUserEdit();
            set (p, press.solo ? soloId (press.band) : muteId (press.band), press.on ? 1.0f : 0.0f);
            after.push_back (switches());
        }

        // The second round shows that a full undo and redo leaves the history whole, ready for
        // another pass.
        for (int round = 0; round < 2; ++round)
        {
            for (size_t i = presses.size(); i > 0; --i)
            {
                // undoUserEdit(false) steps back and undoUserEdit(true) steps forward.
                p.undoUserEdit (false);
                EXPECT_EQ (switches(), after[i - 1]) << "undo back to press " << i - 1 << ", round " << round;
            }
            for (size_t i = 1; i <= presses.size(); ++i)
            {
                p.undoUserEdit (true);
                EXPECT_EQ (switches(), after[i]) << "redo of press " << i << ", round " << round;
            }
        }

        // The rule still answers an edit made after the history's steps.
        p.beginUserEdit();
        set (p, soloId (0), 1.0f);
        // Soloing low mutes mid and high, whatever the sequence left behind.
        EXPECT_EQ (switches(), (std::array<float, 6> { 0, 1, 1, 0, 1, 0 }));
    }
}

TEST_F (ProcessorRouting, AtMostOneBandIsEverSoloed)
{
    // Property: whatever sequence of switches arrives, at most one solo is on, a soloed band is
    // not muted, and the engine mutes equal the mute switches.
    auto& p = *processor;
    // The fixed seed 17 makes the 400 steps the same on every run.
    juce::Random random (17);
    for (int step = 0; step < 400; ++step)
    {
        const int band = random.nextInt (3);
        set (p, random.nextBool() ? soloId (band) : muteId (band), random.nextBool() ? 1.0f : 0.0f);

        int solos = 0;
        for (int b = 0; b < 3; ++b)
        {
            const bool soloed = plain (p, soloId (b)) > 0.0f;
            const bool muted = plain (p, muteId (b)) > 0.0f;
            solos += soloed ? 1 : 0;
            if (soloed)
            {
                EXPECT_FALSE (muted) << "step " << step;
            }
            EXPECT_EQ (p.getEngine().isBandMuted (b), muted) << "step " << step;
        }
        EXPECT_LE (solos, 1) << "step " << step;
    }
}

TEST_F (ProcessorRouting, SwitchesFromTwoThreadsNeitherDeadlockNorDisagree)
{
    // Host automation and the editor may flip switches at the same moment. Each thread's
    // write-backs take the listener lock of another switch, so an unguarded rule deadlocks here
    // (glibc aborts on the lock cycle; elsewhere the test hangs).
    auto& p = *processor;
    auto flipSwitches = [&p] (int seed)
    {
        juce::Random random (seed);
        for (int n = 0; n < 4000; ++n)
        {
            const int band = random.nextInt (3);
            set (p, random.nextBool() ? soloId (band) : muteId (band), random.nextBool() ? 1.0f : 0.0f);
        }
    };
    // Seeds 1 and 2 give the two threads different sequences of switches.
    std::thread first (flipSwitches, 1), second (flipSwitches, 2);
    first.join();
    second.join();

    int solos = 0;
    for (int band = 0; band < 3; ++band)
    {
        const bool muted = p.getParameters()[indexOf (p, muteId (band))]->getValue() > 0.0f;
        const bool soloed = p.getParameters()[indexOf (p, soloId (band))]->getValue() > 0.0f;
        solos += soloed ? 1 : 0;
        EXPECT_FALSE (soloed && muted) << band;
        EXPECT_EQ (p.getEngine().isBandMuted (band), muted) << band;
    }
    EXPECT_LE (solos, 1);

    // And the rule still answers the next change in full.
    set (p, soloId (2), 0.0f);
    set (p, soloId (2), 1.0f);
    EXPECT_EQ (plain (p, muteId (0)), 1.0f);
    EXPECT_EQ (plain (p, muteId (1)), 1.0f);
    EXPECT_EQ (plain (p, muteId (2)), 0.0f);
}

TEST_F (ProcessorRouting, ModulationSlotsReachOnlyTheirOwnRecord)
{
    auto& p = *processor;
    // Each id reaches one slot: low_unit1 slot 11 goes to record 0 slot 0, master_fx slot 52 to
    // record 15 slot 9, and high_unit5 depth 32 to record 14 slot 5. A value of 0 for that depth
    // is read back as -1 in the record.
    set (p, "low_unit1_moddep11", 1.0f);
    set (p, "low_unit1_modsrc11", 3.0f);
    set (p, "master_fx_modsrc52", 10.0f);
    set (p, "high_unit5_moddep32", 0.0f);

    EXPECT_EQ (p.getModDepData (0).depth[0].load(), 1.0f);
    EXPECT_EQ (p.getModDepData (0).source[0].load(), 3);
    EXPECT_TRUE (p.getModDepData (0).active[0].load());
    EXPECT_EQ (p.getModDepData (15).source[9].load(), 10);
    EXPECT_EQ (p.getModDepData (14).depth[5].load(), -1.0f);

    for (int record = 0; record < Vuvozir2AudioProcessor::numModDepData; ++record)
        for (int slot = 0; slot < ModDepData::numSlots; ++slot)
        {
            // Apart from the three slots that were set, every record and slot must keep its
            // default depth and source.
            const bool touched = (record == 0 && slot == 0) || (record == 15 && slot == 9) || (record == 14 && slot == 5);
            if (! touched)
            {
                EXPECT_EQ (p.getModDepData (record).depth[slot].load(), 0.0f) << record << "/" << slot;
                EXPECT_EQ (p.getModDepData (record).source[slot].load(), 0) << record << "/" << slot;
            }
        }
}

TEST_F (ProcessorRouting, CrossoverSlotsMoveNothing)
{
    auto& p = *processor;
    // Setting the crossover ids leaves every slot of every record inactive.
    for (const auto* id : { "xover_lowmid_modsrc1", "xover_midhigh_moddep2" })
        set (p, id, 1.0f);
    for (int record = 0; record < Vuvozir2AudioProcessor::numModDepData; ++record)
        for (int slot = 0; slot < ModDepData::numSlots; ++slot)
            EXPECT_FALSE (p.getModDepData (record).active[slot].load());
}

TEST_F (ProcessorRouting, MasterBypassIsAnyValueAboveZero)
{
    auto& p = *processor;
    // parameterChanged is called directly with 0.4, so any value above zero must count as
    // bypassed, not only 1.
    p.parameterChanged ("master_bandctrl_byp", 0.4f);
    EXPECT_TRUE (p.isMasterBypassed());
    p.parameterChanged ("master_bandctrl_byp", 0.0f);
    EXPECT_FALSE (p.isMasterBypassed());
    set (p, "master_bandctrl_byp", 1.0f);
    EXPECT_TRUE (p.isMasterBypassed());
}

TEST_F (ProcessorRouting, UnitOrderReachesTheStateTreeAndTheBand)
{
    auto& p = *processor;
    // The order reaches both the text and the engine for band 0, and band 1 keeps its default.
    p.fxOrderIsChanged (0, { 2, 0, 1, 3, 4 });
    EXPECT_EQ (p.getFxOrder (0), "2_0_1_3_4");
    EXPECT_EQ (p.getEngine().getBandOrder (0), (std::array<int, 5> { 2, 0, 1, 3, 4 }));
    EXPECT_EQ (p.getFxOrder (1), "0_1_2_3_4");

    // A band outside 0 to 2 stores only its text.
    p.fxOrderIsChanged (3, { 4, 3, 2, 1, 0 });
    EXPECT_EQ (uiText (p, "fxOrder4"), "4_3_2_1_0");
}

TEST_F (ProcessorRouting, UnitOrdersThatAreNotPermutationsNeverReachTheBand)
{
    auto& p = *processor;
    // Band 1 first gets a non-default order, so any bad order that got through would show as a
    // change.
    p.fxOrderIsChanged (1, { 4, 3, 2, 1, 0 });
    const std::array<int, 5> bad[] = { { 0, 0, 1, 2, 3 }, { 0, 1, 2, 3, 5 }, { -1, 0, 1, 2, 3 }, { 9, 9, 9, 9, 9 } };
    for (const auto& order : bad)
    {
        p.fxOrderIsChanged (1, order);
        EXPECT_EQ (p.getFxOrder (1), "4_3_2_1_0");
        EXPECT_EQ (p.getEngine().getBandOrder (1), (std::array<int, 5> { 4, 3, 2, 1, 0 }));
    }
}

TEST_F (ProcessorRouting, UiStateGettersReadTheTreeAndSurviveItsLoss)
{
    auto& p = *processor;
    EXPECT_EQ (p.getFxOrder (0), "0_1_2_3_4");
    EXPECT_EQ (p.getFxHideStates (2), "0_1_1_1_1");
    EXPECT_EQ (p.getViewPos (1), 0.0);

    // getViewPos(1) reads the key bandViewPos2. 1e20 is capped at 1e6, and negative, non-numeric
    // and non-finite texts all read as 0.
    const std::pair<const char*, double> positions[] = { { "12.5", 12.5 }, { "0.f", 0.0 }, { "abc", 0.0 }, { "nan", 0.0 }, { "inf", 0.0 },
                                                          { "1e20", 1.0e6 }, { "-40", 0.0 } };
    for (const auto& [text, expected] : positions)
    {
        setUiText (p, "bandViewPos2", text);
        EXPECT_EQ (p.getViewPos (1), expected) << text;
    }

    p.getValueTreeState()->state.removeChild (p.getUiStateTree(), nullptr);
    EXPECT_EQ (p.getFxOrder (0), "");
    EXPECT_EQ (p.getFxHideStates (0), "");
    EXPECT_EQ (p.getViewPos (0), 0.0);
    // Even with the ui tree gone, a new order still reaches the engine.
    p.fxOrderIsChanged (0, { 1, 0, 2, 3, 4 });
    EXPECT_EQ (p.getEngine().getBandOrder (0), (std::array<int, 5> { 1, 0, 2, 3, 4 }));
}
