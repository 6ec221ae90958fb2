#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Closes the menus a plug-in window opened once the host hides that window. A menu opened over a
// window of the plug-in's own (an alert, a chooser), and the type chooser's menu, are windows of
// the desktop rather than children of the plug-in's window: a host hides its window without
// telling the plug-in, and such a menu would stay on the screen over a window nobody sees. Menus
// inside the plug-in's window close too, rather than come back with it.
//
// The watch looks at the plug-in's window the way KwWindowTie does, and only while a menu is
// open: the framework's menus are its only modal components here. Message thread only.
class KwMenuWatch : private juce::Timer
{
public:
    // `window` is the plug-in's window; not owned, and it outlives the watch.
    explicit KwMenuWatch (juce::Component& window);
    ~KwMenuWatch() override;

    // A menu was just opened from `component`: the watch of the plug-in window that holds it
    // follows the host until no menu is open.
    static void menuOpenedFrom (const juce::Component& component);

    bool isFollowing() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override;

    juce::Component& window;

    JUCE_DECLARE_NON_COPYABLE (KwMenuWatch)
};
