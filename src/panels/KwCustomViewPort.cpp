/*
 * The scrolling view does nothing when its visible area changes.
 */
#include "KwCustomViewPort.h"

void KwCustomViewPort::visibleAreaChanged (const juce::Rectangle<int>&) {}
