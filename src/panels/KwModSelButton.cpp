/*
 * Lets a source button pass a drag on to the matching drag item of the enclosing modulation panel,
 * after the button's own drag handling runs.
 */
#include "KwModSelButton.h"

#include "DraggableItemBase.h"
#include "VuVOZIR2_ModUnit_MainPanel.h"

int KwModSelButton::dragItemIndexAt (int x) const noexcept
{
    if (index != macroToggleIndex)
        return index;

    // The toggle lies under the four macro items; each quarter drags the macro above it.
    const auto w = (float) getWidth();
    // Example with a width of 200: x below 50 picks 6, below 100 picks 7, below 150 picks 8, and
    // anything else picks 9.
    if (x < (int) (0.25f * w))
        return 6;
    if (x < (int) (0.5f * w))
        return 7;
    if (x < (int) (0.75f * w))
        return 8;
    return 9;
}

void KwModSelButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDrag (e);

    const auto downTime = e.mouseDownTime.toMilliseconds();
    // Ignores events with no press time and drags within 10 ms of the press, so a quick click
    // stays a click.
    if (downTime <= 0 || e.eventTime.toMilliseconds() - downTime <= 10)
        return;

    const auto i = dragItemIndexAt (e.x);
    auto* section = findParentComponentOfClass<VuVOZIR2_ModUnit_MainPanel>();
    // Indexes beyond the panel's drag items are ignored.
    if (section == nullptr || i >= section->getNumDragItems())
        return;

    section->getDragItem (i).mouseDrag (e);
}
