/*
 * Holds an audio clip's stored settings and makes its sound from one of three sources: a byte
 * range of a resource file, a web download, or a script that supplies PCM samples. CreateSound
 * picks the source and CreateAndAssignSound keeps the result in m_Sound, which the queries, sample
 * copies and channels read. A stored clip can also open its sound in AwakeFromLoadThreaded, which
 * parks it in m_PendingThreadedSound until AwakeFromLoad takes it over. The stream functions and
 * PCM callbacks are handed to SoundKit and run on its behalf, so MainThreadCleanup and
 * ReleaseScriptClip drop the sound before the stream or the script methods it reads.
 */
#include "Modules/Audio/Public/AudioClip.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Threads/CurrentThread.h"
#include "SoundKit/SoundKit.h"

IMPLEMENT_OBJECT_TRANSFER(AudioClip)

namespace
{
constexpr char kClipSourceFile[] = "Modules/Audio/Public/AudioClip";

// Logs a failed kit call against the clip and changes nothing else, so the caller carries on after
// a failure. The line comes in as an argument because __LINE__ in here would name this helper and
// not the call.
void ReportKitFailure(int32_t instanceID, SoundKit::Result result, int line, const char* call)
{
    if (result != SoundKit::Result::Ok)
        ErrorStringObject(instanceID, "%s(%d) : Error executing %s (%s)", kClipSourceFile, line, call,
                          SoundKit::ResultText(result));
}

bool IsDecodedFormat(int32_t format)
{
    // The stored number is cast unchecked, so a value outside the enum ends in the default branch
    // and counts as not decoded.
    switch (AudioCompressionFormat(format))
    {
        case AudioCompressionFormat::kPCM:
        case AudioCompressionFormat::kVorbis:
        case AudioCompressionFormat::kADPCM:
        case AudioCompressionFormat::kMP3:
        case AudioCompressionFormat::kAAC:
            return true;
        default:
            return false;
    }
}

// The size of a regular file, or false.
bool RegularFileSize(const core::string& path, uint64_t& size)
{
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Written only on success; on false the caller's size keeps its old value.
    size = uint64_t(info.st_size);
    return true;
}
} // namespace

// ---------------------------------------------------------------- audio types

int32_t GetAudioTypeFromExtension(const char* extension)
{
    if (extension == nullptr)
        return kAudioTypeUnknown;
    std::string lower(extension);
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    struct Entry
    {
        const char* extension;
        int32_t type;
    };
    static constexpr Entry kTypes[] = {{"it", kAudioTypeIT},         {"mod", kAudioTypeMOD},
                                       {"mp2", kAudioTypeMPEG},      {"mp3", kAudioTypeMPEG},
                                       {"ogg", kAudioTypeOGGVORBIS}, {"s3m", kAudioTypeS3M},
                                       {"wav", kAudioTypeWAV},       {"xm", kAudioTypeXM}};
    // The whole extension has to match, without its dot: "WAV" becomes "wav" and is found, while
    // ".wav" or an empty text gives kAudioTypeUnknown.
    for (const Entry& entry : kTypes)
        if (lower == entry.extension)
            return entry.type;
    return kAudioTypeUnknown;
}

// Reports whether a file with this extension can be streamed. The type is written in either case,
// so "mp3" returns false and still sets kAudioTypeMPEG, while an unlisted extension returns false
// with kAudioTypeUnknown.
bool CheckStreamExtension(const char* extension, int32_t& type)
{
    type = GetAudioTypeFromExtension(extension);
    return type != kAudioTypeUnknown && type != kAudioTypeMPEG;
}

bool IsTrackerAudioType(int32_t type)
{
    return type == kAudioTypeIT || type == kAudioTypeMOD || type == kAudioTypeS3M || type == kAudioTypeXM;
}

// ---------------------------------------------------------------- SampleClip

SampleClip::SampleClip(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_WeakPtr(WeakPtr<SampleClip>::SharedData::Create(this))
{
}

// Covers a clip destroyed without MainThreadCleanup. That method nulls m_WeakPtr, so after it this
// does nothing and the shared data is not released twice.
SampleClip::~SampleClip()
{
    if (m_WeakPtr != nullptr)
    {
        m_WeakPtr->ClearTarget();
        m_WeakPtr->Release();
        m_WeakPtr = nullptr;
    }
}

void SampleClip::MainThreadCleanup()
{
    // The manager or its sound manager may be absent, with audio off or already shut down; then
    // there is nothing to unload and the rest of the cleanup still has to run.
    AudioManager* audio = GetAudioManagerPtr();
    if (SoundManager* sounds = audio != nullptr ? audio->GetSoundManager() : nullptr)
        sounds->UnloadClip(this);
    if (m_WeakPtr != nullptr)
    {
        // Other holders can keep the shared data alive after this reference is gone, so the target
        // is cleared first and they find null instead of a dead clip.
        m_WeakPtr->ClearTarget();
        m_WeakPtr->Release();
        m_WeakPtr = nullptr;
    }
    NamedObject::MainThreadCleanup();
}

// ---------------------------------------------------------------- AudioClip: stored form

AudioClip::~AudioClip()
{
    // Comes before m_Legacy is deleted, since the pointer to the stream, and with it the clip's
    // reference, is stored in there.
    ReleaseWebStream();
    if (m_Legacy != nullptr)
    {
        DeleteWithLabel(m_Legacy, kMemAudio);
        m_Legacy = nullptr;
    }
    // Still set only when AwakeFromLoad did not take over the sound that the threaded load opened,
    // for example because audio was off by then.
    if (m_PendingThreadedSound != nullptr)
    {
        DeleteWithLabel(m_PendingThreadedSound, kMemAudio);
        m_PendingThreadedSound = nullptr;
    }
}

// The order, the names and the Align calls make up the stored layout, so moving a field or
// dropping an Align after a run of bools shifts all that follows when existing data is read.
// m_Samples, m_Stream, m_Data and m_Legacy are run-time state and are not stored.
template <class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The resource holds no references.
        return;
    }
    else
    {
        transfer.Transfer(m_LoadType, "m_LoadType");
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
        transfer.Transfer(m_Ambisonic, "m_Ambisonic");
        transfer.Align();
        transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
        transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
        transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
        transfer.Transfer(m_Legacy3D, "m_Legacy3D");
        transfer.Align();
        transfer.Transfer(m_Resource, "m_Resource");
        transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
        transfer.Align();
        // Stored data may hold any numbers, so they are brought into range before another method
        // uses them.
        if constexpr (TransferFunction::IsReading())
            Sanitize();
    }
}

