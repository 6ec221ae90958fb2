#include "Kw3BandEQ.h"

#include <cmath>

namespace
{
constexpr float shelfQ = 0.71f;
constexpr float peakQ = 0.73f;
constexpr float lowestFrequency = 20.0f;
// Band glides advance once per block and last this many seconds' worth of blocks.
constexpr float glideSecondsPerStep = 0.0004f;
// Length of the crossfade between the filtered and the unfiltered signal when the switch moves.
constexpr float switchFadeSeconds = 0.05f;

// Parameter values outside 0 to 1 (or NaN) would send the frequency law off to infinity.
float clampPlain (float x) noexcept
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}
} // namespace

void Kw3BandEQ::Values::set (int position, float plainValue) noexcept
{
    switch (position)
    {
        case 0: lowFreq.exchange (plainValue); break;
        case 1: lowGain.exchange (plainValue); break;
        case 2: midFreq.exchange (plainValue); break;
        case 3: midGain.exchange (plainValue); break;
        case 4: highFreq.exchange (plainValue); break;
        case 5: highGain.exchange (plainValue); break;
        case 6: on.exchange (plainValue > 0.0f); break;
        default: break;
    }
}

Kw3BandEQ::Kw3BandEQ (const Values& valuesToRead) : values (&valuesToRead)
{
    // A fresh coefficient set is all zeros, which would silence the first filtered block;
    // start every band flat instead.
    for (auto& filter : bandFilters)
        *filter.state = std::array<float, 6> { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };

    for (auto& ramp : gainRamps)
        ramp.setCurrentAndTargetValue (0.5f);
    for (auto& ramp : freqRamps)
        ramp.setCurrentAndTargetValue (0.5f);

    onOffGain.setCurrentAndTargetValue (0.0f);
}

Kw3BandEQ::~Kw3BandEQ() = default;

void Kw3BandEQ::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto sampleRate = (float) spec.sampleRate;

    nyquistLimit = 0.499f * sampleRate;
    freqRanges[highBand][1] = juce::jmin (nyquistLimit, 20000.0f);

    for (auto& filter : bandFilters)
        filter.prepare (spec);

    glideSteps = (int) std::floor (glideSecondsPerStep * sampleRate);
    switchFadeSamples = (int) std::floor (switchFadeSeconds * sampleRate);

    // Start from the record as it stands, with coefficients for this sample rate, so that no
    // glide is needed to make the filters valid.
    const std::array<float, numBands> freqValues { values->lowFreq.load(), values->midFreq.load(),
                                                   values->highFreq.load() };
    const std::array<float, numBands> gainValues { values->lowGain.load(), values->midGain.load(),
                                                   values->highGain.load() };

    for (int band = 0; band < numBands; ++band)
    {
        freqRamps[(size_t) band].reset (glideSteps);
        freqRamps[(size_t) band].setCurrentAndTargetValue (freqValues[(size_t) band]);
        gainRamps[(size_t) band].reset (glideSteps);
        gainRamps[(size_t) band].setCurrentAndTargetValue (gainValues[(size_t) band]);
        writeCoefficients (band, freqValues[(size_t) band], gainValues[(size_t) band]);
    }

    const bool on = values->on.load();
    onOffGain.reset (switchFadeSamples);
    onOffGain.setCurrentAndTargetValue (on ? 1.0f : 0.0f);
    active = on;

    const int maxBlock = juce::jmax (1, (int) spec.maximumBlockSize);
    dryBuffer.setSize (juce::jmax (1, (int) spec.numChannels), maxBlock);
    dryBuffer.clear();
    fadeGains.allocate ((size_t) maxBlock, true);

    reset();
}

void Kw3BandEQ::reset()
{
    for (auto& filter : bandFilters)
        filter.reset();
}

void Kw3BandEQ::jumpToSettings() noexcept
{
    const std::array<float, numBands> freqValues { values->lowFreq.load(), values->midFreq.load(),
                                                   values->highFreq.load() };
    const std::array<float, numBands> gainValues { values->lowGain.load(), values->midGain.load(),
                                                   values->highGain.load() };

    for (int band = 0; band < numBands; ++band)
    {
        freqRamps[(size_t) band].setCurrentAndTargetValue (freqValues[(size_t) band]);
        gainRamps[(size_t) band].setCurrentAndTargetValue (gainValues[(size_t) band]);
        writeCoefficients (band, freqValues[(size_t) band], gainValues[(size_t) band]);
    }

    const bool on = values->on.load();
    onOffGain.setCurrentAndTargetValue (on ? 1.0f : 0.0f);
    // Settled off, the filters stand still and start from zero when switched on again.
    if (active && ! on)
        reset();
    active = on;
}

float Kw3BandEQ::bandFrequency (int band, float plainValue) const noexcept
{
    const auto& range = freqRanges[(size_t) juce::jlimit (0, numBands - 1, band)];
    const auto logLow = std::log (range[0]);
    const auto logHigh = std::log (range[1]);
    const auto hz = std::exp (logLow + (logHigh - logLow) * clampPlain (plainValue));
    // At low sample rates the fixed ranges reach past Nyquist, where the filters turn unstable;
    // every band stops where the high band's top does.
    return juce::jmin (juce::jmax (hz, lowestFrequency), nyquistLimit);
}

float Kw3BandEQ::gainFactor (float plainValue) noexcept
{
    const auto dB = 32.0f * clampPlain (plainValue) - 16.0f;
    return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}

