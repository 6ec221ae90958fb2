#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

// The ten modulation slots of one effect unit: per control (knob 1 to 4, then the mix) two
// slots, each a source and a depth. Parameter threads write the slots; the audio thread reads
// them once per block without a lock.
class ModDepData
{
public:
    static constexpr int numControls = 5;
    static constexpr int numSlots = 2 * numControls;

    ModDepData();
    ~ModDepData();

    static constexpr int numIds = 2 * numSlots;
    static constexpr int numRecords = 16;

    // Fills the twenty IDs of the unit (band 0 to 2 with unit 0 to 4, or band 3 for the master
    // unit): the ten depths, then the ten sources, each in slot order.
    void createParamMap (int band, int unit);

    // Takes the value when the ID is one of this record's; returns whether it was.
    bool isContain (const juce::String& id, float plainValue);

    // Takes the value of the ID at the position (0 to 19) of this record's list.
    void setValue (int position, float plainValue);

    // Where an ID belongs: record (band * 5 + unit, the master unit 15) times numIds plus its
    // position in the record's list; -1 for any other ID. The table behind it is built once per
    // process and only read afterwards.
    static int findId (const juce::String& id);

    // Depth law of a depth knob: the centre is no modulation, both ends full depth, and small
    // deflections much weaker than linear.
    static float depthFromKnob (float plainValue) noexcept;

    std::atomic<float> depth[numSlots];
    std::atomic<int> source[numSlots];
    std::atomic<bool> active[numSlots];
    // Moves on after every write of a slot (release), so a reader that saw the same count
    // before (acquire) can keep what it read then instead of reading all ten slots again.
    std::atomic<std::uint32_t> changes { 0 };
    juce::Array<juce::String> paramIds;

private:
    int record = -1;

    void updateActive (int slot) noexcept;

    JUCE_DECLARE_NON_COPYABLE (ModDepData)
};
