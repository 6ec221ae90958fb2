#pragma once

// One-pole coefficient holder of an envelope detector: the coefficient a one-pole smoother
// needs to cover 1 - 1/e of a step in the given time constant.
class EnvelopeDetector
{
public:
    virtual ~EnvelopeDetector() = default;

    virtual void setTc (float seconds);
    virtual float getTc() const { return timeConstant; }
    virtual void setSampleRate (float newSampleRate);
    virtual float getSampleRate() const { return sampleRate; }
    virtual void setCoef();

    float getCoef() const noexcept { return coefficient; }

private:
    float sampleRate = 44100.0f;
    float timeConstant = 0.01f;
    float coefficient = 0.0f;
};

// The attack and release detectors of an envelope follower.
class EnvFollower
{
public:
    EnvFollower();
    virtual ~EnvFollower() = default;

    virtual void setAtkSec (float seconds);
    virtual float getAttack() const { return attack.getTc(); }
    virtual void setRelSec (float seconds);
    virtual float getRelease() const { return release.getTc(); }
    virtual void setSampleRate (float newSampleRate);
    virtual float getSampleRate() const { return attack.getSampleRate(); }

    float getAttackCoef() const noexcept { return attack.getCoef(); }
    float getReleaseCoef() const noexcept { return release.getCoef(); }

private:
    EnvelopeDetector attack, release;
};