// Brings channels, frequency, length and load type into the ranges the other methods count on. The
// first three stand or fall together: 2 channels at 0 Hz become 0 channels, 0 Hz and 0 seconds,
// which CheckResource then refuses as a clip without sound.
void AudioClip::Sanitize()
{
    // The finite test is needed beside the sign test, because NaN < 0.0f is false and would let
    // NaN through.
    if (m_Channels <= 0 || m_Frequency <= 0 || !std::isfinite(m_Length) || m_Length < 0.0f)
    {
        m_Channels = 0;
        m_Frequency = 0;
        m_Length = 0.0f;
    }
    if (m_LoadType < 0 || m_LoadType > int32_t(AudioClipLoadType::kStreaming))
        m_LoadType = int32_t(AudioClipLoadType::kDecompressOnLoad);
}

// Replaces the settings but leaves the resource and the current sound alone, so the new values
// take effect when a sound is next created. The values go through Sanitize, so GetStoredSettings
// may return others than were passed in.
void AudioClip::SetStoredSettings(const StoredSettings& settings)
{
    m_Frequency = settings.frequency;
    m_Channels = settings.channels;
    m_BitsPerSample = settings.bitsPerSample;
    m_Length = settings.length;
    m_LoadType = int32_t(settings.loadType);
    m_CompressionFormat = settings.compressionFormat;
    m_IsTrackerFormat = settings.isTrackerFormat;
    m_Ambisonic = settings.ambisonic;
    m_PreloadAudioData = settings.preloadAudioData;
    m_LoadInBackground = settings.loadInBackground;
    m_SubsoundIndex = settings.subsoundIndex;
    Sanitize();
}

AudioClip::StoredSettings AudioClip::GetStoredSettings() const
{
    StoredSettings settings;
    settings.frequency = m_Frequency;
    settings.channels = m_Channels;
    settings.bitsPerSample = m_BitsPerSample;
    settings.length = m_Length;
    settings.loadType = AudioClipLoadType(m_LoadType);
    settings.compressionFormat = m_CompressionFormat;
    settings.isTrackerFormat = m_IsTrackerFormat;
    settings.ambisonic = m_Ambisonic;
    settings.preloadAudioData = m_PreloadAudioData;
    settings.loadInBackground = m_LoadInBackground;
    settings.subsoundIndex = m_SubsoundIndex;
    return settings;
}

// ---------------------------------------------------------------- AudioClip: the sound

bool AudioClip::AudioEnabled() const
{
    AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr && !audio->GetSettings().disableAudio && audio->GetSoundManager() != nullptr;
}

// Works out the mode flags for opening the clip's stored sound. The load type is adjusted in a
// local copy, so m_LoadType keeps the stored choice and code that compares m_LoadType directly can
// see another type than the one opened.
SoundKit::Mode AudioClip::GetSoundMode() const
{
    SoundKit::Mode mode = SoundKit::kMode3D | SoundKit::kModeLoopNormal;
    const auto format = AudioCompressionFormat(m_CompressionFormat);
    const bool hardware = format == AudioCompressionFormat::kVAG ||
                          format == AudioCompressionFormat::kHEVAG ||
                          format == AudioCompressionFormat::kGCADPCM;
    mode |= hardware ? SoundKit::kModeHardware : SoundKit::kModeSoftware;
    // A tracker clip does not get the non-blocking flag, even with m_LoadInBackground set: the
    // error is logged and the sound opens in the calling thread.
    if (m_IsTrackerFormat)
    {
        mode |= SoundKit::kModeAccurateTime;
        if (m_LoadInBackground)
            ErrorStringObject(GetInstanceID(), "%s", kTrackerBackgroundLoadError);
    }
    else if (m_LoadInBackground)
        mode |= SoundKit::kModeNonBlocking;

    auto loadType = AudioClipLoadType(m_LoadType);
    // With three or more channels, compressed data in memory is replaced by streaming unless it is
    // PCM: a 6-channel Vorbis clip set to kCompressedInMemory opens as a stream. The rule for
    // short clips sits in the else branch, so a 0.3 second stereo stream becomes a compressed
    // sample, while a 0.3 second 6-channel one stays a stream.
    if (m_Channels >= 3)
    {
        if (loadType == AudioClipLoadType::kCompressedInMemory && format != AudioCompressionFormat::kPCM)
            loadType = AudioClipLoadType::kStreaming;
    }
    else if (loadType == AudioClipLoadType::kStreaming && m_Length < 0.5f)
        loadType = AudioClipLoadType::kCompressedInMemory;
    // Each load type adds one create flag. There is no default branch, so the switch relies on
    // Sanitize having kept m_LoadType in range.
    switch (loadType)
    {
        case AudioClipLoadType::kDecompressOnLoad:
            mode |= SoundKit::kModeCreateSample;
            break;
        case AudioClipLoadType::kCompressedInMemory:
            mode |= SoundKit::kModeCreateCompressedSample;
            break;
        case AudioClipLoadType::kStreaming:
            mode |= SoundKit::kModeCreateStream;
            break;
    }
    return mode;
}

// Asks the adjusted mode rather than m_LoadType, so a clip that GetSoundMode turned into a stream
// counts as one. Tracker clips kept compressed in memory count as well, though their mode has no
// stream flag.
bool AudioClip::IsStreamedSound() const
{
    return (GetSoundMode() & SoundKit::kModeCreateStream) != 0 ||
           (m_IsTrackerFormat && AudioClipLoadType(m_LoadType) == AudioClipLoadType::kCompressedInMemory);
}

