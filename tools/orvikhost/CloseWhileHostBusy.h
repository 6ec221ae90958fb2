#pragma once

#include "HostCommands.h"

namespace orvikhost
{
// Loads the plug-in straight through its VST2 entry, without the framework's hosting, so that the
// host callback can do what a DAW's does: hold the host's own lock while it closes an instance,
// and make a callback from another thread wait for that lock.
int closeWhileHostBusy (const juce::String& path, const Options& options);
} // namespace orvikhost
