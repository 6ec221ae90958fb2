/*
 * Draws a modulation source's tile and, when it is dragged, starts a drag-and-drop that carries
 * the source's name through the drag container of the window above the tile. The drag image is a
 * faded snapshot of the tile. Hovering repaints the tile in a darker shade, and resized rebuilds
 * the arrow icon scaled to the tile.
 */
#include "DraggableItemBase.h"

#include "lookandfeel/KwUncoveredRepaint.h"
#include "resources/KwIcons.h"

DraggableItemBase::DraggableItemBase (juce::String itemName, juce::Colour itemColour)
    : name (std::move (itemName)), colour (itemColour)
{
    setTooltip ("Drag&Drop Item  :  you can drag&drop this to mod depth knob for modulation assign");
}

DraggableItemBase::~DraggableItemBase() = default;

void DraggableItemBase::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void DraggableItemBase::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void DraggableItemBase::mouseDown (const juce::MouseEvent&) {}

void DraggableItemBase::mouseDrag (const juce::MouseEvent&)
{
    // The tile is a container itself; the drag must run through the one of the window above it.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (getParentComponent());
    // Stops when there is no container above, or when a drag is already running, so repeated
    // mouseDrag calls within one gesture start only one drag.
    if (container == nullptr || container->isDragAndDropActive())
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    // The snapshot leaves out 10% of the width on each side and one pixel at the top and bottom;
    // for a 50 by 30 tile the inset is 5 and the shot is (5, 1, 40, 28).
    const auto inset = (int) (0.1f * (float) w);
    const auto shot = juce::Rectangle<int> (inset, 1, juce::jmax (0, w - 2 * inset), juce::jmax (0, h - 2))
                          .getIntersection (getLocalBounds());
    if (shot.isEmpty())
        return;

    auto image = createComponentSnapshot (shot, true, 1.0f).convertedToFormat (juce::Image::ARGB);
    if (image.isNull())
        return;

    // At 60% alpha the slot under the pointer shows through; the result is kept in dragImage so
    // that getDragImage returns the image in use.
    image.multiplyAllAlphas (0.6f);
    dragImage = image;
    KwUncoveredRepaint::dragWithoutTrace (
        [&] { container->startDragging (juce::var (name), this, juce::ScaledImage (dragImage, 1.0), true); });
}

void DraggableItemBase::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (1));
    g.setColour (isMouseOverOrDragging() ? colour.darker (0.3f) : colour);
    g.fillRect (area);

    if (! icon.isEmpty())
    {
        g.setColour (theme->getColour (1));
        g.fillPath (icon);
    }
}

void DraggableItemBase::resized()
{
    area = getLocalBounds();
    areaF = area.toFloat();
    iconBox = areaF;
    // The icon is loaded fresh on each resize, so the scale-to-fit transform applies to the raw
    // path and not on top of the previous size's transform.
    icon = KwIcons::dragIconSvgData.load();
    if (! iconBox.isEmpty() && ! icon.getBounds().isEmpty())
        icon.applyTransform (icon.getTransformToScaleToFit (iconBox, true, juce::Justification::centred));
}
