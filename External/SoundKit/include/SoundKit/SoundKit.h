#pragma once
// The sound kit: a software mixer of our own with the object shapes the engine's audio code calls.
//
// A System owns everything else. Sounds hold PCM (or encoded data); playing one takes a Channel (a
// voice) from the system's pool. Channels play into ChannelGroups; every group and channel has a
// chain of DSP units joined by DSPConnections (each with a mix level), ending at the system's root
// unit, which feeds the output. Mixing is float, one DSP block at a time (the DSP buffer length);
// the DSP clock counts output frames mixed.
//
// Outputs: no sound and WAV file are non-real-time: System::update mixes, in lockstep on the mixer
// thread, the whole DSP blocks due by the clock callback (setClock), so a run on a virtual clock
// produces the same samples every time. The device output plays through a host DeviceBackend whose
// thread pulls blocks.
//
// Objects are never freed behind a caller's back: a released Sound, DSP or ChannelGroup, and a
// Channel whose voice ended, answer InvalidHandle to every call until their storage is reused by a
// later object of the same kind (storage lives until System::release).
//
// Threads: calls may come from any thread (one kit lock per system serialises them with the mixer).
// DSP read callbacks run on the mixer thread while the mix holds the kit lock: they must only touch
// their own state. Channel end callbacks and the system callback run inside System::update on the
// caller's thread, with no kit lock held.

#include <cstdint>

#include "SoundKit/SoundKitTypes.h"

namespace SoundKit
{
// ---- Global ----
Result Memory_Initialize(void* poolMemory, int poolLength, MemoryAllocCallback alloc,
                         MemoryReallocCallback realloc, MemoryFreeCallback free, uint32_t memoryTypeFlags);
Result System_Create(System** system);
Result Debug_GetLevel(DebugLevel* level);
Result Debug_SetLevel(DebugLevel level);
// The text of a result code ("Unknown error." outside the table).
const char* ResultText(Result result);
const char* ResultText(int code);

// What Automatic resolves to for systems initialised after the call, and the WAV output's file.
void SetAutomaticOutput(OutputType type);
OutputType GetAutomaticOutput();
// The host's real-time device (null: the device output has no drivers). Not owned.
void SetDeviceBackend(DeviceBackend* backend);

// Live kit objects of every system (tests check that teardown returns to zero).
int LiveSystemCount();

class System
{
public:
    Result release();
    Result setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                         FileSeekCallback seek, int blockAlign);
    Result getVersion(unsigned int* version);
    Result registerOutput(const OutputDescription* description, PluginHandle* handle);
    // Creates the recorder output plug-in's state and runs its init with the current format.
    Result createOutputRecorder(PluginHandle handle, int* outputRate, int* outputChannels);
    Result setStreamBufferSize(unsigned int size, TimeUnit unit);
    Result getStreamBufferSize(unsigned int* size, TimeUnit* unit);
    Result setCallback(SystemCallback callback);
    Result set3DRolloffCallback(RolloffCallback callback);
    Result setClock(ClockCallback clock, void* userData);
    Result setOutputFileName(const char* path);

