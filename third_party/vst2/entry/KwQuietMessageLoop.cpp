#include "KwQuietMessageLoop.h"

#include "KwThreadEnd.h"

// The loop polls the descriptors of JUCE 7.0.5's internal Linux event loop and takes over that
// release's plug-in message thread by its name: another release may keep or name either otherwise.
#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "KwQuietMessageLoop.cpp is made for JUCE 7.0.5: it polls that release's internal Linux event loop (juce_linux_EventLoopInternal.h) and takes over its plug-in message thread. Check both against this JUCE release before building with it."
#endif

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
 #include "KwBufferedInput.h"

 #include <poll.h>
 #include <sys/eventfd.h>
 #include <unistd.h>

 #include <vector>
#endif

std::atomic<bool> KwQuietMessageLoop::running { false };
std::atomic<long> KwQuietMessageLoop::kernelId { 0 };
std::atomic<juce::uint32> KwQuietMessageLoop::entryPostedMs { 0 };

#if JUCE_LINUX || JUCE_BSD
namespace
{
juce::Thread* wrapperMessageThread()
{
    auto* thread = juce::Thread::getCurrentThread();
    if (thread == nullptr || thread->getThreadName() != KwQuietMessageLoop::wrapperThreadName)
        return nullptr;
    return thread;
}

// A descriptor that another thread adds while the loop sleeps is watched from the next wake-up
// at the latest: the code that adds one wakes the loop (the framework's own notice of a change
// is not safe to listen to from here).
constexpr int longestSleepMs = 1000;

// Wakes the sleeping loop when the thread is asked to end. A wake-up that comes just before the
// sleep stays readable, so it cannot be slept through.
struct Waker : juce::Thread::Listener
{
    Waker() : fd (eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Waker() override
    {
        if (fd >= 0)
            close (fd);
    }

    void wake() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write (fd, &one, sizeof (one));
    }

    void drain() const
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read (fd, &count, sizeof (count));
    }

    void exitSignalSent() override { wake(); }

    const int fd;
};

// Woken by watchNewDescriptors. One for the library's lifetime, so that a thread that wakes it
// never writes to a descriptor that a loop ending meanwhile has closed; and never closed, because
// a host that exits with instances alive runs the library's static destructors while the loop
// may still be polling it (one descriptor per loading of the library).
Waker& descriptorWaker()
{
    static auto* waker = new Waker();
    return *waker;
}
} // namespace
#endif

void KwQuietMessageLoop::ensureRunning()
{
#if JUCE_LINUX || JUCE_BSD
    // Once the wrapper has stopped its loop for good the loop is not taken over again.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    // A thread that is being stopped would leave the loop at once.
    auto* thread = wrapperMessageThread();
    if (running.load() || messageManager == nullptr || messageManager->hasStopMessageBeenSent()
        || thread == nullptr || thread->threadShouldExit())
        return;

    const auto now = juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter());
    if (const auto posted = entryPostedMs.load(); posted != 0 && now - posted < 1000)
        return;

    // Entered from a message of its own rather than from the caller (a timer's callback), so the
    // message that was being handled has returned before the loop starts.
    entryPostedMs.store (now);
    if (! juce::MessageManager::callAsync ([] { run(); }))
        entryPostedMs.store (0);
#endif
}

void KwQuietMessageLoop::ensureRunningSoon()
{
#if JUCE_LINUX || JUCE_BSD
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && ! messageManager->hasStopMessageBeenSent())
        juce::MessageManager::callAsync ([] { ensureRunning(); });
#endif
}

void KwQuietMessageLoop::watchNewDescriptors()
{
#if JUCE_LINUX || JUCE_BSD
    if (auto& waker = descriptorWaker(); waker.fd >= 0)
        waker.wake();
#endif
}

void KwQuietMessageLoop::run()
{
#if JUCE_LINUX || JUCE_BSD
    entryPostedMs.store (0);
    auto* thread = wrapperMessageThread();
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (thread == nullptr || messageManager == nullptr || running.exchange (true))
        return;

    Waker waker;
    if (waker.fd < 0)
    {
        running.store (false);
        return;
    }

    juce::Thread::setCurrentThreadName (messageThreadName);
    kernelId.store (kwvst2::currentKernelThreadId());
    thread->addListener (&waker);
    auto& descriptorsChanged = descriptorWaker();

    auto shouldLeave = [&] { return thread->threadShouldExit() || messageManager->hasStopMessageBeenSent(); };
    std::vector<pollfd> watched;

    // This loop runs inside one message of a round of the framework's queue, and the round does
    // not go on while it runs. The queue writes a wake-up byte for at most 128 waiting messages;
    // when more waited, the round took the last byte before this message, and the messages
    // behind it would have no byte left to wake this loop (a host thread's request for the
    // message manager's lock waited among them until the next timer). One more message writes
    // one, and the first wake-up runs them all.
    juce::MessageManager::callAsync ([] {});

    while (! shouldLeave())
    {
        // Sleep without holding the framework's run-loop lock, which other threads take to add or
        // remove descriptors, until any descriptor (the message queue's, the X display's, the
        // state gate's) or the waker is readable; then run the callbacks of the readable ones.
        // The framework's own step of the loop is not used here: it keeps a round's callbacks in
        // one list, which the round this loop was entered from is still walking, and a nested
        // round would rewrite that list under it (a crash once this loop hands the thread back).
        watched.clear();
        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            watched.push_back ({ fd, POLLIN, 0 });
        const auto numRegistered = watched.size();
        watched.push_back ({ waker.fd, POLLIN, 0 });
        if (descriptorsChanged.fd >= 0)
            watched.push_back ({ descriptorsChanged.fd, POLLIN, 0 });

        // A reader that holds input already (see KwBufferedInput) is run without sleeping.
        const auto holding = juce::KwBufferedInput::descriptorHoldingInput();
        if (holding >= 0 && ! shouldLeave())
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (holding);

        if (! shouldLeave() && poll (watched.data(), (nfds_t) watched.size(), holding >= 0 ? 0 : longestSleepMs) > 0)
            for (size_t i = 0; i < numRegistered && ! shouldLeave(); ++i)
                if (watched[i].revents != 0 && watched[i].fd != holding)
                    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (watched[i].fd);
        waker.drain();
        descriptorsChanged.drain();
    }

    thread->removeListener (&waker);
    running.store (false);
#endif
}
