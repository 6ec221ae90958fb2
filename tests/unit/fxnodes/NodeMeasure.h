#pragma once

#include "NodeTestRig.h"

#include <complex>
#include <utility>
#include <vector>

// Measurements on the output of an effect node: responses of the linear nodes from their
// impulse responses, impulses placed against the LFO, peaks and arrival times.
namespace nodemeasure
{
// Both channels' output for a unit impulse on both channels, `length` samples long.
std::pair<std::vector<float>, std::vector<float>> impulseResponse (NodeTestRig& rig, int length);

// Samples from now until the node's LFO phase reaches `targetPhase` (0..1), at its current rate.
int samplesUntilPhase (const KwFxUnitProcBase& node, double targetPhase);

// Processes `numSamples` samples of silence in blocks of up to the rig's maximum.
void silence (NodeTestRig& rig, int numSamples);

// Runs silence until `leadSamples` before the LFO phase `targetPhase`, then a unit impulse on
// both channels, and returns what follows the impulse (impulse at index 0).
std::pair<std::vector<float>, std::vector<float>> impulseBeforePhase (NodeTestRig& rig, double targetPhase,
                                                                      int leadSamples, int length);

// Complex gain at `frequency` of an impulse response.
std::complex<double> responseAt (const std::vector<float>& impulseResponse, double frequency, double sampleRate);

// |H| on the bins of a 2^order point transform of an impulse response (zero-padded or cut),
// bin k lying at k x sampleRate / 2^order.
std::vector<float> magnitudeSpectrum (const std::vector<float>& impulseResponse, int order);

std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude = 1.0f);

double toDb (double gain);

// Index of the largest magnitude in x[from..to).
int peakIndex (const std::vector<float>& x, int from, int to);

// Index of the first sample in x[from..to) whose magnitude exceeds `threshold`, or `to`.
int firstAbove (const std::vector<float>& x, float threshold, int from, int to);
} // namespace nodemeasure
