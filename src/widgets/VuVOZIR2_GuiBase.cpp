/*
 * Shared groundwork for the plug-in's panels: a slider that snaps near-middle drags to 0.5, label
 * tables filled once at construction, one knob set-up, and value pop-ups drawn on the window found
 * up the parent chain. makePanelKnob gives each knob the 0-to-1 range that the snap window
 * assumes. A panel points its pop-ups at the window on its first layout. The flag that allows this
 * is cleared on that first try, whether or not a window was found.
 */
#include "VuVOZIR2_GuiBase.h"

#include "KwWindowLink.h"

VuVOZIR2_GuiBase::SnapSlider_Center::~SnapSlider_Center() = default;

// With the knobs' 0-to-1 range, a drag to 0.52 returns 0.5, while 0.53 and 0.55 pass through
// unchanged, because the window is open at both ends.
double VuVOZIR2_GuiBase::SnapSlider_Center::snapValue (double attemptedValue, juce::Slider::DragMode)
{
    // Single-precision bounds compared in double: 0.47 itself lies just above 0.47f and snaps.
    if (attemptedValue > (double) 0.47f && attemptedValue < (double) 0.53f)
        return 0.5;
    return attemptedValue;
}

VuVOZIR2_GuiBase::VuVOZIR2_GuiBase()
    : tempoSyncNames { "16/1", "8/1",  "4/1",   "2/1D", "4/1T",  "2/1",  "1/1D", "2/1T",  "1/1",
                       "1/2D", "1/1T", "1/2",   "1/4D", "1/2T",  "1/4",  "1/8D", "1/4T",  "1/8",
                       "1/16D", "1/8T", "1/16", "1/32D", "1/16T", "1/32", "1/64D", "1/32T", "1/64" },
      bandIdPrefixes { "low_", "mid_", "high_" },
      unitIdPrefixes { "unit1_", "unit2_", "unit3_", "unit4_", "unit5_", "unit6_", "unit7_", "unit8_" }
{
}

VuVOZIR2_GuiBase::~VuVOZIR2_GuiBase()
{
    // Timer and async update stop first, so neither callback can reach a panel whose derived parts
    // are already destroyed.
    stopTimer();
    cancelPendingUpdate();
    removeAllChildren();
}

void VuVOZIR2_GuiBase::setBaseColor (juce::Colour& colour)
{
    baseColor = colour;
    // The virtual call lets a panel's override recolour its parts with the colour just stored.
    updateCompColor();
}

void VuVOZIR2_GuiBase::makePanelKnob (juce::Slider& knob, juce::LookAndFeel_V4& knobLook, juce::String name,
                                      juce::String tooltip, bool, juce::Component*)
{
    addAndMakeVisible (knob);
    knob.setName (name);
    knob.setTooltip (tooltip);
    // Only the pointer is kept, so knobLook has to outlive the knob or be cleared from it first.
    knob.setLookAndFeel (&knobLook);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    knob.setRotaryParameters (knobRotaryStart, knobRotaryEnd, true);
    knob.setRange (0.0, 1.0, 0.0);
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::black);
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffcccccc));
}

juce::Component* VuVOZIR2_GuiBase::findPluginEditor() const
{
    auto* window = findParentComponentOfClass<KwWindowLink>();
    return window != nullptr ? &window->getWindowComponent() : nullptr;
}

void VuVOZIR2_GuiBase::enableValuePopup (juce::Slider& knob, juce::Component* editor, bool on)
{
    knob.setPopupDisplayEnabled (on, on, editor, popupHoverTimeoutMs);
}

void VuVOZIR2_GuiBase::pointPopupsAtEditorOnFirstLayout (std::initializer_list<juce::Slider*> knobs)
{
    // Only the first call does anything, because the flag is cleared below even when no window was
    // found.
    if (! popupParentPending)
        return;

    if (auto* editor = findPluginEditor())
        for (auto* knob : knobs)
            if (knob != nullptr)
                enableValuePopup (*knob, editor, true);

    popupParentPending = false;
}
