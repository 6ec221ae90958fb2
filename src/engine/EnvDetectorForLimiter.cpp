/*
 * Each setter stores its value and then calls the derived `setCoef`, so the coefficient follows
 * either change at once.
 */
#include "EnvDetectorForLimiter.h"

EnvDetectorForLimiter::~EnvDetectorForLimiter() = default;

void EnvDetectorForLimiter::setTc (float seconds)
{
    tc = seconds;
    setCoef();
}

float EnvDetectorForLimiter::getTc() const
{
    return tc;
}

void EnvDetectorForLimiter::setSampleRate (float hz)
{
    sampleRate = hz;
    setCoef();
}

float EnvDetectorForLimiter::getSampleRate() const
{
    return sampleRate;
}
