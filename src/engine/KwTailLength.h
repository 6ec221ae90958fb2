#pragma once

#include <array>

// How long the plug-in keeps sounding once its input stops, as a host reads it (the VST2 tail
// size). A host that trusts a short tail stops processing and cuts the echoes off, so each
// effect unit answers for the ring-out of what it runs now: the echoes of a delay until its
// feedback has brought them 60 dB down, the reverb's decay to 60 dB below, a few milliseconds
// of memory for the other types. Whatever the settings, the answer is at least settleSeconds
// (the crossover, equaliser and limiter settle well within it) and at most maxSeconds, which a
// delay whose feedback no longer decays (its saturator holds the echoes) reaches at once.
namespace kw::tail
{
constexpr double settleSeconds = 0.1;
constexpr double maxSeconds = 30.0;

// What one unit runs: its effect type, its eight values in ParamData order (knob 1 to 4, then
// button 1 to 4), which knobs carry modulation (a modulated knob counts at its worst), the host
// tempo and the sample rate.
struct UnitSettings
{
    int fxType = 0;
    std::array<float, 8> values {};
    std::array<bool, 4> knobModulated {};
    float tempo = 120.0f;
    double sampleRate = 44100.0;
};

// Seconds one unit rings on after its input stops (0 for the empty effect), at most maxSeconds.
double unitSeconds (const UnitSettings& unit) noexcept;

// The plug-in's tail from the longest of its units: within settleSeconds to maxSeconds.
double pluginSeconds (double longestUnitSeconds) noexcept;
} // namespace kw::tail
