/*
 * Turns a control's two modulation slots into one offset signal in channel 0 of out. Each active
 * slot's source channel is scaled by its depth and summed, and the sum is clipped to -1..1.
 * processModSig returns false when it writes nothing.
 */
#include "KwProcBase.h"

#include "ModDepData.h"

namespace
{
// The source channel a slot reads, or nullptr when the slot's source is not in the buffer.
const float* sourceChannel (const juce::dsp::AudioBlock<float>& sources, int source, int numSamples) noexcept
{
    // Sources are numbered from 1, so source 3 reads channel 2. Source 0, a number past the
    // channel count, or a buffer shorter than the block all yield nullptr.
    if (source < 1 || source > (int) sources.getNumChannels() || numSamples > (int) sources.getNumSamples())
        return nullptr;

    return sources.getChannelPointer ((size_t) (source - 1));
}
} // namespace

bool KwProcBase::processModSig (const juce::dsp::AudioBlock<float>& sources, juce::dsp::AudioBlock<float>& out,
                                const ModDepData& modDepData, int controlIndex, int numSamples) noexcept
{
    if (controlIndex < 0 || controlIndex >= ModDepData::numControls || out.getNumChannels() == 0)
        return false;

    numSamples = juce::jmin (numSamples, (int) out.getNumSamples());

    // Control k owns slots 2k and 2k+1, so control 1 uses slots 2 and 3.
    const auto slotA = 2 * controlIndex;
    const auto slotB = slotA + 1;
    const auto activeA = modDepData.active[slotA].load (std::memory_order_relaxed);
    const auto activeB = modDepData.active[slotB].load (std::memory_order_relaxed);

    if (! (activeA || activeB) || numSamples < 1)
        return false;

    auto* dst = out.getChannelPointer (0);
    bool written = false;

    for (const auto slot : { slotA, slotB })
    {
        if (! modDepData.active[slot].load (std::memory_order_relaxed))
            continue;

        const auto depth = modDepData.depth[slot].load (std::memory_order_relaxed);
        const auto* src = sourceChannel (sources, modDepData.source[slot].load (std::memory_order_relaxed), numSamples);

        // A slot whose source has no signal contributes nothing, rather than stale offsets.
        if (src == nullptr)
        {
            if (! written)
                juce::FloatVectorOperations::clear (dst, numSamples);
        }
        else if (! written)
        {
            juce::FloatVectorOperations::multiply (dst, src, depth, numSamples);
        }
        else
        {
            juce::FloatVectorOperations::addWithMultiply (dst, src, depth, numSamples);
        }

        // Set for a missing source too, so a later slot adds onto the cleared zeros.
        written = true;
    }

    // Two slots at depth 0.8 reading 1.0 sum to 1.6, which is clipped to 1.0.
    juce::FloatVectorOperations::clip (dst, dst, -1.0f, 1.0f, numSamples);
    return true;
}
