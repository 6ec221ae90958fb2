#pragma once

#include "plugin/ModSigState.h"
#include "widgets/VuVOZIR2_GuiBase.h"

#include <array>
#include <vector>

// The ten level bars over the modulation drag items: each fills its cell from the left by its
// source's current level. They take the levels at each display tick of their state, with the
// other displays; new levels repaint only the bars whose edge moved far enough to change a
// pixel, and of each only the strip between its old and its new edge.
class modSigAnimationComp : public VuVOZIR2_GuiBase,
                            private ModSigState::TickListener
{
public:
    static constexpr int numBars = ModSigState::numSignals;

    explicit modSigAnimationComp (ModSigState& state);
    ~modSigAnimationComp() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Rebuilds the bars from the current levels and repaints what they changed.
    void updateDisp();

    // The area the last update asked to repaint (empty when no bar moved visibly).
    juce::Rectangle<int> getLastRepaintArea() const noexcept { return lastRepaintArea; }

private:
    void modDisplayTick() override { updateDisp(); }

    // A bar's edge is drawn anti-aliased in 256 steps per pixel: a smaller move changes nothing.
    static constexpr float visibleEdgeMove = 1.0f / 256.0f;

    // Cell i, empty when there is none.
    juce::Rectangle<float> cellAt (int i) const;
    // The width bar i has at the current level of its source.
    float barWidthFor (int i) const;

    juce::RectangleList<float> cells;
    std::vector<juce::Path> barPaths;
    std::array<float, numBars> barWidths {};
    juce::Rectangle<int> lastRepaintArea;
    bool barsReady = false;
    ModSigState& modSigState;
    std::array<juce::Value, numBars> levels;
    std::array<juce::Colour, numBars> barColours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (modSigAnimationComp)
};
