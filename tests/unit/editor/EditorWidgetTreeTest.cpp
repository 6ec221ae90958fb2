/*
 * Checks the editor's default window widget by widget against a table of expected rows, then
 * checks that some tooltips have a title, a colon and an explanation, and that the modulation
 * section's tabs hold its pages in order. Each WidgetRow names a kind of area, and areasOf turns
 * that into one or more Areas. An Area is a flat list of candidate components, a label for failure
 * messages and the word that "%" stands for. The main test counts, in every area, the components
 * whose kind, name, text, component ID and tooltip all match a row, requires exactly the row's
 * count, and checks the state of each match. SetUp builds the editor and runs the message loop
 * before any lookup.
 */
#include "editor/PluginEditor.h"

#include "panels/EnvFUnitPanel.h"
#include "panels/LfoUnitPanel.h"
#include "panels/MacroPanel.h"
#include "panels/VuVOZIR2_BandUnitMainPanel.h"
#include "panels/VuVOZIR2_FxPanelMain.h"
#include "panels/VuVOZIR2_MasterUnitMainPanel.h"
#include "panels/VuVOZIR2_ModUnit_MainPanel.h"
#include "plugin/ProcessorTestSupport.h"
#include "support/RenderSupport.h"

#include <gtest/gtest.h>

