/*
 * Drives four linear ramps, one per macro, from atomic knob values that it only reads. prepare
 * sets the glide length and drops every fill record, and jumpToSettings snaps each ramp to its
 * knob. Each processBlock retargets all ramps first. It then writes, per channel, either the glide
 * sample by sample or a constant fill, and the fill is skipped when the channel's record already
 * covers the block.
 */
#include "KwMod2_MacroEngine.h"

#include <cstring>

KwMod2_MacroEngine::KwMod2_MacroEngine (const MacroValues* macroValues)
    : values (macroValues)
{
    initialize();
}

KwMod2_MacroEngine::~KwMod2_MacroEngine() = default;

void KwMod2_MacroEngine::initialize()
{
    for (auto& ramp : ramps)
        ramp.setCurrentAndTargetValue (0.0f);
}

void KwMod2_MacroEngine::jumpToSettings() noexcept
{
    if (values == nullptr)
        return;

    for (int k = 0; k < numMacros; ++k)
        ramps[(size_t) k].setCurrentAndTargetValue ((*values)[(size_t) k].load());
}

void KwMod2_MacroEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    // 10 ms with the single-precision 0.01 against the double rate: 479 steps at 48 kHz.
    const auto steps = (int) std::floor (spec.sampleRate * 0.01f);

    for (auto& ramp : ramps)
        ramp.reset (steps);

    // With every record dropped, the first block after prepare fills each resting channel again,
    // whatever the buffers held before.
    filled.fill ({});
    reset();
}

void KwMod2_MacroEngine::processBlock (juce::dsp::AudioBlock<float>& out, float, bool, int numSamples)
{
    const auto n = std::min (numSamples, (int) out.getNumSamples());
    const auto numChannels = std::min (numMacros, (int) out.getNumChannels());

    if (values == nullptr)
        return;

    // Targets are taken before the empty-block return, so a zero-length block still picks up knob
    // moves.
    for (int k = 0; k < numMacros; ++k)
        ramps[(size_t) k].setTargetValue ((*values)[(size_t) k].load());

    if (n <= 0)
        return;

    for (int k = 0; k < numChannels; ++k)
    {
        auto& ramp = ramps[(size_t) k];
        auto* channel = out.getChannelPointer ((size_t) k);

        auto& known = filled[(size_t) k];

        if (ramp.isSmoothing())
        {
            for (int i = 0; i < n; ++i)
                channel[i] = ramp.getNextValue();

            // The channel now holds ramp values rather than a constant, so the next resting block
            // must refill it.
            known = {};
        }
        else
        {
            // A resting knob's channel already holds its value from an earlier block: the same
            // bits over at least as many samples are left as they are.
            const auto value = ramp.getTargetValue();
            std::uint32_t bits;
            std::memcpy (&bits, &value, sizeof (bits));

            // A record of 512 samples covers a later 256-sample block and keeps its length. A
            // 1024-sample block refills and records 1024.
            if (known.channel != channel || known.bits != bits || known.length < n)
            {
                juce::FloatVectorOperations::fill (channel, value, n);
                known = { channel, bits, n };
            }
        }
    }
}
