#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The knob shared by the strip and crossover looks: a track split at twelve o'clock, a value
// arc growing out of the gap towards the value, a grey body and a light pointer bar. The two
// looks differ only in where the knob starts and how thick its arcs are.
class KwCentreKnobPainter
{
public:
    struct Style
    {
        float trackThickness;   // fraction of the drawing width
        float valueThickness;   // fraction of the drawing width
    };

    // Fixed track angles; the gap is 0.12 pi wide around twelve o'clock.
    static constexpr float trackStart = 1.2f * juce::MathConstants<float>::pi;
    static constexpr float gapLeft = 1.94f * juce::MathConstants<float>::pi;
    static constexpr float gapRight = 2.06f * juce::MathConstants<float>::pi;
    static constexpr float trackEnd = 2.8f * juce::MathConstants<float>::pi;

    // Draws background, track, value arc, body, pointer and hover brackets with the knob in
    // the part of the slider from knobTop down. trackPath keeps its storage between drawings.
    static void paint (juce::Graphics& g, juce::Slider& slider, int knobTop, int width, float sliderPos,
                       float startAngle, float endAngle, const Style& style, juce::Path& trackPath,
                       const juce::Path& brackets);

    // A light pointer bar, given relative to the knob's centre pointing up, turned to the
    // value's angle, with rounded corners and a dark outline.
    static void paintPointer (juce::Graphics&, juce::Point<float> centre, float angle, juce::Rectangle<float> bar,
                              juce::Colour outline, float outlineWidth);
};
