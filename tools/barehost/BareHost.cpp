/*
 * Holds the state a bare VST2 test host shares between its command thread, its audio threads and
 * whatever threads the plug-in starts. The stream format, process level and transport sit in
 * atomics, so the host callback can answer from any thread. A hold can park one audioMasterGetTime
 * answer: holdNextTimeQuery arms it, a process call's query takes it, waitUntilTimeQueryHeld and
 * waitUntilTimeQueryAnswered follow it, and releaseTimeQuery ends it. The rest loads the library
 * with dlopen, creates and closes instances, wraps XML text in the chunk envelope, records the
 * thread on which each instance was deleted through an exported hook, and reads memory, scheduler
 * and thread figures from /proc.
 */
#include "BareHost.h"
#include "../common/ThreadUse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

namespace barehost
{
namespace
{
// Read by callbacks from any thread.
std::atomic<double> sampleRate { 48000.0 };
std::atomic<int> blockSize { 512 };
// Zero is kVstProcessLevelUnknown, which plainAnswer returns until setProcessLevel changes it.
std::atomic<int> processLevel { 0 };
std::atomic<bool> callbacksWaitForHostLock { false };

// The transport answer a command holds. Asked for rarely, so the answer's usual path only reads
// `wanted`; the rest is under the lock.
struct TimeQueryHold
{
    // Armed by holdNextTimeQuery and taken by exchange, so each arming parks at most one query.
    std::atomic<bool> wanted { false };
    std::mutex mutex;
    std::condition_variable changed;
    // Bounds the wait, so a held process call returns even if no release comes.
    int atMostMs = 0;
    // begun: a query has taken the hold. held: that query is still waiting. released:
    // releaseTimeQuery has run since the hold began.
    bool begun = false;
    bool held = false;
    bool released = false;
};

TimeQueryHold& timeQueryHold()
{
    // A function-local static, built on first use with thread-safe initialisation.
    static TimeQueryHold hold;
    return hold;
}

void holdTimeQueryIfWanted()
{
    auto& hold = timeQueryHold();
    // The common path reads only the atomic, without taking the lock.
    if (! hold.wanted.load())
        return;
    std::unique_lock<std::mutex> lock (hold.mutex);
    // Checked again under the lock. When two threads both saw true above, only the one whose
    // exchange returns true holds.
    if (! hold.wanted.exchange (false))
        return;
    hold.begun = hold.held = true;
    // Cleared here, so a release that came before the hold began is lost and this query waits its
    // full atMostMs.
    hold.released = false;
    // Wakes waitUntilTimeQueryHeld, which waits for begun.
    hold.changed.notify_all();
    // The predicate ignores spurious wakeups; the wait ends on release or at the deadline,
    // whichever comes first.
    hold.changed.wait_until (lock, Clock::now() + std::chrono::milliseconds (hold.atMostMs),
                             [&] { return hold.released; });
    hold.held = false;
    // Wakes waitUntilTimeQueryAnswered, which waits for held to be false.
    hold.changed.notify_all();
}

struct TransportAnswer
{
    // While answered is false, timeInfoAnswer returns 0, a null time info.
    std::atomic<bool> answered { false }, playing { false };
    std::atomic<double> samplePosition { 0.0 };
};

TransportAnswer& transportAnswer()
{
    static TransportAnswer answer;
    return answer;
}

VstIntPtr timeInfoAnswer()
{
    auto& transport = transportAnswer();
    if (! transport.answered.load())
        return 0;
    constexpr double tempo = 120.0;
    // Each calling thread gets its own struct, and its address stays valid after return. It is
    // reset on every call, so no field is left from an earlier answer.
    thread_local VstTimeInfo info;
    info = {};
    info.samplePos = transport.samplePosition.load();
    info.sampleRate = sampleRate.load();
    // Example: samplePos 120000 at 48000 is 2.5 s, times 120/60 gives ppqPos 5. barStartPos is
    // then 4 × floor(5/4) = 4.
    info.ppqPos = info.samplePos / info.sampleRate * tempo / 60.0;
    info.tempo = tempo;
    info.barStartPos = 4.0 * std::floor (info.ppqPos / 4.0);
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;
    info.flags = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    if (transport.playing.load())
        info.flags |= kVstTransportChanged | kVstTransportPlaying;
    return (VstIntPtr) &info;
}

// The framework's chunk magic ("VC2!" read as a little-endian number).
constexpr std::uint32_t chunkMagic = 0x21324356;

// False on every thread until becomeHostThread runs on it, so threads the plug-in starts count as
// foreign.
thread_local bool isHostThread = false;

VstIntPtr VSTCALLBACK hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    auto& log = hostLog();
    // The version is answered before the thread check, so a version query is never counted as
    // foreign.
    if (opcode == audioMasterVersion)
        return 2400;
    if (! isHostThread)
    {
        log.foreignThreadCallbacks.fetch_add (1);
        log.lastForeignOpcode.store (opcode);
        if (callbacksWaitForHostLock.load())
        {
            log.waitingForHostLock.fetch_add (1);
            // The lock is taken and released at once: the callback only waits until whoever holds
            // hostLock lets go.
            const std::lock_guard<std::mutex> wait (hostLock());
            log.waitingForHostLock.fetch_sub (1);
        }
    }
    if (opcode == audioMasterAutomate)
        log.automate.fetch_add (1);
    if (opcode == audioMasterIOChanged)
        log.ioChanged.fetch_add (1);
    return plainAnswer (opcode);
}
} // namespace

