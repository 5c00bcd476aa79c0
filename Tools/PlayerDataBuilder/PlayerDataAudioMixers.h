#pragma once
// The description's "audioMixers": audio mixer assets of resources.assets (AudioMixer 240 with its
// AudioMixerGroups 273 and AudioMixerSnapshots 272) and each mixer's compiled constant. The mixer is
// listed in the resource manager's table by its path and each group by "<path>/<group name>", so an
// audio source's "OutputAudioMixerGroup" names a group by that path.
//
// An entry:
//   "path" (required), "name" (the path's last part),
//   "groups": 1 to 64 groups, the first the master (no "parent"); every other names its "parent", a
//     group listed before it. A group has a "name" (unique in the mixer, no "/"), "volume" (dB, -80
//     to 20, 0), "pitch" (0.01 to 10, 1), "mute", "solo", "bypassEffects" (false) and "effects".
//   An effect (at most 16 a group): "type" ("lowpass", "highpass", "echo", "sfxReverb",
//     "duckVolume", "send" or "receive"), "name" (the type; unique in the group), "wetLevel" (dB,
//     -80 to 0; a send's level, 0 when left out; the other kit effects mix wet and dry only when it
//     is given), "bypass" (false), "parameters" (an object of the type's parameters, below) and,
//     for a send only, "target": "<group>/<effect>" naming a duckVolume or receive effect.
//   "snapshots": 1 to 32 snapshots (one "Snapshot" when left out), each a "name" (unique),
//     "values" (an object of parameter names and values) and "transitions" (parameter names and
//     curves 0 to 5); the values not given are the groups' and effects' own.
//   "startSnapshot" (a snapshot's name, the first when left out), "exposed" (an object of exposed
//     names, each naming a parameter; at most 256), "suspendThreshold" (dB, -80 to 0, -80),
//     "enableSuspend" (true), "updateMode" (0 scaled time, 1 unscaled).
// Parameter names: "<group>/volume", "<group>/pitch", "<group>/<effect>/wetLevel" and
// "<group>/<effect>/<parameter>" with the parameters
//   lowpass, highpass: "cutoff" (10 to 22000 Hz, 5000), "resonance" (1 to 10, 1);
//   echo: "delay" (10 to 5000 ms, 500), "decay" (0 to 1, 0.5), "dry" (0 to 1, 1), "wet" (0 to 1, 1);
//   sfxReverb: "dryLevel" (-10000 to 0 mB, 0), "room" (-10000 to 0 mB, -10000), "decayTime" (0.1 to
//     20 s, 1);
//   duckVolume: "threshold", "ratio", "attack", "release", "makeUp", "knee", "sidechainMix" (the duck
//     unit's ranges and defaults).
// A value outside its range, a name that names nothing and a send without a target are refused with
// the place named.
//
// Threads: the builder's main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

inline constexpr size_t kDescriptionMaxAudioMixers = 64;
inline constexpr size_t kDescriptionMaxMixerGroups = 64;
inline constexpr size_t kDescriptionMaxGroupEffects = 16;
inline constexpr size_t kDescriptionMaxMixerSnapshots = 32;
inline constexpr size_t kDescriptionMaxExposedParameters = 256;

// Effect kinds as the mixer's constant stores them (the kit's unit types, or the mixer's own below 0).
enum class DescribedMixerEffectKind : int32_t
{
    kLowpass = 2,
    kHighpass = 3,
    kEcho = 4,
    kSfxReverb = 5,
    kDuckVolume = -5,
    kReceive = -4,
    kSend = -3,
};

struct DescribedMixerEffect
{
    std::string name;
    DescribedMixerEffectKind kind = DescribedMixerEffectKind::kLowpass;
    bool bypass = false;
    int32_t wetIndex = -1;                  // parameter index of the wet level, -1 none
    std::vector<uint32_t> parameterIndices; // one a parameter of the kind, in the unit's order
    int32_t sendTarget = -1;                // a send's target effect (index in the mixer), else -1
    uint32_t group = 0;
};

struct DescribedMixerGroup
{
    std::string name;
    int32_t parent = -1; // index of an earlier group; -1 the master
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;
    uint32_t volumeIndex = 0;
    uint32_t pitchIndex = 0;
};

struct DescribedMixerSnapshot
{
    std::string name;
    std::vector<float> values;                              // one a parameter
    std::vector<std::pair<uint32_t, uint32_t>> transitions; // (parameter index, curve)
};

struct DescribedAudioMixer
{
    std::string path;
    std::string name;
    std::vector<DescribedMixerGroup> groups;
    std::vector<DescribedMixerEffect> effects; // every group's, in group order then listed order
    std::vector<std::string> parameterNames;   // "<group>/volume", ...
    std::vector<DescribedMixerSnapshot> snapshots;
    uint32_t startSnapshot = 0;
    std::vector<std::pair<std::string, uint32_t>> exposed; // (name, parameter index), in listed order
    float suspendThreshold = -80.0f;
    bool enableSuspend = true;
    int32_t updateMode = 0;
    std::string where; // "audioMixers[0]"
};

// Reads "audioMixers". Paths (the mixers' and their groups') are unique and not in `usedPaths`.
// False with `error` set ("audioMixers[i].field: what").
bool ReadDescribedAudioMixers(const rapidjson::Value& mixers, const std::vector<std::string>& usedPaths,
                              std::vector<DescribedAudioMixer>& out, std::string& error);

// The paths a mixer lists: its own, then each group's.
std::vector<std::string> DescribedAudioMixerPaths(const DescribedAudioMixer& mixer);

struct AudioMixerConstant;
// The mixer's compiled constant (groups, effects, snapshots, exposed parameters, name buffers).
std::unique_ptr<AudioMixerConstant> CompileDescribedAudioMixer(const DescribedAudioMixer& mixer);

// Makes each mixer, its groups and snapshots from nextPathID on, with its compiled constant, listing
// the mixer's and the groups' (path, path ID) pairs. False with `error` set.
bool MakeDescribedAudioMixers(const std::vector<DescribedAudioMixer>& mixers, const MakeFileObject& make,
                              int64_t nextPathID, std::vector<std::pair<std::string, int64_t>>& listed,
                              std::string& error);
