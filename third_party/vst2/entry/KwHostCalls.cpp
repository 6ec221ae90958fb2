#include "KwHostCalls.h"

#include "KwAudioGate.h"
#include "KwBoundedWait.h"

#include <cstddef>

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

// A slot's state and the number of calls inside, in one word: a call that comes and a close that
// begins or is taken over each see the other in one atomic step.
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
__attribute__ ((tls_model ("initial-exec"))) thread_local Vst2::audioMasterCallback hostBeingMade = nullptr;

std::atomic<HostCalls::ParameterReader> parameterReader { nullptr };
} // namespace

struct HostCalls::Slot
{
    std::atomic<Vst2::AEffect*> effect { nullptr };
    std::atomic<std::uint64_t> stateAndCalls { word (stateFree, 0) };
    std::atomic<Vst2::audioMasterCallback> host { nullptr };
    std::atomic<std::uint32_t> notices { 0 };
    std::atomic<bool> editorOpen { false };
    std::atomic<std::uintptr_t> editorHostWindow { 0 };
    std::atomic<std::uintptr_t> editorOwnWindow { 0 };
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

bool isOpen (const HostCalls::Slot& slot)
{
    return stateOf (slot.stateAndCalls.load()) == stateOpen;
}

void setState (HostCalls::Slot& slot, std::uint64_t state)
{
    // The calls inside are kept: a call refused a moment ago may still be taking its count back.
    auto w = slot.stateAndCalls.load();
    while (! slot.stateAndCalls.compare_exchange_weak (w, word (state, callsOf (w))))
    {
    }
}

void dropNotices (HostCalls::Slot& slot)
{
    slot.notices.store (0);
    for (auto& bits : slot.automation)
        bits.store (0);
}

// The notices kept for the instance, on the calling (host's) thread, while it is open: a close
// that begins meanwhile stops the rest.
void deliverNotices (Vst2::AEffect* effect, HostCalls::Slot& slot)
{
    auto host = slot.host.load();
    auto readParameter = parameterReader.load();
    if (host == nullptr || readParameter == nullptr)
        return;

    // The value as it is now: a host that records automation gets where the parameter went.
    for (int w = 0; w < noticeWords; ++w)
    {
        if (slot.automation[w].load() == 0)
            continue;
        auto bits = slot.automation[w].exchange (0);
        for (int bit = 0; bits != 0; ++bit, bits >>= 1)
        {
            const int index = w * 64 + bit;
            if ((bits & 1) == 0 || index >= effect->numParams)
                continue;
            if (! isOpen (slot))
                return;
            host (effect, Vst2::audioMasterAutomate, index, 0, nullptr, readParameter (effect, index));
        }
    }

    const auto notices = slot.notices.exchange (0);
    if ((notices & noticeUpdateDisplay) != 0 && isOpen (slot))
        host (effect, Vst2::audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
    if ((notices & noticeIoChanged) != 0 && isOpen (slot))
        host (effect, Vst2::audioMasterIOChanged, 0, 0, nullptr, 0.0f);
}

} // namespace

HostCalls::Ticket HostCalls::ticketFor (Vst2::AEffect* effect, Slot* slot, Ticket::Route route) noexcept
{
    Ticket ticket;
    ticket.instance = effect;
    ticket.slot = slot;
    ticket.how = route;
    ticket.window = slot != nullptr && slot->editorOpen.load();
    ticket.parent = slot != nullptr ? slot->editorHostWindow.load() : 0;
    ticket.own = slot != nullptr ? slot->editorOwnWindow.load() : 0;
    return ticket;
}

namespace
{
// Takes one call's count back: one atomic step, whichever thread the call came on.
void leave (HostCalls::Slot& slot) noexcept
{
    slot.stateAndCalls.fetch_sub (1);
}
} // namespace

void HostCalls::Ticket::finish() noexcept
{
    if (slot == nullptr || how != Route::now)
        return;
    slot->effect.store (tombstone);
    setState (*slot, stateFree);
    slot = nullptr;
}

bool HostCalls::Ticket::takeOver() noexcept
{
    if (slot == nullptr || how != Route::handedOver)
        return false;
    auto expected = word (stateHandedOver, 0);
    if (! slot->stateAndCalls.compare_exchange_strong (expected, word (stateClosingNow, 0)))
        return false;
    how = Route::now;
    window = slot->editorOpen.load();
    parent = slot->editorHostWindow.load();
    own = slot->editorOwnWindow.load();
    return true;
}

HostCalls::Inside::Inside (Vst2::AEffect* effectIn, Notices noticesIn) noexcept : effect (effectIn), notices (noticesIn)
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
        leave (*found);
        return;
    }
    slot = found;
}

