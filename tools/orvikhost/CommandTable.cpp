/*
 * Maps each command name to its run function and usage text, so that looking a command up and
 * printing the help both read the same table. Commands that need one loaded instance go through
 * withLoadedPlugin, which loads the plug-in at the requested rate and block size and then hands
 * the instance to the command. findCommand scans the table. printUsage lays out each entry's usage
 * lines under its name.
 */
#include "CommandTable.h"

#include "BlockCostComparison.h"

#include <iostream>

namespace orvikhost
{
namespace
{
// The commands that work on one instance, loaded as a DAW loads it at --rate and --block.
int withLoadedPlugin (const juce::String& path, const Options& options,
                      int (*command) (juce::AudioPluginInstance&, const Options&))
{
    // The defaults are 48000 Hz and 512 samples. jmax keeps the block at least 1, so --block 0, a
    // negative value or text that getIntValue reads as 0 loads at a block of 1.
    const double rate = options.get ("--rate", "48000").getDoubleValue();
    const int block = options.get ("--block", "512").getIntValue();
    juce::String error;
    auto plugin = loadPlugin (path, rate, juce::jmax (1, block), error);
    // A failed load exits with status 1 and passes on the loader's own message through error.
    if (plugin == nullptr)
    {
        std::cerr << "cannot load " << path << ": " << error << "\n";
        return 1;
    }
    return command (*plugin, options);
}

// These three adapt the instance-taking functions to the Command::run signature. Each loads a
// fresh instance for that one call.
int runInfo (const juce::String& path, const Options& options) { return withLoadedPlugin (path, options, printInfo); }
int runRender (const juce::String& path, const Options& options) { return withLoadedPlugin (path, options, render); }
int runEditor (const juce::String& path, const Options& options) { return withLoadedPlugin (path, options, openEditor); }

// This only decides whether to delegate. --bare gets status 2 rather than 1, so a caller can tell
// a refused mode apart from a plug-in that failed to load.
int runLifecycle (const juce::String& path, const Options& options)
{
    // Figures without the framework's hosting come from the host that has none.
    if (options.has ("--bare"))
    {
        std::cerr << "orvikhost: lifecycle through the bare VST2 entry is barehost's: barehost lifecycle " << path << "\n";
        return 2;
    }
    return measureLifecycle (path, options);
}

// The order here is the order of the usage listing. "state" deliberately shares runRender with
// "render". The boolean is true only for idle, lifecycle and editor, the commands that open
// windows or run X calls from several threads.
const Command commandTable[] = {
    { "info", "identity and parameter list (--json for machine-readable output); --state-in FILE first\n", false, runInfo },
    { "render",
      "process audio: --in FILE (.wav or interleaved .f32) or --signal demo|noise|sine|impulse|silence\n"
      "--seconds S --freq HZ --bursts ON:OFF (signal for ON s, silence for OFF s, repeated)\n"
      "--rate HZ --block N | --block-random MIN:MAX --seed N --channels-in N\n"
      "--block-list N,MIN:MAX,... (equal parts of the render, one block pattern each)\n"
      "--prepare-each-part (prepare again at each part, as after a buffer-size change)\n"
      "--pace X (audio at most X times real time, so the plug-in's timers keep up)\n"
      "--sidechain demo|noise|sine|impulse|silence|FILE --set INDEX|NAME=NORMALISED (repeatable)\n"
      "--automate INDEX|NAME=VALUE@SECONDS (repeatable) --bpm B --stopped\n"
      "--state-in FILE (repeatable, loaded in order) --state-out FILE --out FILE (.wav or .f32)\n"
      "--dry-out FILE (the input as the plug-in received it, beside the output)\n"
      "--state-during FILE (repeatable: restored by the message thread while audio runs)\n"
      "--state-threads N (stress: N more host threads restore the --state-during states and\n"
      "save the state in turn while audio runs)\n"
      "--host-bypass (the host holds the plug-in in bypass) --timing --json\n"
      "--random-automation N --automation-count K (K random parameters every N samples)\n"
      "--automation-params 3,10-17,... (random automation only among these indices)\n"
      "--param-thread --message-thread-params (concurrent parameter changes)\n",
      false, runRender },
    { "state", "--state-in FILE --set ... --state-out FILE (no audio)\n", false, runRender },
    { "compare",
      "--peer PEER.so --set ... --peer-set ... --blocks 32,64,512 --rounds R --seconds S --json\n"
      "(time per block of the plug-in against a peer, side by side in alternating rounds)\n",
      false, compareBlockCost },
    { "instances", "--count N --rounds R --blocks B --set ... (open, run B blocks and close many instances)\n", false,
      openInstances },
    { "idle",
      "--count N --seconds S --settle S (N prepared instances, message loop only: the\n"
      "process's CPU time and voluntary context switches against the host alone)\n"
      "--editor (a window per instance) --with-audio (a real-time audio thread)\n"
      "--xserver-pid PID (adds that process's CPU time) --threads --json\n",
      true, measureIdle },
    { "lifecycle",
      "--count N --editor --editor-ms MS --json (median times of creating and preparing,\n"
      "closing the window of and deleting the 2nd to Nth instance living in one process, and\n"
      "the time of deleting the last one, alone in the process; through the VST2 entry alone,\n"
      "without the framework's wrapper for every parameter: barehost lifecycle)\n",
      true, runLifecycle },
    { "editor",
      "--seconds S --repeat N --with-audio --param-thread --screenshot FILE.png --set ...\n"
      "--on-desktop (the host window is shown on the screen even without --screenshot or --input)\n"
      "--state-during FILE (repeatable: restored in turn every 60 ms while windows open and close)\n"
      "--state-threads N (N more host threads restore those states and save in turn)\n"
      "--input \"click X,Y; drag X,Y>X,Y; dblclick X,Y; rclick X,Y; wheel X,Y,N; key NAME; shot FILE;\n"
      "wait MS; params; param INDEX; level; windows (the top-level windows beside the host's);\n"
      "until INDEX=V|INDEX>V|INDEX<V|level<V|windows=N;\n"
      "hostsize W,H (the host resizes its window); hide; show (the host unmaps or maps\n"
      "its window, the plug-in's staying open); reshow X,Y held MS (hidden, the pointer moved\n"
      "to X,Y and shown again while another X client holds the server MS ms); cover (a window\n"
      "laid over the host's and taken\n"
      "away, the pointer staying in the plug-in's)\" (a real pointer\n"
      "through XTest, editor coordinates; \"until\" waits at most 20 s for the condition)\n"
      "(needs an X server, e.g. Xvfb)\n",
      true, runEditor },
};
} // namespace

// A linear scan with exact, case-sensitive matching, where the first entry of that name wins. An
// unknown name yields nullptr for the caller to handle.
const Command* findCommand (const juce::String& name)
{
    for (const auto& command : commandTable)
        if (name == command.name)
            return &command;
    return nullptr;
}

void printUsage (std::ostream& out)
{
    out << "usage: orvikhost <command> <plugin.so> [options]\ncommands:\n";
    for (const auto& command : commandTable)
    {
        const auto name = juce::String (command.name);
        // The trailing newline is trimmed before splitting, so the last option line does not
        // produce an empty printed line.
        auto lines = juce::StringArray::fromLines (juce::String (command.usage).trimEnd());
        // A long name stands on a line of its own above its options.
        constexpr int column = 10;
        // Names shorter than the 10-character column share their first line with the usage. For
        // example, "info" (4 characters) is padded with 6 spaces and followed by its text. A name
        // of 10 or more characters would overrun the column, so it is printed alone and all of its
        // usage lines are indented.
        if (name.length() >= column)
            out << "  " << name << "\n";
        else
            lines.set (0, name.paddedRight (' ', column) + lines[0]);
        for (int i = 0; i < lines.size(); ++i)
            out << "  " << (i == 0 && name.length() < column ? "" : juce::String().paddedRight (' ', column)) << lines[i] << "\n";
    }
    // These notes hold for every command, so they follow the table once rather than sitting in any
    // entry's usage.
    out << "Allocations and frees inside the plug-in's audio callback are counted (render --json:\n"
           "audioThreadAllocations; automationAllocations for parameter changes made on the audio thread);\n"
           "with ORVIK_ALLOCATION_TRAP set, the first one raises SIGTRAP, so a debugger shows where it happens.\n"
           "With ORVIK_X_ERRORS=fatal any X error ends the host with status 70, as a GTK host ends.\n";
}
} // namespace orvikhost
