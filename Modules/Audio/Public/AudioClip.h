#pragma once
// SampleClip and AudioClip: the sound assets an audio source plays.
//
// A clip read from the player data carries its stored settings (rate, channels, length, load type,
// compression format, preload and background flags) and a StreamedResource: the byte range of the
// data folder's resource file that holds its encoded sound. The clip holds a SoundHandle to the
// sound the sound manager made of that range; GetSoundMode turns the settings into the kit's mode
// bits (sample, compressed sample or stream) and CreateClipChannel plays the sound. Formats the kit
// decodes: PCM (0), Vorbis (1), ADPCM (2), MP3 (3), AAC (7) and tracker modules; the console formats
// (4, 5, 6, 8, 9) are refused with one error and the clip's load state is 4 (failed), as is a
// resource range outside its file or a path that leaves the data folder.
//
// A clip made at run time (CreateUserSound, the scripting layer's AudioClip.Create) is a user sound
// of the kit: `samples` frames of `channels` interleaved 32-bit floats at `frequency` Hz (at least
// 1000 Hz), whose PCM comes from the managed clip's reader callback. A sample is filled once at
// creation; a stream is read on demand as its voices mix, on the kit's threads. Each read lends the
// managed reader the audio manager's one 4096-float array, its visible length set to the request;
// larger requests are served 4096 floats at a time. The set-position callback follows the kit's
// seeks and loops. While audio is disabled (no kit) such a clip holds its samples in memory instead,
// read and written with GetData and SetData.
//
// Stored form, after the NamedObject fields: "m_LoadType", "m_Channels", "m_Frequency",
// "m_BitsPerSample" (int), "m_Length" (float), "m_IsTrackerFormat", "m_Ambisonic" (bool), align,
// "m_SubsoundIndex" (int), "m_PreloadAudioData", "m_LoadInBackground", "m_Legacy3D" (bool), align,
// "m_Resource" (StreamedResource), "m_CompressionFormat" (int), align. Values read are outside
// input: channels or a rate that are not positive and lengths that are not finite read as an empty
// clip (no sound is made); a load type outside 0..2 plays as a decompressed sample.
//
// Threads: main thread, like every object, except AwakeFromLoadThreaded (the loading thread; it
// touches only the pending threaded sound).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Modules/Audio/Limits/AudioClipLimits.h"
#include "Modules/Audio/Public/SoundChannel.h"
#include "Modules/Audio/Public/SoundManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/StreamedResource.h"
#include "SoundKit/SoundKitTypes.h"

inline constexpr int32_t kSampleClipClassID = 271;
inline constexpr int32_t kAudioClipClassID = 83;

class SampleClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(SampleClip, NamedObject)
public:
    SampleClip(MemLabelId label, ObjectCreationMode mode);
    ~SampleClip() override;

    void MainThreadCleanup() override;
    // Drops what the clip holds for the scripting domain, before that domain unloads.
    virtual void ReleaseScriptClip() {}

    // The record weak pointers (playables, channels) test to see whether the clip still lives.
    WeakPtr<SampleClip>::SharedData* GetWeakPtrData() const { return m_WeakPtr; }

private:
    WeakPtr<SampleClip>::SharedData* m_WeakPtr = nullptr;
};

// The clip's load types.
enum class AudioClipLoadType : int32_t
{
    kDecompressOnLoad = 0,
    kCompressedInMemory = 1,
    kStreaming = 2,
};

// The stored compression formats.
enum class AudioCompressionFormat : int32_t
{
    kPCM = 0,
    kVorbis = 1,
    kADPCM = 2,
    kMP3 = 3,
    kVAG = 4,
    kHEVAG = 5,
    kXMA = 6,
    kAAC = 7,
    kGCADPCM = 8,
    kATRAC9 = 9,
};