// What a user meets in the freshly opened default window: every widget with its name, text and
// tooltip, word for word (misspellings included, since users and manuals quote them), in the
// area where it belongs, and greyed where the default state greys it.
namespace
{
// Which widget class a row looks for; isKind maps each value to a JUCE type check.
enum class Kind
{
    button,
    slider,
    label,
    comboBox,
    tooltipOnly // a plain component that only carries a tooltip
};

// The kind of area a row is checked in; one kind can stand for several areas, and the row's count
// must hold in each of them on its own.
enum class Where
{
    window,      // the editor's own children beside the root panel
    rootPanel,   // the root panel's own children
    topBar,
    bandStrip,   // each of the three band strips
    bandUnit,    // each of the fifteen band units
    anyUnit,     // the fifteen band units and the master unit
    masterStrip,
    equaliser,
    crossover,
    modSection,  // the section without its settings pages
    lfoPage,     // each of the four LFO pages, shown or not
    envPage,     // each of the two envelope-follower pages, shown or not
    macroKnobs
};

// What a matched widget must show; rows left at any check only presence and wording.
enum class State
{
    any,
    enabled,
    disabled,
    enabledAndOn, // enabled toggle that is on
    enabledAndOff
};

// One expectation: in every area of its Where, exactly count widgets of its kind carry this name,
// text, tooltip and, when given, component ID.
struct WidgetRow
{
    Where where;
    Kind kind;
    const char* name;      // nullptr: not compared where no name is given
    const char* text;      // nullptr: not compared (a slider's text is its value text); "%" stands for the area's word
    // Always compared word for word; an empty string requires a widget with no tooltip.
    const char* tooltip;
    int count;             // in each area of its kind
    // Checked only on widgets that match the row, so a widget in the wrong state still counts
    // toward count but fails separately.
    State state = State::any;
    const char* id = nullptr; // component ID where one is given
};

// Shared by the mix slider row, so the fifteen band units and the master unit must all show this
// one string.
const char* const unitMix =
    "Dry/Wet Mix Control :  controls the mix balance of dry and wet signal,  all the way down = dry only,  "
    "all the way up = wet only";

// Each row is checked against every area its Where yields: a band-strip row three times, an
// anyUnit row sixteen times. The "----" FX buttons, count 4, must therefore be found four times in
// each of sixteen units. For name, text and id, nullptr skips the field while an empty string
// requires it to be empty, as for the version button's ID.
const WidgetRow widgetRows[] = {
    { Where::window, Kind::label, "", "", "", 1 },           // info icon
    { Where::window, Kind::label, "tooltip", nullptr, "", 1 }, // status line
    { Where::rootPanel, Kind::label, nullptr, "KW-ORVIK2", "", 1 },
    { Where::rootPanel, Kind::label, nullptr, "KW-Plugins", "", 1 },

    { Where::topBar, Kind::button, nullptr, "ver 1.2.2", "", 1, State::any, "" },
    { Where::topBar, Kind::button, nullptr, "Menu", "Menu  :  opens the plugin menu", 1, State::enabled, "menu" },
    { Where::topBar, Kind::button, nullptr, "Preset", "Preset  :  ", 1, State::enabled, "preset" },
    { Where::topBar, Kind::button, nullptr, "<", "Preset Select Arrow  :  ", 1, State::enabled, "preset_left" },
    { Where::topBar, Kind::button, nullptr, "<", "Preset Select Arrow  :  ", 1, State::enabled, "preset_right" },
    { Where::topBar, Kind::button, nullptr, "Save", "Save  :  overwrites current active preset", 1, State::enabled, "save" },
    { Where::topBar, Kind::button, nullptr, "Save as", "Save as  :  creats a preset with a new name", 1, State::enabled,
      "saveas" },
    { Where::topBar, Kind::button, nullptr, "Undo", "Undo  :  negates the last edit", 1, State::enabled, "undo" },
    { Where::topBar, Kind::button, nullptr, "Redo", "Redo  :  negates the last redo", 1, State::enabled, "redo" },

    { Where::bandStrip, Kind::label, nullptr, "% Band", "", 1 },
    { Where::bandStrip, Kind::slider, "Input", nullptr, "Input Volume :  sets the input volume of this band process", 1,
      State::enabled },
    { Where::bandStrip, Kind::slider, "Width", nullptr,
      "Stereo Width  :  controls stereo width (0~200%, 0 = mono, 100 = normal)", 1, State::enabled },
    { Where::bandStrip, Kind::slider, "Pan", nullptr, "Pan  :  controls the pan position of this band", 1,
      State::enabled },
    { Where::bandStrip, Kind::slider, "Output", nullptr,
      "Output Volume :  sets the output volume of this band process", 1, State::enabled },
    { Where::bandStrip, Kind::button, nullptr, "LIM", "Limiter On/Off  :  toggles limiter on/off", 1 },
    { Where::bandStrip, Kind::button, nullptr, "M", "Mute On/Off  :  if mute is active, output of this band will be muted",
      1, State::enabledAndOff },
    { Where::bandStrip, Kind::button, nullptr, "S", "Solo On/Off  :  turn on this, other 2 bands will be muted", 1,
      State::enabledAndOff },
    { Where::bandStrip, Kind::button, nullptr, "B", "Bypass On/Off  :  turn on this, this band process will be bypassed",
      1, State::enabledAndOff },
    { Where::bandStrip, Kind::button, nullptr, "",
      "Band Control Lock Button  :  if lock is active, input, width, pan and output parameters will be fixed when "
      "new preset is loaded",
      1, State::enabledAndOff },

    { Where::anyUnit, Kind::button, nullptr, "Power", "Fx Unit On/Off :  if turn off this fx this fx process will be bypassed",
      1, State::enabledAndOn },
    { Where::bandUnit, Kind::button, nullptr, "DD",
      "Drag&Drop Arrow Button  :  press&hold and darg&drop to change band fx order", 1, State::enabled },
    { Where::bandUnit, Kind::button, nullptr, "", "Panel Minimize/Maximize Button :  minimizes/maxmizes the fx panel", 1,
      State::enabled },
    { Where::anyUnit, Kind::comboBox, "FX Type", "------------", "FX Type Menu  :  selects fx type", 1,
      State::enabled },
    { Where::anyUnit, Kind::button, nullptr, "----", "FX Button  :  ", 4, State::enabledAndOff },
    { Where::anyUnit, Kind::button, nullptr, "R", "Randomize :  randomize fx param values", 1, State::enabled },
    { Where::anyUnit, Kind::button, nullptr, "C", "Initialize :  initialize fx param values", 1, State::enabled },
    { Where::anyUnit, Kind::slider, "----", nullptr, "FX Knob  :  ", 4, State::enabled },
    { Where::anyUnit, Kind::slider, "Mix/Lev", nullptr, unitMix, 1, State::enabled },
    { Where::anyUnit, Kind::label, nullptr, "Mix", "", 1 },
    { Where::anyUnit, Kind::slider, "Mod", nullptr, "Mod Depth  :  sets the mod depth for this parameter", 10 },

    { Where::masterStrip, Kind::label, nullptr, "Master", "", 1 },
    { Where::masterStrip, Kind::slider, "Input", nullptr,
      "Input Volume :  sets the input volume of this band process", 1, State::enabled },
    { Where::masterStrip, Kind::slider, "Pan", nullptr, "Pan  :  controls the pan position of this band", 1,
      State::enabled },
    { Where::masterStrip, Kind::slider, "Output", nullptr,
      "Output Volume :  sets the output volume of this band process", 1, State::enabled },
    { Where::masterStrip, Kind::button, nullptr, "LIM", "Limiter On/Off  :  ", 1, State::enabled },
    { Where::masterStrip, Kind::button, nullptr, "BYP", "Bypass On/Off  :  ", 1, State::enabledAndOff },
    { Where::masterStrip, Kind::button, nullptr, "",
      "Master Control Lock Button  :  if lock is active, input, width, pan and output parameters will be fixed when "
      "new preset ia loaded",
      1, State::enabledAndOff },

    { Where::equaliser, Kind::slider, "FreqLo", nullptr, "Low Freq :  adjusts cutoff frequency for low band", 1,
      State::disabled },
    { Where::equaliser, Kind::slider, "GainLo", nullptr, "Low Gain :  sets the gain for low band", 1,
      State::disabled },
    { Where::equaliser, Kind::slider, "FreqMid", nullptr, "Mid Freq :  adjusts cutoff frequency for mid band", 1,
      State::disabled },
    { Where::equaliser, Kind::slider, "GainMid", nullptr, "Mid Gain :  sets the gain for mid band", 1,
      State::disabled },
    { Where::equaliser, Kind::slider, "FreqHi", nullptr, "High Freq :  adjusts cutoff frequency for high band", 1,
      State::disabled },
    { Where::equaliser, Kind::slider, "GainHi", nullptr, "High Gain :  sets the gain for high band", 1,
      State::disabled },
    { Where::equaliser, Kind::label, nullptr, "low", "", 1 },
    { Where::equaliser, Kind::label, nullptr, "mid", "", 1 },
    { Where::equaliser, Kind::label, nullptr, "high", "", 1 },
    { Where::equaliser, Kind::button, nullptr, "Power", "EQ On/Off  :", 1, State::enabledAndOff },

    { Where::crossover, Kind::slider, "", nullptr, "CrossOver Frequency(Low/Mid)  :  sets the vrossover frequency", 1,
      State::enabled },
    { Where::crossover, Kind::slider, "", nullptr,
      "CrossOver Frequency(Mid/High)  :  sets the vrossover frequency", 1, State::enabled },
    { Where::crossover, Kind::label, nullptr, "Low/Mid", "", 1 },
    { Where::crossover, Kind::label, nullptr, "Mid/High", "", 1 },
    { Where::crossover, Kind::label, nullptr, "254.95 Hz", "", 1 },
    { Where::crossover, Kind::label, nullptr, "4427.18 Hz", "", 1 },
    { Where::crossover, Kind::slider, "Mod", nullptr, "Mod Depth  :  sets the mod depth for this parameter", 4 },

    { Where::modSection, Kind::label, nullptr, "Mod", "", 1 },
    { Where::modSection, Kind::button, nullptr, "L1", "LFO1 Panel  :  selects the lfo1 setting panel", 1,
      State::enabledAndOn },
    { Where::modSection, Kind::button, nullptr, "L2", "LFO2 Panel  :  selects the lfo2 setting panel", 1,
      State::enabledAndOff },
    { Where::modSection, Kind::button, nullptr, "L3", "LFO3 Panel  :  selects the lfo3 setting panel", 1,
      State::enabledAndOff },
    { Where::modSection, Kind::button, nullptr, "L4", "LFO4 Panel  :  selects the lfo4 setting panel", 1,
      State::enabledAndOff },
    { Where::modSection, Kind::button, nullptr, "E1", "EnvF1 Panel  :  selects the follower1 setting panel", 1,
      State::enabledAndOff },
    { Where::modSection, Kind::button, nullptr, "E2", "EnvF2 Panel  :  selects the follower2 setting panel", 1,
      State::enabledAndOff },
    { Where::modSection, Kind::button, nullptr, "Macro", "Macro Panel  :  selects the macro setting panel", 1,
      State::enabledAndOff },
    { Where::modSection, Kind::tooltipOnly, "", nullptr,
      "Drag&Drop Item  :  you can drag&drop this to mod depth knob for modulation assign", 10, State::enabled },

    { Where::lfoPage, Kind::button, nullptr, "Sin", "Waveform  :   selects the lfo waveform", 1, State::enabledAndOn },
    { Where::lfoPage, Kind::button, nullptr, "Tri", "Waveform  :   selects the lfo waveform", 1, State::enabledAndOff },
    { Where::lfoPage, Kind::button, nullptr, "ExpLog", "Waveform  :   selects the lfo waveform", 1 },
    { Where::lfoPage, Kind::button, nullptr, "Up", "Waveform  :   selects the lfo waveform", 1 },
    { Where::lfoPage, Kind::button, nullptr, "UpC1", "Waveform  :   selects the lfo waveform", 1 },
    { Where::lfoPage, Kind::button, nullptr, "UpDown", "Waveform  :   selects the lfo waveform", 1 },
    { Where::lfoPage, Kind::button, nullptr, "RectUp", "Waveform  :   selects the lfo waveform", 1 },
    { Where::lfoPage, Kind::button, nullptr, "Rnd", "Waveform  :   selects the lfo waveform", 1 },
    { Where::lfoPage, Kind::slider, "Rate", nullptr, "Rate: sets the lfo speed", 1, State::enabled },
    { Where::lfoPage, Kind::slider, "Phase", nullptr, "Phase: sets the phase(start) position of waveform", 1,
      State::enabled },
    { Where::lfoPage, Kind::slider, "Width", nullptr, "Width :  ", 1, State::enabled },
    { Where::lfoPage, Kind::slider, "smooth", nullptr, "Smooth :  sets the smoothess of lfo outputs", 1,
      State::enabled },
    { Where::lfoPage, Kind::button, nullptr, "Sync", "Rate Sync: trun on this, lfo will be synced to host bpm", 1,
      State::enabledAndOff },
    { Where::lfoPage, Kind::button, nullptr, "Phi", "Invert: inverts output signal", 1, State::enabledAndOff },
    { Where::lfoPage, Kind::button, nullptr, "Sat", "Saturat: turn on this, lfo output will be saturated", 1,
      State::enabledAndOff },
    { Where::lfoPage, Kind::label, nullptr, "Width", "", 1 },

    { Where::envPage, Kind::slider, "EnvHP", nullptr, "", 1, State::enabled },
    { Where::envPage, Kind::slider, "EnvLP", nullptr, "", 1, State::enabled },
    { Where::envPage, Kind::slider, "EnvAtk", nullptr, "", 1, State::enabled },
    { Where::envPage, Kind::slider, "EnvRel", nullptr, "", 1, State::enabled },
    { Where::envPage, Kind::slider, "EnvGain", nullptr, "", 1, State::enabled },
    { Where::envPage, Kind::slider, "EnvSmth", nullptr, "", 1, State::enabled },
    { Where::envPage, Kind::button, nullptr, "Phi", "Invert On/Off  :  turn on this, output signal will be inverted", 1,
      State::enabledAndOff },
    { Where::envPage, Kind::button, nullptr, "SC",
      "Side Chain On/Off  :  turn on this, envelope follower reacts to side chain input", 1, State::enabledAndOff },
    { Where::envPage, Kind::label, nullptr, "Amp", "", 1 },
    { Where::envPage, Kind::label, nullptr, "Delay", "", 1 },

    // The macro knobs stay greyed while the sweep has the display area.
    { Where::macroKnobs, Kind::slider, "Macro1", nullptr, "Macro Knob1", 1, State::disabled },
    { Where::macroKnobs, Kind::slider, "Macro2", nullptr, "Macro Knob2", 1, State::disabled },
    { Where::macroKnobs, Kind::slider, "Macro3", nullptr, "Macro Knob3", 1, State::disabled },
    { Where::macroKnobs, Kind::slider, "Macro4", nullptr, "Macro Knob4", 1, State::disabled },
};

// The widgets of the Left-to-the-maker tooltips: they must read as the others do, a title, a colon
// between blanks and an explanation.
struct OwnWordingRow
{
    Where where;
    Kind kind;
    // Matched against either the component's name or its text; agreeing with either one is enough.
    const char* nameOrText;
    // Widgets expected per area; a count of 1 also fails when the widget is missing.
    int count;
};

// Widgets whose tooltip wording is not fixed here; only the shape of the tooltip is checked, in
// every area of their Where.
const OwnWordingRow ownWordingRows[] = {
    { Where::anyUnit, Kind::button, "Menu", 1 },
    { Where::lfoPage, Kind::slider, "Offset", 1 },
    { Where::lfoPage, Kind::slider, "Jitter", 1 },
    { Where::lfoPage, Kind::button, "Exp", 1 },
};

// Uses dynamic_cast, so subclasses of a JUCE widget count as that widget. tooltipOnly accepts a
// component that can hold a tooltip only when it is none of the four widget types, so a button
// never satisfies a tooltipOnly row.
bool isKind (juce::Component& c, Kind kind)
{
    switch (kind)
    {
        case Kind::button:
            return dynamic_cast<juce::Button*> (&c) != nullptr;
        case Kind::slider:
            return dynamic_cast<juce::Slider*> (&c) != nullptr;
        case Kind::label:
            return dynamic_cast<juce::Label*> (&c) != nullptr;
        case Kind::comboBox:
            return dynamic_cast<juce::ComboBox*> (&c) != nullptr;
        case Kind::tooltipOnly:
            return dynamic_cast<juce::SettableTooltipClient*> (&c) != nullptr
                   && dynamic_cast<juce::Button*> (&c) == nullptr && dynamic_cast<juce::Slider*> (&c) == nullptr
                   && dynamic_cast<juce::Label*> (&c) == nullptr && dynamic_cast<juce::ComboBox*> (&c) == nullptr;
    }
    // Reached only for a value outside the enum.
    return false;
}

// Components that are not tooltip clients give an empty string, so they can only match rows whose
// tooltip is empty.
juce::String tooltipOf (juce::Component& c)
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        return client->getTooltip();
    return {};
}

