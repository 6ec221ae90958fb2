#pragma once

#include "HostCommands.h"

// Per-block cost of a plug-in against a peer plug-in, side by side in one process: both are
// loaded, prepared at each block size and fed the same noise; timed rounds alternate between
// them (A B, then B A) so that whatever the machine does meanwhile falls on both alike.
// Each block goes through the plug-in's own VST2 processReplacing entry, as a DAW calls it.
namespace orvikhost
{
int compareBlockCost (const juce::String& pluginPath, const Options& options);
} // namespace orvikhost
