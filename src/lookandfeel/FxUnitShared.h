#pragma once

#include <juce_core/juce_core.h>

// The names of the centre-detent controls, shared through juce::SharedResourcePointer by the
// knobs that snap to the middle and the looks that draw a detent track, so both always agree.
// A knob is a centre-detent knob exactly when its component name equals an entry: case and
// blanks count ("Attack " and "Sustain " end in one).
class FxUnitShared
{
public:
    FxUnitShared();

    juce::StringArray centreDetentNames;
};
