/*
 * Turns the command-line options into a RenderPlan. makeRenderPlan reads each flag with its
 * default and uses the parsers here for block sizes, automation points and parameter index ranges.
 * largestBlock and automationIndices then give render the block size to prepare for and the
 * parameter indices clipped to the plug-in. An --automation-params value that yields no ranges is
 * the only error returned.
 */
#include "RenderPlan.h"

#include <algorithm>
#include <cmath>

namespace orvikhost
{
namespace
{
BlockPart parseBlockPart (const juce::String& text)
{
    // "N" gives a fixed size and "MIN:MAX" a random range. Both are raised to at least 1, and the
    // maximum is raised to the minimum, so "64:32" gives (64, 64) and "0" or text gives (1, 1).
    if (! text.containsChar (':'))
    {
        const int n = juce::jmax (1, text.getIntValue());
        return { n, n };
    }
    const int minBlock = juce::jmax (1, text.upToFirstOccurrenceOf (":", false, false).getIntValue());
    return { minBlock, juce::jmax (minBlock, text.fromFirstOccurrenceOf (":", false, false).getIntValue()) };
}

// --block-list cuts the render into equal parts, one per entry; otherwise one part covers it all.
std::vector<BlockPart> parseBlockParts (const Options& options)
{
    std::vector<BlockPart> parts;
    // --block-list takes precedence over --block-random, which takes precedence over --block
    // (default 512). Blank entries are skipped, so "128,,512" gives two parts, and a list of only
    // blanks falls through to the other flags.
    if (options.has ("--block-list"))
        for (const auto& entry : juce::StringArray::fromTokens (options.get ("--block-list"), ",", {}))
            if (entry.trim().isNotEmpty())
                parts.push_back (parseBlockPart (entry.trim()));
    if (parts.empty() && options.has ("--block-random"))
        parts.push_back (parseBlockPart (options.get ("--block-random")));
    if (parts.empty())
    {
        const int n = juce::jmax (1, options.get ("--block", "512").getIntValue());
        parts.push_back ({ n, n });
    }
    return parts;
}

// "3,10-17,600" -> (3,3), (10,17), (600,600).
std::vector<std::pair<int, int>> parseIndexRanges (const juce::String& text)
{
    std::vector<std::pair<int, int>> ranges;
    for (const auto& entry : juce::StringArray::fromTokens (text, ",", {}))
    {
        const auto first = entry.upToFirstOccurrenceOf ("-", false, false).trim().getIntValue();
        // An entry without '-' gives a single index, and text that is not a number reads as 0.
        // Reversed ranges such as "17-10" are kept but give no indices in automationIndices.
        const auto last = entry.containsChar ('-') ? entry.fromFirstOccurrenceOf ("-", false, false).trim().getIntValue() : first;
        ranges.emplace_back (first, last);
    }
    return ranges;
}

// "INDEX|NAME=VALUE@SECONDS"; whether the parameter exists is for the plug-in to say.
AutomationPoint parseAutomation (const juce::String& text)
{
    const auto valueAndTime = text.fromFirstOccurrenceOf ("=", false, false);
    return { text.upToFirstOccurrenceOf ("=", false, false),
             valueAndTime.upToFirstOccurrenceOf ("@", false, false).getFloatValue(),
             valueAndTime.fromFirstOccurrenceOf ("@", false, false).getDoubleValue() };
}
} // namespace

int RenderPlan::largestBlock() const
{
    // Starts at 1, so an empty list of parts still gives a usable block size.
    int largest = 1;
    for (const auto& part : blockParts)
        largest = juce::jmax (largest, part.maxBlock);
    return largest;
}

std::vector<int> RenderPlan::automationIndices (int numParams) const
{
    std::vector<int> indices;
    // Each range is clipped to 0..numParams−1. With 100 parameters, "3,10-17,600" gives 3 and
    // 10–17 (nine indices) and drops 600. Overlapping ranges repeat indices, which raises their
    // chance of being picked at random.
    for (const auto& [first, last] : automationParams)
        for (int i = juce::jmax (0, first); i <= juce::jmin (last, numParams - 1); ++i)
            indices.push_back (i);
    return indices;
}

std::optional<RenderPlan> makeRenderPlan (const Options& options, juce::String& error)
{
    RenderPlan plan;
    // Only the "render" command plays audio; any other command using a plan gets none.
    plan.playsAudio = options.args[0] == "render";
    plan.rate = options.get ("--rate", "48000").getDoubleValue();
    // The seed is cast to uint32, so a negative value wraps around.
    plan.seed = (juce::uint32) options.get ("--seed", "1").getIntValue();

    plan.inputFile = options.get ("--in");
    plan.inputChannels = options.get ("--channels-in", "2").getIntValue();
    plan.signal = options.get ("--signal", "demo");
    plan.seconds = options.get ("--seconds", "2").getDoubleValue();
    plan.frequency = options.get ("--freq", "1000").getDoubleValue();
    if (options.has ("--bursts"))
    {
        const auto bursts = options.get ("--bursts");
        plan.bursts = std::make_pair (bursts.upToFirstOccurrenceOf (":", false, false).getDoubleValue(),
                                      bursts.fromFirstOccurrenceOf (":", false, false).getDoubleValue());
    }
    plan.sidechain = options.get ("--sidechain");

    plan.blockParts = parseBlockParts (options);
    plan.prepareEachPart = options.has ("--prepare-each-part");
    plan.pace = options.get ("--pace", "0").getDoubleValue();

    plan.bpm = options.get ("--bpm", "120").getDoubleValue();
    plan.playing = ! options.has ("--stopped");
    plan.hostBypass = options.has ("--host-bypass");

    plan.statesIn = options.getAll ("--state-in");
    plan.statesDuring = options.getAll ("--state-during");
    // Negative values are clamped to 0, which means no state threads.
    plan.stateThreads = juce::jmax (0, options.get ("--state-threads", "0").getIntValue());
    plan.settings = options.getAll ("--set");
    for (const auto& text : options.getAll ("--automate"))
        plan.automation.push_back (parseAutomation (text));
    // A stable sort keeps points with equal times in command-line order, so the later one is
    // applied last and wins.
    std::stable_sort (plan.automation.begin(), plan.automation.end(),
                      [] (const auto& x, const auto& y) { return x.seconds < y.seconds; });

    // 0 (the default) turns random automation off; the count per burst is at least 1.
    plan.randomAutomationEvery = options.get ("--random-automation", "0").getIntValue();
    plan.randomAutomationCount = juce::jmax (1, options.get ("--automation-count", "8").getIntValue());
    plan.automationParams = parseIndexRanges (options.get ("--automation-params"));
    // Only a flag that is present and yields no ranges is an error; an absent flag means any
    // parameter may be picked.
    if (options.has ("--automation-params") && plan.automationParams.empty())
    {
        error = "no parameters in --automation-params";
        return std::nullopt;
    }
    plan.paramThread = options.has ("--param-thread");
    plan.messageThreadParams = options.has ("--message-thread-params");

    plan.out = options.get ("--out");
    plan.dryOut = options.get ("--dry-out");
    plan.stateOut = options.get ("--state-out");
    plan.timing = options.has ("--timing");
    plan.json = options.has ("--json");
    return plan;
}
} // namespace orvikhost