// Checks all that can be known before the kit opens the file, and logs the first thing that does
// not hold. On success, resolved is m_Resource with its source replaced by the real path; on
// failure it is left untouched. m_Resource itself keeps the stored path.
bool AudioClip::CheckResource(StreamedResource& resolved)
{
    // A tracker file passes whatever its m_CompressionFormat says.
    if (!IsDecodedFormat(m_CompressionFormat) && !m_IsTrackerFormat)
    {
        ErrorStringObject(GetInstanceID(),
                          "AudioClip '%s': compression format %d is not decoded on this platform", GetName(),
                          int(m_CompressionFormat));
        return false;
    }
    if (m_Channels <= 0 || m_Frequency <= 0)
    {
        ErrorStringObject(GetInstanceID(), "AudioClip '%s' holds no sound (%d channels at %d Hz)", GetName(),
                          int(m_Channels), int(m_Frequency));
        return false;
    }
    core::string path;
    if (!ResolveStreamingPath(m_Resource.m_Source, path))
    {
        ErrorStringObject(GetInstanceID(),
                          "AudioClip '%s': the resource path '%s' lies outside the data folder", GetName(),
                          m_Resource.m_Source.c_str());
        return false;
    }
    uint64_t fileSize = 0;
    // The order keeps the unsigned arithmetic from wrapping: the subtraction is reached only once
    // the offset is known to be at most the file size, and offset + size is never formed because
    // it could overflow. With a file of 1000 bytes, offset 900 and size 200, 200 is more than the
    // 100 left, so the range is refused. A size of 0 is refused too.
    if (!RegularFileSize(path, fileSize) || m_Resource.m_Size == 0 || m_Resource.m_Offset > fileSize ||
        m_Resource.m_Size > fileSize - m_Resource.m_Offset)
    {
        ErrorStringObject(GetInstanceID(),
                          "AudioClip '%s': the resource range %llu + %llu does not lie inside '%s'",
                          GetName(), static_cast<unsigned long long>(m_Resource.m_Offset),
                          static_cast<unsigned long long>(m_Resource.m_Size), m_Resource.m_Source.c_str());
        return false;
    }
    resolved = m_Resource;
    resolved.m_Source = path;
    return true;
}

// Opens the stored sound into m_Sound and records the outcome in m_LoadFailed. With audio off or
// no resource it returns with both unchanged, so web and script-made clips can pass through here
// without losing their sound.
void AudioClip::LoadFromResource()
{
    if (!AudioEnabled() || m_Resource.m_Source.empty())
        return;
    StreamedResource resolved;
    if (!CheckResource(resolved))
    {
        // The old sound goes too, so that a failed load does not leave a clip playing what it held
        // before.
        m_Sound.Release();
        m_LoadFailed = true;
        return;
    }
    m_Sound = GetSoundManager()->GetHandle(resolved, m_SubsoundIndex, GetSoundMode(),
                                           IsStreamedSound() ? kSoundFlagStreamed : 0u, this, false);
    m_LoadFailed = !m_Sound.IsValid();
}

// Returns true even when the load failed or audio is off; the outcome is read through
// GetClipLoadState.
bool AudioClip::LoadAudioData()
{
    if (!AudioEnabled())
        return true;
    LoadFromResource();
    // A clip that does not preload now differs from its stored state, so it is put on the modified
    // list. UnloadAudioData does the reverse for a clip that does preload, and
    // ResetToSerializedState undoes both.
    if (!m_PreloadAudioData)
        GetSoundManager()->RegisterModifiedClip(this);
    return true;
}

bool AudioClip::UnloadAudioData()
{
    if (!AudioEnabled())
        return true;
    // Read before the release below, after which the state would no longer describe this sound.
    // The warning does not stop the unload.
    const SoundLoadState state = GetClipLoadState();
    if (m_Sound.IsValid() && state != SoundLoadState::kLoaded && state != SoundLoadState::kFailed)
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kUnloadWhileLoadingWarning);
    m_Sound.Release();
    GetSoundManager()->UnloadClip(this);
    // Clears an earlier failure, so GetClipLoadState answers kNone and not kFailed after an
    // unload.
    m_LoadFailed = false;
    if (m_PreloadAudioData)
        GetSoundManager()->RegisterModifiedClip(this);
    return true;
}

// Drops the clip's handle and, for stored and script-made clips, also has the manager unload the
// clip's sounds. For a web clip only the handle goes. With audio off nothing happens, which is why
// MainThreadCleanup releases m_Sound once more.
void AudioClip::ReleaseSound()
{
    if (!AudioEnabled())
        return;
    m_Sound.Release();
    // A script-made clip's sound is disposed at once: its PCM callbacks read the clip.
    if (!m_Resource.m_Source.empty() || (m_Legacy != nullptr && m_Legacy->userClip))
        GetSoundManager()->UnloadClip(this);
    m_LoadFailed = false;
}

// Chooses the source: script-made first, then the stored resource, then the web stream. An empty
// handle is also the answer for a download still under way, and then m_LoadFailed is not set, so a
// later call can still succeed.
SoundHandle AudioClip::CreateSound()
{
    if (!AudioEnabled())
        return SoundHandle();
    if (m_Legacy != nullptr && m_Legacy->userClip)
        return CreateUserKitSound();
    if (m_Legacy == nullptr || !m_Legacy->externalSource)
    {
        LoadFromResource();
        return m_Sound;
    }
    // An external clip whose stream was released keeps the sound it has, since there is nothing
    // left to build a new one from.
    if (m_Legacy->webStream == nullptr)
        return m_Sound;
    // A clip not streamed gets its sound only once the download is complete.
    if (!m_Legacy->webStreamFlag && !m_Legacy->webStream->IsDone())
        return SoundHandle();
    return CreateWebStreamSound();
}

namespace
{
SoundKit::SoundType KitTypeOfAudioType(int32_t type)
{
    switch (type)
    {
        case kAudioTypeIT:
            return SoundKit::SoundType::It;
        case kAudioTypeMOD:
            return SoundKit::SoundType::Mod;
        case kAudioTypeMPEG:
            return SoundKit::SoundType::Mpeg;
        case kAudioTypeOGGVORBIS:
            return SoundKit::SoundType::OggVorbis;
        case kAudioTypeS3M:
            return SoundKit::SoundType::S3m;
        case kAudioTypeWAV:
            return SoundKit::SoundType::Wav;
        case kAudioTypeXM:
            return SoundKit::SoundType::Xm;
        // kAudioTypeUnknown ends here as well, which is the case for a script-made clip whose
        // audioType was not set.
        default:
            return SoundKit::SoundType::Unknown;
    }
}
} // namespace

namespace
{
constexpr unsigned int kWebStreamDecodeBufferSize = 16384;
}

