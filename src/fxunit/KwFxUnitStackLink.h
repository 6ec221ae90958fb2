#pragma once

#include <juce_core/juce_core.h>

#include <array>

// What an effect-unit panel needs of the band's stack of unit panels that holds it: the band,
// the unit order from the top, the drag names of the band's units by unit index, and a way to
// have the band column laid out again. The stack implements it; a unit panel finds it up its
// parent chain, so reordering and minimising need nothing else of the band panels.
class KwFxUnitStackLink
{
public:
    virtual ~KwFxUnitStackLink() = default;

    virtual int getStackBand() const = 0;
    virtual std::array<int, 5> getUnitOrder() const = 0;
    virtual void setUnitOrder (const std::array<int, 5>& order) = 0;
    virtual juce::StringArray getUnitNames() const = 0;
    // Lays out the band panel above the stack (and with it the stack) in the current order and
    // minimise states; does nothing while the stack hangs in no band panel.
    virtual void layOutBandAgain() = 0;
};
