// Feeds arbitrary bytes to the audio clip's stored form and to the resource its sound is made from.
// The first byte picks the reader (FuzzObjectRead.h: the streamed read, or the type-checked read in
// either byte order); the next four give the stored clip's length L (little-endian, at most what
// is left); then come L bytes of stored clip and, after them, the bytes of the data folder's
// resource file "fuzz.resource" that the clip's stored range may name. The clip is read into a
// fresh object, loaded through the sound manager over a no-sound kit, asked for a channel and its
// queries, and unloaded. The promises: the read clip's channels, rate and length are an empty clip
// or positive and finite; the load type is 0..2; the load state is none, loaded or failed, and a
// clip that loaded has a sound; nothing past the data folder is ever opened. Any crash, sanitizer
// report, hang or unbounded allocation is a finding.
//
// AUDIO_CLIP_SEED_DIR=DIR writes the seed corpus into DIR and exits: clips written by the clip's
// own writer over the audio writer's encodings of a short signal (PCM, Vorbis, ADPCM, MP3, AAC and
// the module) in each load type, stored for both read modes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/AudioWriter/AudioEncoders.h"

namespace
{
TypeTree* g_ClipTree = nullptr;
AudioManager* g_Audio = nullptr;
std::string g_Folder;

AudioClip* NewClip()
{
    return static_cast<AudioClip*>(ProduceObjectFromType(nullptr, AudioClip::GetClassRuntimeType(), 0,
                                                         kMemDefault, kCreateObjectDefault));
}

void UseClip(AudioClip& clip)
{
    const int32_t channels = clip.GetChannelCount();
    const int32_t frequency = clip.GetFrequency();
    const float length = clip.GetLengthSeconds();
    FuzzRequire((channels == 0 && frequency == 0 && length == 0.0f) ||
                (channels > 0 && frequency > 0 && std::isfinite(length) && length >= 0.0f));
    FuzzRequire(int32_t(clip.GetLoadType()) >= 0 && int32_t(clip.GetLoadType()) <= 2);
    volatile uint32_t sink =
        clip.GetSoundMode() + uint32_t(clip.IsStreamedSound()) + uint32_t(clip.GetSampleCount());
    (void)sink;
    clip.LoadAudioData();
    const SoundLoadState state = clip.GetClipLoadState();
    FuzzRequire(state == SoundLoadState::kNone || state == SoundLoadState::kOpening ||
                state == SoundLoadState::kSubSoundOpening || state == SoundLoadState::kLoaded ||
                state == SoundLoadState::kFailed);
    FuzzRequire(state != SoundLoadState::kLoaded || clip.GetSoundHandle().IsValid());
    SoundChannel channel = clip.CreateClipChannel(true, 1024);
    channel = SoundChannel();
    clip.UnloadAudioData();
    g_Audio->GetSoundManager()->FlushDisposedSounds();
}

void WriteSeeds(const char* folder)
{
    std::vector<float> signal(2 * 2205);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = float(0.4 * std::sin(double(i) * 0.03));
    struct Seed
    {
        int format;
        audiowriter::Encoding encoding;
    };
    const Seed seeds[] = {{0, audiowriter::Encoding::Wav16},       {1, audiowriter::Encoding::Vorbis},
                          {2, audiowriter::Encoding::WavImaAdpcm}, {3, audiowriter::Encoding::Mp3},
                          {7, audiowriter::Encoding::AacAdts},     {4, audiowriter::Encoding::Wav16}};
    int index = 0;
    auto write = [&](AudioClip* clip, const std::vector<uint8_t>& resource)
    {
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        FuzzRequire(WriteObjectToMemory(*clip, stored, 0));
        DeleteObjectInternal(clip);
        for (uint8_t reader : {uint8_t(0), uint8_t(1)})
        {
            std::vector<uint8_t> bytes = {reader};
            const uint32_t length = uint32_t(stored.size());
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(length >> (8 * i)));
            bytes.insert(bytes.end(), stored.begin(), stored.end());
            bytes.insert(bytes.end(), resource.begin(), resource.end());
            FuzzWriteSeedBytes(folder, index++, bytes);
        }
    };
    for (const Seed& seed : seeds)
        for (int loadType = 0; loadType < 3; ++loadType)
        {
            const std::vector<uint8_t> resource = audiowriter::Encode(seed.encoding, signal, 2, 44100);
            FuzzRequire(!resource.empty());
            AudioClip* clip = NewClip();
            AudioClip::StoredSettings settings;
            settings.channels = 2;
            settings.frequency = 44100;
            settings.bitsPerSample = 16;
            settings.length = 0.05f;
            settings.loadType = AudioClipLoadType(loadType);
            settings.compressionFormat = seed.format;
            settings.loadInBackground = loadType == 1;
            clip->SetStoredSettings(settings);
            StreamedResource range;
            range.m_Source = "fuzz.resource";
            range.m_Size = resource.size();
            clip->SetResource(range);
            write(clip, resource);
        }
    const std::vector<uint8_t> module = audiowriter::MakeModule();
    AudioClip* tracker = NewClip();
    AudioClip::StoredSettings settings;
    settings.channels = 2;
    settings.frequency = 48000;
    settings.length = 1.0f;
    settings.isTrackerFormat = true;
    settings.loadType = AudioClipLoadType::kCompressedInMemory;
    tracker->SetStoredSettings(settings);
    StreamedResource range;
    range.m_Source = "fuzz.resource";
    range.m_Size = module.size();
    tracker->SetResource(range);
    write(tracker, module);
}

// The data folder goes with the process.
void RemoveFolder()
{
    std::remove((g_Folder + "/fuzz.resource").c_str());
    ::rmdir(g_Folder.c_str());
}

void SetUp()
{
    if (!InitializeEngineClassList())
        std::abort();
    char folder[] = "/tmp/fuzz-audio-clip-XXXXXX";
    FuzzRequire(mkdtemp(folder) != nullptr);
    g_Folder = folder;
    std::atexit(&RemoveFolder);
    FuzzRequire(SetStreamingDataFolder(folder));
    g_ClipTree = FuzzTypeTreeOf(NewClip());
    FuzzWriteSeedsIfAsked("AUDIO_CLIP_SEED_DIR", WriteSeeds);
    g_Audio = static_cast<AudioManager*>(ProduceObjectFromType(nullptr, AudioManager::GetClassRuntimeType(),
                                                               0, kMemDefault, kCreateObjectDefault));
    FuzzRequire(g_Audio != nullptr && g_Audio->InitSoundKit(SoundKit::OutputType::NoSound));
    SetManagerInContext(kManagerAudioManager, g_Audio);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5 || size > (1u << 20))
        return 0;
    uint32_t length = 0;
    std::memcpy(&length, data + 1, 4);
    if (length > size - 5)
        length = uint32_t(size - 5);
    const std::string resource = g_Folder + "/fuzz.resource";
    FILE* file = std::fopen(resource.c_str(), "wb");
    FuzzRequire(file != nullptr);
    std::fwrite(data + 5 + length, 1, size - 5 - length, file);
    std::fclose(file);
    std::vector<uint8_t> stored = {data[0]};
    stored.insert(stored.end(), data + 5, data + 5 + length);
    FuzzReadUseDelete(stored.data(), stored.size(), *g_ClipTree, NewClip, UseClip);
    return 0;
}
