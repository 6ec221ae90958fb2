#include "VuVOZIR2_BandEngine.h"

#include "VuVOZIR2_MainEngine.h"
#include "dsp/KwGain.h"

#include <cmath>
#include <utility>

namespace
{
// Ramp lengths of the strip, in seconds.
constexpr float gainRampSeconds = 0.0015f;
constexpr float widthRampSeconds = 0.001f;
constexpr float muteRampSeconds = 0.002f;

int rampSteps (float seconds, double sampleRate)
{
    return (int) std::floor (seconds * (float) sampleRate);
}
} // namespace

BandShareData::BandShareData()
{
    static const char* const bandWords[] = { "low_", "mid_", "high_" };
    static const char* const stripWords[] = { "lim", "mute", "solo", "byp", "in", "wid", "pan", "out" };

    for (size_t b = 0; b < stripParamIds.size(); ++b)
        for (auto* word : stripWords)
            stripParamIds[b].add (juce::String (bandWords[b]) + "bandctrl_" + word);
}

//==============================================================================
VuVOZIR2_BandEngine::VuVOZIR2_BandEngine (int bandIndex, const ModDepData& unit1, const ModDepData& unit2,
                                          const ModDepData& unit3, const ModDepData& unit4, const ModDepData& unit5,
                                          VuVOZIR2_MainEngine& owner)
    : band (bandIndex),
      mainEngine (owner)
{
    if (juce::isPositiveAndBelow (band, 3))
        stripParamIds = sharedLists->stripParamIds[(size_t) band];

    const ModDepData* records[] = { &unit1, &unit2, &unit3, &unit4, &unit5 };
    for (int k = 0; k < numUnits; ++k)
        units.add (new VuVOZIR2_FxUnitEng (band, k, *records[k], mainEngine));

    for (auto* ramp : { &inGain, &outGain, &panGainL, &panGainR, &muteGain })
        ramp->setCurrentAndTargetValue (1.0f);
    widthSide.setCurrentAndTargetValue (0.5f);
    widthMid.setCurrentAndTargetValue (0.5f);
}

VuVOZIR2_BandEngine::~VuVOZIR2_BandEngine()
{
    units.clear (true);
}

//==============================================================================
float VuVOZIR2_BandEngine::gainFactor (float plainValue) noexcept
{
    const float dB = 32.0f * plainValue - 16.0f;
    return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}

std::pair<float, float> VuVOZIR2_BandEngine::panGains (float p) noexcept
{
    const float left = p > 0.5f ? 2.0f * (1.0f - p) : 1.0f;
    const float right = p < 0.5f ? 2.0f * p : 1.0f;
    return { left, right };
}

std::pair<float, float> VuVOZIR2_BandEngine::widthCoefficients (float w) noexcept
{
    // Above w = 1 the mid is lowered so the widened side does not raise the level.
    const float k = (1.0f + w > 2.0f) ? 1.0f / (1.0f + w) : 0.5f;
    return { k, w * k };
}

bool VuVOZIR2_BandEngine::isPermutation (const FxOrder& order) noexcept
{
    std::array<bool, numUnits> seen {};
    for (auto unit : order)
    {
        if (! juce::isPositiveAndBelow (unit, numUnits) || seen[(size_t) unit])
            return false;
        seen[(size_t) unit] = true;
    }
    return true;
}

//==============================================================================
void VuVOZIR2_BandEngine::parameterChanged (const juce::String& parameterID, float plainValue)
{
    setStripValue (stripParamIds.indexOf (parameterID), plainValue);

    for (auto* unit : units)
        unit->parameterChanged (parameterID, plainValue);
}

void VuVOZIR2_BandEngine::setStripValue (int stripIndex, float plainValue)
{
    switch (stripIndex)
    {
        case stripByp: bypassed.exchange (plainValue > 0.0f); break;
        case stripIn: inValue.exchange (plainValue); break;
        case stripWid: widthValue.exchange (plainValue); break;
        case stripPan: panValue.exchange (plainValue); break;
        case stripOut: outValue.exchange (plainValue); break;
        default: break; // lim has no effect; mute and solo are the processor's
    }
}