SoundHandle AudioClip::CreateWebStreamSound()
{
    char name[32];
    // The kit hands a sound's name to the open callback, so the name carries the stream's address
    // as text and GetStreamFromString reads it back. Both have to use the same "0x%p" format.
    std::snprintf(name, sizeof(name), "0x%p", static_cast<void*>(m_Legacy->webStream));
    SoundKit::CreateSoundExInfo exinfo;
    exinfo.numChannels = m_Channels;
    exinfo.defaultFrequency = m_Frequency;
    exinfo.format = SoundKit::SoundFormat(m_Legacy->sampleFormat);
    exinfo.suggestedSoundType = KitTypeOfAudioType(m_Legacy->audioType);
    exinfo.decodeBufferSize = kWebStreamDecodeBufferSize;
    exinfo.userOpen = &WWWStreamOpen;
    exinfo.userClose = &WWWStreamClose;
    exinfo.userRead = &WWWStreamRead;
    exinfo.userSeek = &WWWStreamSeek;
    const SoundKit::Mode mode =
        WebStreamSoundMode(m_Legacy->audioType, m_Legacy->webStreamFlag, m_Legacy->webCompressedFlag);
    SoundHandle::Instance* instance = nullptr;
    SoundManager* sounds = GetSoundManager();
    const SoundKit::Result result = sounds->CreateSound(instance, name, mode, this, 0, 0, &exinfo);
    if (result != SoundKit::Result::Ok)
    {
        // The manager keeps the result as its last error; the clip itself only remembers that the
        // load failed.
        GetAudioManagerPtr()->RecordLastError(result);
        m_LoadFailed = true;
        return SoundHandle();
    }
    SoundHandle handle =
        sounds->GetHandleFromKitSound(instance, m_Legacy->webStreamFlag ? kSoundFlagStreamed : 0u, this);
    m_LoadFailed = !handle.IsValid();
    return handle;
}

// The legacy data, once made, stays until the destructor; Reset does not touch it. Its presence
// alone makes the count, channel and frequency queries ask the sound instead of the stored fields.
AudioClipLegacyData& AudioClip::GetOrCreateLegacyData()
{
    if (m_Legacy == nullptr)
        m_Legacy = NEW_WITH_LABEL(AudioClipLegacyData, kMemAudio)();
    return *m_Legacy;
}

// Gives back the reference taken in InitWebStream. The pointer is nulled, so a second call does
// nothing.
void AudioClip::ReleaseWebStream()
{
    if (m_Legacy != nullptr && m_Legacy->webStream != nullptr)
    {
        m_Legacy->webStream->Release();
        m_Legacy->webStream = nullptr;
    }
}

// Attaches a download to the clip and tries to make its sound. When it returns false, the previous
// stream and its flags are still in place. True means the stream was accepted, not that a sound
// exists: a clip that is not streamed gets none until the download is complete and a sound is
// created again.
bool AudioClip::InitWebStream(IWWWStream* stream, const char* url, bool streamFlag, bool compressedFlag,
                              int32_t audioType)
{
    AudioClipLegacyData& legacy = GetOrCreateLegacyData();
    if (audioType == kAudioTypeUnknown)
    {
        // The extension: the text after the last dot that follows the last slash.
        const std::string text = url != nullptr ? url : "";
        const size_t slash = text.rfind('/');
        const size_t dot = text.rfind('.');
        // A dot before the last slash belongs to a folder or host name: "clips.old/boom" has its
        // dot at 5 and its slash at 9, so no extension is taken, while "clips/boom.ogg" gives
        // "ogg".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            audioType = GetAudioTypeFromExtension(text.substr(dot + 1).c_str());
    }
    if (audioType == kAudioTypeUnknown)
    {
        ErrorStringObject(GetInstanceID(), kUnknownWebAudioTypeError, url != nullptr ? url : "");
        return false;
    }
    if (IsTrackerAudioType(audioType) && streamFlag)
    {
        ErrorStringObject(GetInstanceID(), "%s", kTrackerStreamError);
        return false;
    }
    legacy.audioType = audioType;
    // The new reference is taken before the old one is given back. If the same stream is passed
    // again, the reverse order could drop its last reference and destroy it.
    if (stream != nullptr)
        stream->AddRef();
    ReleaseWebStream();
    legacy.webStream = stream;
    legacy.externalSource = true;
    legacy.webStreamFlag = streamFlag;
    legacy.webCompressedFlag = compressedFlag;
    CreateAndAssignSound();
    return true;
}

// ---------------------------------------------------------------- web-stream file callbacks

IWWWStream* GetStreamFromString(const char* name)
{
    void* pointer = nullptr;
    // A name that does not parse, or that parses to null, is logged and gives null. The pointer's
    // target is not checked, so the name must come from CreateWebStreamSound and the stream must
    // still be alive.
    if (name == nullptr || std::sscanf(name, "0x%p", &pointer) != 1 || pointer == nullptr)
    {
        ErrorStringMsg(kWebStreamFromStringError, name != nullptr ? name : "(null)");
        return nullptr;
    }
    return static_cast<IWWWStream*>(pointer);
}

// Blocks the calling thread until the first bytes arrive. The handle given to the kit is the
// stream itself, and the read position lives in a WWWStreamFile passed as user data. No reference
// to the stream is taken here, so the clip's own has to last as long as the sound.
SoundKit::Result WWWStreamOpen(const char* name, int, unsigned int* fileSize, void** handle, void** userData)
{
    IWWWStream* stream = GetStreamFromString(name);
    if (stream == nullptr || fileSize == nullptr || handle == nullptr)
        return SoundKit::Result::InvalidParameter;
    // Ready once bytes arrived; a download that ended without any never will be.
    for (;;)
    {
        // Length and end state are read under one lock, so they belong to the same moment: no
        // bytes together with done means that none will come. The lock is dropped before the sleep
        // so that the download can add data.
        stream->LockPartialData();
        const size_t held = stream->GetDataLength();
        const bool done = stream->IsDone();
        stream->UnlockPartialData();
        if (held > 0)
            break;
        if (done)
            return SoundKit::Result::NotFound;
        ThreadSleep(0.001);
    }
    stream->LockPartialData();
    const size_t held = stream->GetDataLength();
    stream->UnlockPartialData();
    auto* file = NEW_WITH_LABEL(WWWStreamFile, kMemAudio)();
    file->stream = stream;
    // The size is what had arrived at this moment and does not grow with the download;
    // WWWStreamSeek uses it as a limit. The min keeps a length beyond 32 bits from wrapping.
    file->size = unsigned(std::min<size_t>(held, 0xffffffffu));
    *fileSize = file->size;
    *handle = stream;
    if (userData != nullptr)
        *userData = file;
    return SoundKit::Result::Ok;
}