// One area of a kind: the components a row may match there and the word that "%" stands for.
struct Area
{
    // Names the area in failure messages, for example "Mid unit 3".
    juce::String label;
    // Empty except in band strips, where it is Low, Mid or High and turns "% Band" into "Low Band"
    // and so on.
    juce::String word;
    // Candidates in tree-walk order; a row's count is taken over all of them.
    std::vector<juce::Component*> components;
};

// Flattens everything below root, at any depth, through kwtest::walkTree; entries at depth 0 are
// skipped, so the root itself is never a candidate.
std::vector<juce::Component*> subtreeOf (juce::Component& root)
{
    std::vector<juce::Component*> all;
    for (const auto& facts : kwtest::walkTree (root))
        if (facts.depth > 0)
            all.push_back (facts.component);
    return all;
}

// Direct children only; except lets the window area leave out the root panel, whose widgets are
// checked in other areas.
std::vector<juce::Component*> childrenOf (juce::Component& parent, const juce::Component* except = nullptr)
{
    std::vector<juce::Component*> children;
    for (auto* child : parent.getChildren())
        if (child != except)
            children.push_back (child);
    return children;
}

// Owns the editor for one test; as a member of the derived fixture, the editor is destroyed before
// anything the base fixture owns.
class EditorWidgetTree : public ProcessorTest
{
protected:
    void SetUp() override
    {
        // If createEditorIfNeeded returns some other editor type, the cast yields null and the
        // assertion stops SetUp.
        editor.reset (dynamic_cast<Vuvozir2AudioProcessorEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        // The section selects its source with a click that travels through the message queue.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    // Rebuilds the areas from the live component tree on each call. Band areas come in the order
    // Low, Mid, High, with units 1 to 5 within each band. anyUnit adds the master unit after the
    // fifteen band units.
    std::vector<Area> areasOf (Where where)
    {
        auto& root = *editor->getMainPanel();
        auto& mod = *root.modSection;
        std::vector<Area> areas;
        // Index b picks both the area word and bandPanels[b], so the word always matches its
        // strip.
        const char* bandWords[] = { "Low", "Mid", "High" };
        switch (where)
        {
            case Where::window:
                areas.push_back ({ "window", {}, childrenOf (*editor, &root) });
                break;
            case Where::rootPanel:
                areas.push_back ({ "root panel", {}, childrenOf (root) });
                break;
            case Where::topBar:
                areas.push_back ({ "top bar", {}, subtreeOf (root.topBar) });
                break;
            case Where::bandStrip:
                for (int b = 0; b < 3; ++b)
                    areas.push_back ({ juce::String ("band strip ") + bandWords[b], bandWords[b],
                                       subtreeOf (root.bandPanels[b]->bandCtrlPanel) });
                break;
            case Where::bandUnit:
            case Where::anyUnit:
                for (int b = 0; b < 3; ++b)
                    for (int u = 0; u < 5; ++u)
                        areas.push_back ({ juce::String (bandWords[b]) + " unit " + juce::String (u + 1), {},
                                           subtreeOf (*root.bandPanels[b]->fxPanel->unitPanels[u]) });
                if (where == Where::anyUnit)
                    areas.push_back ({ "master unit", {}, subtreeOf (root.masterPanel->masterFxUnit) });
                break;
            case Where::masterStrip:
                areas.push_back ({ "master strip", {}, subtreeOf (root.masterPanel->masterCtrlPanel) });
                break;
            case Where::equaliser:
                areas.push_back ({ "equaliser", {}, subtreeOf (root.masterPanel->eqPanel) });
                break;
            case Where::crossover:
                areas.push_back ({ "crossover", {}, subtreeOf (root.xoverPanel) });
                break;
            case Where::modSection:
            {
                // The pages are checked as pages of their own below.
                std::vector<juce::Component*> own;
                for (auto* c : subtreeOf (mod))
                    if (! mod.getTabs().isParentOf (c) && c != &mod.getTabs())
                        own.push_back (c);
                areas.push_back ({ "modulation section", {}, own });
                break;
            }
            // Pages are taken from the section rather than through the tabs, so pages that are not
            // shown are checked too.
            case Where::lfoPage:
                for (int i = 0; i < 4; ++i)
                    areas.push_back ({ "LFO page " + juce::String (i + 1), {}, subtreeOf (mod.getLfoPanel (i)) });
                break;
            case Where::envPage:
                for (int i = 0; i < 2; ++i)
                    areas.push_back ({ "envelope page " + juce::String (i + 1), {}, subtreeOf (mod.getEnvPanel (i)) });
                break;
            // The macro page is reached through getMacroPanel; it is not among the six tabs listed
            // below.
            case Where::macroKnobs:
                areas.push_back ({ "macro knobs", {}, subtreeOf (mod.getMacroPanel()) });
                break;
        }
        return areas;
    }

    std::unique_ptr<Vuvozir2AudioProcessorEditor> editor;
};

// enabled and disabled only look at isEnabled; the on and off states also require a Button, so a
// slider row marked enabledAndOn would always fail.
bool stateIs (juce::Component& c, State state)
{
    auto* button = dynamic_cast<juce::Button*> (&c);
    switch (state)
    {
        case State::any: return true;
        case State::enabled: return c.isEnabled();
        case State::disabled: return ! c.isEnabled();
        case State::enabledAndOn: return c.isEnabled() && button != nullptr && button->getToggleState();
        case State::enabledAndOff: return c.isEnabled() && button != nullptr && ! button->getToggleState();
    }
    return false;
}

TEST_F (EditorWidgetTree, EveryWidgetOfTheDefaultWindowCarriesItsNameTextAndTooltip)
{
    // The row table describes the window at its default 1150 by 670 bounds.
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1150, 670));

