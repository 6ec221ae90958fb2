#pragma once

#include <cstddef>

// Counts heap allocations and frees made while the calling thread has marked itself as running
// the plug-in's audio callback. The host exports its allocator, so the plug-in's calls land here.
namespace orvikhost
{
struct AudioThreadAllocations
{
    static bool isAvailable();
    static std::size_t count();

    // Marks the current thread as inside the audio callback for the guard's lifetime.
    struct Scope
    {
        Scope();
        ~Scope();
    };
};
} // namespace orvikhost
