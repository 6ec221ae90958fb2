/*
 * Tests the LFO and envelope settings panels: their layout at 300 by 120, their names and
 * tooltips, the rate text under Sync, their two-way parameter bindings, and pop-ups. Each test
 * gets a fresh processor. Binding turns a slider or toggle into a pair of functions, one that
 * reads it and one that moves it. checkBothWays can then run the same host-to-control and
 * control-to-host check on every control.
 */
#include "../editor/UiGestures.h"
#include "ModTestSupport.h"
#include "panels/EnvFUnitPanel.h"
#include "panels/LfoUnitPanel.h"
#include "support/RenderSupport.h"

using modtest::runMessageLoop;

namespace
{
class SettingsPanels : public ::testing::Test
{
protected:
    ScopedHome home;
    std::unique_ptr<Vuvozir2AudioProcessor> processor = std::make_unique<Vuvozir2AudioProcessor>();
    // Members are set up in the order they are declared, so this reference must stay below
    // processor, which it dereferences.
    juce::AudioProcessorValueTreeState& apvts = *processor->getValueTreeState();

    // Pressing the knob shows its pop-up only when pop-ups are on; returns where it was shown.
    static juce::Component* popupParentAfterPress (juce::Slider& knob)
    {
        // The pop-up's parent is read between press and release, while the pop-up is up.
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseDown (kwtest::mouseEventAt (knob, centre, centre));
        auto* popup = knob.getCurrentPopupDisplay();
        auto* parent = popup != nullptr ? popup->getParentComponent() : nullptr;
        knob.mouseUp (kwtest::mouseEventAt (knob, centre, centre, {}));
        return parent;
    }

    // A control bound to a parameter: what it shows and how a user moves it.
    struct Binding
    {
        juce::String id;
        // Reads the control as a double; a toggle reads as 1.0 or 0.0.
        std::function<double()> shown;
        // Moves the control the way a user would, with a synchronous notification, so its
        // attachment writes the parameter at once.
        std::function<void (double)> move;
        // The host and user values differ, so each direction shows up as a real change.
        double hostValue, userValue;
    };

    // The lambdas hold a reference to the slider, so it must outlive the Binding. By default the
    // host sets 0.3 and the user moves to 0.8.
    static Binding slider (const juce::String& id, juce::Slider& s, double hostValue = 0.3, double userValue = 0.8)
    {
        return { id, [&s] { return s.getValue(); }, [&s] (double v) { s.setValue (v, juce::sendNotificationSync); },
                 hostValue, userValue };
    }

    static Binding toggle (const juce::String& id, juce::Button& b)
    {
        // Any value above 0.5 counts as on. The host switches the toggle on with 1.0 and the user
        // switches it off with 0.0.
        return { id, [&b] { return b.getToggleState() ? 1.0 : 0.0; },
                 [&b] (double v) { b.setToggleState (v > 0.5, juce::sendNotificationSync); }, 1.0, 0.0 };
    }

    void checkBothWays (const std::vector<Binding>& bindings)
    {
        for (const auto& b : bindings)
        {
            // The host value needs message-loop runs to reach the control. The user's move is
            // checked at once, with no loop run in between.
            modtest::hostSets (*processor, b.id, (float) b.hostValue);
            runMessageLoop (5);
            EXPECT_NEAR (b.shown(), b.hostValue, 1e-6) << b.id << " host to control";
            b.move (b.userValue);
            EXPECT_NEAR (modtest::plain (*processor, b.id), b.userValue, 1e-6) << b.id << " control to host";
        }
    }
};
} // namespace

