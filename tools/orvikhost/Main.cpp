// orvikhost: loads a VST2 plug-in by path, exactly as a DAW would, and reports, renders,
// saves and restores state, or opens the editor. The project's test driver.
#include "BareLifecycle.h"
#include "BlockCostComparison.h"
#include "CloseWhileHostBusy.h"
#include "HostCommands.h"
#include "XErrorPolicy.h"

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

namespace
{
void printUsage()
{
    std::cout << "usage: orvikhost <command> <plugin.so> [options]\n"
                 "commands:\n"
                 "  info    identity and parameter list (--json for machine-readable output)\n"
                 "  render  process audio: --in FILE (.wav or interleaved .f32) or --signal demo|noise|sine|impulse|silence\n"
                 "          --seconds S --freq HZ --bursts ON:OFF (signal for ON s, silence for OFF s, repeated)\n"
                 "          --rate HZ --block N | --block-random MIN:MAX --seed N --channels-in N\n"
                 "          --block-list N,MIN:MAX,... (equal parts of the render, one block pattern each)\n"
                 "          --prepare-each-part (prepare again at each part, as after a buffer-size change)\n"
                 "          --pace X (audio at most X times real time, so the plug-in's timers keep up)\n"
                 "          --sidechain demo|noise|sine|impulse|silence|FILE --set INDEX|NAME=NORMALISED (repeatable)\n"
                 "          --automate INDEX=VALUE@SECONDS (repeatable) --bpm B --stopped\n"
                 "          --state-in FILE (repeatable, loaded in order) --state-out FILE --out FILE (.wav or .f32)\n"
                 "          --dry-out FILE (the input as the plug-in received it, beside the output)\n"
                 "          --state-during FILE (repeatable: restored by the message thread while audio runs)\n"
                 "          --state-threads N (stress: N more host threads restore the --state-during states and\n"
                 "          save the state in turn while audio runs)\n"
                 "          --host-bypass (the host holds the plug-in in bypass) --timing --json\n"
                 "          --random-automation N --automation-count K (K random parameters every N samples)\n"
                 "          --automation-params 3,10-17,... (random automation only among these indices)\n"
                 "          --param-thread --message-thread-params (concurrent parameter changes)\n"
                 "  state   --state-in FILE --set ... --state-out FILE (no audio)\n"
                 "  compare --peer PEER.so --set ... --peer-set ... --blocks 32,64,512 --rounds R --seconds S --json\n"
                 "          (time per block of the plug-in against a peer, side by side in alternating rounds)\n"
                 "  instances --count N --rounds R --blocks B --set ... (open, run B blocks and close many instances)\n"
                 "  idle    --count N --seconds S --settle S (N prepared instances, message loop only: the\n"
                 "          process's CPU time and voluntary context switches against the host alone)\n"
                 "          --editor (a window per instance) --with-audio (a real-time audio thread)\n"
                 "          --xserver-pid PID (adds that process's CPU time) --threads --json\n"
                 "  lifecycle --count N --editor --editor-ms MS --json (median times of creating and preparing,\n"
                 "          closing the window of and deleting the 2nd to Nth instance living in one process)\n"
                 "          --bare (through the VST2 entry alone, without the framework's hosting and its\n"
                 "          wrapper for every parameter; no --editor)\n"
                 "  close-while-host-busy --wait-seconds S (the host holds its lock through effClose while a\n"
                 "          callback from the plug-in's message thread waits for it; prints how long the close took)\n"
                 "  editor  --seconds S --repeat N --with-audio --param-thread --screenshot FILE.png --set ...\n"
                 "          --on-desktop (the host window is shown on the screen even without --screenshot or --input)\n"
                 "          --state-during FILE (repeatable: restored in turn every 60 ms while windows open and close)\n"
                 "          --state-threads N (N more host threads restore those states and save in turn)\n"
                 "          --input \"click X,Y; drag X,Y>X,Y; dblclick X,Y; rclick X,Y; wheel X,Y,N; key NAME; shot FILE;\n"
                 "          wait MS; params; param INDEX; level; windows (the top-level windows beside the host's); until INDEX=V|INDEX>V|INDEX<V|level<V;\n"
                 "          hostsize W,H (the host resizes its window); hide; show (the host unmaps or maps\n"
                 "          its window, the plug-in's staying open)\" (a real pointer\n"
                 "          through XTest, editor coordinates; \"until\" waits at most 20 s for the condition)\n"
                 "          (needs an X server, e.g. Xvfb)\n"
                 "Allocations and frees inside the plug-in's audio callback are counted (render --json:\n"
                 "audioThreadAllocations; automationAllocations for parameter changes made on the audio thread);\n"
                 "with ORVIK_ALLOCATION_TRAP set, the first one raises SIGTRAP, so a debugger shows where it happens.\n"
                 "With ORVIK_X_ERRORS=fatal any X error ends the host with status 70, as a GTK host ends.\n";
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

    if (command == "editor" || command == "idle" || command == "lifecycle")
        XInitThreads();
    // A console program gets no X error handler from the framework.
    orvikhost::installXErrorPolicy();

    const juce::ScopedJuceInitialiser_GUI juceInit;

    if (command == "instances")
        return orvikhost::openInstances (pluginPath, options);
    if (command == "idle")
        return orvikhost::measureIdle (pluginPath, options);
    if (command == "lifecycle" && options.has ("--bare"))
        return orvikhost::measureBareLifecycle (pluginPath, options);
    if (command == "lifecycle")
        return orvikhost::measureLifecycle (pluginPath, options);
    if (command == "close-while-host-busy")
        return orvikhost::closeWhileHostBusy (pluginPath, options);
    if (command == "compare")
        return orvikhost::compareBlockCost (pluginPath, options);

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
