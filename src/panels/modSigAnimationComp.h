#pragma once

#include "plugin/ModSigState.h"
#include "widgets/VuVOZIR2_GuiBase.h"

#include <array>
#include <vector>

// The ten level bars over the modulation drag items: each fills its cell from the left by its
// source's current level, redrawn whenever any of the ten levels changes.
class modSigAnimationComp : public VuVOZIR2_GuiBase
{
public:
    static constexpr int numBars = ModSigState::numSignals;

    explicit modSigAnimationComp (ModSigState& state);
    ~modSigAnimationComp() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void valueChanged (juce::Value&) override;

    // Rebuilds the bars from the current levels and repaints.
    void updateDisp();

    const std::vector<juce::Path>& getBarPaths() const noexcept { return barPaths; }

private:
    juce::RectangleList<float> cells;
    std::vector<juce::Path> barPaths;
    bool barsReady = false;
    ModSigState& modSigState;
    std::array<juce::Value, numBars> levels;
    std::array<juce::Colour, numBars> barColours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (modSigAnimationComp)
};
