#pragma once

#include "KwMod2_EngineBase.h"

#include <array>
#include <atomic>
#include <cstdint>

// Turns the four macro knobs into four modulation channels: a constant while a knob rests and
// a linear glide of about 10 ms after it moves.
class KwMod2_MacroEngine : public KwMod2_EngineBase
{
public:
    static constexpr int numMacros = 4;

    // The main engine's macro values, written by its parameter routing from any thread. Declare
    // them as `MacroValues values {};` so that they start at 0.
    using MacroValues = std::array<std::atomic<float>, numMacros>;

    // The values must outlive the engine.
    explicit KwMod2_MacroEngine (const MacroValues* macroValues);
    ~KwMod2_MacroEngine() override;

    void reset() override {}
    void prepare (const juce::dsp::ProcessSpec& newSpec) override;

    using KwMod2_EngineBase::processBlock;

    // Renders numSamples samples of macro k into channel k (k < 4) of out.
    void processBlock (juce::dsp::AudioBlock<float>& out, float ppq, bool isPlaying, int numSamples) override;

    void initialize() override;
    // Audio thread, before a block: every channel stands at its knob at once, without a glide.
    void jumpToSettings() noexcept;
    void parameterChanged (const juce::String&, float) override {}

private:
    using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    std::array<LinearRamp, numMacros> ramps;

    // What a channel was last filled with while its knob rested: where, which value (as bits)
    // and over how many samples. Nothing in the engine writes those channels but this engine.
    struct Filled
    {
        const float* channel = nullptr;
        std::uint32_t bits = 0;
        int length = 0;
    };
    std::array<Filled, numMacros> filled {};
    const MacroValues* values = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwMod2_MacroEngine)
};