// The audio types of web streams (the managed AudioType's numbers).
inline constexpr int32_t kAudioTypeUnknown = 0;
inline constexpr int32_t kAudioTypeIT = 10;
inline constexpr int32_t kAudioTypeMOD = 12;
inline constexpr int32_t kAudioTypeMPEG = 13;
inline constexpr int32_t kAudioTypeOGGVORBIS = 14;
inline constexpr int32_t kAudioTypeS3M = 17;
inline constexpr int32_t kAudioTypeWAV = 20;
inline constexpr int32_t kAudioTypeXM = 21;

// The type of a file extension ("ogg" → 14), compared lower-cased; 0 when none matches.
int32_t GetAudioTypeFromExtension(const char* extension);
// The type of the extension, and true when it is known and not MPEG (13).
bool CheckStreamExtension(const char* extension, int32_t& type);
bool IsTrackerAudioType(int32_t type);

// The message of an unload while the sound still loads.
inline constexpr char kUnloadWhileLoadingWarning[] =
    "Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some "
    "scripts may be doing too many dynamic load/unload operations which will negatively affect performance.";
inline constexpr char kTrackerBackgroundLoadError[] =
    "At present background loading of tracked music files is not supported and will therefore block the "
    "system. Consider changing the load type of the AudioClip such that it is loaded when the scene is "
    "initialized.";

inline constexpr char kUnknownWebAudioTypeError[] =
    "Unable to determine the audio type from the URL (%s) . Please specify the type.";
inline constexpr char kTrackerStreamError[] =
    "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they "
    "can play.";
inline constexpr char kWebStreamFromStringError[] = "Error obtaining IWWWStream from formatted string: %s";
inline constexpr char kUserClipFrequencyCappedError[] =
    "Cannot create an AudioClip with a sample frequency less than 1000 Hz (input: %d); frequency capped to "
    "1000 Hz";
inline constexpr char kNonLegacyClipError[] = "Trying to call %s on non-legacy AudioClip!";
inline constexpr char kScriptPCMReadCallbackName[] =
    "static SoundKit::Result AudioClip::ScriptPCMReadCallback(SoundKit::Sound *, void *, unsigned int)";
inline constexpr char kScriptPCMSetPositionCallbackName[] =
    "static SoundKit::Result AudioClip::ScriptPCMSetPositionCallback(SoundKit::Sound *, int, unsigned int, "
    "SoundKit::TimeUnit)";
// The kit mode of a script-made clip's sound: user-opened, software, 3D, looping, and a stream or a
// sample.
inline constexpr SoundKit::Mode kUserClipSoundMode =
    SoundKit::kModeOpenUser | SoundKit::kModeSoftware | SoundKit::kMode3D | SoundKit::kModeLoopNormal;

// What a clip made at run time or read from a download keeps beside its stored fields.
struct AudioClipLegacyData
{
    int32_t audioType = 0;           // the managed AudioType of a web stream
    int32_t sampleFormat = 0;        // the kit's PCM format of a user sound
    bool userClip = false;           // made by script
    int32_t sampleCount = 0;         // frames of a script-made clip
    bool userStream = true;          // a script-made clip streams (read on demand)
    IWWWStream* webStream = nullptr; // the download read, one reference held
    bool externalSource = false;     // the sound comes from the web stream
    bool webStreamFlag = false;      // plays while downloading
    bool webCompressedFlag = false;  // keeps its data compressed
    // What the kit threads of a script-made clip call: the domain they attach to and the managed
    // clip's two dispatchers (null while the clip has no managed wrapper).
    ScriptingDomainPtr scriptDomain = nullptr;
    ScriptingMethodPtr readerMethod = nullptr;
    ScriptingMethodPtr setPositionMethod = nullptr;
};

// The kit's file callbacks over a download: the file's name is the stream's address formatted
// "0x%p". Open waits (1 ms between polls) until the stream holds bytes or is done; a download done
// without bytes ends the wait with the kit's not-found code (23). Reads answer not-ready (54) while
// the position lies past what arrived and end-of-data (22) when fewer bytes than asked were copied.
struct WWWStreamFile
{
    IWWWStream* stream = nullptr;
    unsigned int position = 0;
    unsigned int size = 0;
};
IWWWStream* GetStreamFromString(const char* name);
SoundKit::Result WWWStreamOpen(const char* name, int unicode, unsigned int* fileSize, void** handle,
                               void** userData);
