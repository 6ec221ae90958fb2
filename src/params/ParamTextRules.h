#pragma once

#include <juce_core/juce_core.h>

// Value-to-text rules of the parameter table. Each takes the plain value (0 to 1 for every
// rule but emptyText) and the host's maximum text length, which every rule ignores.
namespace kw::paramtext
{
juce::String num (double x);

juce::String emptyText (float v, int maxLength);
juce::String gainDbText (float v, int maxLength);
juce::String positiveGainDbText (float v, int maxLength);
juce::String widthPercentText (float v, int maxLength);
juce::String panText (float v, int maxLength);
juce::String percentText (float v, int maxLength);
juce::String bipolarPercentText (float v, int maxLength);
juce::String plainNumberText (float v, int maxLength);
juce::String eqLowFreqText (float v, int maxLength);
juce::String eqMidFreqText (float v, int maxLength);
juce::String eqHighFreqText (float v, int maxLength);
juce::String lfoUnitRateText (float v, int maxLength);
juce::String envAttackText (float v, int maxLength);
} // namespace kw::paramtext