SoundKit::Result WWWStreamRead(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead,
                               void* userData)
{
    auto* file = static_cast<WWWStreamFile*>(userData);
    if (handle == nullptr || file == nullptr || (buffer == nullptr && sizeBytes > 0))
        return SoundKit::Result::InvalidParameter;
    IWWWStream* stream = static_cast<IWWWStream*>(handle);
    stream->LockPartialData();
    const size_t held = stream->GetDataLength();
    // Must come before the subtraction below, which is unsigned and would wrap to a huge count if
    // less were held than the position.
    if (held < file->position)
    {
        stream->UnlockPartialData();
        if (bytesRead != nullptr)
            *bytesRead = 0;
        return SoundKit::Result::NotReady;
    }
    // Copies what is there, up to the request: with 1000 bytes held, position 900 and 200 asked
    // for, 100 are copied, the position becomes 1000 and the result is EndOfData. The lock spans
    // the length, the data pointer and the copy, so all three refer to the same buffer.
    const size_t copied = std::min<size_t>(held - file->position, sizeBytes);
    if (copied > 0)
        std::memcpy(buffer, stream->GetData() + file->position, copied);
    stream->UnlockPartialData();
    file->position += unsigned(copied);
    if (bytesRead != nullptr)
        *bytesRead = unsigned(copied);
    return copied < sizeBytes ? SoundKit::Result::EndOfData : SoundKit::Result::Ok;
}

SoundKit::Result WWWStreamSeek(void* handle, unsigned int position, void* userData)
{
    auto* file = static_cast<WWWStreamFile*>(userData);
    if (handle == nullptr || file == nullptr)
        return SoundKit::Result::InvalidParameter;
    IWWWStream* stream = static_cast<IWWWStream*>(handle);
    stream->LockPartialData();
    const size_t held = stream->GetDataLength();
    stream->UnlockPartialData();
    // The target must lie within both the bytes held now and the size reported at opening. If 1000
    // bytes were reported and 5000 have arrived since, seeking to 2000 still gives NoSeek. Seeking
    // to exactly the end is allowed.
    if (held >= position && file->size >= position)
    {
        file->position = position;
        return SoundKit::Result::Ok;
    }
    return SoundKit::Result::NoSeek;
}

// Frees only the record made by WWWStreamOpen. The stream belongs to the clip, which gives it back
// in ReleaseWebStream.
SoundKit::Result WWWStreamClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return SoundKit::Result::InvalidParameter;
    if (userData != nullptr)
        DeleteWithLabel(static_cast<WWWStreamFile*>(userData), kMemAudio);
    return SoundKit::Result::Ok;
}

bool AudioClip::CreateAndAssignSound()
{
    if (!AudioEnabled())
        return false;
    // The old sound goes first, and ReleaseSound also clears m_LoadFailed, so the flag afterwards
    // speaks of the new attempt alone.
    ReleaseSound();
    m_Sound = CreateSound();
    return m_Sound.IsValid();
}

// Lets go of the sound only if the clip still holds this very instance; a clip that has since got
// another sound keeps it. The null test stops an empty handle from counting as a match.
void AudioClip::ReleaseSoundIfSame(const SoundHandle::Instance* instance)
{
    if (instance != nullptr && m_Sound.GetInstance() == instance)
        m_Sound.Release();
}

void AudioClip::ReleaseScriptClip()
{
    if (m_Legacy == nullptr || !m_Legacy->userClip)
        return;
    // The sound goes now, not once its channels end: its callbacks call into the domain.
    ReleaseSound();
    // Cleared only after the sound is gone, since a callback still running reads these fields
    // through PrepareScriptClipCall.
    m_Legacy->readerMethod = nullptr;
    m_Legacy->setPositionMethod = nullptr;
    m_Legacy->scriptDomain = nullptr;
}

// Undoes loads, unloads and sample changes made at run time. A clip that preloads, is not streamed
// and has a resource is opened afresh from its file; any other ends up without a sound.
void AudioClip::ResetToSerializedState()
{
    if (!AudioEnabled())
        return;
    // Unloading the clip's sounds also takes it off the modified-clip list.
    m_Sound.Release();
    GetSoundManager()->UnloadClip(this);
    m_LoadFailed = false;
    if (m_PreloadAudioData && AudioClipLoadType(m_LoadType) != AudioClipLoadType::kStreaming &&
        !m_Resource.m_Source.empty())
        CreateAndAssignSound();
}

SoundLoadState AudioClip::GetClipLoadState() const
{
    // The flag is asked first because a failed load usually leaves no valid sound, which would
    // otherwise read as kNone, as if nothing had been tried.
    if (m_LoadFailed)
        return SoundLoadState::kFailed;
    if (!AudioEnabled() || !m_Sound.IsValid())
        return SoundLoadState::kNone;
    return m_Sound->GetLoadState();
}

// Makes a channel for the clip, loading a stored sound first if there is none. A startTime of 0
// means no delay.
SoundChannel AudioClip::CreateClipChannel(bool paused, uint64_t startTime)
{
    if (!AudioEnabled())
        return SoundChannel();
    if (!m_Sound.IsValid())
        LoadFromResource();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    // The kit takes the 64-bit DSP clock value as two 32-bit halves, high one first: 0x100000005
    // is passed as 1 and 5. A failure here is logged and the channel is still returned.
    if (startTime != 0 && channel.IsValid())
        ReportKitFailure(GetInstanceID(),
                         channel->setDelay(SoundKit::DelayType::DspClockStart, unsigned(startTime >> 32),
                                           unsigned(startTime & 0xffffffffu)),
                         __LINE__,
                         "channel->setDelay(SOUNDKIT_DELAYTYPE_DSPCLOCK_START, Durez_HiWord(startTime), "
                         "Durez_LoWord(startTime))");
    return channel;
}

// Opens the sound ahead of AwakeFromLoad, without touching m_Sound. The result waits in
// m_PendingThreadedSound, and the test for it keeps a second call from overwriting an instance
// that nobody has taken yet.
void AudioClip::AwakeFromLoadThreaded()
{
    AudioManager* audio = GetAudioManagerPtr();
    if (audio == nullptr || audio->GetSettings().disableAudio || audio->GetSoundManager() == nullptr ||
        !m_PreloadAudioData || AudioClipLoadType(m_LoadType) == AudioClipLoadType::kStreaming ||
        m_Resource.m_Source.empty() || m_PendingThreadedSound != nullptr)
        return;
    StreamedResource resolved;
    if (!CheckResource(resolved))
    {
        m_LoadFailed = true;
        return;
    }
    SoundHandle::Instance* instance = nullptr;
    if (audio->GetSoundManager()->CreateSound(instance, resolved.m_Source.c_str(), GetSoundMode(), this,
                                              resolved.m_Size, resolved.m_Offset) == SoundKit::Result::Ok)
    {
        // AwakeFromLoad reads the resolved resource back from the instance, so it need not check
        // the file again.
        instance->m_Resource = resolved;
        m_PendingThreadedSound = instance;
    }
    else
        m_LoadFailed = true;
}

