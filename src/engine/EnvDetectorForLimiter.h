#pragma once

// Time constant and sample rate of one of the limiter's envelopes; a derived envelope turns
// them into its coefficient whenever either changes.
class EnvDetectorForLimiter
{
public:
    virtual ~EnvDetectorForLimiter();

    virtual void setTc (float seconds);
    virtual float getTc() const;
    virtual void setSampleRate (float hz);
    virtual float getSampleRate() const;
    virtual void setCoef() = 0;

protected:
    float sampleRate = 1000.0f;
    float tc = 0.001f;
};
