#pragma once
// The mixer runtime: the live form of one audio mixer's compiled constant over the sound kit. It owns a
// kit channel group per mixer group (under a muted "MuteGroup"), a fader unit per group, one kit unit
// per effect, the side-chain buffers from sends to receivers, and the parameter arrays. Each update
// advances the snapshot transition (curves 0-5), overlays the exposed overrides and pushes only the
// values that changed into the kit (gains through FastExp2, pitches, wet and dry mixes, bypass,
// effect parameters; all under one kit batch, so the kit lock is taken once), then decides whether
// the mixer may sleep.
//
// The constant is read from outside data, so ValidateMixerConstant checks every stored index against
// its array, the parent chains for loops, the snapshots' value counts and the names' terminators;
// CreateRuntime refuses a constant that fails it (null, with the reason logged).
//
// Kit failures print "SoundKit error in %s line %d: code=%s (%d)\n" on the console and the step goes on.
//
// Threads: every function runs on the main thread, except the *Process functions, which the kit's
// mixer thread runs inside the built-in units; they touch only their own state and buffers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Utilities/GUID.h"
#include "SoundKit/SoundKit.h"

inline constexpr uint32_t kMixerNoIndex = 0xFFFFFFFFu;

// Effect types of an effect record.
enum MixerEffectType : int
{
    kMixerEffectDuckVolume = -5,
    kMixerEffectReceive = -4,
    kMixerEffectSend = -3,
    kMixerEffectAttenuation = -2,
    kMixerEffectPlainUnit = -1,
    kMixerEffectPluginFirst = 1000
};

struct MixerGroupConstant
{
    int32_t parentConstantIndex = -1;
    uint32_t volumeIndex = 0;
    uint32_t pitchIndex = 0;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;
};

struct MixerEffectConstant
{
    int32_t type = kMixerEffectPlainUnit;
    uint32_t groupConstantIndex = 0;
    uint32_t sendTargetEffectIndex = kMixerNoIndex;
    uint32_t wetMixLevelIndex = kMixerNoIndex;
    uint32_t prevEffectIndex = kMixerNoIndex;
    bool bypass = false;
    std::vector<uint32_t> parameterIndices;
};

struct MixerSnapshotConstant
{
    uint32_t nameHash = 0;
    std::vector<float> values;
    std::vector<uint32_t> transitionTypes;
    std::vector<uint32_t> transitionIndices;
    uint32_t defaultTransitionType = 0; // not stored: linear after loading
};

// The compiled mixer. Arrays that belong together (groups and groupGUIDs, effects and effectGUIDs,
// snapshots and snapshotGUIDs, the exposed names and indices) share one count.
struct AudioMixerConstant
{
    std::vector<MixerGroupConstant> groups;
    std::vector<GUID> groupGUIDs;
    std::vector<MixerEffectConstant> effects;
    std::vector<GUID> effectGUIDs;
    uint32_t numSideChainBuffers = 0;
    std::vector<MixerSnapshotConstant> snapshots;
    std::vector<GUID> snapshotGUIDs;
    std::vector<char> groupNameBuffer;
    std::vector<char> snapshotNameBuffer;
    std::vector<char> pluginEffectNameBuffer;
    std::vector<uint32_t> exposedParameterNames;
    std::vector<uint32_t> exposedParameterIndices;
};

// Empty when the constant is sound, else the reason it is refused.
std::string ValidateMixerConstant(const AudioMixerConstant& constant);

// CRC-32 of a name's bytes (no terminator).
uint32_t MixerNameHash(const char* name);

namespace audiomixer
{
// 2^x by a quadratic on the fraction (x clamped below at -127).
float FastExp2(float x);
} // namespace audiomixer
// 0 at or below -80 dB, else FastExp2(dB × 0.05 × 3.3229959).
float MixerDecibelsToGain(float dB);
// FastExp2(dB × 0.1 × 3.3229959).
float MixerDecibelsToPower(float dB);
// Value of a transition curve (0 linear, 1 smooth step, 2 squared, 3 square root, 4 jump at start,
// 5 jump at end; others 0).
float MixerTransitionValue(uint32_t curve, float a, float b, float t);

inline constexpr int kFaderMaxChannels = 8;
enum FaderFlags : uint32_t
{
    kFaderApplyGain = 1,
    kFaderMeter = 2,
    kFaderDetectSilence = 4
};

struct MixerFaderState
{
    float targetGain = 1.0f;
    float currentGain = 1.0f;
    float meanSquareCoefficient = 0.0f;
    float peakDecay = 0.0f;
    float holdDecay = 0.0f;
    int holdLength = 0;
    float suspendLevel = 0.0f;
    uint32_t flags = 0;
    int suspendHoldCounter = 0;
    float peak[kFaderMaxChannels] = {};
    float peakHold[kFaderMaxChannels] = {};
    float meanSquare[kFaderMaxChannels] = {};
    float meanSquareHold[kFaderMaxChannels] = {};
    int peakHoldCounter[kFaderMaxChannels] = {};
    int meanSquareHoldCounter[kFaderMaxChannels] = {};
    float maxPeak = 0.0f;
    float maxPeakHold = 0.0f;
    float maxMeanSquare = 0.0f;
    float maxMeanSquareHold = 0.0f;
};