float VuVOZIR2_BandEngine::getStripValue (int stripIndex) const noexcept
{
    switch (stripIndex)
    {
        case stripIn: return inValue.load();
        case stripWid: return widthValue.load();
        case stripPan: return panValue.load();
        case stripOut: return outValue.load();
        default: return 0.5f;
    }
}

bool VuVOZIR2_BandEngine::setPendingFxOrder (const FxOrder& order)
{
    if (! isPermutation (order))
        return false;

    latestFxOrderCode.store (encodeFxOrder (order));
    fxOrderPending.store (true);
    return true;
}

VuVOZIR2_BandEngine::FxOrder VuVOZIR2_BandEngine::getLatestFxOrder() const
{
    return decodeFxOrder (latestFxOrderCode.load());
}

// Five unit numbers of 0 to 4 fit in one int as octal digits, so an order crosses threads
// in a single atomic.
int VuVOZIR2_BandEngine::encodeFxOrder (const FxOrder& order) noexcept
{
    int code = 0;
    for (auto unit : order)
        code = code * 8 + unit;
    return code;
}

VuVOZIR2_BandEngine::FxOrder VuVOZIR2_BandEngine::decodeFxOrder (int code) noexcept
{
    FxOrder order {};
    for (int k = (int) order.size() - 1; k >= 0; --k, code /= 8)
        order[(size_t) k] = code % 8;
    return order;
}

void VuVOZIR2_BandEngine::takePendingFxOrder() noexcept
{
    // A writer that stores again after this exchange raises the flag again: its order is taken
    // at the next block. The load first spares the locked exchange while nothing is pending.
    if (fxOrderPending.load (std::memory_order_acquire) && fxOrderPending.exchange (false))
        currentFxOrder = decodeFxOrder (latestFxOrderCode.load());
}

//==============================================================================
void VuVOZIR2_BandEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    for (auto* unit : units)
        unit->prepare (spec, mainEngine.getUnitScratch());

    const int numChannels = (int) spec.numChannels;
    const int maxBlock = juce::jmax (1, (int) spec.maximumBlockSize);
    if (dryCopy.getNumChannels() != numChannels || dryCopy.getNumSamples() != maxBlock)
        dryCopy.setSize (numChannels, maxBlock);

    const int gainSteps = rampSteps (gainRampSeconds, spec.sampleRate);
    for (auto* ramp : { &inGain, &outGain, &panGainL, &panGainR })
        ramp->reset (gainSteps);
    muteGain.reset (rampSteps (muteRampSeconds, spec.sampleRate));

    // Both coefficients at 0.5 pass the signal unchanged; the first block re-targets them
    // from the present width.
    const int widthSteps = rampSteps (widthRampSeconds, spec.sampleRate);
    widthSide.reset (widthSteps);
    widthMid.reset (widthSteps);
    widthSide.setCurrentAndTargetValue (0.5f);
    widthMid.setCurrentAndTargetValue (0.5f);
    lastWidth = 1.0f;

    prepared = true;
    reset();
}

void VuVOZIR2_BandEngine::reset()
{
    foldedLast = false;
    dryCopy.clear();
    for (auto* unit : units)
        unit->reset();
}

void VuVOZIR2_BandEngine::jumpToSettingsNextBlock() noexcept
{
    jumpNext = true;
    // The strip's ramps move here: a fold of the last block's passes would not see them.
    foldedLast = false;
    for (auto* unit : units)
        unit->jumpToSettingsNextBlock();
}

//==============================================================================
void VuVOZIR2_BandEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto& outBlock = context.getOutputBlock();
    if (context.usesSeparateInputAndOutputBlocks())
        outBlock.copyFrom (context.getInputBlock());

    if (! prepared)
        return;

    const auto numChannels = juce::jmin (outBlock.getNumChannels(), (size_t) dryCopy.getNumChannels());
    auto block = outBlock.getSubsetChannelBlock (0, numChannels);
    const auto total = block.getNumSamples();
    const auto maxBlock = (size_t) dryCopy.getNumSamples();

    // Longer blocks than prepared for run in pieces rather than overrunning the buffers.
    for (size_t start = 0; start < total; start += maxBlock)
    {
        auto piece = block.getSubBlock (start, juce::jmin (maxBlock, total - start));
        processChunk (piece);
    }
}

