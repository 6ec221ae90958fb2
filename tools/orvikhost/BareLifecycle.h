#pragma once

#include "HostCommands.h"

namespace orvikhost
{
// Times creating and preparing, and deleting, instances straight through the VST2 entry, with the
// calls a DAW makes and nothing of the framework's hosting around them: the framework's host
// builds a wrapper object with translated strings for every parameter, its own cost, which grows
// with the plug-in's parameter count and is no part of what the plug-in asks of a host.
int measureBareLifecycle (const juce::String& path, const Options& options);
} // namespace orvikhost
