#pragma once

#include "KwWindowTie.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// Alert windows and questions that a panel opens over the plug-in window, answered
// asynchronously like the framework's own message boxes but owned here: they close with their
// owner, and are windows of the plug-in's window (KwWindowTie): in front of it, hidden while the
// host hides it. They are not made modal: a host closes the
// plug-in window whenever it likes (the track is hidden, the project closes), and the framework's
// plug-in wrapper does not close a window while a modal component is open. It leaves that window
// behind in a host window that is already gone, to be deleted later from a call that races the
// plug-in's message thread. Message thread only.
class KwOwnedAlerts
{
public:
    KwOwnedAlerts() = default;
    ~KwOwnedAlerts();

    // Builds the alert with the look-and-feel of the options' associated component (the default
    // one without it), centred over that component, and shows it. `answer`, when given, receives
    // the pressed button's result: with one button 0, with two 1 for the first and 0 for the
    // second. It is never called for an alert that closes with its owner. An alert or question
    // that is already open, word for word, is brought forward instead of being opened again (the
    // open one keeps its answer); a different one opens beside those open (KwWindowTie).
    void show (const juce::MessageBoxOptions& options, std::function<void (int)> answer = {});

    // Takes every open alert down at once, answering none of them.
    void closeAll();

    int getNumOpen() const noexcept { return (int) windows.size(); }
    juce::AlertWindow* getOpen (int index) const { return windows[(size_t) index].window.get(); }
    // The tie of an open alert to the plug-in's window; null for an alert shown without an
    // associated component.
    const KwWindowTie* getTie (int index) const { return windows[(size_t) index].tie.get(); }

private:
    struct Open
    {
        std::unique_ptr<juce::AlertWindow> window;
        // Title, message and button texts.
        juce::StringArray wording;
        // Released before the window it follows.
        std::unique_ptr<KwWindowTie> tie;
    };

    static juce::StringArray wordingOf (const juce::MessageBoxOptions& options);
    void finished (juce::AlertWindow* window, int result, const std::function<void (int)>& answer);

    std::vector<Open> windows;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KwOwnedAlerts)
    JUCE_DECLARE_NON_COPYABLE (KwOwnedAlerts)
};
