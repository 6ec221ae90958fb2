#include "FxUnitValueText.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace kw::fxtext
{
namespace
{
const char* const vowelNames[] = { "A", "a", "ae", "E", "e", "i", "I", "o", "U", "u" };
const char* const speakerNames[] = { "Men", "Women", "Children" };

// Longest first; the index runs down as the delay knob rises.
const char* const delayNoteNames[] = { "1/1",  "1/2D",  "1/1T", "1/2",   "1/4D", "1/2T",  "1/4",  "1/8D",
                                       "1/4T", "1/8",   "1/16D", "1/8T", "1/16", "1/32D", "1/16T", "1/32",
                                       "1/64D", "1/32T", "1/64", "1/128D", "1/64T", "1/128" };

// The LFO tempo divisions, from sixteen bars to a sixty-fourth; the index runs up with the rate.
const char* const lfoNoteNames[] = { "16/1", "8/1",  "4/1",  "2/1D", "4/1T", "2/1",   "1/1D", "2/1T", "1/1",
                                     "1/2D", "1/1T", "1/2",  "1/4D", "1/2T", "1/4",   "1/8D", "1/4T", "1/8",
                                     "1/16D", "1/8T", "1/16", "1/32D", "1/16T", "1/32", "1/64D", "1/32T", "1/64" };

// Every figure goes through the framework's float writer: six significant digits, no trailing zeros.
juce::String number (float v)
{
    return juce::String (v);
}

// floor(a * p + b), product first, then the addend, all in single precision. The addend of
// a plain floor(a * p) is 0, which also turns a negative zero into 0.
float floorLinear (float a, float p, float b = 0.0f)
{
    const float product = a * p;
    const float sum = product + b;
    return std::floor (sum);
}

juce::String withSign (float p, const juce::String& text)
{
    // The sign follows the knob, not the floored figure: just above the centre reads "+0".
    return p > 0.5f ? "+" + text : text;
}

juce::String tenths (float wholeTenths, const char* unit)
{
    const float v = wholeTenths * 0.1f;
    return number (v) + unit;
}

juce::String hundredths (float wholeHundredths, const char* unit)
{
    const float v = wholeHundredths * 0.01f;
    return number (v) + unit;
}

juce::String expLawTenths (float scale, float offset, float p, const char* unit)
{
    return tenths (floorLinear (scale, expLaw (p), offset), unit);
}

juce::String expLawHundredths (float scale, float offset, float p, const char* unit)
{
    return hundredths (floorLinear (scale, expLaw (p), offset), unit);
}

template <size_t size>
juce::String clampedEntry (const char* const (&names)[size], float index)
{
    // A NaN or an index off either end holds the nearest entry.
    if (! (index > 0.0f))
        return names[0];
    if (index >= (float) (size - 1))
        return names[size - 1];
    return names[(size_t) index];
}

template <size_t size>
juce::String entryOrEmpty (const char* const (&names)[size], float index)
{
    if (! (index >= 0.0f && index <= (float) (size - 1)))
        return {};
    return names[(size_t) index];
}
} // namespace

float expLaw (float p)
{
    const float x = 2.9957323f * p; // ln 20
    const float e = juce::dsp::FastMathApproximations::exp (x);
    return (e - 1.0f) / 19.0f;
}

juce::String emptySlotText (float)
{
    return "----";
}

juce::String plainScaleText (float p)
{
    return number (floorLinear (100.0f, p));
}

juce::String percentText (float p)
{
    return number (floorLinear (100.0f, p)) + "%";
}

juce::String bipolarPercentText (float p)
{
    return withSign (p, number (floorLinear (200.0f, p, -100.0f)) + "%");
}

juce::String offsetPercentText (float p)
{
    return withSign (p, number (floorLinear (60.0f, p, -30.0f)) + "%");
}

juce::String gainDbText (float p)
{
    // The gain knobs only boost, so the plus stands at every position, 0 dB included.
    return "+" + tenths (floorLinear (120.0f, p), "dB");
}

juce::String thresholdDbText (float p)
{
    return tenths (floorLinear (660.0f, std::pow (p, 0.7f), -600.0f), "dB");
}

juce::String combDelayText (float p)
{
    return tenths (floorLinear (150.0f, p, 100.0f), "ms");
}

juce::String haasDelayText (float p)
{
    return tenths (floorLinear (400.0f, p), "ms");
}

juce::String compAttackText (float p)
{
    return expLawTenths (995.0f, 5.0f, p, "ms");
}

juce::String compReleaseText (float p)
{
    return expLawTenths (9920.0f, 80.0f, p, "ms");
}

juce::String gateAttackText (float p)
{
    return expLawTenths (5003.0f, 5.0f, p, "ms");
}

juce::String gateReleaseText (float p)
{
    return expLawTenths (14868.0f, 150.0f, p, "ms");
}

juce::String preDelayText (float p)
{
    return expLawTenths (5006.0f, 0.0f, p, "ms");
}

juce::String delayTimeText (float p)
{
    return expLawTenths (9709.0f, 300.0f, p, "ms");
}

juce::String chorusRateText (float p)
{
    return expLawHundredths (195.6f, 10.0f, p, "Hz");
}

juce::String flangerRateText (float p)
{
    return expLawHundredths (994.0f, 7.0f, p, "Hz");
}

juce::String phaserRateText (float p)
{
    return expLawHundredths (996.9f, 5.0f, p, "Hz");
}

juce::String lfoRateText (float p)
{
    return expLawHundredths (2000.9f, 1.0f, p, "Hz");
}

juce::String freqShiftText (float p)
{
    return withSign (p, number (floorLinear (2000.0f, p, -1000.0f)) + "Hz");
}

juce::String pitchShiftText (float p)
{
    return withSign (p, tenths (floorLinear (240.0f, p, -120.0f), " st"));
}

juce::String bitDepthText (float p)
{
    const float squared = 14.0f * p * p;
    return number (std::floor (squared + 2.0f)) + "bit";
}

juce::String vowelText (float p)
{
    return clampedEntry (vowelNames, floorLinear (9.999999f, p));
}

juce::String speakerText (float p)
{
    return clampedEntry (speakerNames, floorLinear (2.9999f, p));
}

juce::String delaySyncText (float p)
{
    return entryOrEmpty (delayNoteNames, 21.0f - floorLinear (21.9999f, p));
}

juce::String lfoSyncText (float p)
{
    return entryOrEmpty (lfoNoteNames, std::trunc (26.9999f * p));
}
} // namespace kw::fxtext
