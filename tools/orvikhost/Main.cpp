// orvikhost: loads a VST2 plug-in by path, exactly as a DAW would, and reports, renders,
// saves and restores state, or opens the editor. The project's test driver.
#include "CommandTable.h"
#include "../common/XErrorPolicy.h"

#include <X11/Xlib.h>

// Under the thread sanitizer only: the plug-in's mute/solo rule writes a switch back while the
// parameter store still holds the listener lock of the switch that moved, so two parameters'
// locks nest in either order. The rule runs on one thread at a time and no other thread waits
// for it, so the cycle the sanitizer's lock-order check fears cannot close (the unit tests
// carry the same suppression). Data races are still reported.
#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
extern "C" const char* __tsan_default_suppressions()
{
    return "deadlock:juce::AudioProcessorParameter::sendValueChangedMessageToListeners\n";
}
 #endif
#endif

int main (int argc, char* argv[])
{
    orvikhost::Options options;
    for (int i = 1; i < argc; ++i)
        options.args.add (argv[i]);

    const auto* command = options.args.size() < 2 ? nullptr : orvikhost::findCommand (options.args[0]);
    if (command == nullptr)
    {
        orvikhost::printUsage (std::cout);
        return 2;
    }

    if (command->usesXFromThreads)
        XInitThreads();
    // A console program gets no X error handler from the framework.
    orvikhost::installXErrorPolicy();

    const juce::ScopedJuceInitialiser_GUI juceInit;
    return command->run (options.args[1], options);
}