    Result setOutput(OutputType output);
    Result getOutput(OutputType* output);
    Result getNumDrivers(int* numDrivers);
    Result getDriver(int* driver);
    Result setDriver(int driver);
    Result getDriverInfo(int id, char* name, int nameLength, Guid* guid);
    Result getDriverCaps(int id, uint32_t* caps, int* controlPanelOutputRate, SpeakerMode* speakerMode);
    Result setSpeakerMode(SpeakerMode mode);
    Result getSpeakerMode(SpeakerMode* mode);
    Result setDSPBufferSize(unsigned int bufferLength, int numBuffers);
    Result getDSPBufferSize(unsigned int* bufferLength, int* numBuffers);
    Result setSoftwareFormat(int sampleRate, SoundFormat format, int numOutputChannels, int maxInputChannels,
                             Resampler resampler);
    Result getSoftwareFormat(int* sampleRate, SoundFormat* format, int* numOutputChannels,
                             int* maxInputChannels, Resampler* resampler, int* bits);
    Result setSoftwareChannels(int numSoftwareChannels);
    Result getSoftwareChannels(int* numSoftwareChannels);
    Result init(int maxChannels, uint32_t flags, void* extraDriverData);
    Result close();
    Result update();
    Result getDSPClock(unsigned int* hi, unsigned int* lo);
    Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    Result get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);
    Result set3DListenerAttributes(int listener, const Vector* pos, const Vector* vel, const Vector* forward,
                                   const Vector* up);
    // What the last set gave listener 0 (null outputs are skipped); other listeners answer 37.
    Result get3DListenerAttributes(int listener, Vector* pos, Vector* vel, Vector* forward, Vector* up);
    Result getMasterChannelGroup(ChannelGroup** group);
    Result createChannelGroup(const char* name, ChannelGroup** group);
    Result createDSP(const DSPDescription* description, DSP** dsp);
    Result createDSPByType(DSPType type, DSP** dsp);
    Result createSound(const char* nameOrData, Mode mode, CreateSoundExInfo* exinfo, Sound** sound);
    Result createStream(const char* nameOrData, Mode mode, CreateSoundExInfo* exinfo, Sound** sound);
    Result playSound(Sound* sound, bool paused, Channel** channel);
    Result playDSP(DSP* dsp, bool paused, Channel** channel);
    Result getChannelsPlaying(int* channels);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    // A batch: the calling thread takes the kit lock once and keeps it until the matching endBatch,
    // so the calls made between them take no lock of their own (the mixer waits for the batch to
    // end). Batches nest on one system; while a thread holds one, a batch on another system answers
    // NotReady. Inside a batch, init, close, update, setDriver and release answer NotReady: each
    // releases the lock or waits for a kit thread that needs it. endBatch without a batch on this
    // system answers InvalidParameter.
    Result beginBatch();
    Result endBatch();

protected:
    System() = default;
    ~System() = default;
};

class Sound
{
public:
    Result release();
    Result getSystemObject(System** system);
    Result lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1,
                unsigned int* len2);
    Result unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);
    Result setDefaults(float frequency, float volume, float pan, int priority);
    Result getDefaults(float* frequency, float* volume, float* pan, int* priority);
    Result getLength(unsigned int* length, TimeUnit unit);
    Result getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits);
    Result getNumSubSounds(int* numSubSounds);
    Result getSubSound(int index, Sound** subSound);
    Result getOpenState(OpenState* state, unsigned int* percentBuffered, bool* starving);
    Result setMode(Mode mode);
    Result getMode(Mode* mode);
    Result setLoopPoints(unsigned int loopStart, TimeUnit startUnit, unsigned int loopEnd, TimeUnit endUnit);
    Result getLoopPoints(unsigned int* loopStart, TimeUnit startUnit, unsigned int* loopEnd,
                         TimeUnit endUnit);
    Result setUserData(void* userData);
    Result getUserData(void** userData);

protected:
    Sound() = default;
    ~Sound() = default;
};

class Channel
{
public:
    Result getSystemObject(System** system);
    Result stop();
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setFrequency(float frequency);
    Result getFrequency(float* frequency);
    Result setPan(float pan);
    Result getPan(float* pan);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    Result setPriority(int priority);
    Result getPriority(int* priority);
    Result setPosition(unsigned int position, TimeUnit unit);
    Result getPosition(unsigned int* position, TimeUnit unit);
    Result setMode(Mode mode);
    Result getMode(Mode* mode);
    Result setDelay(DelayType type, unsigned int hi, unsigned int lo);
    Result getDelay(DelayType type, unsigned int* hi, unsigned int* lo);
    Result setChannelGroup(ChannelGroup* group);
    Result getChannelGroup(ChannelGroup** group);
    Result setReverbProperties(const ReverbChannelProperties* properties);
    Result getReverbProperties(ReverbChannelProperties* properties);
    Result set3DAttributes(const Vector* pos, const Vector* vel);
    Result get3DAttributes(Vector* pos, Vector* vel);
    Result set3DMinMaxDistance(float minDistance, float maxDistance);
    Result get3DMinMaxDistance(float* minDistance, float* maxDistance);
    Result set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    Result set3DConeOrientation(const Vector* orientation);
    Result set3DSpread(float angle);
    Result get3DSpread(float* angle);
    Result set3DPanLevel(float level);
    Result get3DPanLevel(float* level);
    Result isPlaying(bool* playing);
    Result isVirtual(bool* isVirtual);
    Result getAudibility(float* audibility);
    Result getCurrentSound(Sound** sound);
    Result addDSP(DSP* dsp, DSPConnection** connection);
    Result getDSPHead(DSP** dsp);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    Result setCallback(ChannelCallback callback);

protected:
    Channel() = default;
    ~Channel() = default;
};

