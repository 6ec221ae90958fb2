/*
 * Builds one control's modulation offset from its two slots. The first slot that takes part writes
 * the channel outright and the second adds onto it, so the output needs no clearing beforehand.
 */
#include "KwProcBase.h"

namespace
{
// The source channel a slot reads, or nullptr when the slot's source is not in the buffer.
const float* sourceChannel (const juce::dsp::AudioBlock<float>& sources, int source, int numSamples) noexcept
{
    // Sources are numbered from 1; a source of 0, a number past the channel count, or a buffer
    // shorter than the block gives no channel.
    if (source < 1 || source > (int) sources.getNumChannels() || numSamples > (int) sources.getNumSamples())
        return nullptr;

    return sources.getChannelPointer ((size_t) (source - 1));
}
} // namespace

bool KwProcBase::processModSig (const juce::dsp::AudioBlock<float>& sources, juce::dsp::AudioBlock<float>& out,
                                const ModSlots& slots, int controlIndex, int numSamples) noexcept
{
    if (controlIndex < 0 || controlIndex >= numModControls || out.getNumChannels() == 0)
        return false;

    numSamples = juce::jmin (numSamples, (int) out.getNumSamples());

    const auto& slotA = slots[(size_t) (2 * controlIndex)];
    const auto& slotB = slots[(size_t) (2 * controlIndex + 1)];

    if (! (slotA.active || slotB.active) || numSamples < 1)
        return false;

    auto* dst = out.getChannelPointer (0);
    bool written = false;

    // Example: slot A at depth 0.5 on a source at 0.8 writes 0.4; slot B at depth 1 on a source at
    // 0.9 adds 0.9, and the clip below turns 1.3 into 1.
    for (const auto* slot : { &slotA, &slotB })
    {
        if (! slot->active)
            continue;

        const auto* src = sourceChannel (sources, slot->source, numSamples);

        // A slot whose source has no signal contributes nothing, rather than stale offsets.
        if (src == nullptr)
        {
            // Cleared only while nothing is written yet, so a sourceless second slot leaves the
            // first slot's product alone.
            if (! written)
                juce::FloatVectorOperations::clear (dst, numSamples);
        }
        else if (! written)
        {
            juce::FloatVectorOperations::multiply (dst, src, slot->depth, numSamples);
        }
        else
        {
            juce::FloatVectorOperations::addWithMultiply (dst, src, slot->depth, numSamples);
        }

        written = true;
    }

    juce::FloatVectorOperations::clip (dst, dst, -1.0f, 1.0f, numSamples);
    return true;
}
