#pragma once

#include "widgets/VuVOZIR2_ColorTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A modulation source as something to drag: a tile in the source's colour with a four-way arrow.
// Dragging it starts a drag whose description is the source's name ("lfo1" ... "macro4")
// through the drag-and-drop container above it, so it may end on any modulation slot of the
// window. The tile's own container role is never used.
class DraggableItemBase : public juce::Component,
                          public juce::DragAndDropContainer,
                          public juce::SettableTooltipClient
{
public:
    DraggableItemBase (juce::String name, juce::Colour colour);
    ~DraggableItemBase() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    // Starts the drag once per gesture; the event's contents are not read, so a source button
    // may hand its own drag on.
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::String& getDragName() const noexcept { return name; }
    const juce::Image& getDragImage() const noexcept { return dragImage; }

private:
    juce::SharedResourcePointer<VuVOZIR2_ColorTheme> theme;
    juce::String name;
    juce::Colour colour { 0xff000000 };
    juce::Rectangle<int> area;
    juce::Rectangle<float> areaF, iconBox;
    juce::Path icon;
    juce::Image dragImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableItemBase)
};
