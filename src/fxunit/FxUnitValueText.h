#pragma once

#include <juce_core/juce_core.h>

// Value texts of the effect-unit knobs: what a knob's pop-up shows at position p (0 to 1).
// Each is the knob's own display scale, computed in single precision step by step, and is
// deliberately independent of the effect node that uses the knob: the pop-up promises the
// figures a user reads off the panel, not the node's internal law.
namespace kw::fxtext
{
using Rule = juce::String (*) (float p);

// (20^p - 1) / 19 through the framework's Pade exponential, so p = 1 gives 0.99896, not 1.
float expLaw (float p);

juce::String emptySlotText (float p);
juce::String plainScaleText (float p);
juce::String percentText (float p);
juce::String bipolarPercentText (float p);
juce::String offsetPercentText (float p);
juce::String gainDbText (float p);
juce::String thresholdDbText (float p);
juce::String combDelayText (float p);
juce::String haasDelayText (float p);
juce::String compAttackText (float p);
juce::String compReleaseText (float p);
juce::String gateAttackText (float p);
juce::String gateReleaseText (float p);
juce::String preDelayText (float p);
juce::String delayTimeText (float p);
juce::String chorusRateText (float p);
juce::String flangerRateText (float p);
juce::String phaserRateText (float p);
juce::String lfoRateText (float p);
juce::String freqShiftText (float p);
juce::String pitchShiftText (float p);
juce::String bitDepthText (float p);
juce::String vowelText (float p);
juce::String speakerText (float p);
juce::String delaySyncText (float p);
juce::String lfoSyncText (float p);
} // namespace kw::fxtext
