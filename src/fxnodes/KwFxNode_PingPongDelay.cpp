/*
 * Runs a two-line stereo delay, one line per side, each with its own time and crossed feedback.
 * Each block turns knobs and modulation into time, feedback and loop-filter targets. It then fills
 * per-sample target times for each line, glides them with timeGlide, and hands the block to
 * processFeedbackDelayStage with crossing on. prepare must run before processBlock; it sizes the
 * shared delay ring and sets both read caches' lastTime to −1.
 */
#include "KwFxNode_PingPongDelay.h"

#include "dsp/KwFeedbackDelayStage.h"

using namespace kw::fxnode;

namespace
{
// Per-sample target times of one line: its time, or that plus its squared modulation,
// kept within the modulated limits.
void fillLineTimes (float* times, float time, bool modulated, const float* modulation, int n) noexcept
{
    if (! modulated)
    {
        // Without modulation, the line time is constant over the block.
        juce::FloatVectorOperations::fill (times, time, n);
        return;
    }

    // The squared modulation, with its sign kept, is added to the time and then clipped to the
    // modulated limits.
    juce::FloatVectorOperations::copy (times, modulation, n);
    squareWithBlockSign (times, n);
    juce::FloatVectorOperations::add (times, time, n);
    juce::FloatVectorOperations::clip (times, times, minDelayTime, maxModulatedDelayTime, n);
}
} // namespace

float KwFxNode_PingPongDelay::feedbackGainFor (float position) noexcept
{
    // Position 1 gives 1.08 and position 0.5 gives 1.08·0.574 ≈ 0.62. The gain passes 1 above
    // about position 0.91.
    return 1.08f * std::pow (position, 0.8f);
}

void KwFxNode_PingPongDelay::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareDelayLoop (*this, writeGain, feedback, hpPosition, lpPosition, 200.0f, 18000.0f, 25.0f);

    // The same line as the simple delay's; here no time exceeds 1 s.
    createDelayRing (*this, (int) (spec.sampleRate * (double) 1.3f) + 3);

    for (auto& r : reads)
        r.lastTime = -1.0f;
}

void KwFxNode_PingPongDelay::reset()
{
    resetDelayLoop (*this, writeGain, hpPosition, lpPosition);
}

void KwFxNode_PingPongDelay::processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                                           juce::dsp::AudioBlock<float>& modSignals,
                                           const ParamData& paramData,
                                           const ModActiveFlags& modActive,
                                           int numSamples)
{
    auto io = delayCallBlock (*this, context, numSamples);
    const auto n = (int) io.getNumSamples();

    // An empty block returns before any target is set.
    if (n == 0)
        return;

    // Each side has its own sync button: button 1 for left and button 2 for right.
    const auto left = delayTime (paramData.knob (1), paramData.button (1) != 0.0f, tempo);
    const auto right = delayTime (paramData.knob (2), paramData.button (2) != 0.0f, tempo);

    takeDelayTimes (*this, timeGlide, writeGain, leftTimeTarget, rightTimeTarget, left, right);

    feedback.setTargetValue (modulatedKnob (paramData.knob (3), modActive[2], modSignals.getChannelPointer (2), n,
                                            0.0001f, 0.999999f, 0.0001f, 0.999999f));

    auto position = paramData.knob (4);

    if (modActive[3])
        position = (position + blockMax (modSignals.getChannelPointer (3), n)) * 0.99989897f + 0.0001f;

    setLoopFilterTargets (hpPosition, lpPosition, position, paramData.button (4) != 0.0f);
    advanceLoopFilters (*this, hpPosition, lpPosition);
    kw::fxnode::startAtTargetOnFirstBlock (feedback, firstBlock);
    firstBlock = false;

    // The loop works on a quarter of the input level, and the result is raised by 4 at the end.
    io.multiplyBy (0.25f);
    const auto g = nextWriteGain (writeGain);
    const auto feedbackGain = feedbackGainFor (feedback.getNextValue());

    // Each line reads its own modulation channel, 0 for left and 1 for right.
    fillLineTimes (smootherBlock.getChannelPointer (0), left, modActive[0], modSignals.getChannelPointer (0), n);
    fillLineTimes (smootherBlock.getChannelPointer (1), right, modActive[1], modSignals.getChannelPointer (1), n);
    auto times = smootherBlock.getSubBlock (0, (size_t) n);
    timeGlide.process (*smoother, times, n);

    // Fully crossed: each line is fed by the other one's output.
    processFeedbackDelayStage (*this, reads, io, n, true, feedbackGain, 1.0f, g);

    io.multiplyBy (4.0f);
}

void KwFxNode_PingPongDelay::setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState)
{
    // knobState and buttonState are zero-based, so index 3 is knob 4 (cutoff) and button 4
    // (high-pass mode).
    setLoopFilterTargets (hpPosition, lpPosition, knobState[3], buttonState[3] != 0.0f);
    jumpLoopFilters (*this, hpPosition, lpPosition);
}
