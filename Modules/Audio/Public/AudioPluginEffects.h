#pragma once
// Native audio plug-in effects, the host side. A plug-in library describes each of its effects with
// an effect definition (a fixed record: sizes, versions, channel and parameter counts, flags, a
// 32-byte name, the parameter definitions and seven callbacks). The host copies a definition into a
// reference-counted description record whose kit DSP description forwards the kit's callbacks to
// the plug-in, makes kit units from it with a per-unit effect state, and keeps that state in step
// with the output clock (the host timing record).
//
// The manager's list of plug-in wrappers (AudioManager::GetRegisteredEffectDefinitions) is refreshed
// by EnumeratePluginEffects from every registered library (AudioPluginLibraryRegistry).
//
// Forwarding rules: a unit without a state answers 36 (invalid handle); an absent plug-in callback
// counts as success; a nonzero plug-in result becomes 80 (unsupported). The host logs nothing for
// plug-in failures; definitions that cannot be read safely are skipped at enumeration with one
// warning naming the library and the index.
//
// Side-chain freshness: for a side-chain target (definition flag bit 0) the buffer counts as fresh
// when the DSP tick advanced by at most the block length since the unit's previous process call; a
// stale buffer is zeroed before the plug-in sees it, and a fresh one is cleared after processing
// (so a sender that stops sending leaves silence, not its last block).
//
// Threads: wrappers, enumeration and unit creation on the main thread; the forwarding callbacks on
// the kit's mixer thread (process) or wherever the kit call that runs them was made. A description's
// reference count changes only on the main thread and in the release callback.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Utilities/CoreString.h"
#include "SoundKit/SoundKitTypes.h"

struct AudioOutputClock;
struct AudioPluginEffectState;
namespace SoundKit
{
class System;
class DSP;
} // namespace SoundKit

// Definition flags the host reads.
inline constexpr uint64_t kAudioPluginFlagSideChainTarget = 1u << 0;
inline constexpr uint64_t kAudioPluginFlagSpatializer = 1u << 1;
inline constexpr uint64_t kAudioPluginFlagAmbisonicDecoder = 1u << 2;
inline constexpr uint64_t kAudioPluginFlagReadsListenerMatrix = 1u << 4;

// Effect-state flags.
inline constexpr uint32_t kAudioPluginStateFlagSideChainTarget = 1u << 3;

inline constexpr uint32_t kAudioPluginStateVersion = 0x10402;
inline constexpr uint32_t kAudioPluginMaxParameters = 256;

using AudioPluginCallback = int32_t (*)(AudioPluginEffectState* state);
using AudioPluginProcessCallback = int32_t (*)(AudioPluginEffectState* state, float* inBuffer,
                                               float* outBuffer, uint32_t length, int32_t inChannels,
                                               int32_t outChannels);
using AudioPluginSetPositionCallback = int32_t (*)(AudioPluginEffectState* state, uint32_t position);
using AudioPluginSetFloatParameterCallback = int32_t (*)(AudioPluginEffectState* state, int32_t index,
                                                         float value);
using AudioPluginGetFloatParameterCallback = int32_t (*)(AudioPluginEffectState* state, int32_t index,
                                                         float* value, char* valueText);
using AudioPluginGetFloatBufferCallback = int32_t (*)(AudioPluginEffectState* state, const char* name,
                                                      float* buffer, int32_t numSamples);

// A parameter definition, as a plug-in lays it out.
struct AudioPluginParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    float displayScale;
    float displayExponent;
};

// An effect definition, as a plug-in lays it out. `recordSize` and `parameterRecordSize` hold the
// sizes of the records the plug-in was built with; the host refuses smaller ones.
struct AudioPluginEffectDefinition
{
    uint32_t recordSize;
    uint32_t parameterRecordSize;
    uint32_t apiVersion;
    uint32_t pluginVersion;
    uint32_t channels;
    uint32_t parameterCount;
    uint64_t flags;
    char name[32];
    AudioPluginCallback create;
    AudioPluginCallback release;
    AudioPluginCallback reset;
    AudioPluginProcessCallback process;
    AudioPluginSetPositionCallback setPosition;
    AudioPluginParameterDefinition* parameterDefinitions;
    AudioPluginSetFloatParameterCallback setFloatParameter;
    AudioPluginGetFloatParameterCallback getFloatParameter;
    AudioPluginGetFloatBufferCallback getFloatBuffer; // not called by the host
};

