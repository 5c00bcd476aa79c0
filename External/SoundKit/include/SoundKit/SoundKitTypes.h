#pragma once
// The sound kit's plain types: result codes, mode bits, enums, the records handed in and out of
// calls, and the callback signatures. No operations live here (SoundKit.h has them), so headers that
// only pass kit values around stay light.
//
// Numbers are part of the interface: result codes, mode bits, sound types, output types, DSP types,
// delay types and PCM formats keep the values the engine's audio code stores and compares. Mode bits
// and sound types that this kit does not act on are kept (accepted and ignored) so stored values
// survive a round trip.

#include <cstdint>

namespace SoundKit
{
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;

// Every call answers one of these. Codes without a name here are never produced; their texts exist
// so that ResultText covers the whole table.
enum class Result : int
{
    Ok = 0,
    NoFreeChannel = 10,
    ReadFailed = 19,
    NoSeek = 20,
    EndOfData = 22,
    NotFound = 23,
    BadFormat = 25,
    Internal = 33,
    NotSettable = 35,
    InvalidHandle = 36,
    InvalidParameter = 37,
    NoName = 43,
    NotReady = 54,
    DriverNotSelectable = 60,
    Unsupported = 80,
};

// Size of the error-text table: codes 0..95 have texts of their own, others read "Unknown error.".
constexpr int kResultTextCount = 96;

// Sound and channel mode bits.
using Mode = uint32_t;
constexpr Mode kModeDefault = 0x0;
constexpr Mode kModeLoopOff = 0x1;
constexpr Mode kModeLoopNormal = 0x2;
constexpr Mode kModeLoopBidi = 0x4; // kept, plays as normal looping
constexpr Mode kMode2D = 0x8;
constexpr Mode kMode3D = 0x10;
constexpr Mode kModeHardware = 0x20; // kept, ignored (every voice is mixed in software)
constexpr Mode kModeSoftware = 0x40;
constexpr Mode kModeCreateStream = 0x80;
constexpr Mode kModeCreateSample = 0x100;
constexpr Mode kModeCreateCompressedSample = 0x200;
constexpr Mode kModeOpenUser = 0x400;
constexpr Mode kModeOpenMemory = 0x800;
constexpr Mode kModeOpenRaw = 0x1000;
constexpr Mode kModeAccurateTime = 0x4000; // kept, ignored (lengths and positions are always exact)
constexpr Mode kModeSkipTags = 0x8000; // kept, ignored
constexpr Mode kModeNonBlocking = 0x10000;
constexpr Mode kModeLowMemory = 0x02000000; // kept, ignored

// Sound (container) types; the suggested type of a creation record is a hint only.
enum class SoundType : int
{
    Unknown = 0,
    Aiff = 2,
    Flac = 6,
    It = 10,
    Mod = 12,
    Mpeg = 13,
    OggVorbis = 14,
    Raw = 16,
    S3m = 17,
    User = 20,
    Wav = 21,
    Xm = 22,
    Aac = 24,
    Resource = 8, // an engine resource range holding one encoded file
};

// Sample formats of PCM data (lock regions and user sounds).
enum class SoundFormat : int
{
    None = 0,
    Pcm8 = 1,
    Pcm16 = 2,
    Pcm24 = 3,
    Pcm32 = 4,
    PcmFloat = 5,
    Compressed = 7, // data kept encoded, decoded per voice
};

enum class OutputType : int
{
    Automatic = 0,
    Unknown = 1,
    NoSound = 2,
    WavWriter = 3,
    Device = 4,
};

enum class DSPType : int
{
    Unknown = 0,
    Mixer = 1,
    Lowpass = 2,
    Highpass = 3,
    Echo = 4,
    SfxReverb = 5,
};

enum class DelayType : int
{
    DspClockStart = 1,
    DspClockEnd = 2,
    DspClockPause = 3,
};
constexpr int kDelayTypeCount = 4; // index 0 unused

enum class TimeUnit : uint32_t
{
    Ms = 1,
    Pcm = 2,
    PcmBytes = 4,
};

enum class Resampler : int
{
    NoInterpolation = 0,
    Linear = 1,
    Cubic = 2,
};

enum class OpenState : int
{
    Ready = 0,
    Loading = 1,
    Error = 2,
    Connecting = 3,
    Buffering = 4,
};

enum class ChannelCallbackType : int
{
    End = 0,
    VirtualVoice = 1,
};

enum class SystemCallbackType : int
{
    DeviceListChanged = 0,
    ThreadCreated = 7,
};

// Speaker modes share the engine's numbering: 1 mono, 2 stereo, 3 quad, 4 surround (5), 5 5.1,
// 6 7.1, 7 an encoded stereo surround mode (mixed as stereo).
using SpeakerMode = int;
constexpr SpeakerMode kSpeakerModeMono = 1;
constexpr SpeakerMode kSpeakerModeStereo = 2;
constexpr SpeakerMode kSpeakerModeSevenPointOne = 6;
constexpr SpeakerMode kSpeakerModeEncoded = 7;
// Output channel count of a speaker mode (2 for the encoded mode and unknown values).
int SpeakerModeChannels(SpeakerMode mode);

// Debug levels are accepted and remembered; the kit writes nothing itself.
using DebugLevel = uint32_t;

struct Vector
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Guid
{
    uint8_t bytes[16] = {};
};

// A channel's reverb send: Room is the send level in millibels (-10000 or below is off).
struct ReverbChannelProperties
{
    int Direct = 0;
    int Room = -10000;
    uint32_t Flags = 0;
    int ConnectionPoint = 0;
};

// Callbacks. User data set on an object comes back unchanged through its get call.
using MemoryAllocCallback = void* (*)(unsigned int size, uint32_t memoryType);
using MemoryReallocCallback = void* (*)(void* block, unsigned int size, uint32_t memoryType);
using MemoryFreeCallback = void (*)(void* block, uint32_t memoryType);

using FileOpenCallback = Result (*)(const char* name, int unicode, unsigned int* fileSize, void** handle,
                                    void** userData);
using FileCloseCallback = Result (*)(void* handle, void* userData);
using FileReadCallback = Result (*)(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead,
                                    void* userData);
using FileSeekCallback = Result (*)(void* handle, unsigned int position, void* userData);

using SystemCallback = Result (*)(System* system, SystemCallbackType type, void* data1, void* data2);
using RolloffCallback = float (*)(Channel* channel, float distance);
using ChannelCallback = Result (*)(Channel* channel, ChannelCallbackType type, void* data1, void* data2);
// Answers seconds on the clock that paces the non-real-time outputs.
using ClockCallback = double (*)(void* userData);

using SoundPcmReadCallback = Result (*)(Sound* sound, void* data, unsigned int dataLength);
using SoundPcmSetPosCallback = Result (*)(Sound* sound, int subSound, unsigned int position, TimeUnit unit);
using SoundNonBlockCallback = Result (*)(Sound* sound, Result result);

// Extended creation record: every field is optional (0 means "not given").
struct CreateSoundExInfo
{
    int cbsize = sizeof(CreateSoundExInfo);
    unsigned int length = 0;     // bytes of the file or memory range (user sounds: bytes of PCM)
    unsigned int fileOffset = 0; // start of the sound inside the file
    int numChannels = 0;         // user and raw sounds
    int defaultFrequency = 0;    // user and raw sounds
    SoundFormat format = SoundFormat::None;
    unsigned int decodeBufferSize = 0; // frames per PCM read request
    SoundType suggestedSoundType = SoundType::Unknown;
    void* userData = nullptr;
    SoundPcmReadCallback pcmReadCallback = nullptr;
    SoundPcmSetPosCallback pcmSetPosCallback = nullptr;
    SoundNonBlockCallback nonBlockCallback = nullptr;
    FileOpenCallback userOpen = nullptr;
    FileCloseCallback userClose = nullptr;
    FileReadCallback userRead = nullptr;
    FileSeekCallback userSeek = nullptr;
    void* fileUserData = nullptr;
};

struct DSPState;
using DSPReadCallback = Result (*)(DSPState* state, float* inBuffer, float* outBuffer, unsigned int length,
                                   int inChannels, int outChannels);
using DSPReleaseCallback = Result (*)(DSPState* state);
using DSPSetParamCallback = Result (*)(DSPState* state, int index, float value);
using DSPGetParamCallback = Result (*)(DSPState* state, int index, float* value, char* valueText);
// Create runs inside System::createDSP (a failure there fails the creation and frees the unit);
// reset runs on DSP::reset; set position runs on DSP::setPosition.
using DSPCreateCallback = Result (*)(DSPState* state);
using DSPResetCallback = Result (*)(DSPState* state);
using DSPSetPositionCallback = Result (*)(DSPState* state, unsigned int position);

// One parameter of a user unit: its range, starting value, 16-byte name and unit label, and a
// description text (the table and its texts belong to whoever made the description and must
// outlive every unit made from it).
struct DSPParameterDesc
{
    float min = 0.0f;
    float max = 0.0f;
    float defaultValue = 0.0f;
    char name[16] = {};
    char label[16] = {};
    const char* description = nullptr;
};

// A user unit holds at most this many parameters (a larger count is cut to it).
inline constexpr int kMaxUserDSPParameters = 256;

// What a read, release or parameter callback receives: the unit and its user data.
struct DSPState
{
    DSP* instance = nullptr;
    void* pluginData = nullptr;
};

struct DSPDescription
{
    char name[32] = {};
    unsigned int version = 0;
    int channels = 0; // 0: the unit keeps its input's channel count
    DSPReadCallback read = nullptr;
    DSPReleaseCallback release = nullptr;
    DSPSetParamCallback setParameter = nullptr;
    DSPGetParamCallback getParameter = nullptr;
    int numParameters = 0;
    void* userData = nullptr;
    DSPCreateCallback create = nullptr;
    DSPResetCallback reset = nullptr;
    DSPSetPositionCallback setPosition = nullptr;
    const DSPParameterDesc* paramDesc = nullptr; // numParameters entries, or null (all start at 0)
};

// An output plug-in the host registers: it answers driver queries and is told the format at init.
// The kit mixes nothing into it (it is a recorder of the start-up values).
struct OutputState
{
    void* pluginData = nullptr;
};
using OutputGetNumDriversCallback = Result (*)(OutputState* state, int* numDrivers);
using OutputGetDriverNameCallback = Result (*)(OutputState* state, int id, char* name, int nameLength);
using OutputInitCallback = Result (*)(OutputState* state, int selectedDriver, uint32_t flags, int* outputRate,
                                      int outputChannels, SoundFormat* outputFormat, int dspBufferLength,
                                      int dspNumBuffers, void* extraDriverData);

struct OutputDescription
{
    const char* name = nullptr;
    unsigned int version = 0;
    int polling = 0;
    OutputGetNumDriversCallback getNumDrivers = nullptr;
    OutputGetDriverNameCallback getDriverName = nullptr;
    OutputInitCallback init = nullptr;
};

using PluginHandle = unsigned int;

// The real-time device the device output plays through (the host supplies it: an audio backend).
// open asks for float32 interleaved frames at the rate and channel count; the backend then calls
// pull from its own thread for each buffer it needs. Devices are listed by index.
class DeviceBackend
{
public:
    using PullFunction = void (*)(void* context, float* out, int frames);
    virtual int DeviceCount() = 0;
    virtual bool DeviceName(int index, char* name, int nameLength) = 0;
    virtual int PreferredRate() = 0;
    virtual bool Open(int index, int rate, int channels, int blockFrames, PullFunction pull,
                      void* context) = 0;
    virtual void Close() = 0;
    // True once since the last call when the list of devices changed (hot-plug).
    virtual bool TakeDeviceListChanged() = 0;
    virtual ~DeviceBackend() = default;
};

// Start-up record given to System::init by the engine on phones; kept, not acted on.
struct StartupData
{
    int audioCategory = 0;
    int forceSpeakerOutput = 0;
    int mixWithOthers = 0;
};

} // namespace SoundKit