// Sets the stored fields to their defaults but leaves m_Sound, m_Data and m_Legacy alone.
// CreateUserSound relies on this: it fetches its legacy data before calling here and goes on using
// the reference.
void AudioClip::Reset()
{
    SampleClip::Reset();
    m_Samples = 0;
    m_Channels = 0;
    m_Frequency = 0;
    m_BitsPerSample = 0;
    m_Length = 0.0f;
    m_LoadType = int32_t(AudioClipLoadType::kDecompressOnLoad);
    m_SubsoundIndex = 0;
    m_CompressionFormat = 0;
    m_IsTrackerFormat = false;
    m_Ambisonic = false;
    m_PreloadAudioData = true;
    m_LoadInBackground = false;
    m_Stream = false;
    m_Legacy3D = true;
    m_LoadFailed = false;
    m_Resource = StreamedResource();
}

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    SampleClip::AwakeFromLoad(mode);
    if (!AudioEnabled())
        return;
    // Takes over the sound opened by the threaded load. The member is nulled before the hand-over
    // so that the destructor does not delete an instance that now belongs to the manager, and the
    // resource is copied out while the instance is still the clip's own.
    if (m_PendingThreadedSound != nullptr)
    {
        SoundHandle::Instance* instance = m_PendingThreadedSound;
        m_PendingThreadedSound = nullptr;
        const StreamedResource resolved = instance->m_Resource;
        m_Sound = GetSoundManager()->IntegrateKitSound(instance, resolved,
                                                       IsStreamedSound() ? kSoundFlagStreamed : 0u,
                                                       m_SubsoundIndex, SoundLoadState::kOpening);
        m_LoadFailed = !m_Sound.IsValid();
        return;
    }
    // If the threaded load already failed, m_LoadFailed is set and the same file is not tried and
    // reported a second time. Streamed clips wait until they are first needed.
    if (!m_LoadFailed && m_PreloadAudioData &&
        AudioClipLoadType(m_LoadType) != AudioClipLoadType::kStreaming && !m_Resource.m_Source.empty())
        CreateAndAssignSound();
}

void AudioClip::MainThreadCleanup()
{
    if (AudioEnabled())
        ReleaseSound();
    // Needed for the case where audio is off and ReleaseSound was skipped. The stream follows
    // after the sound, because the sound's read callback uses it through a bare pointer.
    m_Sound.Release();
    ReleaseWebStream();
    SampleClip::MainThreadCleanup();
}

// ---------------------------------------------------------------- AudioClip: queries

int32_t AudioClip::GetSampleCount() const
{
    // Three sources in order: samples held in the clip, the live sound of a web or script-made
    // clip, and the stored length.
    if (!m_Data.empty())
        return m_Samples;
    if (m_Legacy != nullptr && m_Sound.IsValid() && AudioEnabled())
        return int32_t(std::min<unsigned int>(m_Sound->GetLengthPCM(), 0x7fffffffu));
    // Adding 0.5 rounds to the nearest frame where truncation could lose one: 44100 Hz for 1.5
    // seconds gives 66150.5 and so 66150. A product that is not a number or does not fit an
    // int32_t fails the range test and gives 0.
    const double frames = double(m_Frequency) * double(m_Length) + 0.5;
    return frames >= 0.0 && frames < 2147483647.0 ? int32_t(frames) : 0;
}

int32_t AudioClip::GetChannelCount() const
{
    if (m_Legacy != nullptr && m_Sound.IsValid() && AudioEnabled())
        return m_Sound->GetNumChannels();
    return m_Channels;
}

int32_t AudioClip::GetFrequency() const
{
    if (m_Legacy != nullptr && m_Sound.IsValid() && AudioEnabled())
        return int32_t(m_Sound->GetFrequency());
    return m_Frequency;
}

float AudioClip::GetLengthSeconds() const
{
    // Computed from the frame count, since that is exact for samples in memory; the test keeps a
    // frequency of 0 from being a divisor.
    if (!m_Data.empty())
        return m_Frequency > 0 ? float(double(m_Samples) / double(m_Frequency)) : 0.0f;
    if (m_Legacy != nullptr && m_Sound.IsValid() && AudioEnabled())
        return m_Sound->GetLengthMS() / 1000.0f;
    return m_Length;
}

// ---------------------------------------------------------------- AudioClip: samples in memory

AudioClipDataResult AudioClip::CreateUserSound(int32_t lengthSamples, int32_t channels, int32_t frequency,
                                               bool stream, const char* name)
{
    // The product is formed in 64 bits because two int32_t values can overflow 32. The limit
    // counts values, not frames: 40,000,000 stereo frames are 80,000,000 values, above the limit
    // of 67,108,864, and are refused. A refused call leaves the clip as it was.
    if (lengthSamples <= 0 || channels <= 0 || frequency < 0 ||
        int64_t(lengthSamples) * int64_t(channels) > kMaxAudioClipSampleValues)
        return AudioClipDataResult::kBadLength;
    // Low frequencies are raised rather than refused: 500 is logged and becomes 1000, and the
    // length in seconds is then computed with 1000. Negative values were turned down above.
    if (frequency < 1000)
    {
        ErrorStringObject(GetInstanceID(), kUserClipFrequencyCappedError, int(frequency));
        frequency = 1000;
    }
    AudioClipLegacyData& legacy = GetOrCreateLegacyData();
    // What a stored clip held (its resource, load type, format) does not describe the user sound.
    Reset();
    ReleaseSound();
    m_Sound.Release();
    m_Data.clear();
    m_Channels = channels;
    m_Frequency = frequency;
    m_BitsPerSample = 32;
    m_Samples = lengthSamples;
    m_Length = float(double(lengthSamples) / double(frequency));
    m_Stream = stream;
    legacy.userClip = true;
    legacy.sampleCount = lengthSamples;
    legacy.userStream = stream;
    legacy.sampleFormat = int32_t(SoundKit::SoundFormat::PcmFloat);
    if (name != nullptr)
        SetName(name);
    // Has to precede CreateSound, as the kit may call the read callback while the sound is being
    // made, and the callback takes its method from the legacy data.
    InitScriptCallbacks();
    // From here on, m_Data tells the two kinds apart: filled, the sample copies work on it; empty,
    // they go through the sound.
    if (!AudioEnabled())
    {
        // No kit to read through: the samples live in the clip.
        m_Data.assign(size_t(lengthSamples) * size_t(channels), 0.0f);
        return AudioClipDataResult::kDone;
    }
    // The lent array is made here, on the main thread, before any kit thread asks for it.
    GetAudioManagerPtr()->GetScriptBuffers();
    m_Sound = CreateSound();
    return AudioClipDataResult::kDone;
}