SoundKit::Result WWWStreamRead(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead,
                               void* userData);
SoundKit::Result WWWStreamSeek(void* handle, unsigned int position, void* userData);
SoundKit::Result WWWStreamClose(void* handle, void* userData);

// Why a sample operation was refused.
enum class AudioClipDataResult
{
    kDone,
    kBadLength,    // a length, channel count or frequency that is not positive, or too many values
    kBadOffset,    // an offset outside the clip's frames
    kNoSampleData, // the clip holds no samples in memory
};

class AudioClip final : public SampleClip
{
    DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
    DECLARE_OBJECT_TRANSFER(AudioClip)
public:
    AudioClip(MemLabelId label, ObjectCreationMode mode) : SampleClip(label, mode) {}
    ~AudioClip() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    // The stored settings and the resource range back to a new clip's (the sound is left alone).
    void Reset() override;

    // ---- the stored settings ----
    struct StoredSettings
    {
        int32_t frequency = 0;
        int32_t channels = 0;
        int32_t bitsPerSample = 0;
        float length = 0.0f;
        AudioClipLoadType loadType = AudioClipLoadType::kDecompressOnLoad;
        int32_t compressionFormat = 0;
        bool isTrackerFormat = false;
        bool ambisonic = false;
        bool preloadAudioData = true;
        bool loadInBackground = false;
        int32_t subsoundIndex = 0;
    };
    // Sets what the data builder stores (the clip's fields, checked as a read clip's are).
    void SetStoredSettings(const StoredSettings& settings);
    StoredSettings GetStoredSettings() const;
    void SetResource(const StreamedResource& resource) { m_Resource = resource; }
    const StreamedResource& GetResource() const { return m_Resource; }
    AudioClipLoadType GetLoadType() const { return AudioClipLoadType(m_LoadType); }
    int32_t GetCompressionFormat() const { return m_CompressionFormat; }
    bool IsTrackerFormat() const { return m_IsTrackerFormat; }
    bool IsAmbisonic() const { return m_Ambisonic; }
    bool GetPreloadAudioData() const { return m_PreloadAudioData; }
    bool GetLoadInBackground() const { return m_LoadInBackground; }
    int32_t GetBitsPerSample() const { return m_BitsPerSample; }

    // ---- the sound from the resource ----
    // The kit mode of the clip's sound.
    SoundKit::Mode GetSoundMode() const;
    bool IsStreamedSound() const;
    // Loads the resource's sound into the clip's handle (nothing when the path is empty). A refused
    // format, path or range logs one error and leaves the clip failed (load state 4).
    void LoadFromResource();
    bool LoadAudioData();
    bool UnloadAudioData();
    void ReleaseSound();
    bool CreateAndAssignSound();
    SoundHandle CreateSound();
    // The sound handle when the manager disposes the instance it refers to.
    void ReleaseSoundIfSame(const SoundHandle::Instance* instance);
    // A script-made clip lets its sound go with the domain that made it.
    void ReleaseScriptClip() override;
    // Leaves the modified-clip list and loads (or not) as the stored settings say.
    void ResetToSerializedState();
    // The clip's load state: 0 without a sound, 4 when its sound could not be made.
    SoundLoadState GetClipLoadState() const;
    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    // A channel for the clip's sound, loaded first when needed; a start time other than 0 is the
    // DSP clock at which it starts.
    SoundChannel CreateClipChannel(bool paused, uint64_t startTime = 0);

    // ---- the clip read from a download ----
    // Reads its sound from the stream (one reference held): the audio type is the given one, or the
    // URL's extension's; false (logged) when it is unknown or a tracker is asked to stream. From then
    // on true, even while no sound could be made yet (a clip not streamed gets its sound once the
    // download is done).
    bool InitWebStream(IWWWStream* stream, const char* url, bool streamFlag, bool compressedFlag,
                       int32_t audioType);
    AudioClipLegacyData& GetOrCreateLegacyData();
    const AudioClipLegacyData* GetLegacyData() const { return m_Legacy; }

