#pragma once

#include <juce_graphics/juce_graphics.h>

// Corner brackets that the knob and fader looks stroke around a control under the mouse. Each
// outline holds four open brackets (start, corner, end) in a 100 x 100 box, y downwards; a look
// scales the one it wants into its own area. Built once, never changed.
class KnobPathHelper
{
public:
    static constexpr float boxSize = 100.0f;

    KnobPathHelper();

    juce::Path knobBrackets;     // arms 10: effect, macro, strip, crossover and equaliser knobs
    juce::Path modKnobBrackets;  // arms 20: modulation-slot knobs
    juce::Path unusedBrackets;   // empty
    juce::Path faderBrackets;    // vertical arms 10, horizontal arms 15: faders

private:
    static juce::Path makeBrackets (float verticalArm, float horizontalArm);
};
