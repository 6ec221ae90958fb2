/*
 * Tests how the processor saves and restores its state. The saved chunk is a framed XML element
 * with a fixed attribute order and number format. Reloading it gives the same bytes back. Bad,
 * partial or foreign input is clamped or ignored. Lock switches are honoured depending on whether
 * the start-up window is open, loads do not mark the preset as modified, and mute and solo
 * switches stay consistent. The fixture's helpers (chunkOf, restore, set, plain, uiText,
 * setUiText) drive the processor. The local helpers here add a saved-XML copy and a check that
 * every parameter is sane, which is also run after each fuzzed restore.
 */
#include "ProcessorTestSupport.h"

#include "plugin/KwStateChunk.h"

#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// Wraps a copy of the preset XML in a unique_ptr, so tests can read it through a pointer just like
// the output of the binary readers.
std::unique_ptr<juce::XmlElement> stateOf (Vuvozir2AudioProcessor& p)
{
    return std::make_unique<juce::XmlElement> (p.getXmlStateForSaveingPreset());
}

// Every parameter holds a finite value inside its range, and the host sees 0 to 1.
void expectSaneParameters (Vuvozir2AudioProcessor& p, const juce::String& context)
{
    // Checks both sides of each parameter: the host-facing normalised value must lie in 0 to 1,
    // and the raw tree value must lie inside the range stored at the same index. This relies on
    // getParameters, paramRanges and paramIdsByIndex all sharing one index order.
    const auto& params = p.getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        const float normalised = params[i]->getValue();
        ASSERT_TRUE (std::isfinite (normalised)) << context << " parameter " << i;
        ASSERT_GE (normalised, 0.0f) << context << " parameter " << i;
        ASSERT_LE (normalised, 1.0f) << context << " parameter " << i;

        const auto& range = p.paramProfile.paramRanges.getReference (i);
        const float raw = p.getValueTreeState()->getRawParameterValue (p.paramIdsByIndex[i])->load();
        ASSERT_TRUE (std::isfinite (raw)) << context << " parameter " << i;
        ASSERT_GE (raw, range.start) << context << " parameter " << i;
        ASSERT_LE (raw, range.end) << context << " parameter " << i;
    }
    // Modulation depth slots are not parameters, so they are checked separately, and only for
    // finiteness.
    for (int record = 0; record < Vuvozir2AudioProcessor::numModDepData; ++record)
        for (int slot = 0; slot < ModDepData::numSlots; ++slot)
            ASSERT_TRUE (std::isfinite (p.getModDepData (record).depth[slot].load())) << context;
}
} // namespace

using ProcessorState = ProcessorTest;

TEST_F (ProcessorState, FreshChunkIsTheEnvelopeAroundTheStateElement)
{
    auto& p = *processor;
    const auto block = chunkOf (p);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // The frame is a 4-byte magic number, a 4-byte length, the text and one trailing zero byte.
    // Anything of 9 bytes or fewer cannot hold any XML text.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length field leaves out the 8-byte header and the terminator. For example, a 1009-byte
    // block must store 1000 here.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The framework's own binary XML reader must accept the block, so the frame matches its
    // format.
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VUVOZIR2");
    EXPECT_EQ (xml->getNumChildElements(), 0);
    // 626 attributes are the 13 UI-state texts followed by the 613 parameters, in that order, with
    // no child elements.
    ASSERT_EQ (xml->getNumAttributes(), 626);

    juce::StringArray expectedNames { "pluginVersion", "presetName", "lastPresetFolder", "fxOrder1", "fxOrder2",
                                      "fxOrder3", "fxHideStates1", "fxHideStates2", "fxHideStates3", "bandViewPos1",
                                      "bandViewPos2", "bandViewPos3", "lockStates" };
    for (const auto& id : p.paramIdsByIndex)
        expectedNames.add (id);
    // The order is checked exactly, because the tests below compare whole chunks byte for byte.
    for (int i = 0; i < 626; ++i)
        ASSERT_EQ (xml->getAttributeName (i), expectedNames[i]) << "attribute " << i;

    // pluginVersion is a float widened to double, so its text carries the float's binary error.
    // bandViewPos2 keeps its stored text "0.f" exactly as written.
    const std::pair<const char*, const char*> values[] = {
        { "pluginVersion", "1.200000047683716" }, { "presetName", "Preset" },     { "lastPresetFolder", "" },
        { "fxOrder1", "0_1_2_3_4" },              { "fxHideStates3", "0_1_1_1_1" }, { "bandViewPos2", "0.f" },
        { "lockStates", "0_0_0_0" },              { "low_unit1_onoff", "1.0" },      { "low_bandctrl_in", "0.5" },
        { "low_unit1_fxtype", "0.0" },            { "lfo_unit1_wid", "1.0" },
    };
    for (const auto& [name, text] : values)
        EXPECT_EQ (xml->getStringAttribute (name), text) << name;
}