void VuVOZIR2_BandEngine::startBlock() noexcept
{
    // 1. Targets, each value read once; a gain law only for a value that moved.
    inGainLaw.retarget (inGain, inValue.load());
    outGainLaw.retarget (outGain, outValue.load());

    const float w = 2.0f * widthValue.load();
    if (w != lastWidth)
    {
        lastWidth = w;
        const auto [mid, side] = widthCoefficients (w);
        widthSide.setTargetValue (side);
        widthMid.setTargetValue (mid);
    }
    if (w != 1.0f)
        widthActive = true;

    const auto [panL, panR] = panGains (panValue.load());
    panGainL.setTargetValue (panL);
    panGainR.setTargetValue (panR);
    muteGain.setTargetValue (effectiveMute.load() ? 0.0f : 1.0f);

    if (std::exchange (jumpNext, false))
        for (auto* ramp : { &inGain, &outGain, &panGainL, &panGainR, &muteGain, &widthSide, &widthMid })
            ramp->setCurrentAndTargetValue (ramp->getTargetValue());

    // 2. A new unit order applies from this block on.
    takePendingFxOrder();
}

const kw::kwdsp::SeriesMix* VuVOZIR2_BandEngine::foldBlock (int n) noexcept
{
    blockStarted = false;
    numPretaken = 0;
    refusedAt = -1;

    if (! prepared || n < 1 || n > dryCopy.getNumSamples() || dryCopy.getNumChannels() < 2)
    {
        foldedLast = false;
        return nullptr;
    }

    const auto in = inValue.load(), out = outValue.load(), width = widthValue.load(), pan = panValue.load();

    // The strip as it was at the last fold: its targets would not move, and no order waits.
    // Units that repeat their passes leave the mixes as they were.
    if (foldedLast && in == foldedIn && out == foldedOut && width == foldedWidth && pan == foldedPan
        && ! effectiveMute.load() && ! bypassed.load() && ! fxOrderPending.load (std::memory_order_acquire))
    {
        blockStarted = true;

        for (auto unitIndex : currentFxOrder)
        {
            if (! units[unitIndex]->repeatFixedPass (n))
                return takeRemainingPasses (n);
            ++numPretaken;
        }

        blockStarted = false;
        numPretaken = 0;
        return &foldedMixes;
    }

    foldedLast = false;
    startBlock();
    blockStarted = true;

    // Each gain of the strip at exactly 1 leaves every sample as it is (process() skips it), and
    // the width is skipped while it has never moved from 1.
    const auto atUnity = [] (const Ramp& ramp) noexcept { return ! ramp.isSmoothing() && ramp.getTargetValue() == 1.0f; };

    if (bypassed.load() || widthActive || widthMid.isSmoothing() || ! atUnity (inGain) || ! atUnity (outGain)
        || ! atUnity (panGainL) || ! atUnity (panGainR) || ! atUnity (muteGain))
        return nullptr;

    foldedIn = in;
    foldedOut = out;
    foldedWidth = width;
    foldedPan = pan;
    return takeRemainingPasses (n);
}

// The passes of the units from numPretaken on; the strip is at rest at unity for the values
// kept in foldedIn to foldedPan.
const kw::kwdsp::SeriesMix* VuVOZIR2_BandEngine::takeRemainingPasses (int n) noexcept
{
    foldedLast = false;

    for (; numPretaken < numUnits; ++numPretaken)
    {
        if (! units[currentFxOrder[(size_t) numPretaken]]->takeFixedPass (n, pretaken[(size_t) numPretaken]))
        {
            refusedAt = numPretaken;
            return nullptr;
        }
    }

    blockStarted = false;
    numPretaken = 0;
    foldedLast = true;
    VuVOZIR2_FxUnitEng::gatherFixedPasses (pretaken.data(), numUnits, foldedMixes);
    return &foldedMixes;
}

