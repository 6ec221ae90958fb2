/*
 * Draws the crossover knob through the shared centre-knob painter. The knob starts 3 % of the
 * height down, never less than one pixel, with track and value arcs 8.9 % and 8.5 % of the width
 * thick.
 */
#include "KwCLAF_XfreqKnob.h"

#include "KwCentreKnobPainter.h"

void KwCLAF_XfreqKnob::drawRotarySlider (juce::Graphics& g, int, int, int width, int, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const int gap = juce::jmax (1, (int) (0.03f * (float) slider.getHeight()));
    KwCentreKnobPainter::paint (g, slider, gap, width, sliderPos, rotaryStartAngle, rotaryEndAngle,
                                { 0.089f, 0.085f }, trackPath, knobPaths.knobBrackets);
}
