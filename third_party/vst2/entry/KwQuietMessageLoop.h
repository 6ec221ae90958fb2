#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

// On Linux the framework's VST2 wrapper runs the plug-in's messages on a thread of its own that
// looks for a message, and when there is none sleeps one millisecond and looks again: a
// thousand wake-ups a second per process while nothing at all happens. This loop runs on that
// thread instead and sleeps until a message, a timer or an X event arrives. It sleeps in a poll
// of its own on the framework's descriptors, because the framework's blocking wait holds its
// run-loop lock while it sleeps, which host threads take to add an X display.
//
// It leaves the thread whenever the wrapper asks the thread to end (a window that hands the
// messages to the host's GUI thread, the library unloading): the wrapper's own loop then sees
// the request as before. A window that closes starts that thread again; the next call of
// ensureRunning from it takes over again.
class KwQuietMessageLoop
{
public:
    // Message thread: takes over the wrapper's message thread, once, when this is that thread.
    // Anywhere else (a host's GUI thread, a test's main thread) it does nothing.
    static void ensureRunning();

    // Any thread: the message thread calls ensureRunning as soon as it comes to its messages,
    // rather than at the plug-in's next slow tick. The wrapper stops its thread while it
    // creates an instance and starts a new one after; called during the creation, the message
    // waits for the new thread, which otherwise looks for messages every millisecond until
    // that tick, and answers a host's close at that pace.
    static void ensureRunningSoon();

    // Any thread, after it registered a descriptor with the framework's event loop: a loop that
    // sleeps wakes and watches the new descriptor too. Otherwise the descriptor would be
    // watched only from the next message or timer on, which can be a second away.
    static void watchNewDescriptors();

    // True while the loop runs on the wrapper's message thread.
    static bool isRunning() noexcept { return running.load(); }
    // The kernel's id of the last thread the loop ran on, for the wait until it has left the
    // process once it has ended (0 before the loop first ran).
    static long messageThreadKernelId() noexcept { return kernelId.load(); }

    // Name the framework gives its plug-in message thread: longer than the kernel keeps, so in a
    // host's list of threads it shows as the host thread that started it.
    static constexpr const char* wrapperThreadName = "JUCE Plugin Message Thread";
    // The name the loop gives that thread in the kernel's list, where it shows in `top -H`.
    static constexpr const char* messageThreadName = "KW messages";

private:
    static void run();

    static std::atomic<bool> running;
    static std::atomic<long> kernelId;
    // When the entry was posted (millisecond counter), 0 while none waits. A message thread
    // that stopped before it ran the entry drops it, so an old one does not count.
    static std::atomic<juce::uint32> entryPostedMs;
};
