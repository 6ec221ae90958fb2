// A VST2 host with nothing but the plug-in's entry: no framework, no message loop of its own.
// It makes the call orders real hosts make from several threads at once, which the framework's
// hosting in orvikhost never makes (one call at a time, from one thread).
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pluginterfaces/vst2.x/aeffectx.h"

#include "../common/Timing.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace barehost
{
// The clock and the median of the framework host's cost commands: figures of both hosts compare.
using orvikhost::Clock;
using orvikhost::median;
using orvikhost::millisecondsSince;
using orvikhost::processCpuMs;

// What the plug-in told the host, counted by the host's callback.
struct HostLog
{
    std::atomic<int> automate { 0 };
    std::atomic<int> ioChanged { 0 };
    // Callbacks made on a thread the host never gave the plug-in (one the plug-in made itself).
    std::atomic<int> foreignThreadCallbacks { 0 };
    std::atomic<int> lastForeignOpcode { -1 };
    // Callbacks from such threads waiting for the host's lock at this moment.
    std::atomic<int> waitingForHostLock { 0 };
};

HostLog& hostLog();

// Marks the calling thread as one of the host's own: its callbacks count as the host's.
void becomeHostThread();

// The stream's format the host gives every instance it creates and answers when asked: 48 kHz
// and 512 samples unless a command sets others before it creates any instance.
void setStreamFormat (double sampleRate, int blockSize);

// The host's next answer to the plug-in's question for the transport (asked inside a process call)
// waits until released or for this long at most, as from a host whose transport waits on a lock of
// its own: the process call stays inside the plug-in meanwhile.
void holdNextTimeQuery (int atMostMilliseconds);
// Until the hold asked for has begun, this long at most; false when no process call asked in time.
bool waitUntilTimeQueryHeld (int timeoutMilliseconds);
// The held answer goes now; nothing when none is held.
void releaseTimeQuery();
// Until the held answer has gone (at once when none is held).
void waitUntilTimeQueryAnswered();
// The transport the host answers the plug-in's question with (audioMasterGetTime), as Qtractor
// answers it: position, tempo 120 in 4/4 and, while playing, the playing and changed flags. No
// answer (a null one) until a command sets one, and again once it takes it back.
void setTransport (bool playing, double samplePosition);
void clearTransport();
// What the host answers audioMasterGetCurrentProcessLevel; kVstProcessLevelUnknown (0) unless
// a command sets another.
void setProcessLevel (int level);
// What the host answers the plug-in's questions about itself and the stream (its version, the rate,
// the block size, an accepted I/O change); 0 for anything else.
VstIntPtr plainAnswer (int opcode);

// The host's own lock, which a DAW may hold through its calls into a plug-in and which its
// callbacks take: while waiting is on, a callback from a thread the host never made waits for it.
std::mutex& hostLock();
void setCallbacksWaitForHostLock (bool wait);

// The command line after the command's name: "--name value" pairs and bare flags.
class Options
{
public:
    Options (int argc, char** argv, int first);
    std::string get (const std::string& name, const std::string& fallback) const;
    double number (const std::string& name, double fallback) const;
    bool has (const std::string& name) const;

private:
    std::map<std::string, std::string> values;
};

class Library
{
public:
    explicit Library (const std::string& path);
    ~Library() = default; // kept loaded for the process, as DAWs keep what they scanned
    bool isLoaded() const { return entry != nullptr; }
    // Unloads the library, as a host does once its last instance is closed: no instance may be
    // left. True when the library is gone from the process (the plug-in may keep itself loaded).
    bool unload() const;
    const std::string& error() const { return loadError; }

    // effOpen, the stream's rate and block size; switched on when asked. Null when the entry
    // gives nothing.
    AEffect* create (bool switchOn = true) const;
    // The same with a host callback of the command's own.
    AEffect* create (audioMasterCallback host, bool switchOn = true) const;

    // The plug-in's entry, for a command that gives an instance a host callback of its own.
    using Entry = AEffect* (*) (audioMasterCallback);
    Entry entryPoint() const { return entry; }

private:
    std::string path;
    void* handle = nullptr;
    Entry entry = nullptr;
    std::string loadError;
};

VstIntPtr dispatch (AEffect* effect, int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                    float opt = 0.0f);
void close (AEffect* effect);

// The plug-in's chunk, copied out of its memory.
std::vector<char> getChunk (AEffect* effect);
VstIntPtr setChunk (AEffect* effect, const std::vector<char>& chunk);

// The framework's chunk envelope around an XML text, and the text out of one.
std::vector<char> chunkFromText (const std::string& text);
std::string textFromChunk (const std::vector<char>& chunk);
// A state text with one attribute's value replaced; as it was when it has no such attribute.
std::string withValue (std::string text, const std::string& attribute, const std::string& value);

// A state in which many parameters differ from the instance's: its restore announces each. The
// instance is left in its state.
std::vector<char> stateWithManyChanges (AEffect* effect);

// The host's index of a parameter by the name the plug-in gives it, -1 when none has it.
int findParameter (AEffect* effect, const std::string& name);

// Where the plug-in deleted each instance: it names the thread to a host that defines
// kwvst2InstanceDeleted, as this one does. Forgets what it returns.
bool takeDeletion (AEffect* effect, std::thread::id& thread);

// The process's resident memory in MB, from /proc.
double residentMegabytes();

// How long the calling thread has run and waited for a core, in milliseconds, as the scheduler
// counts them: what is left of a call's wall time is time it slept, waiting for something (the X
// server's answer or room on its connection among others), however busy the machine; and what
// other work on the machine stretches is the wait for a core.
struct RunAndQueue
{
    double runMs = 0.0, queuedMs = 0.0;
};
RunAndQueue threadRunAndQueue();

// The plug-in's per-user settings file, where it reads and saves it under $HOME.
std::string settingsPath();

// A quit with the plug-in's threads still running goes on after the process's exit handlers (the
// library's static destructors among them) only as long as the last of them. Called first in
// main, so that its handler is the last: once a command asks for a linger, that handler waits so
// long, and a thread of the plug-in that meets something the exit destroyed does so while the
// process is still there, its sanitizer's report written whole.
void registerExitLinger();
void lingerAfterExitHandlers (int milliseconds);

// The ids of the process's threads now, and the name the kernel keeps for one (as `top -H` shows
// it), from /proc.
using ThreadIds = std::set<std::string>;
ThreadIds threadIds();
std::string threadName (const std::string& id);
// The sleeps a thread woke from (see ThreadUse.h).
long long voluntarySwitches (const std::string& id);


struct Command
{
    const char* name;
    const char* usage;
    const char* purpose;
    int (*run) (const Library&, const Options&);
};

// Every command, in the order the usage lists them.
const std::vector<Command>& commands();
} // namespace barehost