struct AudioPluginDescription;

// The per-unit state every plug-in callback receives (zeroed at creation).
struct AudioPluginEffectState
{
    uint32_t recordSize;      // sizeof(AudioPluginEffectState)
    uint32_t sampleRate;      // from the host timing record, before create and process
    uint64_t currentDSPTick;  // from the host timing record
    uint64_t previousDSPTick; // the tick of the previous process call
    float* sideChainBuffer;   // given at creation
    void* internalData;       // given at creation
    uint32_t flags;           // bits 0 and 1 from the host record, bit 3 = side-chain target
    const AudioOutputClock* hostTiming;
    void* spatializerData;    // made by create for a spatializer, or the manager's listener matrix
    uint32_t dspBufferLength; // from the host timing record
    uint32_t version;         // kAudioPluginStateVersion
    void* userData;           // given at creation
    uint8_t reserved[24];
    // The host's own part, not for plug-ins.
    AudioPluginDescription* description;
    SoundKit::DSP* dsp;
    void* ownedSpatializerData; // what create allocated (freed by release)
};

// The host's description record of one definition.
struct AudioPluginDescription
{
    SoundKit::DSPDescription kit;
    std::vector<SoundKit::DSPParameterDesc> parameters;
    std::vector<std::string> parameterTexts; // the description texts' private copies
    AudioPluginEffectDefinition definition;  // its parameterDefinitions point at the copy below
    std::vector<AudioPluginParameterDefinition> parameterDefinitions;
    int32_t referenceCount = 0;
};

// A plug-in wrapper: one entry of the manager's list. `name` and `kind` mirror the definition's name
// and low flag bits (the manager's spatializer and decoder lookups read them).
struct AudioEffectDefinition
{
    AudioEffectDefinition() = default;
    AudioEffectDefinition(const AudioEffectDefinition&) = delete;
    AudioEffectDefinition& operator=(const AudioEffectDefinition&) = delete;
    ~AudioEffectDefinition();

    core::string name;
    int32_t kind = 0;
    AudioPluginDescription* description = nullptr;
    bool creationFailed = false;
    bool inUse = false;
    int32_t builtinType = 0; // a kit DSP type; 0 = a plug-in effect
};
using AudioPluginWrapper = AudioEffectDefinition;

// True when the definition can be read safely; otherwise `why` says what is wrong.
bool IsUsablePluginDefinition(const AudioPluginEffectDefinition& definition, const char*& why);

// Builds a new description (reference count 1) from the definition into the wrapper, dropping the one
// it held. False (the wrapper marked failed and left without one) for a definition that cannot be read.
bool CreatePluginWrapper(AudioPluginWrapper& wrapper, const AudioPluginEffectDefinition& definition);
// Drops the wrapper's reference; the record goes with the last one.
void ReleasePluginWrapper(AudioPluginWrapper& wrapper);

// A unit for the wrapper (see the rules above); null on failure. `spatializerDataOut`, when given,
// receives the spatializer data the plug-in's create allocated (still owned by the unit) or null.
SoundKit::DSP* CreatePluginDSP(const AudioPluginWrapper& wrapper, SoundKit::System* system,
                               void* internalData, float* sideChainBuffer, void* userData,
                               void** spatializerDataOut);

// Refreshes the audio manager's wrapper list from the registered libraries and returns it, with its
// length in `count` (null and 0 when audio is disabled, there is no manager or no kit system).
std::vector<std::unique_ptr<AudioPluginWrapper>>* EnumeratePluginEffects(size_t& count);
// The first wrapper of plugins named name that holds a description; null when there is none or name
// is null.
const AudioPluginWrapper*
FindPluginEffectDefinition(const std::vector<std::unique_ptr<AudioPluginWrapper>>& plugins, const char* name);
// Appends every wrapper of the manager's list whose definition flags share a bit with the mask.
void FindPluginEffects(uint64_t mask, std::vector<AudioPluginWrapper*>& out);

// The spatializer data a spatializer's create is given: two 4 x 4 identity matrices and zeros.
struct AudioPluginSpatializerData
{
    float listenerMatrix[16];
    float sourceMatrix[16];
    float spatialBlend;
    float reverbZoneMix;
    float spread;
    float stereoPan;
    void* distanceAttenuationCallback;
    float minDistance;
    float maxDistance;
};
