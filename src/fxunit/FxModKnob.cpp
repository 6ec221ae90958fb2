/*
 * Drives one modulation slot: depthKnob holds the depth and sourceSlider holds the source index,
 * and each change of the source value runs updateModTargetDisp to set the knob's tag and group
 * colour. A new source comes from the pop-up menu, whose asynchronous answer reaches
 * sourceMenuChosen, or from a drop in itemDropped. Both begin a user edit on the store kept by
 * setAttachments and then set sourceSlider synchronously.
 */
#include "FxModKnob.h"

#include "FxUnitParameterIds.h"
#include "plugin/KwParamBase.h"
#include "widgets/KwMenuWatch.h"

#include <cmath>

namespace
{
// Indexed by source, so menu item i + 1 carries the text of source i; the 11 entries match
// numSources.
const char* const sourceMenuTexts[] = { "None",   "LFO 1",   "LFO 2",   "LFO 3",   "LFO 4",  "EnvF 1",
                                        "EnvF 2", "Macro 1", "Macro 2", "Macro 3", "Macro 4" };

constexpr juce::uint32 dragHoverColour = 0xffdddddd;
constexpr int slotBackground = 2;

// Maps a source to a theme colour index by group: 0 gives 14, the LFOs (1 to 4) give 15, the
// envelope followers (5, 6) give 16, and everything above gives 17. Source 6 therefore gives 16.
int sourceGroupColour (int source)
{
    if (source == 0)
        return 14;
    if (source <= 4)
        return 15;
    if (source <= 6)
        return 16;
    return 17;
}
} // namespace

void FxModKnob::PopupSlider::mouseDown (const juce::MouseEvent& e)
{
    // The framework counts control-click as a pop-up click only on macOS; the slot menu
    // answers to it on every system.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        if (auto* slot = findParentComponentOfClass<FxModKnob>())
            slot->openPopupMenu (e);
        return;
    }
    juce::Slider::mouseDown (e);
}

juce::String FxModKnob::PopupSlider::getTextFromValue (double value)
{
    // Maps depth 0 to 1 onto -100 to +100 percent, rounding down: 0.5 gives "0%", 0.75 gives
    // "+50%", and 0.2475 gives -50.5 and so "-51%".
    const auto percent = (int) std::floor (200.0 * value - 100.0);
    return (percent > 0 ? "+" : "") + juce::String (percent) + "%";
}

// A drag to 0.503 thus lands on 0.5, which getTextFromValue shows as "0%".
double FxModKnob::PopupSlider::snapValue (double attemptedValue, juce::Slider::DragMode)
{
    // A depth near the middle is meant as "no modulation": pull it onto exactly 0.5.
    return attemptedValue > (double) 0.495f && attemptedValue < (double) 0.505f ? 0.5 : attemptedValue;
}

FxModKnob::FxModKnob()
{
    // Short tags are indexed by source 0 to 10. The drag names leave out "None", so drag name i
    // stands for source i + 1.
    shortSourceNames = { "-", "L1", "L2", "L3", "L4", "E1", "E2", "M1", "M2", "M3", "M4" };
    dragSourceNames = { "lfo1", "lfo2", "lfo3", "lfo4", "env1", "env2", "macro1", "macro2", "macro3", "macro4" };

    addAndMakeVisible (depthKnob);
    depthKnob.setName ("Mod");
    depthKnob.setTooltip ("Mod Depth  :  sets the mod depth for this parameter");
    depthKnob.setLookAndFeel (&modKnobLook.get());
    depthKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    depthKnob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    depthKnob.setRotaryParameters (3.2986722f, 9.2676983f, true); // 1.05 pi to 2.95 pi

    const auto background = theme->getColour (slotBackground);
    setSlotBackground (background);
    depthKnob.setColour (juce::Slider::rotarySliderOutlineColourId, background.brighter (0.15f));
    depthKnob.setColour (juce::Slider::trackColourId, juce::Colours::skyblue);
    depthKnob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff999999));
    depthKnob.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff303030));
    depthKnob.setTextValueSuffix (shortSourceNames[0]);

    // Fires for attachment updates and local setValue calls alike, so the tag follows the source
    // parameter whichever side changes it.
    sourceSlider.onValueChange = [this] { updateModTargetDisp(); };
    updateModTargetDisp();
}

FxModKnob::~FxModKnob()
{
    // The attachments refer to the sliders, so they go first.
    sourceAttachment.reset();
    depthAttachment.reset();
    depthKnob.setLookAndFeel (nullptr);
}

void FxModKnob::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (slotBackground));
}

void FxModKnob::resized()
{
    resize_guiBounds();
    depthKnob.setBounds (guiBounds);
}

void FxModKnob::resize_guiBounds()
{
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();
}

juce::String FxModKnob::depthParameterId (int band, int unit, int knob, int slot)
{
    return kw::fxunitid::depthId (band, unit, knob, slot);
}