HostCalls::Inside::~Inside()
{
    if (slot != nullptr)
    {
        // Delivered while still counted, so that a close waits for the delivery too.
        if (notices == Notices::deliver && hostCallDepth == 1)
            deliverNotices (effect, *slot);
        leave (*slot);
    }
    --hostCallDepth;
}

AudioGate& HostCalls::Inside::audioGate() const noexcept
{
    return slot->audioGate;
}

bool HostCalls::Inside::closeBegun() const noexcept
{
    return slot != nullptr && ! isOpen (*slot);
}

void HostCalls::setParameterReader (ParameterReader reader) noexcept
{
    parameterReader.store (reader);
}

bool HostCalls::add (Vst2::AEffect* effect, Vst2::audioMasterCallback host) noexcept
{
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
        slot.editorOpen.store (false);
        slot.editorHostWindow.store (0);
        slot.editorOwnWindow.store (0);
        dropNotices (slot);
        slot.audioGate.reset();
        setState (slot, stateOpen);
        return true;
    }
    return false;
}

HostCalls::Ticket HostCalls::beginClose (Vst2::AEffect* effect, int waitLimitMs) noexcept
{
    auto* slot = find (effect);
    if (slot == nullptr)
        return ticketFor (effect, nullptr, Ticket::Route::notOpen);

    auto w = slot->stateAndCalls.load();
    do
    {
        if (stateOf (w) != stateOpen)
            return ticketFor (effect, nullptr, Ticket::Route::notOpen);
    } while (! slot->stateAndCalls.compare_exchange_weak (w, word (stateClosing, callsOf (w))));

    // From here on the host hears nothing more of the instance.
    dropNotices (*slot);

    // Holding nothing while it waits: the calls inside may need the message thread, the host's
    // locks, anything.
    if (! isInsideHostCall())
        waitFor (waitLimitMs, [slot] { return callsOf (slot->stateAndCalls.load()) == 0; });

    w = slot->stateAndCalls.load();
    for (;;)
    {
        const auto next = callsOf (w) == 0 ? word (stateClosingNow, 0) : word (stateHandedOver, callsOf (w));
        if (slot->stateAndCalls.compare_exchange_weak (w, next))
            return ticketFor (effect, slot, callsOf (w) == 0 ? Ticket::Route::now : Ticket::Route::handedOver);
    }
}

void HostCalls::noteEditorOpen (Vst2::AEffect* effect, bool isOpen, std::uintptr_t hostWindow,
                                std::uintptr_t ownWindow) noexcept
{
    if (auto* slot = find (effect))
    {
        slot->editorHostWindow.store (isOpen ? hostWindow : 0);
        slot->editorOwnWindow.store (isOpen ? ownWindow : 0);
        slot->editorOpen.store (isOpen);
    }
}

bool HostCalls::isInsideHostCall() noexcept
{
    return hostCallDepth > 0;
}

Vst2::audioMasterCallback HostCalls::hostOf (Vst2::AEffect* effect) noexcept
{
    if (auto* slot = find (effect))
        return isOpen (*slot) ? slot->host.load() : nullptr;
    return hostBeingMade;
}

HostCalls::MakingInstance::MakingInstance (Vst2::audioMasterCallback host) noexcept
{
    hostBeingMade = host;
}

HostCalls::MakingInstance::~MakingInstance()
{
    hostBeingMade = nullptr;
}

bool HostCalls::deferNotice (Vst2::AEffect* effect, int opcode, int index) noexcept
{
    auto* slot = find (effect);
    if (slot == nullptr)
        return false;
    const bool keep = opcode == Vst2::audioMasterAutomate || opcode == Vst2::audioMasterIOChanged
                   || opcode == Vst2::audioMasterUpdateDisplay;
    if (! keep)
        return false;
    // A closing instance's notice is dropped here rather than sent.
    if (! isOpen (*slot))
        return true;
    if (opcode == Vst2::audioMasterAutomate)
    {
        if (index < 0 || index >= maxNoticeParameters)
            return false;
        slot->automation[index / 64].fetch_or (std::uint64_t { 1 } << (index % 64));
    }
    else
    {
        slot->notices.fetch_or (opcode == Vst2::audioMasterIOChanged ? noticeIoChanged : noticeUpdateDisplay);
    }
    return true;
}
} // namespace kwvst2
