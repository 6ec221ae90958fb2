#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>

// The ten modulation levels (LFO 1-4, envelope 1-2, macro 1-4) that the modulation bars show,
// and the display tick at which the modulation section takes them and the sweep's points.
struct ModSigState
{
    static constexpr int numSignals = 10;

    // Told on the message thread at each display tick of the processor, right after the meters'
    // and after the levels of that tick were written: whatever the displays change then is
    // painted in one frame. A level written alone notifies nobody, so no message per source
    // follows the tick to be painted in a frame of its own.
    class TickListener
    {
    public:
        virtual ~TickListener() = default;
        virtual void modDisplayTick() = 0;
    };

    ModSigState()
    {
        for (auto& v : values)
            v = 0.0;
    }

    void addTickListener (TickListener& listener) { tickListeners.addIfNotAlreadyThere (&listener); }
    void removeTickListener (TickListener& listener) { tickListeners.removeFirstMatchingValue (&listener); }
    bool isTickHeard() const noexcept { return ! tickListeners.isEmpty(); }
    void tick();

    std::array<juce::Value, numSignals> values;

private:
    // Listeners come and go with the panels, never during a tick.
    juce::Array<TickListener*> tickListeners;
};