VstIntPtr plainAnswer (int opcode)
{
    switch (opcode)
    {
        case audioMasterVersion: return 2400;
        case audioMasterIOChanged: return 1;
        // The cast truncates the rate: 44100.5 answers 44100.
        case audioMasterGetSampleRate: return (VstIntPtr) sampleRate.load();
        case audioMasterGetBlockSize: return blockSize.load();
        case audioMasterGetTime:
            // The hold comes before the answer is built, so a transport set during the hold is
            // what the plug-in receives.
            holdTimeQueryIfWanted();
            return timeInfoAnswer();
        case audioMasterGetCurrentProcessLevel: return processLevel.load();
        default: return 0;
    }
}

HostLog& hostLog()
{
    static HostLog log;
    return log;
}

void becomeHostThread()
{
    isHostThread = true;
}

void setStreamFormat (double rate, int block)
{
    sampleRate.store (rate);
    blockSize.store (block);
}

// Clearing begun makes waitUntilTimeQueryHeld wait for this hold, not one that ended earlier.
void holdNextTimeQuery (int atMostMilliseconds)
{
    auto& hold = timeQueryHold();
    const std::lock_guard<std::mutex> lock (hold.mutex);
    hold.atMostMs = atMostMilliseconds;
    hold.begun = false;
    hold.wanted.store (true);
}

bool waitUntilTimeQueryHeld (int timeoutMilliseconds)
{
    auto& hold = timeQueryHold();
    std::unique_lock<std::mutex> lock (hold.mutex);
    // Returns the predicate's value, so false means the timeout passed with no hold begun.
    return hold.changed.wait_for (lock, std::chrono::milliseconds (timeoutMilliseconds), [&] { return hold.begun; });
}

void releaseTimeQuery()
{
    auto& hold = timeQueryHold();
    const std::lock_guard<std::mutex> lock (hold.mutex);
    // Only a hold already begun sees this. A hold that starts later clears released again.
    hold.released = true;
    hold.changed.notify_all();
}

void waitUntilTimeQueryAnswered()
{
    auto& hold = timeQueryHold();
    std::unique_lock<std::mutex> lock (hold.mutex);
    // No timeout: returns at once when nothing is held, otherwise when the held query returns.
    hold.changed.wait (lock, [&] { return ! hold.held; });
}

void setTransport (bool playing, double samplePosition)
{
    auto& transport = transportAnswer();
    transport.samplePosition.store (samplePosition);
    transport.playing.store (playing);
    // answered is stored last, so a reader that sees the first answer also sees its position and
    // playing state.
    transport.answered.store (true);
}

void clearTransport()
{
    transportAnswer().answered.store (false);
}

void setProcessLevel (int level)
{
    processLevel.store (level);
}

std::mutex& hostLock()
{
    static std::mutex lock;
    return lock;
}

void setCallbacksWaitForHostLock (bool wait)
{
    callbacksWaitForHostLock.store (wait);
}

std::string settingsPath()
{
    const char* home = std::getenv ("HOME");
    // With HOME unset the path is relative to the working directory.
    return std::string (home != nullptr ? home : ".") + "/.config/KW-Plugins/KW-ORVIK2.ini";
}

