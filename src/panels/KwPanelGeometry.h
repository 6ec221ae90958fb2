#pragma once

#include "widgets/VuVOZIR2_ColorTheme.h"

#include <juce_graphics/juce_graphics.h>

// Proportions the column panels (bands, master section, equaliser) share.
class KwPanelGeometry
{
public:
    // A band or master column: the rounded panel, the dark well below the strip and the strip.
    struct Column
    {
        juce::Rectangle<float> panel, well;
        juce::Rectangle<int> strip;
    };

    // The rounded panel inside a w x h component: inset by 0.005 of the width (1 to 3 px)
    // across and half as much again (at most 3.5 px) down.
    static juce::Rectangle<float> panelArea (float w, float h);
    static Column column (float w, float h);
    // A margin of the given fraction of a width, between 1.3 and 3.5 px.
    static float innerMargin (float fraction, float width);
    // Single-precision product, truncated toward zero.
    static int trunc (float fraction, float value) { return (int) (fraction * value); }

    static void paintColumn (juce::Graphics&, const VuVOZIR2_ColorTheme&, const Column&);
};
