#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

class ModDepData;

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

    // The ten slots of a unit (two per control, knob 1 to 4, then the mix), read once.
    using ModSlots = std::array<ModSlot, 10>;

    // Renders the modulation offset of one control (0 to 3 for knob 1 to 4, 4 for the mix) into
    // channel 0 of `out`: per sample the sum of source signal x depth over the control's active
    // slots, clipped to [-1, 1]. Returns false, leaving `out` untouched, when neither slot is active.
    static bool processModSig (const juce::dsp::AudioBlock<float>& sources, juce::dsp::AudioBlock<float>& out,
                               const ModDepData& modDepData, int controlIndex, int numSamples) noexcept;
    // The same from slots read beforehand.
    static bool processModSig (const juce::dsp::AudioBlock<float>& sources, juce::dsp::AudioBlock<float>& out,
                               const ModSlots& slots, int controlIndex, int numSamples) noexcept;
};