class ChannelGroup
{
public:
    Result release();
    Result getSystemObject(System** system);
    Result getName(char* name, int nameLength);
    Result addGroup(ChannelGroup* group);
    Result getParentGroup(ChannelGroup** group);
    Result getNumGroups(int* numGroups);
    Result getGroup(int index, ChannelGroup** group);
    Result getNumChannels(int* numChannels);
    Result getChannel(int index, Channel** channel);
    Result getDSPHead(DSP** dsp);
    Result addDSP(DSP* dsp, DSPConnection** connection);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    Result setPitch(float pitch);
    Result getPitch(float* pitch);
    // Scales the audibility that ranks voices for real mixing, without changing what is heard.
    Result setAudibilityFactor(float factor);
    Result getAudibilityFactor(float* factor);
    Result setUserData(void* userData);
    Result getUserData(void** userData);

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

class DSP
{
public:
    Result release();
    Result remove();
    Result getSystemObject(System** system);
    Result addInput(DSP* input, DSPConnection** connection);
    Result disconnectFrom(DSP* target);
    Result disconnectAll(bool inputs, bool outputs);
    Result getNumInputs(int* numInputs);
    Result getNumOutputs(int* numOutputs);
    Result getInput(int index, DSP** input, DSPConnection** connection);
    Result getOutput(int index, DSP** output, DSPConnection** connection);
    Result getInfo(char* name, unsigned int* version, int* channels);
    Result getType(DSPType* type);
    Result setActive(bool active);
    Result getActive(bool* active);
    Result setBypass(bool bypass);
    Result getBypass(bool* bypass);
    Result getNumParameters(int* numParameters);
    Result setParameter(int index, float value);
    Result getParameter(int index, float* value, char* valueText, int valueTextLength);
    // A user unit's parameter entry from its description's table (37 without one, or out of range).
    Result getParameterInfo(int index, DSPParameterDesc* info);
    // A user unit's reset and set-position callbacks (Ok without one; other units answer Ok too).
    Result reset();
    Result setPosition(unsigned int position);
    Result setUserData(void* userData);
    Result getUserData(void** userData);

protected:
    DSP() = default;
    ~DSP() = default;
};

class DSPConnection
{
public:
    Result getInput(DSP** input);
    Result getOutput(DSP** output);
    Result setMix(float volume);
    Result getMix(float* volume);

protected:
    DSPConnection() = default;
    ~DSPConnection() = default;
};

// A batch for a scope: begun on construction (a null system or a refused batch makes none) and
// ended on destruction.
class BatchScope
{
public:
    explicit BatchScope(System* system)
        : m_System(system != nullptr && system->beginBatch() == Result::Ok ? system : nullptr)
    {
    }
    ~BatchScope()
    {
        if (m_System != nullptr)
            m_System->endBatch();
    }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;
    bool Active() const { return m_System != nullptr; }

private:
    System* m_System;
};

// Parameters of the built-in units (setParameter indices).
namespace LowpassParam
{
constexpr int Cutoff = 0;    // Hz, 10..22000, default 5000
constexpr int Resonance = 1; // Q, 1..10, default 1
} // namespace LowpassParam
namespace HighpassParam
{
constexpr int Cutoff = 0; // Hz, 10..22000, default 5000
constexpr int Resonance = 1;
} // namespace HighpassParam
namespace EchoParam
{
constexpr int Delay = 0;      // ms, 10..5000, default 500
constexpr int DecayRatio = 1; // 0..1, default 0.5
constexpr int DryMix = 2;     // 0..1, default 1
constexpr int WetMix = 3;     // 0..1, default 1
} // namespace EchoParam
namespace SfxReverbParam
{
constexpr int DryLevel = 0;  // mB, -10000..0, default 0
constexpr int Room = 1;      // mB, -10000..0, default -10000 (silent)
constexpr int DecayTime = 2; // s, 0.1..20, default 1
} // namespace SfxReverbParam

} // namespace SoundKit
