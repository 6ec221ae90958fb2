// The door between an instance's audio callback and the host calls that re-prepare it.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Why: some hosts switch an instance off and on, or change its sample rate or block size, on one
// thread while their audio thread goes on calling processReplacing. The framework's wrapper then
// frees its temporary channels and the processor reallocates its buffers under the block being
// processed. Here a re-prepare closes the gate and waits for the one process call already inside;
// a process call that finds the gate closed does not wait for it and touches nothing of the
// instance: it writes silence into the host's outputs. The audio side only ever makes atomic
// steps on one word, so the audio thread never waits, locks or allocates here.
#pragma once

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
}

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

// The audio thread's part is checked by clang's function-effect analysis and RealtimeSanitizer.
#if defined(__clang__) && defined(__has_cpp_attribute)
 #if __has_cpp_attribute(clang::nonblocking)
  #define KW_GATE_NONBLOCKING [[clang::nonblocking]]
 #endif
#endif
#ifndef KW_GATE_NONBLOCKING
 #define KW_GATE_NONBLOCKING
#endif

namespace kwvst2
{
class AudioGate
{
public:
    // A host's dispatcher call: those that re-prepare the instance or reallocate what its audio
    // callback uses run with the gate held, the others go straight to the framework. A re-prepare
    // whose process call inside does not leave within the limit is refused and changes nothing.
    Vst2::VstIntPtr dispatch (Vst2::AEffectDispatcherProc framework, Vst2::AEffect* effect, int opcode, int index,
                              Vst2::VstIntPtr value, void* ptr, float opt);

    // A host's process call: through to the framework when the gate is open, otherwise silence in
    // every output the host gave, for every sample it asked for. A bypass switch the host made
    // since the last call that passed reaches the framework's dispatcher first, on this thread.
    template <typename Sample>
    void process (void (*framework) (Vst2::AEffect*, Sample**, Sample**, int), Vst2::AEffect* effect,
                  Sample** inputs, Sample** outputs, int numSamples,
                  Vst2::AEffectDispatcherProc frameworkDispatcher = nullptr)
    {
        const Pass pass (*this);
        if (pass)
        {
            if (frameworkDispatcher != nullptr)
                handOverBypass (frameworkDispatcher, effect);
            framework (effect, inputs, outputs, numSamples);
        }
        else
        {
            writeSilence (outputs, effect->numOutputs, numSamples);
        }
    }

    // For a new instance: open, switched on, nothing inside.
    void reset() noexcept;

private:
    // A process call's passage; false when the gate was closed or the instance switched off.
    class Pass
    {
    public:
        explicit Pass (AudioGate& gate) noexcept KW_GATE_NONBLOCKING;
        ~Pass() noexcept KW_GATE_NONBLOCKING;
        explicit operator bool() const noexcept KW_GATE_NONBLOCKING { return entered; }

    private:
        AudioGate& gate;
        bool entered = false;

        Pass (const Pass&) = delete;
        Pass& operator= (const Pass&) = delete;
    };

    template <typename Sample>
    static void writeSilence (Sample** outputs, int numOutputs, int numSamples) noexcept KW_GATE_NONBLOCKING
    {
        if (outputs == nullptr || numSamples <= 0)
            return;
        for (int channel = 0; channel < numOutputs; ++channel)
            if (auto* out = outputs[channel])
                for (int i = 0; i < numSamples; ++i)
                    out[i] = Sample {};
    }

    // The framework keeps the host's bypass in a plain flag that its process call reads: set from
    // a host thread during a block, that is a data race. The switch waits here for the audio
    // thread to hand it over.
    void handOverBypass (Vst2::AEffectDispatcherProc frameworkDispatcher, Vst2::AEffect* effect) noexcept;
    static constexpr int noBypassSwitch = -1;
    std::atomic<int> bypassSwitch { noBypassSwitch };

    // Closes the gate and waits until giveUpAt for the process call inside; false when it did not
    // leave in time (the gate opens again at once then).
    bool close (std::chrono::steady_clock::time_point giveUpAt) noexcept;
    void open() noexcept;

    // One word: the process calls inside (low half), the re-prepares holding the gate closed, and
    // whether the host switched the instance off. A process call learns from its one atomic step
    // whether it may go on.
    std::atomic<std::uint32_t> state { 0 };
    // One re-prepare at a time: the framework's own re-prepare is not made for two threads.
    std::timed_mutex reprepareMutex;
};
} // namespace kwvst2