TEST_F (ProcessorState, ChunkIsTheSameElementThePresetCopyHolds)
{
    auto& p = *processor;
    juce::MemoryBlock expected;
    juce::AudioProcessor::copyXmlToBinary (p.getXmlStateForSaveingPreset(), expected);
    // A host chunk and a preset save must serialise the same element, so either one can be loaded
    // by the other's path.
    EXPECT_EQ (chunkOf (p), expected);
}

TEST_F (ProcessorState, ValuesAreWrittenWithTheFrameworksDoubleFormat)
{
    auto& p = *processor;
    // Each float is widened to double before it is written. For example, 0.3f becomes
    // "0.300000011920929", while 0.25 is exact and prints "0.25". Whole values keep a trailing
    // ".0".
    const std::tuple<const char*, float, const char*> cases[] = {
        { "low_bandctrl_in", 0.3f, "0.300000011920929" }, { "low_bandctrl_out", 0.25f, "0.25" },
        { "low_unit1_fxtype", 5.0f, "5.0" },              { "low_unit1_onoff", 0.0f, "0.0" },
        { "master_fx_modsrc11", 10.0f, "10.0" },          { "macro1", 1.0f, "1.0" },
    };
    for (const auto& [id, value, text] : cases)
        set (p, id, value);
    auto xml = stateOf (p);
    for (const auto& [id, value, text] : cases)
        EXPECT_EQ (xml->getStringAttribute (id), text) << id;
}

TEST_F (ProcessorState, SavedStateReloadsAndSavesToTheSameBytes)
{
    auto& source = *processor;
    // Seeded random values, so a failure can be replayed.
    setRandomValues (source, 4242);
    // The trailing asterisk must survive the round trip verbatim; the loader must not strip it.
    source.presetNameValue = "Night Drive*";
    source.currentPresetPath = "/tmp/presets/Night Drive.zip";
    // Band 0's order is compared with the engine's order after the reload, to prove the order is
    // applied and not just stored as text.
    source.fxOrderIsChanged (0, { 4, 3, 2, 1, 0 });
    source.fxOrderIsChanged (2, { 1, 2, 3, 4, 0 });
    setUiText (source, "fxHideStates2", "1_0_1_0_1");
    setUiText (source, "bandViewPos3", "37.5");
    setUiText (source, "lockStates", "1_0_1_0");
    const auto saved = chunkOf (source);

    Vuvozir2AudioProcessor target;
    restore (target, saved);

    // All 613 parameters must come back with identical plain values.
    for (int i = 0; i < 613; ++i)
        ASSERT_EQ (plain (target, i), plain (source, i)) << source.paramIdsByIndex[i];
    EXPECT_EQ (target.presetNameValue.toString(), "Night Drive*");
    for (const auto& [key, initialText] : source.uiStateDefaults)
        EXPECT_EQ (uiText (target, key), uiText (source, key)) << key;
    EXPECT_EQ (target.getEngine().getBandOrder (0), (std::array<int, 5> { 4, 3, 2, 1, 0 }));

    // lastPresetFolder is never read back, so the one difference is the current preset file.
    target.currentPresetPath = source.currentPresetPath;
    // With the path aligned, saving the reloaded instance must give back exactly the bytes it was
    // loaded from.
    EXPECT_EQ (chunkOf (target), saved);
}

