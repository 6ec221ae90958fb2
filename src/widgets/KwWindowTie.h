#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Makes a window the plug-in opens (an alert, a question, a file chooser) a window of the
// plug-in's window rather than of the whole desktop. The plug-in's window lives inside a window
// of the host; the tied window is marked transient for the host's top-level window that holds
// it (so a window manager keeps it in front of that one only, not above every application), opens
// centred on the plug-in's window, hides while the host has that window hidden or unmapped and
// comes back when it is shown again. It is never kept above the other windows of the desktop,
// and what it covered of the plug-in's window is repainted when it closes (KwUncoveredRepaint).
//
// The tie follows the host by looking at the plug-in's own X window a few times a second while
// the tied window exists: a host hides its top-level window without telling the plug-in. Those
// looks ask about the plug-in's own window only. The host's windows are asked about only when a
// window is tied (walking up to the top-level): a window manager destroys its frame around the
// host's window whenever the host hides it, so an ancestor may be gone by the time it is asked
// about. Every question goes through KwXWindowTree, which inside a host's idle call waits for the
// answer only within the call's time: while another client holds the X server (a screenshot) a
// look keeps what the tie knew, and a window whose host window was not yet found waits to be
// shown until a later look finds it. Message thread only.
class KwWindowTie : private juce::Timer
{
public:
    // `window` is a component not yet on the desktop; `anchor` any component inside the plug-in's
    // window. Neither is owned; either may go first.
    KwWindowTie (juce::Component& window, juce::Component& anchor);
    ~KwWindowTie() override;

    // Puts the window on the desktop, tied as above, and shows it unless the host has the
    // plug-in's window hidden (then it shows once the host shows that window again).
    void show();

    // Whether a tied window is open (shown or waiting for the host) over the plug-in window
    // that holds `component`, or over `component` itself.
    static bool isAnyOpenOver (const juce::Component& component);

    // The window the tied window is transient for (0 when none could be found), and whether the
    // tie holds it hidden because the host hides the plug-in's window.
    unsigned long getTransientFor() const noexcept { return transientFor; }
    bool isHiddenWithHost() const noexcept { return hiddenWithHost; }

    // How a chooser, which cannot see this class, is given ties: the function ties the chooser's
    // window to `anchor` and shows it; what it returns keeps the tie until it is released.
    static std::function<std::shared_ptr<void> (juce::Component& window)> makerFor (juce::Component& anchor);

    // Whether the host shows the plug-in's window that holds `anchor`: no while the host has
    // hidden or unmapped a window it lies in, or while it is on no screen; notKnown when the X
    // server did not answer within the idle call's time.
    enum class Shown
    {
        yes,
        no,
        notKnown,
    };
    static Shown isHostShowing (const juce::Component& anchor);

    static constexpr int followIntervalMs = 150;
    // How far down and right a window opens from one that already stands where it would.
    static constexpr int cascadeStep = 28;

private:
    void timerCallback() override;
    juce::Point<int> openingCentre() const;
    // False when the X server did not answer in time: the window is tied by a later look.
    bool tieToHost();
    void showTied();

    juce::Component::SafePointer<juce::Component> window, anchor;
    unsigned long transientFor = 0;
    bool hiddenWithHost = false, tied = false;

    JUCE_DECLARE_NON_COPYABLE (KwWindowTie)
};
