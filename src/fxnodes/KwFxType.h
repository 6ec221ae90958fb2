#pragma once

// The effect types as a unit's fxtype parameter numbers them, in the order of the type menu.
// The factory makes each type's node from this list and the tail length reads it, so a type
// moved or added here moves everywhere the number is read.
namespace kw::fxtype
{
enum Type : int
{
    none = 0,

    simpleDelay,
    pingPongDelay,
    reverseDelay,
    multiTapDelay,
    haas,

    stateVariableFilter,
    highLowPass,
    formant,
    comb,

    chorus,
    flanger,
    phaser,
    tremoloPan,

    pitchShifter,
    frequencyShifter,

    lofi,
    drive,
    clipper,

    compressor,
    gate,
    envelopeShaper,

    reverb,

    // How many types there are, the empty one included.
    count
};
} // namespace kw::fxtype