TEST_F (ProcessorState, TagMatchesIgnoringCaseAndForeignTagsChangeNothing)
{
    auto& p = *processor;
    // The tag is matched ignoring case, so a lower-case element is still accepted as a state.
    juce::XmlElement lower ("vuvozir2");
    lower.setAttribute ("presetName", "lower");
    p.loadStateFromXML (&lower);
    EXPECT_EQ (p.presetNameValue.toString(), "lower");

    Vuvozir2AudioProcessor q;
    const auto before = chunkOf (q);
    juce::XmlElement foreign ("SOMETHING");
    foreign.setAttribute ("presetName", "foreign");
    foreign.setAttribute ("low_bandctrl_in", 0.9);
    // The timer is stopped first so that the check below proves the foreign load started it again.
    q.stopTimer (Vuvozir2AudioProcessor::stateLoadEndTimer);
    q.loadStateFromXML (&foreign);
    EXPECT_EQ (chunkOf (q), before);
    // The foreign element is otherwise ignored: the chunk is unchanged and the loading value stays
    // void, but the window flag and end timer still react.
    EXPECT_FALSE (q.initialRestore.load()) << "a foreign element still ends the start-up window";
    EXPECT_TRUE (q.isTimerRunning (Vuvozir2AudioProcessor::stateLoadEndTimer));
    EXPECT_TRUE (q.getStateLoadingValue().getValue().isVoid());

    // A null element is a no-op.
    q.loadStateFromXML (nullptr);
    EXPECT_EQ (chunkOf (q), before);
}

TEST_F (ProcessorState, PresetNameFollowsTheStoredText)
{
    auto& p = *processor;
    juce::XmlElement withoutName ("VUVOZIR2");
    p.presetNameValue = "Old";
    // A missing presetName falls back to "Preset". An empty attribute is kept as empty, so missing
    // and empty are told apart.
    p.loadStateFromXML (&withoutName);
    EXPECT_EQ (p.presetNameValue.toString(), "Preset");

    juce::XmlElement emptyName ("VUVOZIR2");
    emptyName.setAttribute ("presetName", "");
    p.loadStateFromXML (&emptyName);
    EXPECT_EQ (p.presetNameValue.toString(), "");

    juce::XmlElement marked ("VUVOZIR2");
    marked.setAttribute ("presetName", "Kept*");
    p.loadStateFromXML (&marked);
    EXPECT_EQ (p.presetNameValue.toString(), "Kept*");
}

