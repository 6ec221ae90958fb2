// The calling host thread as the process's message thread, for the length of a scope.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Why: the framework's wrapper does this in its window calls, and the entry's idle call and its
// closes do as it does: while a window is open the framework's own message thread is stopped (the
// host-driven event loop, which this keeps alive meanwhile), so the host thread in the call runs
// the plug-in's messages. A thread may do it only while it holds the message thread's owner
// (KwMessageThreadOwner), which hands the message thread on as its hold ends.
#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
class HostDrivenEventLoop;
}

namespace kwvst2
{
class BecomeMessageThread
{
public:
    BecomeMessageThread();
    ~BecomeMessageThread();

private:
    const juce::SharedResourcePointer<juce::HostDrivenEventLoop> hostDrivenEventLoop;

    BecomeMessageThread (const BecomeMessageThread&) = delete;
    BecomeMessageThread& operator= (const BecomeMessageThread&) = delete;
};
} // namespace kwvst2
