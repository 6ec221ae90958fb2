/*
 * Checks the fx unit panel against a live processor: each fixture owns a processor whose parameter
 * store the panel is built on, plus a loading value that the panel watches, and tests drive the
 * panel either through its own widgets or through host-side parameter writes. Parameters are found
 * by id, built from the band's word, the one-based unit number and a suffix, with band 3 using the
 * "master_fx" prefix. The tests cover texts and tooltips, what a type change resets and what it
 * keeps, sync captions, power, randomize and initialize, drag acceptance, preset round trips,
 * exact layout bounds with rendered images, and knob pop-ups inside the editor window.
 */
#include "fxunit/VuVOZIR2_FxUnit_MainPanel.h"
#include "plugin/PluginProcessor.h"
#include "plugin/ProcessorTestSupport.h"

#include "editor/UiGestures.h"

#include "support/RenderSupport.h"

#include <gtest/gtest.h>

namespace
{
struct UnitPanelFixture : ::testing::Test
{
    // Declared before the processor, so it is built first and destroyed last, around the
    // processor's whole life.
    ScopedHome home;
    Vuvozir2AudioProcessor processor;
    juce::AudioProcessorValueTreeState& store = *processor.getValueTreeState();
    // Starts at 0; the type-change test sets it to 1 to mark a load in progress and the panel then
    // keeps parameter values.
    juce::Value stateLoading { juce::var (0) };

