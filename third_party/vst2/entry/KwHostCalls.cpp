#include "KwHostCalls.h"

#include "KwAudioGate.h"

#include <chrono>
#include <cstddef>
#include <thread>

namespace kwvst2
{
namespace
{
// More instances than any session holds; past it, instances go unguarded rather than fail.
constexpr size_t numSlots = 1024;
// The framework's parameters of one instance fit with room to spare.
constexpr int maxNoticeParameters = 1024;
constexpr int noticeWords = maxNoticeParameters / 64;

enum : std::uint64_t
{
    stateFree = 0,
    stateOpen = 1,
    stateClosing = 2,
    stateHandedOver = 3,
    stateClosingNow = 4,
};

// A slot's state and the number of calls inside, in one word: a call that leaves learns from one
// atomic step both that it was the last and whether the close was handed to it.
constexpr std::uint64_t word (std::uint64_t state, std::uint64_t calls) { return (state << 32) | calls; }
constexpr std::uint64_t stateOf (std::uint64_t w) { return w >> 32; }
constexpr std::uint64_t callsOf (std::uint64_t w) { return w & 0xffffffffu; }

enum : std::uint32_t
{
    noticeIoChanged = 1u << 0,
    noticeUpdateDisplay = 1u << 1,
};

// Marks a slot whose instance has gone: lookups go past it, additions may take it again.
Vst2::AEffect* const tombstone = reinterpret_cast<Vst2::AEffect*> (std::uintptr_t { 1 });

// Initial-exec: the library is loaded into hosts with dlopen, and a lazily made thread-local block
// would be allocated on the first call of each thread, the audio thread's included.
__attribute__ ((tls_model ("initial-exec"))) thread_local int hostCallDepth = 0;

std::atomic<HostCalls::Closer> closer { nullptr };
std::atomic<Vst2::audioMasterCallback> hostBeingMade { nullptr };
// For the rare callback of an instance already closed: the last host that made one.
std::atomic<Vst2::audioMasterCallback> lastHost { nullptr };
} // namespace

struct HostCalls::Slot
{
    std::atomic<Vst2::AEffect*> effect { nullptr };
    std::atomic<std::uint64_t> stateAndCalls { word (stateFree, 0) };
    std::atomic<Vst2::audioMasterCallback> host { nullptr };
    std::atomic<std::uint32_t> notices { 0 };
    std::atomic<bool> editorOpen { false };
    std::atomic<std::uint64_t> automation[noticeWords] {};
    AudioGate audioGate;
};

namespace
{
HostCalls::Slot slots[numSlots];

size_t firstSlotFor (const Vst2::AEffect* effect)
{
    // Instances are heap objects: the low bits say little.
    const auto bits = reinterpret_cast<std::uintptr_t> (effect) >> 4;
    return (size_t) ((bits ^ (bits >> 12)) % numSlots);
}

// Slots are never emptied once used (a used one becomes a tombstone), so an empty slot ends the
// search.
HostCalls::Slot* find (const Vst2::AEffect* effect)
{
    if (effect == nullptr || effect == tombstone)
        return nullptr;
    const auto first = firstSlotFor (effect);
    for (size_t i = 0; i < numSlots; ++i)
    {
        auto& slot = slots[(first + i) % numSlots];
        const auto* held = slot.effect.load();
        if (held == effect)
            return &slot;
        if (held == nullptr)
            return nullptr;
    }
    return nullptr;
}

void setState (HostCalls::Slot& slot, std::uint64_t state)
{
    // The calls inside are kept: a call refused a moment ago may still be taking its count back.
    auto w = slot.stateAndCalls.load();
    while (! slot.stateAndCalls.compare_exchange_weak (w, word (state, callsOf (w))))
    {
    }
}

void release (HostCalls::Slot& slot)
{
    slot.effect.store (tombstone);
    setState (slot, stateFree);
}

void closeAsLastCall (Vst2::AEffect* effect, HostCalls::Slot& slot)
{
    if (auto* close = closer.load())
        close (effect);
    release (slot);
}

// Takes one call's count back; the last call out of a handed-over close closes the instance.
void leave (Vst2::AEffect* effect, HostCalls::Slot& slot)
{
    const auto before = slot.stateAndCalls.fetch_sub (1);
    if (callsOf (before) != 1 || stateOf (before) != stateHandedOver)
        return;
    auto expected = word (stateHandedOver, 0);
    if (slot.stateAndCalls.compare_exchange_strong (expected, word (stateClosingNow, 0)))
        closeAsLastCall (effect, slot);
}
} // namespace

HostCalls::Inside::Inside (Vst2::AEffect* effectIn) noexcept : effect (effectIn)
{
    ++hostCallDepth;

    auto* found = find (effect);
    if (found == nullptr)
        return;
    const auto before = found->stateAndCalls.fetch_add (1);
    // Counted first, looked at after: a close that sets its state either sees this call's count
    // or is seen here.
    if (stateOf (before) != stateOpen || found->effect.load() != effect)
    {
        leave (effect, *found);
        return;
    }
    slot = found;
}

HostCalls::Inside::~Inside()
{
    if (slot != nullptr)
        leave (effect, *slot);
    --hostCallDepth;
}

bool HostCalls::Inside::isOutermost() const noexcept
{
    return hostCallDepth == 1;
}

AudioGate& HostCalls::Inside::audioGate() const noexcept
{
    return slot->audioGate;
}

void HostCalls::setCloser (Closer closerIn) noexcept
{
    closer.store (closerIn);
}

bool HostCalls::add (Vst2::AEffect* effect, Vst2::audioMasterCallback host) noexcept
{
    lastHost.store (host);
    const auto first = firstSlotFor (effect);
    for (size_t i = 0; i < numSlots; ++i)
    {
        auto& slot = slots[(first + i) % numSlots];
        auto* held = slot.effect.load();
        if (held != nullptr && held != tombstone)
            continue;
        if (stateOf (slot.stateAndCalls.load()) != stateFree || ! slot.effect.compare_exchange_strong (held, effect))
            continue;
        slot.host.store (host);
        slot.notices.store (0);
        slot.editorOpen.store (false);
        slot.audioGate.reset();
        for (auto& bits : slot.automation)
            bits.store (0);
        setState (slot, stateOpen);
        return true;
    }
    return false;
}

HostCalls::Close HostCalls::beginClose (Vst2::AEffect* effect, int waitLimitMs) noexcept
{
    auto* slot = find (effect);
    if (slot == nullptr)
        return Close::notOpen;

    auto w = slot->stateAndCalls.load();
    do
    {
        if (stateOf (w) != stateOpen)
            return Close::notOpen;
    } while (! slot->stateAndCalls.compare_exchange_weak (w, word (stateClosing, callsOf (w))));

    // Holding nothing while it waits: the calls inside may need the message thread, the host's
    // locks, anything.
    if (! isInsideHostCall())
    {
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds (waitLimitMs);
        while (callsOf (slot->stateAndCalls.load()) != 0 && std::chrono::steady_clock::now() < giveUpAt)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    w = slot->stateAndCalls.load();
    for (;;)
    {
        const auto next = callsOf (w) == 0 ? word (stateClosingNow, 0) : word (stateHandedOver, callsOf (w));
        if (slot->stateAndCalls.compare_exchange_weak (w, next))
            return callsOf (w) == 0 ? Close::now : Close::handedOver;
    }
}

void HostCalls::finishClose (Vst2::AEffect* effect) noexcept
{
    if (auto* slot = find (effect))
        release (*slot);
}

void HostCalls::noteEditorOpen (Vst2::AEffect* effect, bool isOpen) noexcept
{
    if (auto* slot = find (effect))
        slot->editorOpen.store (isOpen);
}

bool HostCalls::isEditorOpen (Vst2::AEffect* effect) noexcept
{
    auto* slot = find (effect);
    return slot != nullptr && slot->editorOpen.load();
}

bool HostCalls::isInsideHostCall() noexcept
{
    return hostCallDepth > 0;
}

Vst2::audioMasterCallback HostCalls::hostOf (Vst2::AEffect* effect) noexcept
{
    if (auto* slot = find (effect))
        if (auto host = slot->host.load())
            return host;
    if (auto host = hostBeingMade.load())
        return host;
    return lastHost.load();
}

void HostCalls::setHostOfInstanceBeingMade (Vst2::audioMasterCallback host) noexcept
{
    hostBeingMade.store (host);
}

bool HostCalls::deferNotice (Vst2::AEffect* effect, int opcode, int index) noexcept
{
    auto* slot = find (effect);
    if (slot == nullptr)
        return false;
    if (opcode == Vst2::audioMasterAutomate)
    {
        if (index < 0 || index >= maxNoticeParameters)
            return false;
        slot->automation[index / 64].fetch_or (std::uint64_t { 1 } << (index % 64));
        return true;
    }
    if (opcode == Vst2::audioMasterIOChanged)
    {
        slot->notices.fetch_or (noticeIoChanged);
        return true;
    }
    if (opcode == Vst2::audioMasterUpdateDisplay)
    {
        slot->notices.fetch_or (noticeUpdateDisplay);
        return true;
    }
    return false;
}

void HostCalls::deliverNotices (Vst2::AEffect* effect, ParameterReader readParameter)
{
    auto* slot = find (effect);
    if (slot == nullptr)
        return;
    auto host = slot->host.load();
    if (host == nullptr)
        return;

    // The value as it is now: a host that records automation gets where the parameter went.
    for (int w = 0; w < noticeWords; ++w)
    {
        if (slot->automation[w].load() == 0)
            continue;
        auto bits = slot->automation[w].exchange (0);
        for (int bit = 0; bits != 0; ++bit, bits >>= 1)
            if ((bits & 1) != 0 && w * 64 + bit < effect->numParams)
                host (effect, Vst2::audioMasterAutomate, w * 64 + bit, 0, nullptr, readParameter (effect, w * 64 + bit));
    }

    const auto notices = slot->notices.exchange (0);
    if ((notices & noticeUpdateDisplay) != 0)
        host (effect, Vst2::audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
    if ((notices & noticeIoChanged) != 0)
        host (effect, Vst2::audioMasterIOChanged, 0, 0, nullptr, 0.0f);
}
} // namespace kwvst2
