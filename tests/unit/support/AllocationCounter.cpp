#include "AllocationCounter.h"

#include "dsp/KwRealtime.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if KW_REALTIME_SANITIZER
// The runtime's own entry and exit of a real-time context, which the compiler calls around a
// function marked nonblocking; its public header declares only the way out of one.
extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();
#endif

namespace
{
// Plain thread-locals: no constructor runs, so they are usable from the first allocation on.
thread_local bool audioThread = false;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t deallocationCount = 0;

void noteAllocation() noexcept
{
    if (audioThread)
        ++allocationCount;
}

void noteDeallocation (void* p) noexcept
{
    if (audioThread && p != nullptr)
        ++deallocationCount;
}

void* allocate (std::size_t size)
{
    noteAllocation();

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateNoThrow (std::size_t size) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    // aligned_alloc wants a size that is a multiple of the alignment.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    noteDeallocation (p);
    std::free (p);
}
} // namespace

ScopedAudioThreadAllocationCheck::ScopedAudioThreadAllocationCheck() noexcept
    : wasAudioThread (audioThread),
      allocationsAtStart (allocationCount),
      deallocationsAtStart (deallocationCount)
{
    audioThread = true;
#if KW_REALTIME_SANITIZER
    // The counts stay at zero in a sanitizer's build: under RealtimeSanitizer the scope is the
    // audio thread's as processBlock's is, and any allocation, free, lock or system call in it
    // is reported.
    __rtsan_realtime_enter();
#endif
}

ScopedAudioThreadAllocationCheck::~ScopedAudioThreadAllocationCheck() noexcept
{
#if KW_REALTIME_SANITIZER
    __rtsan_realtime_exit();
#endif
    audioThread = wasAudioThread;
}

std::size_t ScopedAudioThreadAllocationCheck::getAllocationCount() const noexcept
{
    return allocationCount - allocationsAtStart;
}

std::size_t ScopedAudioThreadAllocationCheck::getDeallocationCount() const noexcept
{
    return deallocationCount - deallocationsAtStart;
}

bool isMarkedAsAudioThread() noexcept
{
    return audioThread;
}

// Sanitizer runtimes replace the global allocator themselves; there the counts stay at zero.
#if ! ORVIK_SANITIZED
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
    return operator new (size, alignment, tag);
}

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
#endif