void VuVOZIR2_BandEngine::processChunk (juce::dsp::AudioBlock<float>& block)
{
    // What a fold left of this block goes with it, whatever happens to the block.
    foldedLast = false;
    const auto started = std::exchange (blockStarted, false);
    const auto numTaken = std::exchange (numPretaken, 0);
    const auto refusedPosition = std::exchange (refusedAt, -1);

    const auto numChannels = (int) block.getNumChannels();
    const auto n = (int) block.getNumSamples();
    if (numChannels == 0 || n == 0)
        return;

    if (! started)
        startBlock();

    // 3. Bypass copy.
    const bool isBypassed = bypassed.load();
    if (isBypassed && numChannels > 0 && n > 0)
        for (int ch = 0; ch < numChannels; ++ch)
            dryCopy.copyFrom (ch, 0, block.getChannelPointer ((size_t) ch), n);

    // 4. Input gain.
    kw::kwdsp::applyGain (block, inGain);

    // 5. The units, in the user's order, each in place. A run of settled units that do no
    // more than a fixed mix (or nothing) is applied in one go, without their block roads.
    const juce::dsp::ProcessContextReplacing<float> unitContext (block);
    std::array<VuVOZIR2_FxUnitEng::FixedPass, numUnits> fixedPasses;
    int numFixed = 0;
    int position = 0;
    for (auto unitIndex : currentFxOrder)
    {
        auto& unit = *units[unitIndex];
        auto& pass = fixedPasses[(size_t) numFixed];
        const bool taken = position < numTaken;
        const bool refused = position == refusedPosition;
        if (taken)
            pass = pretaken[(size_t) position];
        ++position;

        if (taken || (! refused && unit.takeFixedPass (n, pass)))
        {
            if (! fixedPasses[(size_t) numFixed].passesUnchanged)
                ++numFixed;
            continue;
        }
        VuVOZIR2_FxUnitEng::applyFixedPasses (block, fixedPasses.data(), numFixed);
        numFixed = 0;
        unit.process (unitContext);
    }
    VuVOZIR2_FxUnitEng::applyFixedPasses (block, fixedPasses.data(), numFixed);

    // 6. Width.
    if (numChannels == 2 && (widthActive || widthMid.isSmoothing()))
        applyWidth (block);

    // 7. Pan: a single channel gets the left gain only.
    auto left = block.getSingleChannelBlock (0);
    kw::kwdsp::applyGain (left, panGainL);
    if (numChannels == 2)
    {
        auto right = block.getSingleChannelBlock (1);
        kw::kwdsp::applyGain (right, panGainR);
    }

    // 8. Output gain.
    kw::kwdsp::applyGain (block, outGain);

    // 9. Bypass: the band's input before the input gain; the units still advanced.
    if (isBypassed && numChannels > 0)
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::copy (block.getChannelPointer ((size_t) ch), dryCopy.getReadPointer (ch), n);

    // 10. Mute, also of a bypassed band.
    kw::kwdsp::applyGain (block, muteGain);
}

void VuVOZIR2_BandEngine::applyWidth (juce::dsp::AudioBlock<float>& block) noexcept
{
    float* l = block.getChannelPointer (0);
    float* r = block.getChannelPointer (1);
    const auto n = block.getNumSamples();

    if (widthMid.isSmoothing() || widthSide.isSmoothing())
    {
        for (size_t i = 0; i < n; ++i)
        {
            const float mid = (l[i] + r[i]) * widthMid.getNextValue();
            const float side = (r[i] - l[i]) * widthSide.getNextValue();
            l[i] = mid - side;
            r[i] = mid + side;
        }
        return;
    }

    const float midCoef = widthMid.getTargetValue();
    const float sideCoef = widthSide.getTargetValue();
    for (size_t i = 0; i < n; ++i)
    {
        const float mid = (l[i] + r[i]) * midCoef;
        const float side = (r[i] - l[i]) * sideCoef;
        l[i] = mid - side;
        r[i] = mid + side;
    }
}
