#include "KwMeterThread.h"

#include "KwThreadEnd.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace
{
// Notes its kernel id, so that the library's unloading can wait until it has left the process.
class SliceThread : public juce::TimeSliceThread
{
public:
    using juce::TimeSliceThread::TimeSliceThread;

    void run() override
    {
        kernelId.store (kwvst2::currentKernelThreadId());
        juce::TimeSliceThread::run();
    }

    std::atomic<long> kernelId { 0 };
};

struct MeterThreads
{
    ~MeterThreads()
    {
        // Library unload: whatever is still here has no clients and only has to leave, all the
        // way out of the code about to be unmapped.
        if (current != nullptr)
            leaving.push_back (std::move (current));
        for (auto& thread : leaving)
            if (thread->stopThread (-1))
                kwvst2::awaitKernelThreadGone (thread->kernelId.load());
    }

    // Threads told to leave that have ended are deleted; the others wait for a later call.
    void reap()
    {
        leaving.erase (std::remove_if (leaving.begin(), leaving.end(),
                                       [] (const auto& thread) { return ! thread->isThreadRunning(); }),
                       leaving.end());
    }

    juce::CriticalSection lock;
    std::unique_ptr<SliceThread> current;
    std::vector<std::unique_ptr<SliceThread>> leaving;
    int users = 0;
};

MeterThreads& meterThreads()
{
    // One of the few statics destroyed at exit: its destructor ends the meter threads, which the
    // library's unloading needs; they analyse only what the open windows handed them.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wexit-time-destructors")
    static MeterThreads threads;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    return threads;
}
} // namespace

juce::TimeSliceThread& KwMeterThread::acquire()
{
    auto& threads = meterThreads();
    const juce::ScopedLock lock (threads.lock);
    threads.reap();
    if (threads.current == nullptr)
    {
        threads.current = std::make_unique<SliceThread> (threadName);
        threads.current->startThread (juce::Thread::Priority::background);
    }
    ++threads.users;
    return *threads.current;
}

void KwMeterThread::release()
{
    auto& threads = meterThreads();
    const juce::ScopedLock lock (threads.lock);
    if (threads.users <= 0 || --threads.users > 0 || threads.current == nullptr)
        return;

    // With no clients left it wakes and ends at once; it is never killed.
    threads.current->signalThreadShouldExit();
    threads.current->notify();
    threads.leaving.push_back (std::move (threads.current));
    threads.reap();
}
