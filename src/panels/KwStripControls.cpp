/*
 * Styles and installs the controls of a strip on its owner, reading shared theme colours. The lock
 * button's handler looks up the enclosing KwWindowLink at click time and passes the strip index
 * and the new toggle state to setBandLockState. lockInState reads a strip's flag from the
 * "lockStates" property of the state's "uistate" child through kw::uistate::lockFlags, so the
 * value given to setUpLock can come from the saved state.
 */
#include "KwStripControls.h"

#include "widgets/KwWindowLink.h"
#include "widgets/VuVOZIR2_ColorTheme.h"
#include "plugin/UiStateText.h"

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
}

void KwStripControls::setUpKnob (juce::Component& owner, juce::Slider& knob, juce::LookAndFeel& look,
                                 const juce::String& name)
{
    // SharedResourcePointer hands every holder the same theme instance and creates it if none
    // exists yet.
    juce::SharedResourcePointer<VuVOZIR2_ColorTheme> theme;
    owner.addAndMakeVisible (knob);
    knob.setName (name);
    knob.setLookAndFeel (&look);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    // The arc sweeps 1.6π radians, from 1.2π to 2.8π, and stopAtEnd keeps a drag from wrapping
    // past either end.
    knob.setRotaryParameters (1.2f * pi, 2.8f * pi, true);
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, theme->getColour (2).brighter (0.15f));
    knob.setColour (juce::Slider::backgroundColourId, theme->getColour (2).darker (0.2f));
    knob.setColour (juce::Slider::trackColourId, juce::Colour (0xffeeeeee));
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffdddddd));
}

void KwStripControls::setUpToggle (juce::Component& owner, juce::TextButton& toggle, juce::LookAndFeel& look,
                                   const juce::String& tooltip)
{
    juce::SharedResourcePointer<VuVOZIR2_ColorTheme> theme;
    owner.addAndMakeVisible (toggle);
    toggle.setLookAndFeel (&look);
    // Clicking flips the state, so the toggle holds on or off between clicks.
    toggle.setClickingTogglesState (true);
    toggle.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffeeeeee));
    toggle.setColour (juce::TextButton::buttonColourId, theme->getColour (1).darker (0.05f));
    toggle.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff959595));
    toggle.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff202020));
    toggle.setTooltip (tooltip);
}

void KwStripControls::setUpTitle (juce::Component& owner, juce::Label& title, juce::LookAndFeel& look,
                                  const juce::String& text)
{
    owner.addAndMakeVisible (title);
    title.setText (text, juce::dontSendNotification);
    title.setLookAndFeel (&look);
    title.setEditable (false, false, false);
    // Mouse clicks pass through the title to whatever lies beneath it in the owner.
    title.setInterceptsMouseClicks (false, false);
    title.setJustificationType (juce::Justification::centredLeft);
}

void KwStripControls::setUpLock (juce::Component& owner, juce::TextButton& lock, juce::LookAndFeel& look,
                                 const juce::String& tooltip, int strip, bool locked)
{
    juce::SharedResourcePointer<VuVOZIR2_ColorTheme> theme;
    owner.addAndMakeVisible (lock);
    lock.setLookAndFeel (&look);
    lock.setClickingTogglesState (true);
    lock.setColour (juce::TextButton::buttonOnColourId, theme->getColour (2));
    lock.setColour (juce::TextButton::buttonColourId, theme->getColour (2));
    lock.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff686868));
    lock.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffdddddd));
    lock.setTooltip (tooltip);
    // Owner and lock are captured by reference, so both must outlive any click. The editor is
    // looked up on each click, so the strip does not have to be inside it when this runs.
    lock.onClick = [&owner, &lock, strip]
    {
        if (auto* editor = findEditor (owner))
            editor->setBandLockState (strip, lock.getToggleState());
    };
    // dontSendNotification shows the stored state without firing onClick, so setting up a lock
    // reports nothing back to the editor.
    lock.setToggleState (locked, juce::dontSendNotification);
}

bool KwStripControls::lockInState (const juce::AudioProcessorValueTreeState& apvts, int strip)
{
    const auto text = apvts.state.getChildWithName ("uistate").getProperty ("lockStates").toString();
    return kw::uistate::lockFlags (text)[(size_t) strip];
}

KwWindowLink* KwStripControls::findEditor (juce::Component& from)
{
    // Returns the nearest ancestor of that class, or nullptr when there is none; the lock handler
    // then does nothing.
    return from.findParentComponentOfClass<KwWindowLink>();
}