    // Reads the plain, unnormalised value straight from the store's atomic.
    float value (const juce::String& id) { return store.getRawParameterValue (id)->load(); }
    // Takes a plain value and converts it to the 0..1 range before setting it, so a source index
    // such as 3.0 lands on its own step; the change comes in the way host automation does, not as
    // a panel gesture.
    void setFromHost (const juce::String& id, float plain)
    {
        auto* p = store.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
    void pickType (VuVOZIR2_FxUnit_MainPanel& panel, int type)
    {
        // Synchronous notification makes the panel's reaction, with its resets and recaptioning,
        // finish before this returns.
        panel.typeChooser.setSelectedItemIndex (type, juce::sendNotificationSync);
    }
};

TEST_F (UnitPanelFixture, ChildrenTextsAndTooltips)
{
    // Band 0, unit index 2 gives the name "low3" checked below.
    VuVOZIR2_FxUnit_MainPanel panel (store, 0, 2, {}, stateLoading);
    kwtest::layOut (panel, 280, 160);
    const std::pair<const char*, const char*> tips[] = {
        { "Power", "Fx Unit On/Off :  if turn off this fx this fx process will be bypassed" },
        { "DD", "Drag&Drop Arrow Button  :  press&hold and darg&drop to change band fx order" },
        { "R", "Randomize :  randomize fx param values" },
        { "C", "Initialize :  initialize fx param values" },
    };
    for (const auto& [text, tip] : tips)
    {
        bool found = false;
        // A child counts only if both its text and its tooltip match one row.
        for (const auto& facts : kwtest::walkTree (panel))
            if (facts.text == text && facts.tooltip == tip)
                found = true;
        EXPECT_TRUE (found) << text;
    }
    EXPECT_EQ (panel.minimiseButton.getTooltip(), "Panel Minimize/Maximize Button :  minimizes/maxmizes the fx panel");
    EXPECT_EQ (panel.typeChooser.getName(), "FX Type");
    EXPECT_EQ (panel.typeChooser.getTooltip(), "FX Type Menu  :  selects fx type");
    // One blank entry plus 22 types, the last being "Reverb".
    EXPECT_EQ (panel.typeChooser.getNumItems(), 23);
    EXPECT_EQ (panel.typeChooser.getItemText (0), "------------");
    EXPECT_EQ (panel.typeChooser.getItemText (22), "Reverb");
    juce::StringArray groups;
    // Walks only the root level, so each submenu entry there is a group name and items inside the
    // groups are skipped.
    for (juce::PopupMenu::MenuItemIterator it (*panel.typeChooser.getRootMenu()); it.next();)
        if (it.getItem().subMenu != nullptr)
            groups.add (it.getItem().text);
    EXPECT_EQ (groups, juce::StringArray ({ "Delay", "Filter", "ModFx", "Shifter", "Nonlinear", "Dynamics", "Reverb" }));
    EXPECT_EQ (panel.menuButton.getTooltip(), "Preset Menu  :  saves and loads presets of this fx unit");
    EXPECT_EQ (panel.mixSlider.mixSlider.getName(), "Mix/Lev");
    EXPECT_EQ (panel.mixSlider.mixLabel.getText(), "Mix");
    EXPECT_EQ (panel.unitName, "low3");
    for (auto& knob : panel.knobPanels)
        EXPECT_EQ (knob.effectKnob.getTooltip(), "FX Knob  :  ");
    for (auto& button : panel.optionButtons)
        EXPECT_EQ (button.getTooltip(), "FX Button  :  ");
}

TEST_F (UnitPanelFixture, PickingATypeAppliesItsDefaultsCaptionsAndColour)
{
    // Band 1, unit index 0 maps to the "mid_unit1" ids.
    VuVOZIR2_FxUnit_MainPanel panel (store, 1, 0, {}, stateLoading);
    pickType (panel, 10); // Chorus
    setFromHost ("mid_unit1_moddep21", 0.9f);
    // These host writes put non-default values in place, so the chooser pick below has to reset
    // them.
    setFromHost ("mid_unit1_modsrc21", 3.0f);
    setFromHost ("mid_unit1_button3", 1.0f);
    pickType (panel, 1); // Simple Delay

    EXPECT_EQ (value ("mid_unit1_fxtype"), 1.0f);
    // Defaults for Simple Delay; every button goes to 0, every depth to 0.5 and every source to 0,
    // whatever was set before.
    const float knobs[] = { 0.5f, 0.5f, 0.5f, 1.0f };
    const char* captions[] = { "Time", "L-R Offst", "FBK", "Cutoff" };
    const char* switches[] = { "Sync", "----", "XFB", "LP/HP" };
    const auto delayGreen = VuVOZIR2_ColorTheme().getColour (7);
    for (int k = 0; k < 4; ++k)
    {
        const auto n = juce::String (k + 1);
        EXPECT_EQ (value ("mid_unit1_knob" + n), knobs[k]);
        EXPECT_EQ (value ("mid_unit1_button" + n), 0.0f);
        for (const auto* s : { "1", "2" })
        {
            EXPECT_EQ (value ("mid_unit1_moddep" + n + s), 0.5f);
            EXPECT_EQ (value ("mid_unit1_modsrc" + n + s), 0.0f);
        }
        EXPECT_EQ (panel.knobPanels[(size_t) k].effectKnob.getName(), captions[k]);
        EXPECT_EQ (panel.optionButtons[(size_t) k].getButtonText(), switches[k]);
        // All four knobs take the category colour at index 7, the same one the panel reports as
        // its own.
        EXPECT_EQ (panel.knobPanels[(size_t) k].effectKnob.findColour (juce::Slider::trackColourId), delayGreen);
    }
    EXPECT_EQ (value ("mid_unit1_slider"), 0.5f);
    EXPECT_EQ (panel.getCategoryColour(), delayGreen);
    EXPECT_EQ (panel.mixSlider.mixSlider.findColour (juce::Slider::thumbColourId), delayGreen);
}

// The host (automation, undo, a state) only recaptions the panel; so does a load in progress.
TEST_F (UnitPanelFixture, TypeChangesFromTheHostOrDuringALoadKeepTheValues)
{
    // Band 2, unit index 4 maps to "high_unit5".
    VuVOZIR2_FxUnit_MainPanel panel (store, 2, 4, {}, stateLoading);
    setFromHost ("high_unit5_knob1", 0.123f);
    setFromHost ("high_unit5_modsrc11", 2.0f);
    // A type change from the host leaves knob1 and the source as they were; only the caption
    // ("Type") and the colour follow it.
    setFromHost ("high_unit5_fxtype", 6.0f); // SVF
    EXPECT_NEAR (value ("high_unit5_knob1"), 0.123f, 1e-6f);
    EXPECT_EQ (value ("high_unit5_modsrc11"), 2.0f);
    EXPECT_EQ (panel.knobPanels[0].effectKnob.getName(), "Type");
    EXPECT_EQ (panel.getCategoryColour(), VuVOZIR2_ColorTheme().getColour (8));

    // While loading is 1, even a pick made in the chooser keeps knob1 and only recaptions.
    stateLoading = 1;
    pickType (panel, 22);
    EXPECT_NEAR (value ("high_unit5_knob1"), 0.123f, 1e-6f);
    EXPECT_EQ (panel.knobPanels[3].effectKnob.getName(), "Gain");
    stateLoading = 0;
    // With loading back at 0, type 0 resets knob1 to 0 and takes the grey colour.
    pickType (panel, 0);
    EXPECT_EQ (panel.getCategoryColour(), juce::Colour (0xff707070));
    EXPECT_EQ (value ("high_unit5_knob1"), 0.0f);
}

TEST_F (UnitPanelFixture, SyncSwitchesChooseTheTimeKnobsText)
{
    VuVOZIR2_FxUnit_MainPanel panel (store, 0, 0, {}, stateLoading);
    // PingPong, whose first two switches are sync switches for knobs 1 and 2.
    pickType (panel, 2); // PingPong
    panel.optionButtons[0].setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (panel.knobPanels[0].effectKnob.getTextFromValue (0.5), "1/8T");
    // Knob 2's switch is still off, so it shows milliseconds.
    EXPECT_EQ (panel.knobPanels[1].effectKnob.getTextFromValue (0.5), "207.4ms");
    panel.optionButtons[1].setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (panel.knobPanels[1].effectKnob.getTextFromValue (0.5), "1/8T");
    // A host write to the parameter behind switch 2 turns its note display off again.
    setFromHost ("low_unit1_button2", 0.0f);
    EXPECT_EQ (panel.knobPanels[1].effectKnob.getTextFromValue (0.5), "207.4ms");
}

TEST_F (UnitPanelFixture, PowerRandomizeAndInitialize)
{
    // Band 3 is the master unit with "master_fx" ids.
    VuVOZIR2_FxUnit_MainPanel panel (store, 3, 0, {}, stateLoading);
    pickType (panel, 19);
    // With master power off, knobs, switches and mix are disabled, while the type chooser,
    // randomize and menu stay usable.
    setFromHost ("master_fx_onoff", 0.0f);
    for (auto& knob : panel.knobPanels)
        EXPECT_FALSE (knob.isEnabled());
    for (auto& button : panel.optionButtons)
        EXPECT_FALSE (button.isEnabled());
    EXPECT_FALSE (panel.mixSlider.isEnabled());
    EXPECT_TRUE (panel.typeChooser.isEnabled());
    EXPECT_TRUE (panel.randomButton.isEnabled());
    EXPECT_TRUE (panel.menuButton.isEnabled());
    setFromHost ("master_fx_onoff", 1.0f);
    EXPECT_TRUE (panel.mixSlider.isEnabled());

    setFromHost ("master_fx_slider", 0.3f);
    setFromHost ("master_fx_moddep11", 0.7f);
    // true randomizes; the mix slider keeps 0.3, and a depth whose slot has no source keeps its
    // value.
    panel.rcTriggered (true);
    EXPECT_NEAR (value ("master_fx_slider"), 0.3f, 1e-6f);
    EXPECT_NEAR (value ("master_fx_moddep11"), 0.7f, 1e-6f); // no source: the depth stays

    setFromHost ("master_fx_modsrc51", 7.0f);
    setFromHost ("master_fx_moddep51", 0.8f);
    setFromHost ("master_fx_moddep52", 0.3f);
    setFromHost ("master_fx_button1", 1.0f);
    // false initializes: knobs take the defaults of type 19, mix goes to 1, a depth with a source
    // returns to 0.5, a depth without one keeps 0.3, and sources and buttons keep their values.
    panel.rcTriggered (false);
    EXPECT_EQ (value ("master_fx_knob1"), 1.0f);
    EXPECT_EQ (value ("master_fx_knob4"), 0.0f);
    EXPECT_EQ (value ("master_fx_slider"), 1.0f);
    EXPECT_EQ (value ("master_fx_moddep51"), 0.5f);
    EXPECT_NEAR (value ("master_fx_moddep52"), 0.3f, 1e-6f);
    EXPECT_EQ (value ("master_fx_modsrc51"), 7.0f);
    EXPECT_EQ (value ("master_fx_button1"), 1.0f);
}

TEST_F (UnitPanelFixture, OnlyOtherUnitsOfTheSameBandAreAccepted)
{
    // This panel is "mid2"; it accepts mid1 and mid5, and refuses itself, other bands, modulation
    // sources and the out-of-range "mid6".
    VuVOZIR2_FxUnit_MainPanel panel (store, 1, 1, {}, stateLoading);
    juce::Component source;
    auto details = [&] (const char* d) { return juce::DragAndDropTarget::SourceDetails (d, &source, {}); };
    EXPECT_TRUE (panel.isInterestedInDragSource (details ("mid1")));
    EXPECT_TRUE (panel.isInterestedInDragSource (details ("mid5")));
    for (const auto* refused : { "mid2", "low1", "high3", "lfo1", "mid6" })
        EXPECT_FALSE (panel.isInterestedInDragSource (details (refused))) << refused;
}

TEST_F (UnitPanelFixture, ALoadedPresetSwitchesTheTypeAndKeepsItsValues)
{
    VuVOZIR2_FxUnit_MainPanel panel (store, 0, 1, {}, stateLoading);
    // The panel starts on type 6, so the preset's type 1 has to switch it without the usual reset
    // erasing the preset's values.
    pickType (panel, 6);
    FxUnitPresetFile::Values preset;
    preset.fxIndex = 1;
    preset.knobs[0].value = 0.2;
    preset.knobs[1].slots[0] = { 0.9, 4.0 };
    preset.buttons[2] = true;
    preset.mix.value = 0.75;
    panel.applyPresetValues (preset);
    // The message loop runs for a while before the checks, and the loading value must be back at
    // "0" afterwards.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (value ("low_unit2_fxtype"), 1.0f);
    EXPECT_NEAR (value ("low_unit2_knob1"), 0.2f, 1e-6f);
    EXPECT_EQ (value ("low_unit2_modsrc21"), 4.0f);
    EXPECT_EQ (panel.knobPanels[1].modSlot1.depthKnob.getTextValueSuffix(), "L4");
    EXPECT_EQ (value ("low_unit2_button3"), 1.0f);
    EXPECT_NEAR (value ("low_unit2_slider"), 0.75f, 1e-6f);
    EXPECT_EQ (stateLoading.getValue().toString(), "0");

    // Reading the values back yields the type and the slot source that were just applied.
    const auto saved = panel.getPresetValues();
    EXPECT_EQ (saved.fxIndex, 1);
    EXPECT_EQ (saved.knobs[1].slots[0].source, 4.0);
}

TEST_F (UnitPanelFixture, MasterUnitLaysOutNoDragOrMinimiseButton)
{
    // Unit index 0 is used in both cases; only the band (3 or 0) differs.
    VuVOZIR2_FxUnit_MainPanel master (store, 3, 0, {}, stateLoading);
    VuVOZIR2_FxUnit_MainPanel band (store, 0, 0, {}, stateLoading);
    kwtest::layOut (master, 280, 160);
    kwtest::layOut (band, 280, 160);
    EXPECT_TRUE (master.dragButton.getBounds().isEmpty());
    EXPECT_TRUE (master.minimiseButton.getBounds().isEmpty());
    EXPECT_FALSE (band.dragButton.getBounds().isEmpty());
    EXPECT_FALSE (band.minimiseButton.getBounds().isEmpty());
    // Margins: 0.7 % of the width for a band unit, 0.9 % for the master, within 1 to 3 pixels.
    EXPECT_FLOAT_EQ (band.bodyF.getX(), 1.96f);
    EXPECT_FLOAT_EQ (master.bodyF.getX(), 2.52f);
    kwtest::render (band, 1.0f, "fxunit-band-280x160");
    kwtest::render (band, 2.0f, "fxunit-band-280x160-x2");
    // Minimising with notification hides the knob panels; the 40 pixel layout then renders the
    // strip.
    band.minimiseButton.setToggleState (true, juce::sendNotificationSync);
    kwtest::layOut (band, 280, 40);
    kwtest::render (band, 1.0f, "fxunit-band-minimised");
    for (auto& knob : band.knobPanels)
        EXPECT_FALSE (knob.isVisible());
}
} // namespace

namespace
{
// A row of the table: a label printed on mismatch, the component and its expected bounds in its
// parent's coordinates.
struct BoundsCase
{
    const char* what;
    juce::Component* component;
    juce::Rectangle<int> bounds;
};

void expectBounds (const std::vector<BoundsCase>& rows)
{
    for (const auto& row : rows)
        EXPECT_EQ (row.component->getBounds(), row.bounds) << row.what;
}

// An open unit of a band column at the design size is 280 x 154, a minimised one 280 x 32.
TEST_F (UnitPanelFixture, LayoutAtTheColumnSizes)
{
    // Band 1, unit 3 with Simple Delay, so the switch row has captions.
    VuVOZIR2_FxUnit_MainPanel panel (store, 1, 3, {}, stateLoading);
    pickType (panel, 1);
    kwtest::layOut (panel, 280, 154);
    auto& k = panel.knobPanels;
    auto& o = panel.optionButtons;
    expectBounds ({
        { "power", &panel.powerButton, { 38, 4, 19, 19 } },
        { "drag", &panel.dragButton, { 253, 4, 19, 19 } },
        { "minimise", &panel.minimiseButton, { 9, 4, 19, 19 } },
        { "randomize", &panel.randomButton, { 192, 4, 19, 19 } },
        { "initialize", &panel.initButton, { 214, 4, 19, 19 } },
        { "menu", &panel.menuButton, { 64, 5, 16, 17 } },
        { "type", &panel.typeChooser, { 84, 5, 103, 17 } },
        { "knob 1", &k[0], { 3, 28, 54, 100 } },
        { "knob 2", &k[1], { 59, 28, 54, 100 } },
        { "knob 3", &k[2], { 115, 28, 54, 100 } },
        { "knob 4", &k[3], { 171, 28, 54, 100 } },
        { "switch 1", &o[0], { 7, 125, 46, 21 } },
        { "switch 2", &o[1], { 63, 125, 46, 21 } },
        { "switch 3", &o[2], { 119, 125, 46, 21 } },
        { "switch 4", &o[3], { 175, 125, 46, 21 } },
        { "mix", &panel.mixSlider, { 226, 28, 47, 119 } },
        { "knob", &k[0].effectKnob, { 0, 0, 54, 63 } },
        { "knob slot 1", &k[0].modSlot1, { 0, 67, 25, 25 } },
        { "knob slot 2", &k[0].modSlot2, { 29, 67, 25, 25 } },
        { "mix label", &panel.mixSlider.mixLabel, { 0, 0, 47, 15 } },
        { "fader", &panel.mixSlider.mixSlider, { 0, 16, 47, 75 } },
        { "mix slot 1", &panel.mixSlider.modSlot1, { 0, 97, 22, 22 } },
        { "mix slot 2", &panel.mixSlider.modSlot2, { 25, 97, 22, 22 } },
    });

    // Sync on and two slots given sources and depths, so the rendered image shows both the note
    // display and filled slots.
    panel.optionButtons[0].setToggleState (true, juce::sendNotificationSync);
    panel.knobPanels[1].modSlot1.sourceSlider.setValue (6.0, juce::sendNotificationSync);
    panel.knobPanels[1].modSlot1.depthKnob.setValue (0.8, juce::sendNotificationSync);
    panel.mixSlider.modSlot2.sourceSlider.setValue (3.0, juce::sendNotificationSync);
    panel.mixSlider.modSlot2.depthKnob.setValue (0.2, juce::sendNotificationSync);
    kwtest::render (panel, 1.0f, "unit-open-delay");
    kwtest::render (panel, 2.0f, "unit-open-delay-x2");
    // Types 6, 11 and 19 are rendered as well, so other captions and category colours get an image
    // too.
    for (const int type : { 6, 11, 19 })
    {
        pickType (panel, type);
        kwtest::render (panel, 2.0f, "unit-open-type" + juce::String (type) + "-x2");
    }

    // Minimised: only the header row, in the middle of the strip.
    panel.minimiseButton.setToggleState (true, juce::dontSendNotification);
    // With the header row centred, the 32 pixel height puts the buttons at y 7 instead of 4.
    kwtest::layOut (panel, 280, 32);
    expectBounds ({
        { "power", &panel.powerButton, { 33, 7, 18, 18 } },
        { "drag", &panel.dragButton, { 254, 7, 18, 18 } },
        { "minimise", &panel.minimiseButton, { 11, 7, 18, 18 } },
        { "randomize", &panel.randomButton, { 200, 7, 18, 18 } },
        { "initialize", &panel.initButton, { 221, 7, 18, 18 } },
        { "menu", &panel.menuButton, { 61, 8, 17, 16 } },
        { "type", &panel.typeChooser, { 83, 8, 109, 16 } },
    });
    for (auto* hidden : std::initializer_list<juce::Component*> { &k[0], &k[3], &o[0], &o[3], &panel.mixSlider })
        EXPECT_FALSE (hidden->isVisible());
    kwtest::render (panel, 1.0f, "unit-minimised");
    kwtest::render (panel, 2.0f, "unit-minimised-x2");
}
} // namespace

namespace
{
// The editor is created in the member initializer and the panel is added to it in the constructor;
// the destructor takes the panel out again before either member is destroyed.
class UnitPanelInWindow : public ProcessorTest
{
protected:
    UnitPanelInWindow()
    {
        editor->addAndMakeVisible (panel);
        kwtest::layOut (panel, 280, 154);
    }
    ~UnitPanelInWindow() override { editor->removeChildComponent (&panel); }

