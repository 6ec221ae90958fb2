/*
 * Keeps the value as a plain, range-scaled atomic float and converts to the host's 0..1 scale on
 * each read. Writes clamp the normalised value, map it through the range and snap it, then tell
 * the set observer, if one is set, of the parameter's index; text is made from the plain value,
 * and typed text is read back as a plain number.
 */
#include "KwParameter.h"

#include <cmath>

KwParameter::KwParameter (const juce::ParameterID& id, const juce::String& parameterName,
                          const juce::NormalisableRange<float>& r, float defaultValue, const TextFunction& text, bool isMeta)
    : juce::RangedAudioParameter (id, parameterName, juce::AudioProcessorParameterWithIDAttributes().withMeta (isMeta)),
      range (r),
      plainDefault (r.snapToLegalValue (defaultValue)),
      valueToText (text),
      plainValue (plainDefault)
{
}

float KwParameter::getValue() const
{
    return range.convertTo0to1 (plainValue.load());
}

void KwParameter::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;

    // Clamping comes first so a value past 0..1 lands on an end of the range: for a range of 0 to
    // 10 in steps of 1, 1.3 becomes 10, and 0.26 maps to 2.6 and snaps to 3.
    plainValue.store (range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newValue))));
    if (auto* observer = setObserver.load())
        observer->parameterValueSet (getParameterIndex());
}

float KwParameter::getDefaultValue() const
{
    return range.convertTo0to1 (plainDefault);
}

juce::String KwParameter::getText (float normalisedValue, int maximumLength) const
{
    const float plain = range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalisedValue));
    return valueToText != nullptr ? valueToText (plain, maximumLength) : juce::String (plain);
}

float KwParameter::getValueForText (const juce::String& text) const
{
    // Typed text is read as a plain number.
    return range.convertTo0to1 (juce::jlimit (range.start, range.end, text.getFloatValue()));
}
