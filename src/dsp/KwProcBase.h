#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

// Common base of the effect unit and of the effect nodes.
class KwProcBase : public juce::dsp::ProcessorBase
{
public:
    // One modulation slot as read for a block.
    struct ModSlot
    {
        int source = 0;
        float depth = 0.0f;
        bool active = false;
    };

    // The modulated controls of a unit: knob 1 to 4, then the mix.
    static constexpr int numModControls = 5;

    // The ten slots of a unit (two per control, knob 1 to 4, then the mix), read once.
    using ModSlots = std::array<ModSlot, 10>;

    // Renders the modulation offset of one control (0 to 3 for knob 1 to 4, 4 for the mix) into
    // channel 0 of `out`: per sample the sum of source signal x depth over the control's active
    // slots, clipped to [-1, 1]. Returns false, leaving `out` untouched, when neither slot is active.
    // The slots are read from the live record of a unit (ModDepData: atomic arrays active, depth
    // and source, two slots per control); only the control's own two slots are read.
    template <typename SlotRecord>
    static bool processModSig (const juce::dsp::AudioBlock<float>& sources, juce::dsp::AudioBlock<float>& out,
                               const SlotRecord& record, int controlIndex, int numSamples) noexcept
    {
        if (controlIndex < 0 || controlIndex >= numModControls)
            return false;

        ModSlots slots;

        for (const auto slot : { 2 * controlIndex, 2 * controlIndex + 1 })
        {
            slots[(size_t) slot].active = record.active[slot].load (std::memory_order_relaxed);
            slots[(size_t) slot].depth = record.depth[slot].load (std::memory_order_relaxed);
            slots[(size_t) slot].source = record.source[slot].load (std::memory_order_relaxed);
        }

        return processModSig (sources, out, slots, controlIndex, numSamples);
    }
    // The same from slots read beforehand.
    static bool processModSig (const juce::dsp::AudioBlock<float>& sources, juce::dsp::AudioBlock<float>& out,
                               const ModSlots& slots, int controlIndex, int numSamples) noexcept;
};