    // ---- the script-made clip ----
    // Makes the clip a user sound of lengthSamples frames (a stream read on demand when `stream` is
    // set, else a sample filled once now) named `name` (null keeps the name); a frequency below
    // 1000 Hz is logged and raised to 1000. Without a kit the clip holds a zeroed buffer instead.
    // kBadLength, with nothing changed, for a length or channel count that is not positive, a
    // negative frequency or more values than a clip holds. A kit that refuses the sound is logged;
    // the clip then has none.
    AudioClipDataResult CreateUserSound(int32_t lengthSamples, int32_t channels, int32_t frequency,
                                        bool stream, const char* name = nullptr);
    // Records the domain and, when the clip has a managed wrapper, the managed dispatchers its PCM
    // callbacks call.
    void InitScriptCallbacks();
    // The kit's PCM callbacks of a script-made clip's sound (kit threads). The read answers 22 and
    // the seek 20 for a sound that is not a clip's; both answer success once managed code ran, also
    // when it raised (a read then leaves the rest of the kit's buffer as it was).
    static SoundKit::Result ScriptPCMReadCallback(SoundKit::Sound* sound, void* data, unsigned int byteCount);
    static SoundKit::Result ScriptPCMSetPositionCallback(SoundKit::Sound* sound, int subSound,
                                                         unsigned int position, SoundKit::TimeUnit unit);

    // Frames, channels and rate: a clip in memory answers its buffer's, a stored clip its stored
    // settings (frames = rate × length, rounded).
    int32_t GetSampleCount() const;
    int32_t GetChannelCount() const;
    int32_t GetFrequency() const;
    bool IsStreamed() const { return m_Stream; }
    // Seconds.
    float GetLengthSeconds() const;
    bool HasSamplesInMemory() const { return !m_Data.empty(); }

    // Copies the whole frames among `count` interleaved values (count / channels frames) from
    // (GetData) or into (SetData) the clip from frame `offsetSamples` on, stopping at the clip's end
    // (values past it stay as they were). A clip with a loaded PCM sound copies through it.
    AudioClipDataResult GetData(float* out, size_t count, int32_t offsetSamples) const;
    AudioClipDataResult SetData(const float* values, size_t count, int32_t offsetSamples);

    // Whether the clip plays as a 3D sound in the stored form of older sources.
    bool IsLegacy3D() const { return m_Legacy3D; }
    void SetLegacy3D(bool legacy3D) { m_Legacy3D = legacy3D; }

private:
    // The index of the first value at a frame offset, or why there is none.
    AudioClipDataResult FirstValue(int32_t offsetSamples, size_t& first) const;
    // `count` values cut down to whole frames (only with samples in memory).
    size_t WholeFrames(size_t count) const;
    // The stored fields put in range (channels, rate, length, load type).
    void Sanitize();
    // Whether the stored settings describe a sound that can be made; logs the refusal once.
    bool CheckResource(StreamedResource& resolved);
    bool AudioEnabled() const;
    SoundHandle CreateWebStreamSound();
    SoundHandle CreateUserKitSound();
    void ReleaseWebStream();

    std::vector<float> m_Data;
    int32_t m_Samples = 0;
    int32_t m_Channels = 0;
    int32_t m_Frequency = 0;
    int32_t m_BitsPerSample = 0;
    float m_Length = 0.0f;
    int32_t m_LoadType = 0;
    int32_t m_SubsoundIndex = 0;
    int32_t m_CompressionFormat = 0;
    bool m_IsTrackerFormat = false;
    bool m_Ambisonic = false;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Stream = false;
    bool m_Legacy3D = true;
    bool m_LoadFailed = false;
    StreamedResource m_Resource;
    SoundHandle m_Sound;
    SoundHandle::Instance* m_PendingThreadedSound = nullptr;
    AudioClipLegacyData* m_Legacy = nullptr;
};