namespace
{
std::atomic<int> exitLingerMs { 0 };

void lingerAtExit()
{
    // At zero, the handler returns at once.
    if (const int ms = exitLingerMs.load(); ms > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}
} // namespace

void registerExitLinger()
{
    // atexit handlers run in reverse order of registration, so a handler registered before the
    // others runs after them.
    std::atexit (lingerAtExit);
}

void lingerAfterExitHandlers (int milliseconds)
{
    exitLingerMs.store (milliseconds);
}

Options::Options (int argc, char** argv, int first)
{
    for (int i = first; i < argc; ++i)
    {
        std::string name = argv[i];
        // Only a following argument that starts with "--" ends a flag. Example: "--a --b 5" gives
        // a="" and b="5", and "-3" is taken as a value. A repeated name keeps its last value.
        if (i + 1 < argc && std::strncmp (argv[i + 1], "--", 2) != 0)
            values[name] = argv[++i];
        else
            values[name] = "";
    }
}

std::string Options::get (const std::string& name, const std::string& fallback) const
{
    const auto found = values.find (name);
    return found == values.end() ? fallback : found->second;
}

double Options::number (const std::string& name, double fallback) const
{
    const auto text = get (name, "");
    // A bare flag has empty text and yields the fallback. Text that is not a number makes
    // std::stod throw.
    return text.empty() ? fallback : std::stod (text);
}

bool Options::has (const std::string& name) const
{
    return values.count (name) > 0;
}

Library::Library (const std::string& pathIn) : path (pathIn)
{
    // RTLD_NOW resolves every symbol at load, so unresolved ones fail here with dlerror's message.
    // RTLD_LOCAL keeps the plug-in's symbols out of the global scope.
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        loadError = dlerror();
        return;
    }
    auto* symbol = dlsym (handle, "VSTPluginMain");
    if (symbol == nullptr)
        symbol = dlsym (handle, "main");
    entry = reinterpret_cast<AEffect* (*) (audioMasterCallback)> (symbol);
    if (entry == nullptr)
        loadError = "no VST2 entry in " + path;
}

