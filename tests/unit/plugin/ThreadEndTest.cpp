#include "KwThreadEnd.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>

namespace
{
bool inProcess (long kernelId)
{
    return juce::File ("/proc/self/task/" + juce::String ((juce::int64) kernelId)).exists();
}

// One of the framework's threads as the plug-in runs them: it notes its kernel id, sleeps until
// asked to end, and then marks itself ended before it has returned through the library's code.
class NotingThread : public juce::Thread
{
public:
    NotingThread() : juce::Thread ("KW end test") {}

    void run() override
    {
        kernelId.store (kwvst2::currentKernelThreadId());
        while (! threadShouldExit())
            wait (-1);
    }

    std::atomic<long> kernelId { 0 };
};
} // namespace

TEST (ThreadEnd, AThreadReportedEndedHasLeftTheProcessOnceAwaited)
{
    // A host may unmap the library as soon as the last close returns: the thread must be out of
    // the process by then, not only marked ended. Right after the framework's report it is often
    // still there; many tries, so that the moment between the two is met.
    int stillThereAtReport = 0;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        NotingThread thread;
        ASSERT_TRUE (thread.startThread());
        while (thread.kernelId.load() == 0)
            juce::Thread::yield();
        const auto id = thread.kernelId.load();

        thread.signalThreadShouldExit();
        thread.notify();
        kwvst2::awaitThreadEnd ([&] { return thread.isThreadRunning(); });
        ASSERT_FALSE (thread.isThreadRunning());
        stillThereAtReport += inProcess (id) ? 1 : 0;

        kwvst2::awaitKernelThreadGone (id);
        ASSERT_FALSE (inProcess (id)) << "attempt " << attempt;
    }
    RecordProperty ("stillThereAtReport", stillThereAtReport);
}
