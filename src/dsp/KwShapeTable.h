#pragma once

#include "KwNodeControls.h"

// A function of 0..1 sampled into the framework's lookup table and read with linear
// interpolation. Every read limits its argument to 0..1 first (NaN reads the start), so no
// value reaching it can index outside the table.
class KwShapeTable
{
public:
    // Allocates; call from a constructor or prepare, never on the audio thread.
    template <typename Function>
    void initialise (Function&& function, size_t numPoints)
    {
        table.initialise (std::forward<Function> (function), 0.0f, 1.0f, numPoints);
    }

    float operator() (float x) const noexcept
    {
        return table.processSampleUnchecked (kwnode::limit (x, 0.0f, 1.0f));
    }

    // Replaces each of numSamples values by the table's value there.
    void apply (float* data, int numSamples) const noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            data[i] = (*this) (data[i]);
    }

private:
    juce::dsp::LookupTableTransform<float> table;
};