TEST_F (SettingsPanels, LfoPanelLayoutAtItsWorkedSize)
{
    LfoUnitPanel panel;
    kwtest::layOut (panel, 300, 120);
    // Expected bounds at 300 by 120: two knob columns at x 82 and 139, with rows at y 9 and 62.
    // Four toggles step down by 25 from y 12, and the width fader and smooth knob share x 245.
    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> rows {
        { &panel.getWaveSelector(), { 10, 7, 66, 105 } },
        { &panel.getSlider (LfoUnitPanel::rateKnob), { 82, 9, 52, 48 } },
        { &panel.getSlider (LfoUnitPanel::offsetKnob), { 82, 62, 52, 48 } },
        { &panel.getSlider (LfoUnitPanel::phaseKnob), { 139, 9, 52, 48 } },
        { &panel.getSlider (LfoUnitPanel::jitterKnob), { 139, 62, 52, 48 } },
        { &panel.getToggle (LfoUnitPanel::syncToggle), { 199, 12, 37, 20 } },
        { &panel.getToggle (LfoUnitPanel::phiToggle), { 199, 37, 37, 20 } },
        { &panel.getToggle (LfoUnitPanel::expToggle), { 199, 62, 37, 20 } },
        { &panel.getToggle (LfoUnitPanel::satToggle), { 199, 87, 37, 20 } },
        { &panel.getSlider (LfoUnitPanel::widthFader), { 245, 22, 43, 65 } },
        { &panel.getSlider (LfoUnitPanel::smoothKnob), { 245, 89, 43, 25 } },
    };
    for (const auto& [component, bounds] : rows)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    // Every label found must be the Width caption. It sits at y 9 and is 11 high, so it ends 2
    // pixels above the fader at y 22.
    for (auto* child : panel.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            EXPECT_EQ (label->getText(), "Width");
            EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (245, 9, 43, 11));
        }

    // A panel a few pixels high stores no knob cell: the knobs get no bounds at all.
    kwtest::layOut (panel, 300, 2);
    EXPECT_TRUE (panel.getSlider (LfoUnitPanel::rateKnob).getBounds().isEmpty());
    EXPECT_TRUE (panel.getSlider (LfoUnitPanel::jitterKnob).getBounds().isEmpty());
}

