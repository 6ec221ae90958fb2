#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// What a panel may tell the plug-in window it sits in, and the window as the parent of its
// pop-ups and menus. Panels find it up their parent chain; the window implements it.
// Message thread only.
class KwWindowLink
{
public:
    virtual ~KwWindowLink() = default;

    virtual juce::Component& getWindowComponent() = 0;

    // The effect-unit preset folder every unit reads when its menu opens.
    virtual juce::String getFxUnitPresetFolderPath() = 0;
    virtual void setFxUnitPresetFolderPath (juce::String path) = 0;
    // A band's new unit order; one unit's minimised state (units by index, 0 to 4).
    virtual void fxOrderIsChanged (int band, std::array<int, 5> order) = 0;
    virtual void fxHideStateIsChanged (int band, int unit, bool hidden) = 0;
    // A band column's scroll position and a strip's lock (3 is the master's).
    virtual void setViewPos (int band, double position) = 0;
    virtual void setBandLockState (int band, bool locked) = 0;
};
