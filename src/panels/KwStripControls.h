#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KwWindowLink;

// Set-up shared by the band strips and the master strip, whose knobs, toggles, lock and title
// look and behave alike.
class KwStripControls
{
public:
    static void setUpKnob (juce::Component& owner, juce::Slider& knob, juce::LookAndFeel& look,
                           const juce::String& name);
    static void setUpToggle (juce::Component& owner, juce::TextButton& toggle, juce::LookAndFeel& look,
                             const juce::String& tooltip);
    static void setUpTitle (juce::Component& owner, juce::Label& title, juce::LookAndFeel& look,
                            const juce::String& text);
    // The lock reports every click to the editor as the strip's token of the lock text.
    static void setUpLock (juce::Component& owner, juce::TextButton& lock, juce::LookAndFeel& look,
                           const juce::String& tooltip, int strip, bool locked);

    // Strip i's lock (low, mid, high, master) as the state's "uistate" text holds it now.
    static bool lockInState (const juce::AudioProcessorValueTreeState&, int strip);

    static KwWindowLink* findEditor (juce::Component& from);
};