void InitFaderState(MixerFaderState& state, int sampleRate);
void FaderProcess(MixerFaderState& state, const float* in, float* out, unsigned frames, int channels);

struct MixerEffectRecord
{
    SoundKit::DSP* unit = nullptr;
    SoundKit::DSPConnection* wet = nullptr;
    SoundKit::DSPConnection* dry = nullptr;
    float level = 0.0f;
    float sendLevel = 0.0f;
    float* sideChain = nullptr;
    bool bypassed = true; // what the runtime last set on the unit
};

void SendProcess(MixerEffectRecord& record, const float* in, float* out, unsigned frames, int channels);
void ReceiveProcess(const MixerEffectRecord& record, const float* in, float* out, unsigned frames,
                    int channels);

enum DuckParameter : int
{
    kDuckThreshold,
    kDuckRatio,
    kDuckAttack,
    kDuckRelease,
    kDuckMakeUp,
    kDuckKnee,
    kDuckSidechainMix,
    kDuckParameterCount
};

struct DuckParameterDefinition
{
    const char* name;
    const char* unit;
    const char* description;
    float minimum, maximum, defaultValue, displayScale, displayExponent;
};
extern const DuckParameterDefinition kDuckVolumeParameters[kDuckParameterCount];

struct DuckVolumeState
{
    float envelope = 0.0f;
    float gain = 0.0f;
    float gainIncrement = 0.0f;
    float parameters[kDuckParameterCount] = {};
    uint32_t frameCounter = 0;
    const float* sideChain = nullptr;
    int sampleRate = 48000;
};
void InitDuckVolumeState(DuckVolumeState& state);
void DuckVolumeProcess(DuckVolumeState& state, const float* in, float* out, unsigned frames, int channels,
                       int sampleRate);
// The two meter values: 10·log10(envelope) and 20·log10(gain).
void DuckVolumeMeters(const DuckVolumeState& state, float& envelopeDb, float& gainDb);

struct AudioMixerRuntime
{
    std::vector<SoundKit::ChannelGroup*> channelGroups;
    std::vector<SoundKit::DSP*> faderUnits;
    std::vector<MixerFaderState> embeddedFaders;
    std::vector<MixerFaderState> groupFaders;
    std::vector<MixerEffectRecord> effects;
    std::vector<DuckVolumeState> duckStates; // one per effect (used by Duck Volume only)
    uint32_t parameterCount = 0;
    std::vector<float> startValues;
    std::vector<float> currentValues;
    std::vector<float> appliedValues;
    std::vector<uint8_t> changed;
    std::vector<float> overrides;
    float progress = 1.0f;
    float duration = 0.0f;
    int targetSnapshot = 0;
    std::vector<uint8_t> groupMute;
    SoundKit::ChannelGroup* muteGroup = nullptr;
    std::vector<float> sideChainMemory;
    int sampleRate = 48000;
    int outputChannels = 8;
    unsigned blockLength = 1024;
    const AudioMixerConstant* constant = nullptr;
    SoundKit::System* system = nullptr; // null: no kit objects, the parameters are still evaluated
};

// Null (with the reason logged) when the constant is refused. A null system makes a runtime that only
// evaluates parameters.
AudioMixerRuntime* CreateRuntime(const AudioMixerConstant& constant, SoundKit::System* system,
                                 int startSnapshot, bool suspensionEnabled);
void DestroyRuntime(AudioMixerRuntime* runtime, SoundKit::System* system);
// Frees the constant and every array of it (a runtime made from it must be destroyed first).
void FreeConstant(std::unique_ptr<AudioMixerConstant>& constant);
void UpdateRuntime(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, float deltaTime,
                   SoundKit::System* system, float suspendThreshold);
void BeginTransition(AudioMixerRuntime& runtime, int snapshot, float duration);
void SetExposedValue(AudioMixerRuntime& runtime, int position, float value);
void ClearExposedValue(AudioMixerRuntime& runtime, int position);
void ClearAllExposedValues(AudioMixerRuntime& runtime);
float GetExposedValue(const AudioMixerConstant& constant, const AudioMixerRuntime& runtime, int position);
int FindSnapshotByName(const AudioMixerConstant& constant, const char* name);
int FindGroupByGUID(const AudioMixerConstant& constant, const GUID& id);
int FindExposedParameter(const AudioMixerConstant& constant, const char* name);
SoundKit::ChannelGroup* GetChannelGroupForGroup(const AudioMixerConstant& constant,
                                                const AudioMixerRuntime& runtime, const GUID& id);
void SetGroupMute(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, int group, bool mute);
void UpdateEffectBypass(const AudioMixerConstant& constant, AudioMixerRuntime& runtime);
void RouteMasterTo(AudioMixerRuntime& runtime, SoundKit::ChannelGroup* target);
void SetSuspended(AudioMixerRuntime& runtime, bool suspend);
bool IsSuspended(const AudioMixerRuntime& runtime);
bool IsAnyChannelPlaying(SoundKit::ChannelGroup* group);
// Each group's effective mute: with any solo, muted unless it or an ancestor is soloed; else muted when
// it or an ancestor is muted. The constant must be valid.
std::vector<uint8_t> EffectiveGroupMutes(const AudioMixerConstant& constant);
