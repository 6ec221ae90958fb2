/*
 * Turns a plain parameter value into display text. Each rule maps v by a linear or exponential
 * law, floors the result to its shown precision, and formats it through num with its unit.
 */
#include "ParamTextRules.h"

#include <cmath>
#include <sstream>

namespace kw::paramtext
{
juce::String num (double x)
{
    // A default-formatted stream gives six significant digits without trailing zeros.
    std::ostringstream out;
    out << x;
    return juce::String (out.str());
}

static juce::String frequencyText (float v, float logMin, float logSpan)
{
    // Frequencies below 20 Hz show as 20 Hz, and the text floors to one decimal.
    const float f = std::max (std::exp (logMin + logSpan * v), 20.0f);
    return num (std::floor (10.0f * f) * 0.1f) + "Hz";
}

juce::String emptyText (float, int)
{
    return {};
}

juce::String gainDbText (float v, int)
{
    const auto text = num (std::floor (320.0f * v - 160.0f) * 0.1f) + "dB";
    // Only values above 0.5 get a plus sign: 0.5 gives 0dB, 1 gives +16dB and 0 gives -16dB.
    return v > 0.5f ? "+" + text : text;
}

juce::String positiveGainDbText (float v, int)
{
    return "+" + num (std::floor (160.0f * v) * 0.1f) + "dB";
}

juce::String widthPercentText (float v, int)
{
    return num (std::floor (200.0f * v)) + "%";
}

juce::String panText (float v, int)
{
    // v = 0.75 gives R : 50; only exactly 0.5 shows C.
    if (v > 0.5f)
        return "R : " + num (std::floor ((v - 0.5f) * 200.0f));
    if (v < 0.5f)
        return "L : " + num (std::floor ((0.5f - v) * 200.0f));
    return "C";
}

juce::String percentText (float v, int)
{
    return num (std::floor (100.0f * v)) + "%";
}

juce::String bipolarPercentText (float v, int)
{
    const auto text = num (std::floor (200.0f * v - 100.0f)) + "%";
    return v > 0.5f ? "+" + text : text;
}

juce::String plainNumberText (float v, int)
{
    return num (std::floor (100.0f * v));
}

// Exponents are ln of the range ends: ln 25 / ln 20, ln 220 / ln 25, ln 1500 / ln(16000/1500).
juce::String eqLowFreqText (float v, int)
{
    // From v = 0 to 1, the three bands span 25–500 Hz, 220–5500 Hz and 1500–16000 Hz.
    return frequencyText (v, 3.218876f, 2.9957323f);
}

juce::String eqMidFreqText (float v, int)
{
    return frequencyText (v, 5.3936276f, 3.2188773f);
}

juce::String eqHighFreqText (float v, int)
{
    return frequencyText (v, 7.3132205f, 2.367124f);
}

juce::String lfoUnitRateText (float v, int)
{
    // ln 0.01 to ln 20: 0.01 Hz to 20 Hz.
    const float f = std::exp (-4.6051702f + 7.6009026f * v);
    return num (std::floor (1000.0f * f) * 0.001f) + "Hz";
}

juce::String envAttackText (float v, int)
{
    // The same rational exp approximation the envelope follower runs, so text and sound agree.
    const float x = 2.9957323f * v;
    const float e = (1680.0f + x * (840.0f + x * (180.0f + x * (20.0f + x))))
                    / (1680.0f + x * (-840.0f + x * (180.0f + x * (-20.0f + x))));
    // e approximates 20^v, so v = 0 gives 1 and 0.01 s, and v = 1 gives about 20 and 0.25 s; the
    // text floors to tenths of a millisecond.
    const float seconds = (e - 1.0f) / 19.0f * 0.24009998f + 0.01f;
    return num (std::floor (seconds * 1000.0f * 10.0f) * 0.1f) + "ms";
}
} // namespace kw::paramtext
