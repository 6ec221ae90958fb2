#include "KwAudioGate.h"

#include "KwBoundedWait.h"
#include "KwEntryLimits.h"

namespace kwvst2
{
namespace
{
constexpr std::uint32_t callsMask = 0xffffu;
constexpr std::uint32_t holdUnit = 1u << 16;
constexpr std::uint32_t switchedOff = 1u << 31;

// The framework's re-prepares and reallocations of what its audio callback reads: switching on
// and off (the processor's buffers, the wrapper's temporary channels), the rate and block size
// the callback sizes its channels by, the buses and the sample precision.
bool isReprepare (int opcode) noexcept
{
    return opcode == Vst2::effMainsChanged || opcode == Vst2::effSetSampleRate || opcode == Vst2::effSetBlockSize
        || opcode == Vst2::effSetSpeakerArrangement || opcode == Vst2::effSetProcessPrecision;
}
} // namespace

AudioGate::Pass::Pass (AudioGate& gateIn) noexcept : gate (gateIn)
{
    // Counted first, looked at after: a re-prepare that closes the gate either sees this call
    // inside and waits for it, or is seen here.
    const auto before = gate.state.fetch_add (1);
    entered = (before & ~callsMask) == 0;
    if (! entered)
        gate.state.fetch_sub (1);
}

AudioGate::Pass::~Pass() noexcept
{
    if (entered)
        gate.state.fetch_sub (1);
}

void AudioGate::reset() noexcept
{
    state.store (0);
    bypassSwitch.store (noBypassSwitch);
}

void AudioGate::handOverBypass (Vst2::AEffectDispatcherProc frameworkDispatcher, Vst2::AEffect* effect) noexcept
{
    const int bypass = bypassSwitch.exchange (noBypassSwitch);
    if (bypass != noBypassSwitch)
        frameworkDispatcher (effect, Vst2::effSetBypass, 0, bypass, nullptr, 0.0f);
}

bool AudioGate::close (std::chrono::steady_clock::time_point giveUpAt) noexcept
{
    state.fetch_add (holdUnit);
    if (waitUntil (giveUpAt, [this] { return (state.load() & callsMask) == 0; }))
        return true;
    open();
    return false;
}

void AudioGate::open() noexcept
{
    state.fetch_sub (holdUnit);
}

Vst2::VstIntPtr AudioGate::dispatch (Vst2::AEffectDispatcherProc framework, Vst2::AEffect* effect, int opcode,
                                     int index, Vst2::VstIntPtr value, void* ptr, float opt)
{
    // Answered as the framework answers it: it can bypass.
    if (opcode == Vst2::effSetBypass)
    {
        bypassSwitch.store (value != 0 ? 1 : 0);
        return 1;
    }
    if (! isReprepare (opcode))
        return framework (effect, opcode, index, value, ptr, opt);

    // One limit for the whole call: the wait for another thread's re-prepare (a host making two at
    // once) and the wait for the process call inside share it, so a re-prepare that found both
    // busy is refused at the limit, not at twice it.
    const auto giveUpAt = WaitClock::now() + std::chrono::milliseconds (limits::reprepareMs);
    std::unique_lock<std::timed_mutex> one (reprepareMutex, std::defer_lock);
    if (! one.try_lock_until (giveUpAt))
        return 0;
    if (! close (giveUpAt))
        return 0;

    const auto result = framework (effect, opcode, index, value, ptr, opt);
    // Switched off, the framework would otherwise process the next block as if it had never been
    // prepared, and switch itself on from the audio thread if no block came since the last
    // switch-on: silence until the host switches it on again.
    if (opcode == Vst2::effMainsChanged)
    {
        if (value != 0)
            state.fetch_and (~switchedOff);
        else
            state.fetch_or (switchedOff);
    }
    open();
    return result;
}
} // namespace kwvst2