TEST_F (ProcessorState, MissingAttributesLoadDefaults)
{
    auto& p = *processor;
    set (p, "low_unit1_onoff", 0.0f);
    set (p, "low_bandctrl_in", 0.9f);
    set (p, "lfo_unit2_wid", 0.2f);
    p.fxOrderIsChanged (1, { 4, 3, 2, 1, 0 });
    setUiText (p, "fxHideStates1", "1_1_1_1_1");

    juce::XmlElement sparse ("VUVOZIR2");
    sparse.setAttribute ("low_bandctrl_out", 0.125);
    // Attributes left out of the element are reset to their defaults rather than keeping the
    // instance's earlier values. That covers parameters, the unit order, the engine order and the
    // hide texts.
    p.loadStateFromXML (&sparse);

    EXPECT_EQ (plain (p, "low_unit1_onoff"), 1.0f);
    EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.5f);
    EXPECT_EQ (plain (p, "lfo_unit2_wid"), 1.0f);
    EXPECT_EQ (plain (p, "low_bandctrl_out"), 0.125f);
    EXPECT_EQ (p.getFxOrder (1), "0_1_2_3_4");
    EXPECT_EQ (p.getEngine().getBandOrder (1), (std::array<int, 5> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (p.getFxHideStates (0), "0_1_1_1_1");
}

TEST_F (ProcessorState, JunkAndOutOfRangeValuesAreClamped)
{
    auto& p = *processor;
    // Unparsable text reads as 0 and is then clamped into range: "inf" and "7" go to the top, 1;
    // "-1e300" goes to 0; "99" is limited to 22. Stepped values round, so "4.6" becomes 5 and
    // "0.4" becomes 0. A leading number is used, so "0.75xyz" gives 0.75.
    const std::tuple<const char*, const char*, float> cases[] = {
        { "low_bandctrl_in", "abc", 0.0f },        { "low_bandctrl_wid", "nan", 0.0f },
        { "low_bandctrl_pan", "inf", 1.0f },       { "low_bandctrl_out", "-1e300", 0.0f },
        { "mid_bandctrl_in", "7", 1.0f },          { "mid_bandctrl_out", "1e400", 1.0f },
        { "low_unit1_fxtype", "99", 22.0f },       { "low_unit2_fxtype", "4.6", 5.0f },
        { "low_unit1_onoff", "0.4", 0.0f },        { "mid_unit1_modsrc11", "-3", 0.0f },
        { "high_unit1_knob1", "0.75xyz", 0.75f },  { "high_unit1_knob2", "", 0.0f },
    };
    juce::XmlElement xml ("VUVOZIR2");
    for (const auto& [id, text, expected] : cases)
        xml.setAttribute (id, text);
    p.loadStateFromXML (&xml);

    for (const auto& [id, text, expected] : cases)
        EXPECT_EQ (plain (p, id), expected) << id << " = " << text;
    // Beyond the listed values, no parameter may end up non-finite or out of range.
    expectSaneParameters (p, "junk values");
}

TEST_F (ProcessorState, UnitOrdersOfTheWrongShapeKeepTheBandsOrder)
{
    auto& p = *processor;
    p.fxOrderIsChanged (0, { 2, 0, 1, 3, 4 });
    // Each text is too short, too long, has a duplicate, is out of range, is not numeric, is empty
    // or is negative. Each is rejected as a whole, and the previous order stays in both the text
    // and the engine.
    for (const auto* text : { "0_1_2_3", "0_1_2_3_4_5", "0_0_1_2_3", "0_1_2_3_9", "a_b_c_d_e", "", "-1_0_1_2_3" })
    {
        juce::XmlElement xml ("VUVOZIR2");
        xml.setAttribute ("fxOrder1", text);
        p.loadStateFromXML (&xml);
        EXPECT_EQ (p.getFxOrder (0), "2_0_1_3_4") << text;
        EXPECT_EQ (p.getEngine().getBandOrder (0), (std::array<int, 5> { 2, 0, 1, 3, 4 })) << text;
    }

    juce::XmlElement good ("VUVOZIR2");
    good.setAttribute ("fxOrder1", "4_3_2_1_0");
    p.loadStateFromXML (&good);
    EXPECT_EQ (p.getFxOrder (0), "4_3_2_1_0");
    EXPECT_EQ (p.getEngine().getBandOrder (0), (std::array<int, 5> { 4, 3, 2, 1, 0 }));
}

TEST_F (ProcessorState, HideAndLockTextsOfTheWrongShape)
{
    auto& p = *processor;
    setUiText (p, "fxHideStates2", "1_0_1_0_1");
    juce::XmlElement xml ("VUVOZIR2");
    // The two texts are handled differently: a hide text with three entries is rejected, but a
    // lock text with extra fields is cut down to its first four.
    xml.setAttribute ("fxHideStates2", "1_0_1");
    xml.setAttribute ("lockStates", "1_0_0_1_1_junk");
    p.loadStateFromXML (&xml);
    EXPECT_EQ (p.getFxHideStates (1), "1_0_1_0_1");
    EXPECT_EQ (uiText (p, "lockStates"), "1_0_0_1") << "only four locks exist";
}

TEST_F (ProcessorState, LocksAreRestoredInsideTheStartupWindowOnly)
{
    auto& p = *processor;
    juce::XmlElement locked ("VUVOZIR2");
    locked.setAttribute ("lockStates", "1_0_0_0");
    for (const auto* id : { "low_bandctrl_in", "low_bandctrl_wid", "low_bandctrl_pan", "low_bandctrl_out" })
        locked.setAttribute (id, 0.125);
    // A fresh instance is inside the start-up window, so the stored locks are applied and the
    // locked strip's controls are loaded. The load then closes the window.
    p.loadStateFromXML (&locked);

    EXPECT_EQ (uiText (p, "lockStates"), "1_0_0_0");
    for (const auto* id : { "low_bandctrl_in", "low_bandctrl_wid", "low_bandctrl_pan", "low_bandctrl_out" })
        EXPECT_EQ (plain (p, id), 0.125f) << id;
    EXPECT_FALSE (p.initialRestore.load());
}

TEST_F (ProcessorState, LockedStripsKeepTheirControlsOutsideTheWindow)
{
    auto& p = *processor;
    // With the window closed, the instance's own locks win over those in the loaded state.
    closeStartupWindow (p);
    setUiText (p, "lockStates", "1_0_0_1");
    // Meta parameters are left out of both the setup and the checks.
    for (int i = 0; i < 613; ++i)
        if (! p.getParameters()[i]->isMetaParameter())
            p.setValueToValueTree (i, p.paramProfile.paramRanges[i].start);

    // A state with every parameter at the top of its range.
    juce::XmlElement full ("VUVOZIR2");
    full.setAttribute ("lockStates", "0_0_0_0");
    for (int i = 0; i < 613; ++i)
        full.setAttribute (p.paramIdsByIndex[i], (double) p.paramProfile.paramRanges[i].end);
    p.loadStateFromXML (&full);

    EXPECT_EQ (uiText (p, "lockStates"), "1_0_0_1");
    // These are the indices of the controls of the two strips that lockStates "1_0_0_1" locks, in
    // this parameter order. They must keep their range starts while every other parameter moves to
    // its range end.
    const int kept[] = { 4, 5, 6, 7, 492, 493, 494 };
    for (int i = 0; i < 613; ++i)
    {
        const bool isKept = std::find (std::begin (kept), std::end (kept), i) != std::end (kept);
        if (isKept)
        {
            EXPECT_EQ (plain (p, i), p.paramProfile.paramRanges[i].start) << p.paramIdsByIndex[i];
        }
        else if (! p.getParameters()[i]->isMetaParameter())
        {
            EXPECT_EQ (plain (p, i), p.paramProfile.paramRanges[i].end) << p.paramIdsByIndex[i];
        }
    }
    // Loading every parameter at the top of its range leaves the master bypassed.
    EXPECT_TRUE (p.isMasterBypassed());
}

TEST_F (ProcessorState, ChunksThatAreNotStatesChangeNothingAndKeepTheWindowOpen)
{
    auto& p = *processor;
    set (p, "low_bandctrl_in", 0.9f);
    const auto before = chunkOf (p);

    Vuvozir2AudioProcessor other;
    other.presetNameValue = "Other";
    const auto good = chunkOf (other);

    std::vector<juce::MemoryBlock> bad;
    // The bad inputs are: an empty block, a header only, a flipped bit in the magic number, a zero
    // length field, and truncations every 97 bytes from 9 up to just before the terminator.
    bad.emplace_back();
    bad.emplace_back (good.getData(), 8);
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[1] ^= 0x40;
    bad.push_back (wrongMagic);
    auto zeroLength = good;
    // Zero has the same bytes in either byte order, so writing it natively is enough.
    static_cast<juce::uint32*> (zeroLength.getData())[1] = 0;
    bad.push_back (zeroLength);
    for (size_t cut = 9; cut < good.getSize() - 2; cut += 97)
        bad.emplace_back (good.getData(), cut);

    for (const auto& block : bad)
    {
        restore (p, block);
        ASSERT_EQ (chunkOf (p), before) << "chunk of " << block.getSize() << " bytes";
    }
    // Rejected chunks neither close the start-up window nor start its end timer. The valid chunk
    // that follows proves this by still bringing its locks back.
    EXPECT_TRUE (p.initialRestore.load());
    EXPECT_FALSE (p.isTimerRunning (Vuvozir2AudioProcessor::stateLoadEndTimer));

    juce::XmlElement locked ("VUVOZIR2");
    locked.setAttribute ("lockStates", "1_0_0_0");
    juce::MemoryBlock lockedChunk;
    KwStateChunk::write (locked, lockedChunk);
    restore (p, lockedChunk);
    EXPECT_EQ (uiText (p, "lockStates"), "1_0_0_0");
}

TEST_F (ProcessorState, LoadsDoNotMarkThePresetModified)
{
    auto& p = *processor;
    juce::XmlElement xml ("VUVOZIR2");
    xml.setAttribute ("presetName", "Loaded");
    xml.setAttribute ("low_bandctrl_in", 0.1);
    xml.setAttribute ("low_bandctrl_solo", 1.0);
    p.loadStateFromXML (&xml);
    // A load must not start the modified-marker timer. It raises the loading value to 1 and ends
    // it with a 100 ms timer.
    EXPECT_FALSE (p.isTimerRunning (Vuvozir2AudioProcessor::modifiedMarkerTimer));
    EXPECT_EQ (p.presetNameValue.toString(), "Loaded");
    EXPECT_EQ (p.getStateLoadingValue().getValue(), juce::var (1));
    EXPECT_TRUE (p.isTimerRunning (Vuvozir2AudioProcessor::stateLoadEndTimer));
    EXPECT_EQ (p.getTimerInterval (Vuvozir2AudioProcessor::stateLoadEndTimer), 100);

    // A real change after the load does start the marker.
    set (p, "low_bandctrl_in", 0.2f);
    EXPECT_TRUE (p.isTimerRunning (Vuvozir2AudioProcessor::modifiedMarkerTimer));
}

// A knob turned, or automation played, just before a load must not mark the loaded preset.
TEST_F (ProcessorState, AChangeJustBeforeALoadDoesNotMarkTheLoadedPreset)
{
    // The change is made once on the test's thread and once on a separate thread standing in for
    // the audio thread.
    for (const bool fromAudioThread : { false, true })
    {
        SCOPED_TRACE (testing::Message() << "from the audio thread " << fromAudioThread);
        auto& p = *processor;
        if (fromAudioThread)
            std::thread ([&] { set (p, "low_bandctrl_in", 0.3f); }).join();
        else
            set (p, "low_bandctrl_in", 0.3f);

        juce::XmlElement xml ("VUVOZIR2");
        xml.setAttribute ("presetName", "Loaded");
        p.loadStateFromXML (&xml);
        // The output meter timer is fired by hand before checking, so a change made before the
        // load has a chance to show up as a marker.
        p.timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
        EXPECT_FALSE (p.isTimerRunning (Vuvozir2AudioProcessor::modifiedMarkerTimer));
        EXPECT_EQ (p.presetNameValue.toString(), "Loaded");
    }
}

TEST_F (ProcessorState, LoadedMuteAndSoloStayConsistent)
{
    auto& p = *processor;
    // The target starts with the low band soloed and the source has the mid band soloed. After the
    // restore the switches must match the source, and the engine mutes the two bands that are not
    // soloed.
    set (p, "low_bandctrl_solo", 1.0f);

    Vuvozir2AudioProcessor source;
    set (source, "mid_bandctrl_solo", 1.0f);
    restore (p, chunkOf (source));

    for (const auto* id : { "low_bandctrl_mute", "low_bandctrl_solo", "mid_bandctrl_mute", "mid_bandctrl_solo",
                            "high_bandctrl_mute", "high_bandctrl_solo" })
        EXPECT_EQ (plain (p, id), plain (source, id)) << id;
    EXPECT_TRUE (p.getEngine().isBandMuted (0));
    EXPECT_FALSE (p.getEngine().isBandMuted (1));
    EXPECT_TRUE (p.getEngine().isBandMuted (2));
}

// Every mute and solo combination a user can reach through the switch rule comes back as it
// was saved, whatever the switches of the instance it is restored into.
TEST_F (ProcessorState, ReachableMuteAndSoloCombinationsReloadUnchanged)
{
    using Steps = std::vector<std::pair<const char*, float>>;
    // Switch sequences a user could make, including solo together with mute on one band. Each is
    // restored into each target start in targetSteps, giving 6 × 4 = 24 pairs.
    const Steps userSteps[] = {
        { { "high_bandctrl_solo", 1.0f }, { "mid_bandctrl_mute", 0.0f } },
        { { "low_bandctrl_solo", 1.0f }, { "high_bandctrl_mute", 0.0f } },
        { { "mid_bandctrl_solo", 1.0f }, { "low_bandctrl_mute", 0.0f }, { "high_bandctrl_mute", 0.0f } },
        { { "low_bandctrl_solo", 1.0f }, { "low_bandctrl_mute", 1.0f } },
        { { "mid_bandctrl_mute", 1.0f }, { "high_bandctrl_mute", 1.0f } },
        { { "high_bandctrl_solo", 1.0f } },
    };
    const Steps targetSteps[] = {
        {},
        { { "low_bandctrl_solo", 1.0f } },
        { { "mid_bandctrl_solo", 1.0f }, { "high_bandctrl_mute", 0.0f } },
        { { "low_bandctrl_mute", 1.0f }, { "mid_bandctrl_mute", 1.0f }, { "high_bandctrl_mute", 1.0f } },
    };
    const char* const switches[] = { "low_bandctrl_mute", "low_bandctrl_solo", "mid_bandctrl_mute",
                                     "mid_bandctrl_solo", "high_bandctrl_mute", "high_bandctrl_solo" };

    for (size_t s = 0; s < std::size (userSteps); ++s)
    {
        Vuvozir2AudioProcessor source;
        for (const auto& [id, value] : userSteps[s])
            set (source, id, value);
        const auto saved = chunkOf (source);

        for (size_t t = 0; t < std::size (targetSteps); ++t)
        {
            Vuvozir2AudioProcessor target;
            for (const auto& [id, value] : targetSteps[t])
                set (target, id, value);
            restore (target, saved);

            for (const auto* id : switches)
                EXPECT_EQ (plain (target, id), plain (source, id)) << "steps " << s << ", target " << t << ", " << id;
            for (int band = 0; band < 3; ++band)
                EXPECT_EQ (target.getEngine().isBandMuted (band), source.getEngine().isBandMuted (band))
                    << "steps " << s << ", target " << t << ", band " << band;
            // Whatever the target's earlier switches, re-saving must give the same bytes, so no
            // switch rule runs differently during a load.
            EXPECT_EQ (chunkOf (target), saved) << "steps " << s << ", target " << t;
        }
    }
}

TEST_F (ProcessorState, FuzzedChunksNeverBreakTheState)
{
    auto& p = *processor;
    Vuvozir2AudioProcessor source;
    juce::Random random (20240611);
    // Every third parameter is randomised, so the seed chunk is far from the defaults.
    for (int i = 0; i < 613; i += 3)
    {
        const auto& range = source.paramProfile.paramRanges.getReference (i);
        source.setValueToValueTree (i, range.start + random.nextFloat() * (range.end - range.start));
    }
    const auto seed = chunkOf (source);

    for (int round = 0; round < 400; ++round)
    {
        juce::MemoryBlock block;
        // The 400 rounds cycle through five kinds, 80 of each: random bytes, bit flips,
        // truncation, junk text, and a random length field.
        const int kind = round % 5;
        if (kind == 0)
        {
            // Random bytes, sometimes behind a valid magic.
            block.setSize ((size_t) random.nextInt (2000));
            random.fillBitsRandomly (block.getData(), block.getSize());
            if (block.getSize() >= 8 && random.nextBool())
                static_cast<juce::uint32*> (block.getData())[0] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356);
        }
        else
        {
            block = seed;
            auto* bytes = static_cast<juce::uint8*> (block.getData());
            const int size = (int) block.getSize();
            if (kind == 1)
                for (int flips = 1 + random.nextInt (20); --flips >= 0;)
                    bytes[random.nextInt (size)] ^= (juce::uint8) (1 << random.nextInt (8));
            else if (kind == 2)
                block.setSize ((size_t) random.nextInt (size));
            else if (kind == 3)
                for (int edits = 1 + random.nextInt (10); --edits >= 0;)
                {
                    // Overwrite a stretch with digits, quotes, signs and letters: junk numbers and names.
                    const char alphabet[] = "0123456789.-+eE\"_<>/ naINF";
                    // Edits start after the 8-byte header, and the inner loop stops before the
                    // last byte, so the terminator survives.
                    const int at = 8 + random.nextInt (size - 9);
                    for (int n = random.nextInt (12); --n >= 0 && at + n < size - 1;)
                        bytes[at + n] = (juce::uint8) alphabet[random.nextInt ((int) sizeof (alphabet) - 1)];
                }
            else
                static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) random.nextInt());
        }

        const auto before = chunkOf (p);
        restore (p, block);
        const auto context = "round " + juce::String (round);
        expectSaneParameters (p, context);
        // Only when the chunk reader itself rejects the block must the state stay byte for byte
        // unchanged. An accepted, mangled block only has to leave every value sane.
        if (KwStateChunk::read (block.getData(), (int) block.getSize()) == nullptr)
        {
            ASSERT_EQ (chunkOf (p), before) << context;
        }
        // ASSERT failures inside the helper only return from the helper, so the test stops here
        // after the first one.
        if (HasFatalFailure())
            return;
    }
}
