// KW-ORVIK2's own VST2 interface layer over the clean-room FST header.
// FST leaves some structures short and some opcodes as placeholders; real hosts and
// JUCE's wrapper rely on the sizes and numbers fixed here.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#ifndef FST2VST
 #define FST2VST 1
#endif

// Rename FST's versions of the items we define ourselves, so theirs stay out of the way.
#define VstPinProperties fst_VstPinProperties_short
#define VstSpeakerArrangement fst_VstSpeakerArrangement_open
#define effSetBypass fst_effSetBypass_placeholder
#define effGetTailSize fst_effGetTailSize_placeholder
#define audioMasterIOChanged fst_audioMasterIOChanged_placeholder
#define audioMasterUpdateDisplay fst_audioMasterUpdateDisplay_placeholder
#define effKeysRequired fst_effKeysRequired_placeholder
#define effGetNumMidiInputChannels fst_effGetNumMidiInputChannels_placeholder
#define effGetNumMidiOutputChannels fst_effGetNumMidiOutputChannels_placeholder
#define kVstPinIsActive fst_kVstPinIsActive_placeholder
#define kVstPinIsStereo fst_kVstPinIsStereo_placeholder
#define kVstPinUseSpeaker fst_kVstPinUseSpeaker_placeholder

#include <pluginterfaces/fst/fst.h>

#undef VstPinProperties
#undef VstSpeakerArrangement
#undef effSetBypass
#undef effGetTailSize
#undef audioMasterIOChanged
#undef audioMasterUpdateDisplay
#undef effKeysRequired
#undef effGetNumMidiInputChannels
#undef effGetNumMidiOutputChannels
#undef kVstPinIsActive
#undef kVstPinIsStereo
#undef kVstPinUseSpeaker

// Typed constants, so they stand wherever FST's own opcode enumerators may.
static constexpr t_fstPluginOpcode effSetBypass = (t_fstPluginOpcode) 44;
static constexpr t_fstPluginOpcode effGetTailSize = (t_fstPluginOpcode) 52;
static constexpr t_fstPluginOpcode effKeysRequired = (t_fstPluginOpcode) 57;
static constexpr t_fstPluginOpcode effGetNumMidiInputChannels = (t_fstPluginOpcode) 78;
static constexpr t_fstPluginOpcode effGetNumMidiOutputChannels = (t_fstPluginOpcode) 79;
static constexpr t_fstHostOpcode audioMasterIOChanged = (t_fstHostOpcode) 13;
static constexpr t_fstHostOpcode audioMasterUpdateDisplay = (t_fstHostOpcode) 42;

// Pin flags: FST leaves them 0, so hosts would see every channel as an inactive mono pin and
// could not tell the stereo buses from the side-chain.
static constexpr int kVstPinIsActive = 1 << 0;
static constexpr int kVstPinIsStereo = 1 << 1;
static constexpr int kVstPinUseSpeaker = 1 << 2;

// Hosts allocate the full-size record; JUCE writes a nine-byte short label into it.
typedef struct VstPinProperties
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
} VstPinProperties;

// JUCE sizes speaker arrangements as a fixed array of eight speakers.
typedef struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;
