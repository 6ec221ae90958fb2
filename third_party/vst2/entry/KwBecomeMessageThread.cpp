/*
 * Makes the calling host thread the message thread for the scope's life, keeping the framework's
 * host-driven event loop alive as a member built before the switch; the build stops unless the
 * framework release is the one checked.
 */
#include "KwBecomeMessageThread.h"

#include <juce_core/juce_core.h>
#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "KwBecomeMessageThread.cpp is made for JUCE 7.0.5: it keeps that release's internal HostDrivenEventLoop alive. Check it against this JUCE release before building with it."
#endif

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

namespace kwvst2
{
// The loop comes first (a member), as in the framework's window calls.
BecomeMessageThread::BecomeMessageThread()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

// Defaulted here, where HostDrivenEventLoop is a complete type, since the header only declares it.
BecomeMessageThread::~BecomeMessageThread() = default;
} // namespace kwvst2
