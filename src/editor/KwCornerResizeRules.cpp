/*
 * Turns a scale into a window size and decides which Resize menu steps fit the screen.
 */
#include "KwCornerResizeRules.h"

juce::Rectangle<int> KwCornerResizeRules::sizeAtScale (float scale)
{
    return { (int) ((float) kw::design::width * scale), (int) ((float) kw::design::height * scale) };
}

bool KwCornerResizeRules::offersStep (int step, juce::Rectangle<int> screen)
{
    // Step 0 is scale 0.5, which gives 575 by 335; it is offered even when the screen is unknown.
    if (step == 0 || screen.isEmpty())
        return true;
    const auto size = sizeAtScale (scaleOfStep (step));
    return size.getWidth() <= screen.getWidth() && size.getHeight() <= screen.getHeight();
}