std::array<float, 6> Kw3BandEQ::bandCoefficients (int band, float frequency, float gain, float sampleRate) noexcept
{
    const auto A = std::sqrt (juce::jmax (gain, 0.0f));
    const auto w = juce::MathConstants<float>::twoPi * juce::jmax (frequency, lowestFrequency) / sampleRate;
    const auto c = std::cos (w);
    const auto s = std::sin (w);

    if (band == midBand)
    {
        const auto alpha = s / (2.0f * peakQ);
        return { 1.0f + alpha * A, -2.0f * c, 1.0f - alpha * A, 1.0f + alpha / A, -2.0f * c, 1.0f - alpha / A };
    }

    const auto beta = std::sqrt (A) * s / shelfQ;

    if (band == lowBand)
        return { A * ((A + 1.0f) - (A - 1.0f) * c + beta),
                 2.0f * A * ((A - 1.0f) - (A + 1.0f) * c),
                 A * ((A + 1.0f) - (A - 1.0f) * c - beta),
                 (A + 1.0f) + (A - 1.0f) * c + beta,
                 -2.0f * ((A - 1.0f) + (A + 1.0f) * c),
                 (A + 1.0f) + (A - 1.0f) * c - beta };

    return { A * ((A + 1.0f) + (A - 1.0f) * c + beta),
             -2.0f * A * ((A - 1.0f) + (A + 1.0f) * c),
             A * ((A + 1.0f) + (A - 1.0f) * c - beta),
             (A + 1.0f) - (A - 1.0f) * c + beta,
             2.0f * ((A - 1.0f) - (A + 1.0f) * c),
             (A + 1.0f) - (A - 1.0f) * c - beta };
}

const juce::dsp::IIR::Coefficients<float>& Kw3BandEQ::getBandCoefficients (int band) const noexcept
{
    return *bandFilters[(size_t) juce::jlimit (0, numBands - 1, band)].state;
}

void Kw3BandEQ::writeCoefficients (int band, float freqValue, float gainValue) noexcept
{
    // Assigning six values reuses the set's storage, so this is safe on the audio thread.
    *bandFilters[(size_t) band].state =
        bandCoefficients (band, bandFrequency (band, freqValue), gainFactor (gainValue), (float) spec.sampleRate);
}

void Kw3BandEQ::updateBand (int band, float freqValue, float gainValue) noexcept
{
    auto& freqRamp = freqRamps[(size_t) band];
    auto& gainRamp = gainRamps[(size_t) band];
    freqRamp.setTargetValue (freqValue);
    gainRamp.setTargetValue (gainValue);

    if (! freqRamp.isSmoothing() && ! gainRamp.isSmoothing())
        return;

    // One step per block: the glide lasts its step count in blocks, whatever the block size.
    const auto freq = freqRamp.getNextValue();
    const auto gain = gainRamp.getNextValue();
    writeCoefficients (band, freq, gain);
}

void Kw3BandEQ::runFilters (juce::dsp::AudioBlock<float> block, bool bypassed) noexcept
{
    for (size_t band = 0; band < (size_t) numBands; ++band)
    {
        juce::dsp::ProcessContextReplacing<float> bandContext (block);
        bandContext.isBypassed = bypassed;
        bandFilters[band].process (bandContext);
    }
}

void Kw3BandEQ::crossfade (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();
    const auto chunkLength = (size_t) dryBuffer.getNumSamples();

    for (size_t start = 0; start < numSamples; start += chunkLength)
    {
        const auto length = juce::jmin (chunkLength, numSamples - start);
        auto chunk = block.getSubBlock (start, length);

        for (size_t ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::copy (dryBuffer.getWritePointer ((int) ch), chunk.getChannelPointer (ch),
                                               (int) length);

        runFilters (chunk, false);

        for (size_t i = 0; i < length; ++i)
            fadeGains[i] = onOffGain.getNextValue();

        // Both signals stay present through the fade, so nothing drops out; a weight of exactly
        // 0 or 1 gives back one of them bit for bit.
        const auto* weights = fadeGains.get();
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto* out = chunk.getChannelPointer (ch);
            const auto* dry = dryBuffer.getReadPointer ((int) ch);
            for (size_t i = 0; i < length; ++i)
                out[i] = out[i] * weights[i] + dry[i] * (1.0f - weights[i]);
        }
    }
}

void Kw3BandEQ::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& outBlock = context.getOutputBlock();
    // Only the prepared channels have filters; nothing is filtered before the first preparation.
    const auto numChannels = juce::jmin (outBlock.getNumChannels(), (size_t) spec.numChannels,
                                         (size_t) dryBuffer.getNumChannels());
    if (numChannels == 0 || outBlock.getNumSamples() == 0)
        return;

    auto block = outBlock.getSubsetChannelBlock (0, numChannels);

    updateBand (lowBand, values->lowFreq.load(), values->lowGain.load());
    updateBand (midBand, values->midFreq.load(), values->midGain.load());
    updateBand (highBand, values->highFreq.load(), values->highGain.load());

    const bool on = values->on.load();
    onOffGain.setTargetValue (on ? 1.0f : 0.0f);
    if (on)
        active = true;

    if (context.isBypassed)
    {
        runFilters (block, true);
        return;
    }

    if (onOffGain.isSmoothing())
    {
        crossfade (block);
        return;
    }

    if (on)
    {
        runFilters (block, false);
        return;
    }

    if (active)
    {
        // Settled off: the states still carry the filtered signal. They start again from zero
        // when the switch comes back on, where the 50 ms crossfade covers their first samples.
        reset();
        active = false;
    }

    // Off and settled, the block passes untouched and the filters do not run.
}
