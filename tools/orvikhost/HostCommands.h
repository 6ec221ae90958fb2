#pragma once

#include "Options.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The command-line host's work, callable without the command line so its steps stay small.
namespace orvikhost
{
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& path, double sampleRate, int blockSize,
                                                       juce::String& error);

int printInfo (juce::AudioPluginInstance& plugin, const Options& options);
int render (juce::AudioPluginInstance& plugin, const Options& options);
int openEditor (juce::AudioPluginInstance& plugin, const Options& options);
int openInstances (const juce::String& path, const Options& options);
// What instances cost outside the audio callback (CostCommands.cpp).
int measureIdle (const juce::String& path, const Options& options);
int measureLifecycle (const juce::String& path, const Options& options);

// The index of a parameter given by number or by name, or -1.
int findParameter (juce::AudioPluginInstance& plugin, const juce::String& key);
bool applyParameterSettings (juce::AudioPluginInstance& plugin, const juce::StringArray& settings, juce::String& error);
// A state file is a VST2 bank around the plug-in's chunk (StateBank). Read, the chunk it holds,
// or false and why (naming the file) in error.
bool readStateFile (juce::AudioPluginInstance& plugin, const juce::File& file, juce::MemoryBlock& chunk,
                    juce::String& error);
// The chunk to the plug-in, as a host restores a project's state; false when the plug-in keeps
// no chunk.
bool restoreChunk (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk);
// Both of the above.
bool loadStateFile (juce::AudioPluginInstance& plugin, const juce::File& file, juce::String& error);
bool saveStateFile (juce::AudioPluginInstance& plugin, const juce::File& file);
// Called before the host makes a window of its own: see tolerateHostFrameworkXErrorsOn.
void tolerateOwnWindowsXErrors();
// The pixels on the screen where the window is shown, as a PNG file.
bool saveWindowScreenshot (juce::Component& window, const juce::File& file);
} // namespace orvikhost
