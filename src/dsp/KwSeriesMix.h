#pragma once

#include <cmath>

namespace kw::kwdsp
{

// Fixed mixes in series, as settled effect units that run no node apply them to a block:
// each one (x w + x d) l, with l the empty effect's level or exactly 1 (which leaves any sum
// as it is), so each is the unit's own arithmetic. Whoever has the samples in hand applies
// them, sample by sample, with seriesMixStep.
struct SeriesMix
{
    static constexpr int maxMixes = 5;

    float wet[maxMixes] {};
    float dry[maxMixes] {};
    float level[maxMixes] {};
    int count = 0;
    // Every mix at equal gains of equal sign (see seriesMixStep).
    bool symmetric = true;

    // False once maxMixes are held.
    bool add (float w, float d, float l) noexcept
    {
        if (count >= maxMixes)
            return false;

        wet[count] = w;
        dry[count] = d;
        level[count] = l;
        // Zeros of both signs compare equal but give sums of different signs.
        symmetric = symmetric && w == d && std::signbit (w) == std::signbit (d);
        ++count;
        return true;
    }
};

// One sample through K mixes, for a float or a vector whose lanes each do one channel's float
// arithmetic. At equal gains of equal sign x w and x d are one product t, and t + t is the same
// sum, so the symmetric form works out each product once.
template <int K, bool symmetric, typename V>
inline V seriesMixStep (V x, const V* w, const V* d, const V* l) noexcept
{
    for (int k = 0; k < K; ++k)
    {
        if constexpr (symmetric)
        {
            const V t = x * w[k];
            x = (t + t) * l[k];
        }
        else
        {
            x = (x * w[k] + x * d[k]) * l[k];
        }
    }
    return x;
}

} // namespace kw::kwdsp