bool Library::unload() const
{
    if (handle == nullptr || dlclose (handle) != 0)
        return false;
    // RTLD_NOLOAD returns a handle only while the library is still resident. That probe adds a
    // reference, so it is closed again before reporting false.
    auto* still = dlopen (path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (still == nullptr)
        return true;
    dlclose (still);
    return false;
}

AEffect* Library::create (bool switchOn) const
{
    return create (hostCallback, switchOn);
}

AEffect* Library::create (audioMasterCallback host, bool switchOn) const
{
    // The entry is called unchecked, so this is for a library whose isLoaded is true.
    auto* effect = entry (host);
    if (effect == nullptr || effect->magic != kEffectMagic)
        return nullptr;
    // Open, then rate, then block size; switching on follows only after the format is set.
    dispatch (effect, effOpen);
    dispatch (effect, effSetSampleRate, 0, 0, nullptr, (float) sampleRate.load());
    dispatch (effect, effSetBlockSize, 0, blockSize.load());
    if (switchOn)
    {
        dispatch (effect, effMainsChanged, 0, 1);
        dispatch (effect, effStartProcess);
    }
    return effect;
}

VstIntPtr dispatch (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

void close (AEffect* effect)
{
    // Reverses create's switching on: stop processing, switch off, then close.
    dispatch (effect, effStopProcess);
    dispatch (effect, effMainsChanged, 0, 0);
    dispatch (effect, effClose);
}

std::vector<char> getChunk (AEffect* effect)
{
    void* data = nullptr;
    // The plug-in returns the size and points data into its own memory, which is copied before the
    // next call can change it.
    const auto size = dispatch (effect, effGetChunk, 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    const auto* bytes = static_cast<const char*> (data);
    return std::vector<char> (bytes, bytes + size);
}

VstIntPtr setChunk (AEffect* effect, const std::vector<char>& chunk)
{
    // The host keeps its own copy; the plug-in must not rely on it beyond the call.
    auto copy = chunk;
    return dispatch (effect, effSetChunk, 0, (VstIntPtr) copy.size(), copy.data());
}

std::string withValue (std::string text, const std::string& attribute, const std::string& value)
{
    // The leading space means only an attribute preceded by a space is found, and only its first
    // occurrence. Example: ` x="1"` with value 2 becomes ` x="2"`.
    const auto key = " " + attribute + "=\"";
    const auto start = text.find (key);
    if (start == std::string::npos)
        return text;
    const auto valueStart = start + key.size();
    return text.replace (valueStart, text.find ('"', valueStart) - valueStart, value);
}

std::vector<char> chunkFromText (const std::string& text)
{
    // Layout: 4 bytes of magic, 4 bytes of length in native byte order, the text, and a zero byte.
    // Example: "abc" gives 12 bytes with length 4.
    std::vector<char> chunk (8 + text.size() + 1, 0);
    const std::uint32_t length = (std::uint32_t) text.size() + 1;
    std::memcpy (chunk.data(), &chunkMagic, 4);
    std::memcpy (chunk.data() + 4, &length, 4);
    std::memcpy (chunk.data() + 8, text.data(), text.size());
    return chunk;
}

std::string textFromChunk (const std::vector<char>& chunk)
{
    // The length field is not read. The text runs up to the first zero byte, and a chunk of 8
    // bytes or fewer gives empty text.
    if (chunk.size() <= 8)
        return {};
    std::string text (chunk.data() + 8, chunk.size() - 8);
    const auto end = text.find ('\0');
    return end == std::string::npos ? text : text.substr (0, end);
}

std::vector<char> stateWithManyChanges (AEffect* effect)
{
    const auto before = getChunk (effect);
    for (int index = 0; index < effect->numParams; index += 2)
        effect->setParameter (effect, index, effect->getParameter (effect, index) < 0.5f ? 0.8f : 0.2f);
    auto changed = getChunk (effect);
    setChunk (effect, before);
    return changed;
}

int findParameter (AEffect* effect, const std::string& name)
{
    for (int index = 0; index < effect->numParams; ++index)
    {
        // Zero-filled, so the comparison finds a terminator even if the plug-in writes no name.
        char text[256] = {};
        dispatch (effect, effGetParamName, index, 0, text);
        if (name == text)
            return index;
    }
    return -1;
}

namespace
{
struct Deletions
{
    std::mutex mutex;
    // Filled by kwvst2InstanceDeleted and emptied entry by entry by takeDeletion.
    std::map<AEffect*, std::thread::id> threads;
};

// Never destroyed: a close the plug-in finishes on its own message thread may report as the
// host exits.
Deletions& deletions()
{
    static auto* all = new Deletions;
    return *all;
}
} // namespace

bool takeDeletion (AEffect* effect, std::thread::id& thread)
{
    auto& all = deletions();
    const std::lock_guard<std::mutex> hold (all.mutex);
    const auto found = all.threads.find (effect);
    if (found == all.threads.end())
        return false;
    thread = found->second;
    all.threads.erase (found);
    return true;
}

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    // statm's second field counts resident pages. Example: 25600 pages of 4096 bytes make 100 MB.
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}
RunAndQueue threadRunAndQueue()
{
    RunAndQueue times;
    if (auto* file = std::fopen ("/proc/thread-self/schedstat", "r"))
    {
        unsigned long long run = 0, queued = 0;
        // schedstat gives nanoseconds, so 1e-6 turns them into milliseconds. An unreadable file
        // leaves both at zero.
        if (std::fscanf (file, "%llu %llu", &run, &queued) == 2)
            times = { 1.0e-6 * (double) run, 1.0e-6 * (double) queued };
        std::fclose (file);
    }
    return times;
}

ThreadIds threadIds()
{
    ThreadIds ids;
    if (auto* tasks = opendir ("/proc/self/task"))
    {
        while (auto* entry = readdir (tasks))
            if (entry->d_name[0] != '.')
                ids.insert (entry->d_name);
        closedir (tasks);
    }
    return ids;
}

std::string threadName (const std::string& id)
{
    std::string name;
    // comm ends in a newline, which getline drops.
    std::getline (std::ifstream ("/proc/self/task/" + id + "/comm"), name);
    return name;
}

long long voluntarySwitches (const std::string& id)
{
    return (long long) orvikhost::readThreadUse ("/proc/self/task/" + id).wakeUps;
}
} // namespace barehost

// The plug-in looks for this in the process that loads it.
extern "C" __attribute__ ((visibility ("default"))) void kwvst2InstanceDeleted (void* effect)
{
    auto& all = barehost::deletions();
    const std::lock_guard<std::mutex> hold (all.mutex);
    // operator[] overwrites an earlier record for an address that is reused.
    all.threads[static_cast<AEffect*> (effect)] = std::this_thread::get_id();
}
