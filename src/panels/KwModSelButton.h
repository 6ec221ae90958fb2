#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A source button of the modulation section. Held for more than 10 ms and moved, it hands the
// drag to the source's drag item (the "Macro" toggle to the macro of the quarter it was pressed
// in), so a source can be dragged straight from its button; a plain click still clicks.
class KwModSelButton : public juce::TextButton
{
public:
    static constexpr int macroToggleIndex = 6;

    KwModSelButton() = default;

    void mouseDrag (const juce::MouseEvent&) override;

    // Which drag item a drag from this button at x picks.
    int dragItemIndexAt (int x) const noexcept;

    int index = 0;
};
