/*
 * Tests kw::mapPagesForWriting, and that the ring of KwNoFbDelay is resident and zeroed once
 * prepared. mincore reports which pages of a range are in memory; wholePagesResident turns that
 * into one flag per page lying wholly inside a range. AnonymousPages gives a fresh private mapping
 * whose untouched pages are not yet resident, so a resident page afterwards was written before or
 * brought in by the call under test.
 */
#include "dsp/KwWritablePages.h"
#include "engine/KwNoFbDelay.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace
{
const auto pageSize = (std::size_t) sysconf (_SC_PAGESIZE);

// Whether each whole page inside [data, data + bytes) is mapped in.
std::vector<bool> wholePagesResident (const void* data, std::size_t bytes)
{
    // begin rounds up and end rounds down to a page boundary: with 4096-byte pages, a range from
    // 4196 for 20480 bytes gives 8192 to 24576, four whole pages.
    const auto begin = ((std::uintptr_t) data + pageSize - 1) & ~(std::uintptr_t) (pageSize - 1);
    const auto end = ((std::uintptr_t) data + bytes) & ~(std::uintptr_t) (pageSize - 1);
    // A range holding no whole page yields no flags.
    if (end <= begin)
        return {};
    std::vector<unsigned char> flags ((end - begin) / pageSize);
    // A failing mincore also yields no flags, which the delay test rejects with its emptiness
    // check.
    if (mincore ((void*) begin, end - begin, flags.data()) != 0)
        return {};
    std::vector<bool> resident;
    for (auto flag : flags)
        resident.push_back ((flag & 1) != 0);
    return resident;
}

struct AnonymousPages
{
    explicit AnonymousPages (std::size_t count) : bytes (count * pageSize)
    {
        // Failure gives MAP_FAILED, which the test asserts against before using data.
        data = (char*) mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    ~AnonymousPages() { munmap (data, bytes); }
    std::size_t bytes;
    char* data;
};
} // namespace

TEST (KwWritablePages, MapsTheWholePagesInsideARangeAndKeepsTheirContents)
{
    AnonymousPages pages (8);
    ASSERT_NE (pages.data, MAP_FAILED);
    // A page written before keeps what it holds.
    pages.data[3 * pageSize + 5] = 42;

    // From inside page 1 to inside page 6: pages 2 to 5 are whole.
    kw::mapPagesForWriting (pages.data + pageSize + 100, 5 * pageSize);

    const auto resident = wholePagesResident (pages.data, pages.bytes);
    // The mapping starts on a page boundary and spans eight pages, so all eight are whole.
    ASSERT_EQ (resident.size(), 8u);
    const bool expected[] = { false, false, true, true, true, true, false, false };
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ (resident[i], expected[i]) << "page " << i;
    EXPECT_EQ (pages.data[3 * pageSize + 5], 42);
    // A page brought in by the call reads zero.
    EXPECT_EQ (pages.data[4 * pageSize], 0);
}

TEST (KwWritablePages, DelayRingIsMappedAndSilentOncePrepared)
{
    // 192 kHz makes a ring of 384 kB, past the size the allocator takes fresh from the system.
    for (const float sampleRate : { 44100.0f, 48000.0f, 192000.0f })
    {
        SCOPED_TRACE (testing::Message() << sampleRate << " Hz");
        KwNoFbDelay<float> delay;
        delay.prepare (sampleRate);
        const auto tap = delay.begin();
        const auto bytes = (std::size_t) tap.size * sizeof (float);

        const auto resident = wholePagesResident (tap.ring, bytes);
        ASSERT_FALSE (resident.empty());
        std::size_t mapped = 0;
        for (bool page : resident)
            mapped += page ? 1 : 0;
        // Every whole page of the ring must be resident.
        EXPECT_EQ (mapped, resident.size());

        for (int i = 0; i < tap.size; ++i)
            ASSERT_EQ (tap.ring[i], 0.0f) << "sample " << i;
    }
}
