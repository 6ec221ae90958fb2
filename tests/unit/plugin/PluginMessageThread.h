#pragma once

#include "entry/KwQuietMessageLoop.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's step of its Linux message loop, as an idle call or its own message thread runs it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Stands in for the framework's plug-in message thread: named as the wrapper names it, it makes
// itself the message thread and runs the framework's loop, which the quiet loop takes over.
class PluginMessageThread : public juce::Thread
{
public:
    PluginMessageThread() : juce::Thread (KwQuietMessageLoop::wrapperThreadName) {}

    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        ready.signal();
        while (! threadShouldExit())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    juce::WaitableEvent ready;
};
