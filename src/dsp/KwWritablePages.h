#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
 #include <sys/mman.h>
 #include <unistd.h>
#endif

namespace kw
{
// Maps every whole page of a buffer that the audio thread will write, in one call, before the
// buffer is first written. Left to first touch, each page is a fault of its own (some taken by
// the audio thread, where calloc left fresh heap pages unwritten), and on a virtual machine a
// fault costs twice what the same page costs inside one call. The contents stay as they are; a
// kernel without the call (before Linux 5.14) leaves the pages to their first touch as before.
inline void mapPagesForWriting (void* data, std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const auto pageSize = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    if (data == nullptr || pageSize == 0)
        return;
    const auto begin = ((std::uintptr_t) data + pageSize - 1) & ~(pageSize - 1);
    const auto end = ((std::uintptr_t) data + bytes) & ~(pageSize - 1);
    if (end > begin)
        madvise ((void*) begin, end - begin, MADV_POPULATE_WRITE);
#else
    (void) data;
    (void) bytes;
#endif
}
} // namespace kw