    for (const auto& row : widgetRows)
    {
        for (const auto& area : areasOf (row.where))
        {
            // Replaces "%" with the area's word; a null text becomes an empty string, used only in
            // messages, while the comparison below still skips it.
            const juce::String text = row.text == nullptr ? juce::String()
                                                          : juce::String (row.text).replace ("%", area.word);
            const juce::String name = row.name == nullptr ? juce::String() : juce::String (row.name);
            // A row with neither name nor text, such as the info icon or a lock button, would make
            // every widget of its kind "similar", so such rows report near misses only by tooltip.
            const bool informative = name.isNotEmpty() || text.isNotEmpty();
            int matches = 0;
            // Near misses for the failure message: widgets of the right kind that agree on name
            // and text, or on a non-empty tooltip, yet fail the full match.
            juce::String near;
            for (auto* c : area.components)
            {
                if (! isKind (*c, row.kind))
                    continue;
                // A nullptr field is skipped; an empty string requires an empty value.
                const bool sameName = row.name == nullptr || c->getName() == row.name;
                const bool sameText = row.text == nullptr || kwtest::textOf (*c) == text;
                const bool sameId = row.id == nullptr || c->getComponentID() == row.id;
                // Counts are per row: a widget that satisfies two rows is counted by both.
                if (sameName && sameText && sameId && tooltipOf (*c) == row.tooltip)
                {
                    ++matches;
                    EXPECT_TRUE (stateIs (*c, row.state))
                        << area.label << ": \"" << name << "\" \"" << text << "\" is in the wrong state (enabled "
                        << (int) c->isEnabled() << ")";
                }
                else if ((informative && sameName && sameText)
                         || (juce::String (row.tooltip).isNotEmpty() && tooltipOf (*c) == row.tooltip))
                {
                    near << "\n    name \"" << c->getName() << "\" text \"" << kwtest::textOf (*c) << "\" id \""
                         << c->getComponentID() << "\" tooltip \"" << tooltipOf (*c) << "\"";
                }
            }
            // Checked for every area separately, so a widget missing from one of sixteen units
            // fails with that unit's label.
            EXPECT_EQ (matches, row.count) << area.label << ": name \"" << name << "\" text \"" << text
                                           << "\" tooltip \"" << row.tooltip << "\"; similar widgets:" << near;
        }
    }
}

