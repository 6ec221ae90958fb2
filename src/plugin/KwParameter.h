#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// A linear float parameter of the store that never takes a non-finite value: a host or a
// stored state that sends NaN or infinity leaves the parameter where it was, and values
// outside 0..1 are clamped before they reach the range.
// The range and the text rule are the parameter table's own, which lives as long as the
// library: an instance has 613 parameters, and copies of both would make every one of them
// twice the size, memory that each new instance must first touch.
class KwParameter final : public juce::RangedAudioParameter
{
public:
    using TextFunction = std::function<juce::String (float, int)>;

    KwParameter (const juce::ParameterID& id, const juce::String& name, const juce::NormalisableRange<float>& range,
                 float plainDefault, const TextFunction& valueToText, bool isMeta);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    float getPlainValue() const { return plainValue.load(); }

    // Told of each value the parameter stores, before its listeners hear of it and while none of
    // their locks is held. A rule that moves other parameters in answer belongs here: run from a
    // listener, it would take another parameter's listener lock inside this one's, and a thread
    // moving that other parameter takes the two the other way round.
    class SetObserver
    {
    public:
        virtual void parameterValueSet (int parameterIndex) = 0;

    protected:
        ~SetObserver() = default;
    };
    void setSetObserver (SetObserver* observer) noexcept { setObserver.store (observer); }

private:
    const juce::NormalisableRange<float>& range;
    const float plainDefault;
    const TextFunction& valueToText;
    std::atomic<float> plainValue;
    std::atomic<SetObserver*> setObserver { nullptr };
};