juce::String FxModKnob::sourceParameterId (int band, int unit, int knob, int slot)
{
    return kw::fxunitid::sourceId (band, unit, knob, slot);
}

// boundStore is set first so beginUserEdit can find it. Each old attachment is dropped before its
// replacement is made, so a slider is never bound twice.
void FxModKnob::setAttachments (juce::AudioProcessorValueTreeState& state, int band, int unit, int knob, int slot)
{
    using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    boundStore = &state;
    depthAttachment.reset();
    depthAttachment = std::make_unique<Attachment> (state, depthParameterId (band, unit, knob, slot), depthKnob);
    sourceAttachment.reset();
    sourceAttachment = std::make_unique<Attachment> (state, sourceParameterId (band, unit, knob, slot), sourceSlider);
    updateModTargetDisp();
}

int FxModKnob::getSource() const
{
    return (int) sourceSlider.getValue();
}

void FxModKnob::updateModTargetDisp()
{
    const int source = getSource();
    // A source outside 0 to 10 leaves the tag and colour as they were, instead of indexing past
    // the arrays.
    if (source < 0 || source >= numSources)
        return;

    if (depthKnob.getTextValueSuffix() != shortSourceNames[(size_t) source])
        depthKnob.setTextValueSuffix (shortSourceNames[(size_t) source]);
    const auto colour = theme->getColour (sourceGroupColour (source));
    depthKnob.setColour (juce::Slider::trackColourId, colour);
    depthKnob.setColour (juce::Slider::textBoxTextColourId, colour);
}

void FxModKnob::openPopupMenu (const juce::MouseEvent&)
{
    // Item ids start at 1 because a dismissed menu answers 0.
    juce::PopupMenu menu;
    for (int i = 0; i < numSources; ++i)
        menu.addItem (i + 1, sourceMenuTexts[i]);

    // The menu is sized from the slot: a 20-pixel-wide slot gives a menu at least 60 wide with
    // 20-pixel items.
    const int width = getWidth();
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withMinimumWidth ((int) (width * 3.0))
                            .withStandardItemHeight (width)
                            .withMaximumNumColumns (8)
                            .withTargetComponent (&depthKnob)
                            .withParentComponent (getTopLevelComponent()),
                        [safeThis = juce::Component::SafePointer<FxModKnob> (this)] (int result)
                        {
                            // The slot may be deleted while the menu is open; its answer is then
                            // dropped.
                            if (safeThis != nullptr)
                                safeThis->sourceMenuChosen (result);
                        });
    KwMenuWatch::menuOpenedFrom (*this);
    updateModTargetDisp();
    depthKnob.repaint();
}

void FxModKnob::sourceMenuChosen (int result)
{
    // A menu dismissed without a choice (0) keeps the slot's source.
    if (result < 1 || result > numSources)
        return;
    // Item 6 arrives as source 5 ("EnvF 1"). The synchronous notification runs onValueChange and
    // the attachment before this returns.
    beginUserEdit();
    sourceSlider.setValue (result - 1, juce::sendNotificationSync);
}

bool FxModKnob::isInterestedInDragSource (const SourceDetails& details)
{
    // Only descriptions naming a source, such as "env1", are accepted.
    return dragSourceNames.contains (details.description.toString());
}

void FxModKnob::setSlotBackground (juce::Colour colour)
{
    restingBackground = colour;
    depthKnob.setColour (juce::Slider::backgroundColourId, colour);
}

void FxModKnob::beginUserEdit()
{
    // An assignment is a gesture of its own, though no drag of the slider's brings it.
    if (boundStore != nullptr)
        KwParamBase::beginUserEdit (*boundStore);
}

void FxModKnob::setDragHighlight (bool on)
{
    // Turning the highlight off restores restingBackground, so a tint set straight on the knob's
    // colour would be lost after a drag.
    depthKnob.setColour (juce::Slider::backgroundColourId, on ? juce::Colour (dragHoverColour) : restingBackground);
    depthKnob.repaint();
}

void FxModKnob::itemDragEnter (const SourceDetails& details)
{
    if (isInterestedInDragSource (details))
        setDragHighlight (true);
}

void FxModKnob::itemDragExit (const SourceDetails& details)
{
    if (isInterestedInDragSource (details))
        setDragHighlight (false);
}

void FxModKnob::itemDropped (const SourceDetails& details)
{
    // "lfo1" sits at index 0 and becomes source 1; "macro4" at index 9 becomes source 10.
    const int index = dragSourceNames.indexOf (details.description.toString());
    if (index < 0)
        return;
    beginUserEdit();
    sourceSlider.setValue (index + 1, juce::sendNotificationSync);
    updateModTargetDisp();
    setDragHighlight (false);
}

bool FxModKnob::shouldDrawDragImageWhenOver()
{
    return true;
}
