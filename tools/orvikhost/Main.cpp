// orvikhost: loads a VST2 plug-in by path, exactly as a DAW would, and reports, renders,
// saves and restores state, or opens the editor. The project's test driver.
#include "HostCommands.h"

#include <X11/Xlib.h>

namespace
{
int nonFatalXError (Display*, XErrorEvent*)
{
    // A console program gets no X error handler from the framework; the default one exits.
    return 0;
}

void printUsage()
{
    std::cout << "usage: orvikhost <command> <plugin.so> [options]\n"
                 "commands:\n"
                 "  info    identity and parameter list (--json for machine-readable output)\n"
                 "  render  process audio: --in FILE (.wav or interleaved .f32) or --signal demo|noise|sine|impulse|silence\n"
                 "          --seconds S --rate HZ --block N | --block-random MIN:MAX --seed N --channels-in N\n"
                 "          --sidechain demo|noise|sine|impulse|silence|FILE --set INDEX|NAME=NORMALISED (repeatable)\n"
                 "          --automate INDEX=VALUE@SECONDS (repeatable) --bpm B --stopped\n"
                 "          --state-in FILE --state-out FILE --out FILE (.wav or .f32) --timing --json\n"
                 "          --random-automation N --automation-count K (K random parameters every N samples)\n"
                 "          --param-thread --message-thread-params (concurrent parameter changes)\n"
                 "          --pace X (render at X times real time, so the plug-in's timers keep up)\n"
                 "  state   --state-in FILE --set ... --state-out FILE (no audio)\n"
                 "  instances --count N --rounds R (open, run and close many instances)\n"
                 "  editor  --seconds S --repeat N --with-audio --screenshot FILE.png (needs an X server, e.g. Xvfb)\n";
}
} // namespace

int main (int argc, char* argv[])
{
    orvikhost::Options options;
    for (int i = 1; i < argc; ++i)
        options.args.add (argv[i]);

    if (options.args.size() < 2)
    {
        printUsage();
        return 2;
    }

    const auto command = options.args[0];
    const auto pluginPath = options.args[1];

    if (command == "editor")
        XInitThreads();
    XSetErrorHandler (nonFatalXError);

    const juce::ScopedJuceInitialiser_GUI juceInit;

    if (command == "instances")
        return orvikhost::openInstances (pluginPath, options);

    const double rate = options.get ("--rate", "48000").getDoubleValue();
    const int block = options.get ("--block", "512").getIntValue();

    juce::String error;
    auto plugin = orvikhost::loadPlugin (pluginPath, rate, juce::jmax (1, block), error);
    if (plugin == nullptr)
    {
        std::cerr << "cannot load " << pluginPath << ": " << error << "\n";
        return 1;
    }

    int result = 2;
    if (command == "info")
        result = orvikhost::printInfo (*plugin, options);
    else if (command == "render" || command == "state")
        result = orvikhost::render (*plugin, options);
    else if (command == "editor")
        result = orvikhost::openEditor (*plugin, options);
    else
        printUsage();

    plugin.reset();
    return result;
}