// Splits each matching widget's tooltip at its first colon, and both sides must be non-empty after
// trimming. For example, "Rate: sets the lfo speed" gives the title "Rate" and the explanation
// "sets the lfo speed". A tooltip with no colon has an empty explanation and fails, and so does
// one ending in the colon, such as "Preset  :  ".
TEST_F (EditorWidgetTree, TooltipsLeftToOurWordingReadAsTitleColonExplanation)
{
    for (const auto& row : ownWordingRows)
        for (const auto& area : areasOf (row.where))
        {
            int matches = 0;
            for (auto* c : area.components)
            {
                // Kind first, then name or text; widgets matching neither are skipped.
                if (! isKind (*c, row.kind)
                    || (c->getName() != row.nameOrText && kwtest::textOf (*c) != row.nameOrText))
                    continue;
                ++matches;
                const auto tip = tooltipOf (*c);
                const auto title = tip.upToFirstOccurrenceOf (":", false, false).trim();
                const auto explanation = tip.fromFirstOccurrenceOf (":", false, false).trim();
                EXPECT_TRUE (title.isNotEmpty() && explanation.isNotEmpty())
                    << area.label << " " << row.nameOrText << ": \"" << tip << "\"";
            }
            EXPECT_EQ (matches, row.count) << area.label << " " << row.nameOrText;
        }
}

// Checks six tabs, LFO1 to LFO4 then Env1 and Env2. Each tab's content must be the very panel the
// section returns for that page, so the pages checked above are the ones the tabs show.
TEST_F (EditorWidgetTree, SettingsPagesAreTheTabsInSourceOrder)
{
    auto& mod = *editor->getMainPanel()->modSection;
    auto& tabs = mod.getTabs();
    const juce::StringArray names { "LFO1", "LFO2", "LFO3", "LFO4", "Env1", "Env2" };
    EXPECT_EQ (tabs.getTabNames(), names);
    ASSERT_EQ (tabs.getNumTabs(), 6);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (tabs.getTabContentComponent (i), &mod.getLfoPanel (i)) << "LFO " << i + 1;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (tabs.getTabContentComponent (4 + i), &mod.getEnvPanel (i)) << "envelope " << i + 1;
    // "L1" is lit, so its page is the one shown.
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    EXPECT_TRUE (tabs.isParentOf (&mod.getLfoPanel (0)) && mod.getLfoPanel (0).isVisible());
    // A page that is not selected is not inside the tabs at all.
    EXPECT_FALSE (tabs.isParentOf (&mod.getEnvPanel (1)));
}
} // namespace