TEST_F (SettingsPanels, EnvelopePanelLayoutAtItsWorkedSize)
{
    EnvFUnitPanel panel;
    kwtest::layOut (panel, 300, 120);
    // Knob columns step by 49 (x 55, 104, 153) with rows at y 9 and 63. The two faders sit at the
    // sides, at x 8 and 250.
    const std::vector<std::pair<int, juce::Rectangle<int>>> sliders {
        { EnvFUnitPanel::hpKnob, { 55, 9, 45, 48 } },    { EnvFUnitPanel::atkKnob, { 55, 63, 45, 48 } },
        { EnvFUnitPanel::lpKnob, { 104, 9, 45, 48 } },   { EnvFUnitPanel::relKnob, { 104, 63, 45, 48 } },
        { EnvFUnitPanel::gainKnob, { 153, 9, 45, 48 } }, { EnvFUnitPanel::smthKnob, { 153, 63, 45, 48 } },
        { EnvFUnitPanel::delayFader, { 8, 28, 39, 82 } }, { EnvFUnitPanel::ampFader, { 250, 28, 39, 82 } },
    };
    for (const auto& [index, bounds] : sliders)
        EXPECT_EQ (panel.getSlider (index).getBounds(), bounds) << panel.getSlider (index).getName();
    EXPECT_EQ (panel.getToggle (EnvFUnitPanel::phiToggle).getBounds(), juce::Rectangle<int> (206, 27, 34, 28));
    EXPECT_EQ (panel.getToggle (EnvFUnitPanel::scToggle).getBounds(), juce::Rectangle<int> (206, 65, 34, 28));

    // Captions are keyed by text. A missing caption reads as an empty rectangle from operator[]
    // and fails its check.
    std::map<juce::String, juce::Rectangle<int>> captions;
    for (auto* child : panel.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            captions[label->getText()] = label->getBounds();
    EXPECT_EQ (captions["Delay"], juce::Rectangle<int> (8, 12, 39, 11));
    EXPECT_EQ (captions["Amp"], juce::Rectangle<int> (250, 12, 39, 11));
}

TEST_F (SettingsPanels, NamesTextsAndTooltips)
{
    LfoUnitPanel lfo;
    // Tooltips are compared character for character, spacing included.
    const std::vector<std::tuple<int, juce::String, juce::String>> lfoSliders {
        { LfoUnitPanel::rateKnob, "Rate", "Rate: sets the lfo speed" },
        { LfoUnitPanel::phaseKnob, "Phase", "Phase: sets the phase(start) position of waveform" },
        { LfoUnitPanel::offsetKnob, "Offset", "Offset: shifts the lfo output up or down" },
        { LfoUnitPanel::jitterKnob, "Jitter", "Jitter: adds random variation to the lfo output" },
        { LfoUnitPanel::widthFader, "Width", "Width :  " },
        { LfoUnitPanel::smoothKnob, "smooth", "Smooth :  sets the smoothess of lfo outputs" },
    };
    for (const auto& [index, name, tip] : lfoSliders)
    {
        EXPECT_EQ (lfo.getSlider (index).getName(), name);
        EXPECT_EQ (lfo.getSlider (index).getTooltip(), tip);
    }
    const std::vector<std::pair<juce::String, juce::String>> lfoToggles {
        { "Sync", "Rate Sync: trun on this, lfo will be synced to host bpm" },
        { "Phi", "Invert: inverts output signal" },
        { "Exp", "Exp: squares the lfo output, which stays between 0 and 1" },
        { "Sat", "Saturat: turn on this, lfo output will be saturated" },
    };
    // The expected texts are taken by toggle index, so their order must match LfoUnitPanel's
    // toggle indices.
    for (int k = 0; k < LfoUnitPanel::numToggles; ++k)
    {
        EXPECT_EQ (lfo.getToggle (k).getButtonText(), lfoToggles[(size_t) k].first);
        EXPECT_EQ (lfo.getToggle (k).getTooltip(), lfoToggles[(size_t) k].second);
    }

    // Only Offset snaps to its centre.
    EXPECT_EQ (lfo.getSlider (LfoUnitPanel::offsetKnob).snapValue (0.505, juce::Slider::absoluteDrag), 0.5);
    EXPECT_EQ (lfo.getSlider (LfoUnitPanel::rateKnob).snapValue (0.505, juce::Slider::absoluteDrag), 0.505);

    EnvFUnitPanel env;
    const std::vector<juce::String> envNames { "EnvHP", "EnvLP", "EnvAtk", "EnvRel", "EnvGain", "EnvSmth" };
    // The names are taken by slider index, so the first numKnobs indices must follow HP, LP, Atk,
    // Rel, Gain, Smth.
    for (int i = 0; i < EnvFUnitPanel::numKnobs; ++i)
    {
        EXPECT_EQ (env.getSlider (i).getName(), envNames[(size_t) i]);
        EXPECT_EQ (env.getSlider (i).getTooltip(), "");
        EXPECT_EQ (env.getSlider (i).findColour (juce::Slider::trackColourId), juce::Colour (0xffe62f8b));
    }
    EXPECT_EQ (env.getToggle (0).getButtonText(), "Phi");
    EXPECT_EQ (env.getToggle (0).getTooltip(), "Invert On/Off  :  turn on this, output signal will be inverted");
    EXPECT_EQ (env.getToggle (1).getButtonText(), "SC");
    EXPECT_EQ (env.getToggle (1).getTooltip(),
               "Side Chain On/Off  :  turn on this, envelope follower reacts to side chain input");
}

TEST_F (SettingsPanels, RateTextFollowsSync)
{
    LfoUnitPanel panel;
    // Unit index 0 binds the parameters named "lfo_unit1_...", as the check at the end of this
    // test reads.
    panel.setAttachments (apvts, 0);
    auto& rate = panel.getSlider (LfoUnitPanel::rateKnob);

    // Each normalised value gives one text with Sync off and another with it on. The text depends
    // on the toggle's state at the moment getTextFromValue is called.
    const std::vector<std::tuple<double, juce::String, juce::String>> rows {
        { 0.0, "0.01 Hz", "16/1" }, { 0.25, "0.06 Hz", "1/1D" }, { 0.5, "0.44 Hz", "1/2T" },
        { 0.75, "2.99 Hz", "1/16" }, { 1.0, "20 Hz", "1/64" },
    };
    for (const auto& [value, free, synced] : rows)
    {
        panel.getToggle (LfoUnitPanel::syncToggle).setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (rate.getTextFromValue (value), free) << value;
        panel.getToggle (LfoUnitPanel::syncToggle).setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (rate.getTextFromValue (value), synced) << value;
    }
    // Switching Sync moves neither the knob nor the rate.
    EXPECT_EQ (modtest::plain (*processor, "lfo_unit1_rate"), 0.5f);
}

TEST_F (SettingsPanels, EveryControlFollowsItsParameterBothWays)
{
    LfoUnitPanel lfo;
    lfo.setAttachments (apvts, 2);
    // Index 2 binds "lfo_unit3_..." parameters. The wave slider uses 4 and 6 in place of the
    // defaults because it takes whole waveform indices.
    std::vector<Binding> bindings {
        slider ("lfo_unit3_wave", lfo.getWaveSelector().getWaveSlider(), 4.0, 6.0),
        slider ("lfo_unit3_rate", lfo.getSlider (LfoUnitPanel::rateKnob)),
        slider ("lfo_unit3_ph", lfo.getSlider (LfoUnitPanel::phaseKnob)),
        slider ("lfo_unit3_offst", lfo.getSlider (LfoUnitPanel::offsetKnob)),
        slider ("lfo_unit3_jit", lfo.getSlider (LfoUnitPanel::jitterKnob)),
        slider ("lfo_unit3_wid", lfo.getSlider (LfoUnitPanel::widthFader)),
        slider ("lfo_unit3_smth", lfo.getSlider (LfoUnitPanel::smoothKnob)),
        toggle ("lfo_unit3_sync", lfo.getToggle (LfoUnitPanel::syncToggle)),
        toggle ("lfo_unit3_inv", lfo.getToggle (LfoUnitPanel::phiToggle)),
        toggle ("lfo_unit3_squ", lfo.getToggle (LfoUnitPanel::expToggle)),
        toggle ("lfo_unit3_sat", lfo.getToggle (LfoUnitPanel::satToggle)),
    };
    checkBothWays (bindings);

    EnvFUnitPanel env;
    env.setAttachments (apvts, 1);
    const std::vector<std::pair<const char*, int>> envSliders {
        { "_hp", EnvFUnitPanel::hpKnob },   { "_lp", EnvFUnitPanel::lpKnob },     { "_atk", EnvFUnitPanel::atkKnob },
        { "_rel", EnvFUnitPanel::relKnob }, { "_gain", EnvFUnitPanel::gainKnob }, { "_smth", EnvFUnitPanel::smthKnob },
        { "_amp", EnvFUnitPanel::ampFader }, { "_delay", EnvFUnitPanel::delayFader },
    };
    bindings.clear();
    // The ids are built from the suffixes, for example "env_unit2" + "_hp" gives "env_unit2_hp"
    // for index 1.
    for (const auto& [suffix, index] : envSliders)
        bindings.push_back (slider (juce::String ("env_unit2") + suffix, env.getSlider (index)));
    bindings.push_back (toggle ("env_unit2_inv", env.getToggle (EnvFUnitPanel::phiToggle)));
    bindings.push_back (toggle ("env_unit2_sc", env.getToggle (EnvFUnitPanel::scToggle)));
    checkBothWays (bindings);

    // The other follower is untouched.
    EXPECT_EQ (modtest::plain (*processor, "env_unit1_sc"), 0.0f);
}

TEST_F (SettingsPanels, PopupsFollowTheOptionButRateKeepsItsOwn)
{
    // The editor gives the panels a parent where pop-ups can appear, and the unique_ptr owns it.
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor->createEditorIfNeeded() };
    LfoUnitPanel lfo;
    EnvFUnitPanel env;
    for (auto* panel : std::initializer_list<juce::Component*> { &lfo, &env })
    {
        editor->addAndMakeVisible (panel);
        kwtest::layOut (*panel, 300, 120);
    }

    // The false, true, false sequence checks that switching pop-ups off again works after they
    // were on.
    for (bool state : { false, true, false })
    {
        lfo.setPopupState (state);
        env.setPopupState (state);
        // The rate knob shows its pop-up in the editor whatever the option is set to.
        EXPECT_EQ (popupParentAfterPress (lfo.getSlider (LfoUnitPanel::rateKnob)), editor.get());
        for (int i : { LfoUnitPanel::phaseKnob, LfoUnitPanel::offsetKnob, LfoUnitPanel::jitterKnob,
                       LfoUnitPanel::widthFader, LfoUnitPanel::smoothKnob })
            EXPECT_EQ (popupParentAfterPress (lfo.getSlider (i)), state ? editor.get() : nullptr) << i;
        for (int i = 0; i < EnvFUnitPanel::numKnobs; ++i)
            EXPECT_EQ (popupParentAfterPress (env.getSlider (i)), state ? editor.get() : nullptr) << i;
        // The amp fader shows no pop-up in any state.
        EXPECT_EQ (popupParentAfterPress (env.getSlider (EnvFUnitPanel::ampFader)), nullptr);
    }

    // Takes both stack panels off the editor while the editor still exists; the panels are
    // declared after it, so they are destroyed before it.
    editor->removeChildComponent (&lfo);
    editor->removeChildComponent (&env);
}
