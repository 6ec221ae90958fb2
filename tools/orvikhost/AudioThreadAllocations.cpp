/*
 * Replaces the C allocation functions with versions that add to a process-wide counter when the
 * calling thread has set its thread-local flag, then forward to glibc's own entry points. A Scope
 * sets that flag when it is made and clears it when it is destroyed, so only calls made on that
 * thread in between are counted. The total is never reset here. With ORVIK_SANITIZED set, the
 * replacements are not compiled and isAvailable reports false, because nothing is counted then.
 */
#include "AudioThreadAllocations.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <new>

namespace
{
// Kept per thread, so allocations on other threads in the same process never add to the count.
thread_local bool insideAudioCallback = false;
std::atomic<std::size_t> audioAllocations { 0 };

// With ORVIK_ALLOCATION_TRAP set, the first counted allocation stops a debugger right there.
bool trapRequested()
{
    // Read once, at the first counted allocation. Only the variable's presence matters; its value
    // is ignored.
    static const bool requested = std::getenv ("ORVIK_ALLOCATION_TRAP") != nullptr;
    return requested;
}

inline void noteAllocation()
{
    if (insideAudioCallback)
    {
        // Relaxed order is enough because only the total matters; no other memory is published
        // with it.
        audioAllocations.fetch_add (1, std::memory_order_relaxed);
        if (trapRequested())
            std::raise (SIGTRAP);
    }
}
} // namespace

namespace orvikhost
{
#if ORVIK_SANITIZED
bool AudioThreadAllocations::isAvailable() { return false; }
#else
bool AudioThreadAllocations::isAvailable() { return true; }
#endif

std::size_t AudioThreadAllocations::count() { return audioAllocations.load(); }
AudioThreadAllocations::Scope::Scope() { insideAudioCallback = true; }
AudioThreadAllocations::Scope::~Scope() { insideAudioCallback = false; }
} // namespace orvikhost

#if ! ORVIK_SANITIZED
// glibc's own entry points, so the counting versions below can forward to them.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t n, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (n, size);
}

void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    *out = __libc_memalign (alignment, size);
    return *out != nullptr ? 0 : 12;
}

void free (void* p)
{
    // free(nullptr) does nothing, so it is not counted. Any other free counts the same as an
    // allocation.
    if (p != nullptr)
        noteAllocation();
    __libc_free (p);
}
}
#endif