    // Which of knob k, its slot 1 and its slot 2 show their pop-up on the window.
    std::array<bool, 3> popups (int k)
    {
        // For each control the check is whether its pop-up was parented to the editor after a
        // press.
        auto& p = panel.knobPanels[(size_t) k];
        return { kwtest::popupParentAfterPress (p.effectKnob) == editor.get(),
                 kwtest::popupParentAfterPress (p.modSlot1.depthKnob) == editor.get(),
                 kwtest::popupParentAfterPress (p.modSlot2.depthKnob) == editor.get() };
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor { processor->createEditorIfNeeded() };
    // Band 2, unit 0, sharing the processor's own loading value.
    VuVOZIR2_FxUnit_MainPanel panel { *processor->getValueTreeState(), 2, 0, {}, processor->getStateLoadingValue() };
};

TEST_F (UnitPanelInWindow, PopupsFollowTheTypeAndTheAllKnobsOption)
{
    const std::array<bool, 3> on { true, true, true }, off { false, false, false };
    auto pick = [this] (int type) { panel.typeChooser.setSelectedItemIndex (type, juce::sendNotificationSync); };

    pick (1); // Simple Delay: only the time knob by default
    EXPECT_EQ (popups (0), on);
    EXPECT_EQ (popups (1), off);

    // Setting the flag alone changes nothing; updatePopupState applies it to every knob.
    panel.popupDispAll = true;
    panel.updatePopupState();
    EXPECT_EQ (popups (1), on);
    // Knob 2 of Simple Delay shows a signed percentage, so a value just below the middle reads
    // "-1%".
    EXPECT_EQ (panel.knobPanels[1].effectKnob.getTextFromValue (0.4999), "-1%");
    EXPECT_EQ (popups (3), on);

    // The filter-type knob loses its pop-up on a type change even with every pop-up on...
    pick (6);
    EXPECT_EQ (popups (0), off);
    EXPECT_EQ (popups (1), on);
    // ...and the all-knobs refresh gives it back.
    panel.updatePopupState();
    EXPECT_EQ (popups (0), on);

    panel.popupDispAll = false;
    panel.updatePopupState();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (popups (k), off) << k;

    pick (13); // Tremolo/Pan: hertz or note values by its Sync switch
    EXPECT_EQ (panel.knobPanels[0].effectKnob.getTextFromValue (0.5), "3.66Hz");
    panel.optionButtons[0].setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (panel.knobPanels[0].effectKnob.getTextFromValue (0.1), "4/1");
}
} // namespace
