/*
 * Each detector recomputes its one-pole coefficient whenever its time constant or sample rate
 * changes; the follower sets its attack and release detectors to the same rate.
 */
#include "KwEnvFollow.h"

#include <cmath>

void EnvelopeDetector::setTc (float seconds)
{
    timeConstant = seconds;
    setCoef();
}

void EnvelopeDetector::setSampleRate (float newSampleRate)
{
    sampleRate = newSampleRate;
    setCoef();
}

void EnvelopeDetector::setCoef()
{
    // Example: 0.01 s at 44100 Hz gives exp(-1/441), about 0.9977.
    coefficient = std::exp (-1.0f / (timeConstant * sampleRate));
}

EnvFollower::EnvFollower()
{
    attack.setCoef();
    release.setCoef();
}

void EnvFollower::setAtkSec (float seconds)
{
    attack.setTc (seconds);
}

void EnvFollower::setRelSec (float seconds)
{
    release.setTc (seconds);
}

void EnvFollower::setSampleRate (float newSampleRate)
{
    attack.setSampleRate (newSampleRate);
    release.setSampleRate (newSampleRate);
}
