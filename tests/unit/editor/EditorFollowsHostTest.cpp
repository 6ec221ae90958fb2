/*
 * Opens the plug-in editor on a test processor and checks, after each kind of outside change, that
 * every control shows its parameter's value. bindings pairs each slider, button and chooser of the
 * main panel with the parameter ID it shows; mismatches compares each control with the parameter's
 * plain value, then checks the lit source button, the panel in the display area and the lit LFO
 * waveform buttons. The test calls mismatches after opening, after automation from another thread,
 * after a state restore, after a preset load and after effect type changes from the host and from
 * the chooser. fromHostThread and settle keep the message loop turning, so the editor's queued and
 * timed updates land before each check.
 */
#include "editor/PluginEditor.h"

#include "panels/EnvFUnitPanel.h"
#include "panels/LFO_WaveformButton.h"
#include "panels/LfoUnitPanel.h"
#include "panels/MacroPanel.h"
#include "panels/VuVOZIR2_BandUnitMainPanel.h"
#include "panels/VuVOZIR2_FxPanelMain.h"
#include "panels/VuVOZIR2_MasterUnitMainPanel.h"
#include "panels/VuVOZIR2_ModUnit_MainPanel.h"
#include "plugin/KwPresetArchive.h"
#include "plugin/KwStateChunk.h"
#include "plugin/ProcessorTestSupport.h"
#include "support/RenderSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

