#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

// The ID lists of numbered modulation sources: list k holds stem + (k + 1) + each suffix, in
// suffix order ("lfo_unit2_wave", ...). Callers keep the result in a static, so it is built
// once per process and only read afterwards.
template <std::size_t NumSources, std::size_t NumSuffixes>
std::array<juce::StringArray, NumSources> makeNumberedIds (const char* stem, const char* const (&suffixes)[NumSuffixes])
{
    std::array<juce::StringArray, NumSources> lists;
    for (std::size_t k = 0; k < NumSources; ++k)
        for (auto* suffix : suffixes)
            lists[k].add (stem + juce::String ((int) k + 1) + suffix);
    return lists;
}
