#pragma once

#include "Options.h"

#include <optional>
#include <utility>
#include <vector>

// What a render (or a state command) is to do, read from its options once, before the plug-in is
// touched: the input, the block schedule, the parameter and state traffic and what is written out.
namespace orvikhost
{
// One stretch of a render cut into blocks of one size, or of random sizes from min to max.
struct BlockPart
{
    int minBlock = 512;
    int maxBlock = 512;

    bool operator== (const BlockPart& other) const { return minBlock == other.minBlock && maxBlock == other.maxBlock; }
};

// A parameter, by index or by name, set to a normalised value once the render reaches a time.
struct AutomationPoint
{
    juce::String parameter;
    float value = 0.0f;
    double seconds = 0.0;
};

struct RenderPlan
{
    // "render" plays audio; "state" only restores, sets and saves.
    bool playsAudio = true;

    double rate = 48000.0;
    juce::uint32 seed = 1;

    // The input: a file (.wav, or interleaved .f32 with inputChannels channels), else a signal.
    juce::String inputFile;
    int inputChannels = 2;
    juce::String signal = "demo";
    double seconds = 2.0;
    double frequency = 1000.0;
    // Seconds of signal, then seconds of silence, repeated.
    std::optional<std::pair<double, double>> bursts;
    // A signal kind or a file; empty: silence.
    juce::String sidechain;

    // Equal parts of the render, one block pattern each, in order.
    std::vector<BlockPart> blockParts { BlockPart {} };
    bool prepareEachPart = false;
    // The audio thread at most this many times faster than real time; 0: as fast as it can.
    double pace = 0.0;

    double bpm = 120.0;
    bool playing = true;
    bool hostBypass = false;

    juce::StringArray statesIn;     // restored in order before the audio
    juce::StringArray statesDuring; // restored by the message thread while the audio runs
    int stateThreads = 0;
    juce::StringArray settings;     // INDEX|NAME=NORMALISED
    std::vector<AutomationPoint> automation; // in time order

    // Every randomAutomationEvery samples (0: never) randomAutomationCount random parameters
    // jump, chosen among automationParams (inclusive index ranges; empty: all).
    int randomAutomationEvery = 0;
    int randomAutomationCount = 8;
    std::vector<std::pair<int, int>> automationParams;
    bool paramThread = false;
    bool messageThreadParams = false;

    juce::String out, dryOut, stateOut;
    bool timing = false;
    bool json = false;

    // The largest block any part sends: what the host announces unless it prepares per part.
    int largestBlock() const;
    // The listed automation parameters below numParams, in order; empty when none was listed.
    std::vector<int> automationIndices (int numParams) const;
};

// The plan of the options of a render or state command; nothing with an error message when an
// option cannot be read.
std::optional<RenderPlan> makeRenderPlan (const Options& options, juce::String& error);
} // namespace orvikhost