// Whatever changes the parameters while the window is open (a host automating from its own
// thread, a restored project, a preset, a new effect type), every control must end up showing the
// parameter's value: a knob that lies about its parameter makes the next drag jump.
namespace
{
// One control and the parameter it shows.
struct Binding
{
    // Points into the editor's component tree; bindings builds the list afresh on each call, so it
    // is valid only while the editor lives.
    juce::Component* control;
    juce::String id;
};

// kind appears only in failure messages; plainValue is in the parameter's own units and is
// converted with convertTo0to1 before it is set.
struct HostChange
{
    const char* kind;
    const char* id;
    float plainValue;
};

// A change of every kind of parameter the window shows, each in plain units.
const HostChange hostChanges[] = {
    { "effect knob", "low_unit1_knob2", 0.73f },
    { "band strip knob", "mid_bandctrl_wid", 0.2f },
    { "band strip switch", "high_bandctrl_byp", 1.0f },
    { "band solo", "low_bandctrl_solo", 1.0f },
    { "unit switch", "high_unit1_button1", 1.0f },
    { "unit power", "mid_unit3_onoff", 0.0f },
    { "effect type", "high_unit2_fxtype", 10.0f },        // Chorus
    { "modulation source", "low_unit1_modsrc11", 3.0f },  // LFO 3
    { "modulation depth", "low_unit1_moddep11", 0.9f },
    { "mix modulation source", "mid_unit1_modsrc52", 8.0f }, // macro 2
    { "mix", "master_fx_slider", 0.35f },
    { "master unit knob", "master_fx_knob3", 0.1f },
    { "crossover", "xover_lowmid", 0.25f },
    { "crossover slot source", "xover_midhigh_modsrc2", 7.0f },
    { "crossover slot depth", "xover_midhigh_moddep2", 0.1f },
    { "equaliser switch", "eq_onoff", 1.0f },
    { "equaliser knob", "eq_mid_gain", 0.8f },
    { "master strip knob", "master_bandctrl_out", 0.3f },
    { "master strip switch", "master_bandctrl_lim", 0.0f },
    { "macro", "macro3", 0.6f },
    { "LFO knob", "lfo_unit2_rate", 0.4f },
    { "LFO waveform", "lfo_unit1_wave", 5.0f },
    { "LFO switch", "lfo_unit1_sync", 1.0f },
    { "LFO fader", "lfo_unit4_wid", 0.15f },
    { "envelope knob", "env_unit1_atk", 0.7f },
    { "envelope fader", "env_unit2_delay", 0.45f },
    { "envelope switch", "env_unit2_sc", 1.0f },
    { "shown source", "mod_wndwsel", 4.0f },
    { "macro display", "macrodisp_onoff", 1.0f },
};

// ProcessorTest supplies the processor and the setRandomValues, chunkOf and restore helpers used
// below.
class EditorFollowsHost : public ProcessorTest
{
protected:
    void SetUp() override
    {
        // The cast gives null for an editor of another type, which the next assertion catches.
        editor.reset (dynamic_cast<Vuvozir2AudioProcessorEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        // Lets the window's first timers run before the opening check.
        settle();
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        // Every ID used here must name a parameter of the processor's value tree state.
        auto* p = processor->getValueTreeState()->getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    float plainOf (const juce::String& id)
    {
        auto& p = parameter (id);
        // getValue is normalised to 0..1; convertFrom0to1 turns it into plain units, such as a
        // choice index or a knob level.
        return p.convertFrom0to1 (p.getValue());
    }

    // Runs the work on a thread of its own, as a host's automation or loading thread does,
    // while the message thread keeps turning.
    void fromHostThread (std::function<void()> work)
    {
        // Atomic because the host thread writes it while the message thread reads it.
        std::atomic<bool> done { false };
        std::thread host ([&] {
            work();
            done = true;
        });
        // The message thread dispatches in 5 ms turns while the work runs, so anything the work
        // hands to it is handled meanwhile.
        while (! done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        // Joining before returning keeps the locals the thread captured by reference alive until
        // it ends.
        host.join();
        settle();
    }

    // Lets queued loads finish and the window's own timers and asynchronous clicks run.
    void settle()
    {
        // Up to 400 turns of 5 ms, about 2 s, while the processor reports a state load still
        // pending.
        for (int i = 0; i < 400 && processor->isStatePending(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        // Then 400 ms more in every case, for the window's timers and asynchronous clicks.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    }

    std::vector<Binding> bindings()
    {
        auto& root = *editor->getMainPanel();
        std::vector<Binding> all;
        auto add = [&all] (juce::Component& c, const juce::String& id) { all.push_back ({ &c, id }); };

        const char* bandWords[] = { "low", "mid", "high" };
        // One effect unit: per knob, its effect knob, option button and two modulation slots (knob
        // digit then slot digit, e.g. moddep32), then the mix slider's slots under digit 5, the
        // mix slider, power and type chooser: 31 controls in all.
        auto addUnit = [&] (VuVOZIR2_FxUnit_MainPanel& unit, const juce::String& prefix) {
            for (int k = 0; k < 4; ++k)
            {
                const auto knob = juce::String (k + 1);
                add (unit.knobPanels[(size_t) k].effectKnob, prefix + "knob" + knob);
                add (unit.optionButtons[(size_t) k], prefix + "button" + knob);
                for (int s = 0; s < 2; ++s)
                {
                    add (unit.knobPanels[(size_t) k].slot (s).depthKnob, prefix + "moddep" + knob + juce::String (s + 1));
                    add (unit.knobPanels[(size_t) k].slot (s).sourceSlider, prefix + "modsrc" + knob + juce::String (s + 1));
                }
            }
            for (int s = 0; s < 2; ++s)
            {
                add (unit.mixSlider.slot (s).depthKnob, prefix + "moddep5" + juce::String (s + 1));
                add (unit.mixSlider.slot (s).sourceSlider, prefix + "modsrc5" + juce::String (s + 1));
            }
            add (unit.mixSlider.mixSlider, prefix + "slider");
            add (unit.powerButton, prefix + "onoff");
            add (unit.typeChooser, prefix + "fxtype");
        };

        // Each of the three bands: a strip of four knobs and four buttons, then five effect units.
        for (int b = 0; b < 3; ++b)
        {
            auto& strip = root.bandPanels[b]->bandCtrlPanel;
            const juce::String p = juce::String (bandWords[b]) + "_bandctrl_";
            const char* knobSuffixes[] = { "in", "wid", "pan", "out" };
            for (int k = 0; k < 4; ++k)
                add (strip.knobs[(size_t) k], p + knobSuffixes[k]);
            add (strip.limButton, p + "lim");
            add (strip.muteButton, p + "mute");
            add (strip.soloButton, p + "solo");
            add (strip.bypassButton, p + "byp");
            for (int u = 0; u < 5; ++u)
                addUnit (*root.bandPanels[b]->fxPanel->unitPanels[u],
                         juce::String (bandWords[b]) + "_unit" + juce::String (u + 1) + "_");
        }

        auto& master = *root.masterPanel;
        // The master unit has the same layout as a band unit, under the prefix master_fx_.
        addUnit (master.masterFxUnit, "master_fx_");
        add (master.masterCtrlPanel.inputKnob, "master_bandctrl_in");
        add (master.masterCtrlPanel.panKnob, "master_bandctrl_pan");
        add (master.masterCtrlPanel.outputKnob, "master_bandctrl_out");
        add (master.masterCtrlPanel.limButton, "master_bandctrl_lim");
        add (master.masterCtrlPanel.bypassButton, "master_bandctrl_byp");
        const char* eqIds[] = { "eq_low_freq", "eq_low_gain", "eq_mid_freq", "eq_mid_gain", "eq_high_freq", "eq_high_gain" };
        for (int k = 0; k < 6; ++k)
            add (master.eqPanel.eqKnobs[(size_t) k], eqIds[k]);
        add (master.eqPanel.powerButton, "eq_onoff");

        const char* points[] = { "xover_lowmid", "xover_midhigh" };
        for (int i = 0; i < 2; ++i)
        {
            add (root.xoverPanel.knobs[(size_t) i], points[i]);
            for (int s = 0; s < 2; ++s)
            {
                // Each crossover point has two modulation slots, bound under the point's own ID.
                auto& slot = root.xoverPanel.slotPanels[(size_t) i].slots[(size_t) s];
                add (slot.depthKnob, juce::String (points[i]) + "_moddep" + juce::String (s + 1));
                add (slot.sourceSlider, juce::String (points[i]) + "_modsrc" + juce::String (s + 1));
            }
        }

        auto& mod = *root.modSection;
        // Button 6 of the modulation section toggles the macro display; buttons 0 to 5 light the
        // source and are checked in mismatches.
        add (mod.getButton (6), "macrodisp_onoff");
        for (int k = 0; k < 4; ++k)
            add (mod.getMacroPanel().getKnob (k), "macro" + juce::String (k + 1));

        // A settings page: its sliders, then its toggles, in the order of their parameter suffixes.
        auto addPage = [&] (auto& page, const juce::String& p, const auto& sliders, const auto& toggles) {
            for (int k = 0; k < (int) std::size (sliders); ++k)
                add (page.getSlider (k), p + sliders[(size_t) k]);
            for (int k = 0; k < (int) std::size (toggles); ++k)
                add (page.getToggle (k), p + toggles[(size_t) k]);
        };
        // Sized by the panel's own counts, so more names than the page holds would not compile.
        const char* lfoSliders[LfoUnitPanel::numSliders] = { "_rate", "_ph", "_offst", "_jit", "_wid", "_smth" };
        const char* lfoToggles[LfoUnitPanel::numToggles] = { "_sync", "_inv", "_squ", "_sat" };
        for (int i = 0; i < 4; ++i)
        {
            auto& lfo = mod.getLfoPanel (i);
            addPage (lfo, "lfo_unit" + juce::String (i + 1), lfoSliders, lfoToggles);
            add (lfo.getWaveSelector().getWaveSlider(), "lfo_unit" + juce::String (i + 1) + "_wave");
        }
        const char* envSliders[EnvFUnitPanel::numSliders] = { "_hp", "_lp", "_atk", "_rel", "_gain", "_smth", "_amp", "_delay" };
        const char* envToggles[EnvFUnitPanel::numToggles] = { "_inv", "_sc" };
        for (int i = 0; i < 2; ++i)
            addPage (mod.getEnvPanel (i), "env_unit" + juce::String (i + 1), envSliders, envToggles);
        return all;
    }

    // Every control whose shown value is not its parameter's, and the lit buttons that stand for
    // a choice but light another one.
    juce::StringArray mismatches()
    {
        juce::StringArray found;
        for (const auto& binding : bindings())
        {
            const float plain = plainOf (binding.id);
            juce::String shown;
            bool same = false;
            if (auto* slider = dynamic_cast<juce::Slider*> (binding.control))
            {
                auto& range = parameter (binding.id).getNormalisableRange();
                // The tolerance is 1e-4 of the range's span, e.g. 0.0001 for a range of 0..1.
                same = std::abs (slider->getValue() - (double) plain) <= 1.0e-4 * (range.end - range.start);
                shown = juce::String (slider->getValue());
            }
            else if (auto* button = dynamic_cast<juce::Button*> (binding.control))
            {
                // A button is right when it is on exactly when the plain value is at least 0.5.
                same = button->getToggleState() == (plain >= 0.5f);
                shown = button->getToggleState() ? "on" : "off";
            }
            else if (auto* chooser = dynamic_cast<juce::ComboBox*> (binding.control))
            {
                // The chooser's item index must equal the rounded plain value, so items have to
                // lie in the choice order.
                same = chooser->getSelectedItemIndex() == juce::roundToInt (plain);
                shown = chooser->getText();
            }
            // A control of any other type leaves same false and is reported.
            if (! same)
                found.add (binding.id + " is " + juce::String (plain) + " but shows " + shown);
        }

        auto& mod = *editor->getMainPanel()->modSection;
        // The source to be lit comes from the parameter, as it has no control of its own.
        const int source = juce::roundToInt (plainOf ("mod_wndwsel"));
        // 6 only flips the macro display and leaves the lit source as it was.
        if (source < 6)
            for (int k = 0; k < 6; ++k)
                if (mod.getButton (k).getToggleState() != (k == source))
                    found.add ("source button " + juce::String (k) + " lit wrongly for mod_wndwsel " + juce::String (source));
        // The macro panel must be visible exactly when macrodisp_onoff is on.
        if (mod.getMacroPanel().isVisible() != (plainOf ("macrodisp_onoff") >= 0.5f))
            found.add ("the display area shows the wrong panel for macrodisp_onoff");
        for (int i = 0; i < 4; ++i)
        {
            const int wave = juce::roundToInt (plainOf ("lfo_unit" + juce::String (i + 1) + "_wave"));
            // Of the eight waveform buttons, exactly the one at the LFO's wave index must be lit.
            for (int k = 0; k < 8; ++k)
                if (mod.getLfoPanel (i).getWaveSelector().getButton (k).getToggleState() != (k == wave))
                    found.add ("LFO " + juce::String (i + 1) + " lights waveform " + juce::String (k) + " wrongly");
        }
        return found;
    }

    juce::MemoryBlock randomState (juce::int64 seed)
    {
        // A separate processor filled with seeded random values gives a whole state chunk that is
        // the same on every run.
        Vuvozir2AudioProcessor other;
        setRandomValues (other, seed);
        return chunkOf (other);
    }

    std::unique_ptr<Vuvozir2AudioProcessorEditor> editor;
};

TEST_F (EditorFollowsHost, EveryControlShowsItsParameterAfterAutomationLoadsAndTypeChanges)
{
    // Every parameter is shown by exactly one control, but the shown source (the lit source
    // button, checked on its own) and the master mute, which has no control.
    {
        // insert reports false for an ID already held, so any ID bound twice is named.
        std::set<juce::String> ids;
        for (const auto& binding : bindings())
            EXPECT_TRUE (ids.insert (binding.id).second) << binding.id << " is bound twice";
        for (const auto& id : processor->paramIdsByIndex)
            if (id != "master_bandctrl_mute" && id != "mod_wndwsel")
            {
                EXPECT_EQ (ids.count (id), 1u) << id << " has no control";
            }
        // All parameters but the two named above must be bound.
        EXPECT_EQ ((int) ids.size(), processor->paramIdsByIndex.size() - 2);
    }
    // Asserted, so later steps never run on a window that was wrong from the start.
    ASSERT_EQ (mismatches().joinIntoString ("\n"), "") << "at opening";

    fromHostThread ([this] {
        for (const auto& change : hostChanges)
        {
            auto& p = parameter (change.id);
            // Normalised values set from a thread other than the message thread, as a host
            // automates.
            p.setValueNotifyingHost (p.convertTo0to1 (change.plainValue));
        }
    });
    for (const auto& change : hostChanges)
        EXPECT_NEAR (plainOf (change.id), change.plainValue, 1.0e-4f) << change.kind << " " << change.id;
    EXPECT_EQ (mismatches().joinIntoString ("\n"), "") << "after host automation";
    // The shown texts follow too: the read-out of the crossover and the unit's captions.
    auto& root = *editor->getMainPanel();
    // The read-out of crossover point 0 follows xover_lowmid, set to 0.25 above.
    EXPECT_EQ (root.xoverPanel.readouts[0].getText(), "112.9 Hz");
    // Effect type 10 on unit 2 of the high band gives its first knob the caption Rate.
    EXPECT_EQ (root.bandPanels[2]->fxPanel->unitPanels[1]->knobPanels[0].effectKnob.getName(), "Rate");
    // eq_onoff set to 1 leaves the equaliser knobs enabled.
    EXPECT_TRUE (root.masterPanel->eqPanel.eqKnobs[0].isEnabled());
    // mid_unit3_onoff set to 0 disables that unit's knob panels.
    EXPECT_FALSE (root.bandPanels[1]->fxPanel->unitPanels[2]->knobPanels[0].isEnabled());

    // A project restored by the host, from its own thread.
    const auto restored = randomState (11);
    // fromHostThread joins before it returns, so capturing restored by reference holds.
    fromHostThread ([this, &restored] { restore (*processor, restored); });
    EXPECT_EQ (mismatches().joinIntoString ("\n"), "") << "after a state load";

    // A whole-plug-in preset chosen in the window.
    const auto presetFolder = juce::File::createTempFile ("presets");
    ASSERT_TRUE (presetFolder.createDirectory());
    const auto presetChunk = randomState (23);
    // Turns the chunk back into XML, so the preset can carry a name before it is written.
    auto presetXml = KwStateChunk::read (presetChunk.getData(), (int) presetChunk.getSize());
    ASSERT_NE (presetXml, nullptr);
    // A saved preset carries its file's name.
    presetXml->setAttribute ("presetName", "Wide");
    const auto target = KwPresetArchive::forChosenFile (presetFolder.getChildFile ("Wide.zip"));
    ASSERT_TRUE (target.has_value());
    ASSERT_TRUE (KwPresetArchive::write (*presetXml, *target).wasOk());
    ASSERT_TRUE (editor->loadPresetWithFile (target->archive));
    settle();
    EXPECT_EQ (processor->presetNameValue.toString(), "Wide");
    // The preset button in the top bar shows the loaded name.
    EXPECT_EQ (root.topBar.buttons[KwPluginMenuPanel::presetButton].getButtonText(), "Wide");
    EXPECT_EQ (mismatches().joinIntoString ("\n"), "") << "after a preset load";
    // Reached only when the assertions above passed.
    presetFolder.deleteRecursively();

    // A new effect type from the host recaptions the unit and keeps its values, as with the window
    // closed; the same type picked in the chooser puts the unit at the type's defaults.
    auto& unit = *root.bandPanels[0]->fxPanel->unitPanels[0];
    const float knob4 = 0.37f;
    // Type 0 comes first, so the switch to 1 is a real change whatever type the preset left, and
    // knob4 is set in between so it must survive that switch.
    fromHostThread ([this, knob4] {
        auto& type = parameter ("low_unit1_fxtype");
        type.setValueNotifyingHost (type.convertTo0to1 (0.0f));
        auto& knob = parameter ("low_unit1_knob4");
        knob.setValueNotifyingHost (knob.convertTo0to1 (knob4));
        type.setValueNotifyingHost (type.convertTo0to1 (1.0f)); // Simple Delay
    });
    EXPECT_EQ (unit.typeChooser.getText(), "Simple Delay");
    const char* captions[] = { "Time", "L-R Offst", "FBK", "Cutoff" };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (unit.knobPanels[(size_t) k].effectKnob.getName(), captions[k]);
    // The host's type change kept the knob's value.
    EXPECT_NEAR (plainOf ("low_unit1_knob4"), knob4, 1.0e-6f);
    EXPECT_EQ (mismatches().joinIntoString ("\n"), "") << "after a type change from the host";

    // Chooser IDs start at 1, so ID 3 is item 2 and type 2 as checked below; the synchronous
    // notification runs the handler at once.
    unit.typeChooser.setSelectedId (3, juce::sendNotificationSync); // PingPong Delay
    settle();
    EXPECT_NEAR (plainOf ("low_unit1_fxtype"), 2.0f, 1.0e-6f);
    EXPECT_EQ (unit.knobPanels[0].effectKnob.getName(), "Ping");
    // A type picked in the chooser puts knob 4 at that type's default of 1.
    EXPECT_NEAR (plainOf ("low_unit1_knob4"), 1.0f, 1.0e-6f);
    EXPECT_EQ (mismatches().joinIntoString ("\n"), "") << "after a type picked in the chooser";

    // For looking at the window these changes leave, at two scales.
    kwtest::render (*editor, 1.0f, "editor-after-host-changes");
    kwtest::render (*editor, 2.0f, "editor-after-host-changes-2x");
}
} // namespace
