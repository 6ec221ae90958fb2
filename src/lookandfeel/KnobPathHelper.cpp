/*
 * Builds each bracket outline once, in the constructor, by calling makeBrackets with that
 * outline's arm lengths.
 */
#include "KnobPathHelper.h"

KnobPathHelper::KnobPathHelper()
    : knobBrackets (makeBrackets (10.0f, 10.0f)),
      modKnobBrackets (makeBrackets (20.0f, 20.0f)),
      faderBrackets (makeBrackets (10.0f, 15.0f))
{
}

// Each bracket is an open three-point subpath: an arm along a vertical box edge, the corner, then
// an arm along a horizontal edge. For faders (10, 15) the top-left bracket runs (0,10), (0,0),
// (15,0).
juce::Path KnobPathHelper::makeBrackets (float verticalArm, float horizontalArm)
{
    const auto near = 0.0f;
    const auto far = boxSize;
    juce::Path path;

    // One bracket per corner, in the order top left, bottom left, top right, bottom right.
    const auto addBracket = [&path] (juce::Point<float> start, juce::Point<float> corner, juce::Point<float> end)
    {
        path.startNewSubPath (start);
        path.lineTo (corner);
        path.lineTo (end);
    };

    addBracket ({ near, verticalArm }, { near, near }, { horizontalArm, near });
    addBracket ({ near, far - verticalArm }, { near, far }, { horizontalArm, far });
    addBracket ({ far, verticalArm }, { far, near }, { far - horizontalArm, near });
    addBracket ({ far, far - verticalArm }, { far, far }, { far - horizontalArm, far });
    return path;
}
