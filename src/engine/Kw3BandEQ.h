#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

// The master equaliser: a low shelf, a peak and a high shelf in series. The engine owns the value
// record and writes it from whatever thread changes a parameter; the equaliser reads every field
// once per block on the audio thread. prepare() runs with the engine's preparation; process()
// runs on every block, switched on or off: off and settled, the block passes bit for bit, and
// the switch itself crossfades between the filtered and the dry signal over 50 ms.
class Kw3BandEQ : public juce::dsp::ProcessorBase
{
public:
    enum Band
    {
        lowBand = 0,
        midBand,
        highBand,
        numBands
    };

    struct Values
    {
        // Plain parameter values 0 to 1, in the order of the engine's equaliser ID list.
        std::atomic<float> lowFreq { 0.5f };
        std::atomic<float> lowGain { 0.5f };
        std::atomic<float> midFreq { 0.5f };
        std::atomic<float> midGain { 0.5f };
        std::atomic<float> highFreq { 0.5f };
        std::atomic<float> highGain { 0.5f };
        std::atomic<bool> on { false };

        // Stores a parameter by its position in the equaliser ID list: 0 to 5 the band values,
        // 6 the switch (on while the value is above 0). Other positions are ignored.
        void set (int position, float plainValue) noexcept;
    };

    explicit Kw3BandEQ (const Values& valuesToRead);
    ~Kw3BandEQ() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;
    // Audio thread, before a block: every band and the switch stand at the record's values at
    // once, without a glide or a crossfade.
    void jumpToSettings() noexcept;

    // Frequency of a band from its plain value, for the prepared sample rate.
    float bandFrequency (int band, float plainValue) const noexcept;
    // -16 to +16 dB over the plain range, 0.5 giving 0 dB.
    static float gainFactor (float plainValue) noexcept;
    // The six unnormalised biquad coefficients b0, b1, b2, a0, a1, a2 of a band.
    static std::array<float, 6> bandCoefficients (int band, float frequency, float gain, float sampleRate) noexcept;

    const juce::dsp::IIR::Coefficients<float>& getBandCoefficients (int band) const noexcept;
    int getGlideSteps() const noexcept { return glideSteps; }
    int getSwitchFadeSamples() const noexcept { return switchFadeSamples; }
    // True while the filters shape the output: on, or still fading between on and off.
    bool isActive() const noexcept { return active; }

private:
    using BandFilter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>,
                                                      juce::dsp::IIR::Coefficients<float>>;
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void updateBand (int band, float freqValue, float gainValue) noexcept;
    void writeCoefficients (int band, float freqValue, float gainValue) noexcept;
    void runFilters (juce::dsp::AudioBlock<float> block, bool bypassed) noexcept;
    void crossfade (juce::dsp::AudioBlock<float> block) noexcept;

    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    bool active = false;

    // Low shelf, peak, high shelf, run in this order; each shares one coefficient set between
    // the filters of all channels. While the switch is settled off they do not run; switched
    // on again, they start from zero under the crossfade.
    std::array<BandFilter, numBands> bandFilters;

    std::array<Ramp, numBands> gainRamps;
    std::array<Ramp, numBands> freqRamps;
    // Weight of the filtered signal in the output; 1 filtered, 0 unfiltered.
    Ramp onOffGain;

    std::array<std::array<float, 2>, numBands> freqRanges { { { { 25.0f, 500.0f } },
                                                               { { 220.0f, 5500.0f } },
                                                               { { 1500.0f, 16000.0f } } } };
    float nyquistLimit = 0.499f * 44100.0f;

    int glideSteps = 0;
    int switchFadeSamples = 0;

    // Work storage for the switch crossfade, sized in prepare.
    juce::AudioBuffer<float> dryBuffer;
    juce::HeapBlock<float> fadeGains;

    const Values* values;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Kw3BandEQ)
};