// Records the domain and the managed methods the PCM callbacks call. Without a managed wrapper
// both methods stay null, and the callbacks then skip the managed call: reading gives silence and
// seeking still succeeds.
void AudioClip::InitScriptCallbacks()
{
    AudioClipLegacyData& legacy = GetOrCreateLegacyData();
    legacy.scriptDomain = ScriptingGetDomain();
    legacy.readerMethod = nullptr;
    legacy.setPositionMethod = nullptr;
    if (__atomic_load_n(&GetScriptingReference().wrapper, __ATOMIC_ACQUIRE) == nullptr)
        return;
    const AudioScriptingClasses& classes = GetAudioScriptingClasses();
    legacy.readerMethod = classes.audioClip_InvokePCMReaderCallback_Internal;
    legacy.setPositionMethod = classes.audioClip_InvokePCMSetPositionCallback_Internal;
}

SoundHandle AudioClip::CreateUserKitSound()
{
    SoundKit::CreateSoundExInfo exinfo;
    // The length is in bytes: one second of stereo at 44100 Hz is 2 × 44100 × 4 = 352,800. The
    // product is formed in 64 bits, and the limit checked in CreateUserSound keeps it at
    // 268,435,456 or less, so the cast to unsigned loses nothing.
    exinfo.length = unsigned(int64_t(m_Channels) * int64_t(m_Legacy->sampleCount) * int64_t(sizeof(float)));
    exinfo.numChannels = m_Channels;
    exinfo.defaultFrequency = m_Frequency;
    exinfo.format = SoundKit::SoundFormat(m_Legacy->sampleFormat);
    exinfo.suggestedSoundType = KitTypeOfAudioType(m_Legacy->audioType);
    exinfo.pcmReadCallback = &AudioClip::ScriptPCMReadCallback;
    exinfo.pcmSetPosCallback = &AudioClip::ScriptPCMSetPositionCallback;
    const SoundKit::Mode mode = kUserClipSoundMode | (m_Legacy->userStream ? SoundKit::kModeCreateStream
                                                                           : SoundKit::kModeCreateSample);
    // The sound is written straight into m_Sound. The handle returned below is a copy of it, which
    // callers assign to m_Sound again.
    ReportKitFailure(
        GetInstanceID(), GetSoundManager()->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, this),
        __LINE__, "GetSoundManager()->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, this)");
    return m_Sound;
}

namespace
{
// What a kit thread needs of a script-made clip, read from the clip before managed code runs.
struct ScriptClipCall
{
    int32_t instanceID = 0;
    ScriptingObjectPtr wrapper = nullptr;
    ScriptingDomainPtr domain = nullptr;
    ScriptingMethodPtr method = nullptr;
};

// The clip of a kit sound made by the sound manager, or null.
AudioClip* ClipOfKitSound(SoundKit::Sound* sound)
{
    void* userData = nullptr;
    if (sound == nullptr || sound->getUserData(&userData) != SoundKit::Result::Ok || userData == nullptr)
        return nullptr;
    const auto* generic = static_cast<const SoundUserDataGeneric*>(userData);
    // The hash is compared before the owner is cast, since user data of another kind would have
    // something else behind that pointer.
    if (generic->typeHash != SoundInstanceUserDataHash() || generic->owner == nullptr)
        return nullptr;
    SampleClip* owner = static_cast<SoundHandle::Instance*>(generic->owner)->m_OwnerPointer;
    // The type must be AudioClip exactly; another kind of SampleClip gives null, as the cast would
    // be wrong for it.
    return owner != nullptr && owner->GetRuntimeType() == AudioClip::GetClassRuntimeType()
               ? static_cast<AudioClip*>(owner)
               : nullptr;
}

// The call a PCM callback makes for the clip; false (logged) for a clip without legacy data.
bool PrepareScriptClipCall(AudioClip& clip, bool reader, const char* callbackName, ScriptClipCall& call)
{
    const AudioClipLegacyData* legacy = clip.GetLegacyData();
    call.instanceID = clip.GetInstanceID();
    if (legacy == nullptr)
    {
        ErrorStringObject(call.instanceID, kNonLegacyClipError, callbackName);
        return false;
    }
    call.domain = legacy->scriptDomain != nullptr ? legacy->scriptDomain : ScriptingGetDomain();
    call.method = reader ? legacy->readerMethod : legacy->setPositionMethod;
    // An atomic load, because the wrapper may be changed by another thread. It is taken once into
    // the call, so the null test and the use see the same value.
    call.wrapper = static_cast<ScriptingObjectPtr>(
        __atomic_load_n(&clip.GetScriptingReference().wrapper, __ATOMIC_ACQUIRE));
    return true;
}
} // namespace

// Fills the kit's buffer by lending a shared managed array to the clip's reader method, piece by
// piece, and copying each piece out. A sound without a usable clip reports EndOfData; a clip
// without a reader method yields silence.
SoundKit::Result AudioClip::ScriptPCMReadCallback(SoundKit::Sound* sound, void* data, unsigned int byteCount)
{
    AudioClip* clip = ClipOfKitSound(sound);
    if (clip == nullptr)
        return SoundKit::Result::EndOfData;
    ScriptClipCall call;
    if (!PrepareScriptClipCall(*clip, true, kScriptPCMReadCallbackName, call))
        return SoundKit::Result::EndOfData;
    if (data == nullptr || byteCount == 0)
        return SoundKit::Result::Ok;
    // The thread may be one of the kit's own, and it has to be attached to the domain before
    // managed objects are touched. The scope covers everything up to the return.
    ScriptingThreadAttachScope attach(call.domain);
    AudioManager* audio = GetAudioManagerPtr();
    // HasScriptBuffers is asked first so that the buffers are not made on this thread;
    // CreateUserSound makes them beforehand.
    AudioScriptBuffers* buffers =
        audio != nullptr && audio->HasScriptBuffers() ? &audio->GetScriptBuffers() : nullptr;
    auto* out = static_cast<unsigned char*>(data);
    if (buffers == nullptr)
    {
        // Nothing to lend (no domain yet): silence rather than what the buffer held.
        std::memset(out, 0, byteCount);
        return SoundKit::Result::Ok;
    }
    // All script-made clips share one array, so the lock is kept through the managed calls and
    // readers run one at a time. A slow reader therefore holds up the others.
    std::lock_guard<std::mutex> lock(buffers->PCMReaderLock());
    ScriptingArrayPtr array = buffers->PCMReaderArray();
    const size_t capacity = buffers->PCMReaderLength();
    if (array == nullptr || capacity == 0)
    {
        std::memset(out, 0, byteCount);
        return SoundKit::Result::Ok;
    }
    // The request in calls of at most the array's length; bytes past the last whole float stay.
    const size_t floats = byteCount / sizeof(float);
    for (size_t done = 0; done < floats;)
    {
        // With an array of 4096 floats, a request for 40,000 bytes is 10,000 floats and takes
        // three calls, of 4096, 4096 and 1808.
        const size_t take = std::min(capacity, floats - done);
        // The array's length is set to the size of this piece, so the reader sees an array of just
        // the values wanted, also on the shorter last call.
        if (!SetManagedArrayVisibleLength(array, take, capacity))
            break;
        float* values = static_cast<float*>(ManagedArrayElementAddress4(array, 0));
        // A reader that writes less leaves silence, never another clip's samples.
        std::memset(values, 0, take * sizeof(float));
        ScriptingExceptionPtr exception = nullptr;
        if (call.method != nullptr && call.wrapper != nullptr)
        {
            ScriptingInvocation invocation;
            ScriptingInvocationInitWithObject(invocation, call.wrapper, call.method);
            ScriptingArgumentsAddArray(invocation.arguments, array);
            invocation.contextInstanceID = call.instanceID;
            ScriptingInvocationInvoke(invocation, &exception);
        }
        if (exception != nullptr)
            break;
        std::memcpy(out + done * sizeof(float), values, take * sizeof(float));
        done += take;
    }
    // Reached however the loop ends, so the next borrower finds the array at its full length
    // again.
    SetManagedArrayVisibleLength(array, capacity, capacity);
    return SoundKit::Result::Ok;
}

