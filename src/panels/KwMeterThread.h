#pragma once

#include <juce_core/juce_core.h>

// The one "KW meters" thread that analyses the level meters of every open window of every instance
// in the process. The first window's meters start it; when the last window's have gone it is
// told to leave and nobody waits for it: closing a window must not wait for a thread, since a
// host may hold its audio lock through the call. A thread that was told to leave is taken down
// by the next window, or when the library is unloaded, by which time it has long ended.
class KwMeterThread
{
public:
    // Message thread: the running thread, started if no window has one.
    static juce::TimeSliceThread& acquire();
    // Message thread: one call for each acquire(), after the user's meters have left the thread.
    static void release();

    static constexpr const char* threadName = "KW meters";
};
