#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

// Hands a folder or a web address to the desktop (xdg-open), which shows it in the user's file
// browser or web browser, and tells its owner when that failed: no opener on the system, or an
// opener that gave up (xdg-open finds no browser or file manager). Message thread only.
class KwDesktopLauncher : private juce::Timer
{
public:
    KwDesktopLauncher() = default;
    ~KwDesktopLauncher() override;

    // The target reaches xdg-open as one argument, never as a shell's text: a folder name with
    // quotes, "$" or back-ticks is a name, not a command. Returns at once; false when the
    // launch could not even start.
    static bool open (const juce::String& target);

    // Why a target was not shown: nothing on the PATH to hand it to, or an opener that ran and
    // ended with a failure (xdg-open finds no browser or file manager).
    enum class Failure
    {
        noOpener,
        openerFailed,
    };

    // The same; `failed` runs with the reason when the opener is missing (at once) or ends with a
    // failure (later, on the message thread), never after this launcher is gone. An opener that
    // is still running (a browser started in its place) counts as opened.
    void open (const juce::String& target, std::function<void (Failure)> failed);

    // What the user is told when `target` could not be shown: why, what it is and where, so that
    // it can still be reached by hand.
    static juce::String failureMessage (const juce::String& target, Failure why);

    static constexpr int pollIntervalMs = 100;

private:
    // The opener's full path as the PATH finds it; empty when there is none.
    static juce::String findOpener();
    // The read end of a pipe that the launch's watcher writes the opener's exit status to.
    static int launch (const juce::String& opener, const juce::String& target);
    void timerCallback() override;

    struct Pending
    {
        int fd;
        std::function<void (Failure)> failed;
    };
    std::vector<Pending> pending;
};