// Tells the clip's script of a new read position. An exception from the script ends up in the
// local below and is not passed on; the kit gets Ok even then.
SoundKit::Result AudioClip::ScriptPCMSetPositionCallback(SoundKit::Sound* sound, int, unsigned int position,
                                                         SoundKit::TimeUnit)
{
    AudioClip* clip = ClipOfKitSound(sound);
    if (clip == nullptr)
        return SoundKit::Result::NoSeek;
    ScriptClipCall call;
    if (!PrepareScriptClipCall(*clip, false, kScriptPCMSetPositionCallbackName, call))
        return SoundKit::Result::NoSeek;
    ScriptingThreadAttachScope attach(call.domain);
    if (call.method != nullptr && call.wrapper != nullptr)
    {
        ScriptingInvocation invocation;
        ScriptingInvocationInitWithObject(invocation, call.wrapper, call.method);
        ScriptingArgumentsAddInt(invocation.arguments, int32_t(position));
        invocation.contextInstanceID = call.instanceID;
        ScriptingExceptionPtr exception = nullptr;
        ScriptingInvocationInvoke(invocation, &exception);
    }
    return SoundKit::Result::Ok;
}

// Turns a frame offset into an index into m_Data: frame 100 of a stereo clip is value 200. An
// offset equal to the frame count is already refused, so at least one frame follows first.
// Anything but kDone leaves first unset.
AudioClipDataResult AudioClip::FirstValue(int32_t offsetSamples, size_t& first) const
{
    if (m_Data.empty())
        return AudioClipDataResult::kNoSampleData;
    if (offsetSamples < 0 || offsetSamples >= m_Samples)
        return AudioClipDataResult::kBadOffset;
    first = size_t(offsetSamples) * size_t(m_Channels);
    return AudioClipDataResult::kDone;
}

// Cuts a count down to whole frames, so a copy does not end between channels: 7 values of a stereo
// clip become 6. Callers need kDone from FirstValue beforehand, since the channel count is the
// divisor.
size_t AudioClip::WholeFrames(size_t count) const
{
    return count - count % size_t(m_Channels);
}

AudioClipDataResult AudioClip::GetData(float* out, size_t count, int32_t offsetSamples) const
{
    // Without samples in the clip, the sound is asked. The channel count is the sound's own for
    // web and script-made clips, and it is tested here because it divides below.
    if (m_Data.empty() && m_Sound.IsValid() && AudioEnabled() && GetChannelCount() > 0)
    {
        if (offsetSamples < 0)
            return AudioClipDataResult::kBadOffset;
        const size_t frames = count / size_t(GetChannelCount());
        if (frames > 0xffffffffu)
            return AudioClipDataResult::kBadLength;
        // An offset past the end is not checked here; it is left to the sound, whose refusal comes
        // back as kBadLength.
        return m_Sound->GetData(out, unsigned(frames), unsigned(offsetSamples))
                   ? AudioClipDataResult::kDone
                   : AudioClipDataResult::kBadLength;
    }
    size_t first = 0;
    const AudioClipDataResult result = FirstValue(offsetSamples, first);
    // Copies the smaller of what is asked for and what is left: with 10 stereo frames held, offset
    // 8 and room for 7 values, first is 16, 7 is cut to 6, and the 4 remaining values are copied.
    // The rest of out keeps its contents.
    if (result == AudioClipDataResult::kDone)
        std::copy_n(m_Data.begin() + ptrdiff_t(first), std::min(WholeFrames(count), m_Data.size() - first),
                    out);
    return result;
}

AudioClipDataResult AudioClip::SetData(const float* values, size_t count, int32_t offsetSamples)
{
    if (m_Data.empty() && m_Sound.IsValid() && AudioEnabled() && GetChannelCount() > 0)
    {
        if (offsetSamples < 0)
            return AudioClipDataResult::kBadOffset;
        const size_t frames = count / size_t(GetChannelCount());
        if (frames > 0xffffffffu)
            return AudioClipDataResult::kBadLength;
        if (!m_Sound->SetData(values, unsigned(frames), unsigned(offsetSamples)))
            return AudioClipDataResult::kBadLength;
        // The sound no longer matches what was stored, so the clip joins the modified list, from
        // which ResetToSerializedState takes it off. Writing into m_Data below does not register
        // the clip.
        GetSoundManager()->RegisterModifiedClip(this);
        return AudioClipDataResult::kDone;
    }
    size_t first = 0;
    const AudioClipDataResult result = FirstValue(offsetSamples, first);
    // Values beyond the clip's end are dropped and the result is still kDone; the copy does not
    // wrap round to the start or enlarge the clip.
    if (result == AudioClipDataResult::kDone)
        std::copy_n(values, std::min(WholeFrames(count), m_Data.size() - first),
                    m_Data.begin() + ptrdiff_t(first));
    return result;
}
