// audio-run: plays one sound file or one audio clip of the player data through the engine's audio
// stack into a WAV file, or compares two WAV files. It starts the
// engine on a data folder as the replaying tools do (Tools/HeadlessEngine: the player's start-up on a
// virtual clock moved 1/60 s a frame, the job system made with the workers asked for), with the
// sound kit on its WAV output, so the file holds exactly what was mixed and every run writes the
// same bytes. The data folder's audio settings (Tools/Audio/settings.json) give the output's rate
// and speaker mode.
//
// The sound is made through the sound manager in the mode asked for (sample by default), played
// from the start of the next whole DSP block after it loads, and the run goes on until its channel
// ends (and one more block), at most the sound's length and two seconds. Standard output:
//
//   audio-run: sound FILE: vorbis, 2 channels, 44100 Hz, N frames, load state 3
//   audio-run: started at frame S
//   audio-run: wrote OUT.wav: F frames at R Hz
//
// S is the output frame the sound's first frame was mixed into. The engine's log goes to standard
// error. Exit status: 0 written, 1 the engine, the sound or the file failed (printed), 64 bad usage.
// A failed run leaves no file at OUT.wav (the kit's output, opened at start-up, would otherwise
// stay behind as an empty or partial file that reads like a result).
//
// With --clip PATH the sound is the audio clip the data folder's resource table lists at PATH: it is
// loaded as the player loads it (at its awake when preloaded, else on the play), played through the
// clip's own channel request, and its first line reads
//
//   audio-run: clip 'PATH': format C, LOADTYPE, N channels, R Hz, S samples, L s, load state 3
//
// A clip whose sound cannot be made (load state 4) fails, exit 1.
//
// With --source the clip plays the way a game plays it: through an audio source on a game object,
// started by the audio manager's scheduled list on the same block, its channel set by the source's
// settings every frame (--volume V, 0..1, default 1). With --distance D the source is a 3D one
// (logarithmic rolloff, MinDistance 1) D metres from a listener at the origin, and its channel's
// volume follows the distance attenuation. The line before the start reads
//
//   audio-run: source: volume V, distance D, attenuation A, channel volume C
//
// (A the source's rolloff, C what the source sent to its channel).
//
// --compare A.wav B.wav [--tolerance N] reads two 16-bit WAV files of one shape and prints
//
//   audio-run: max difference D over F frames
//
// D the largest difference of two samples in 16-bit steps, F the longer file's frames (the shorter
// reads as silence past its end): exit 0 when D is at most N (default 0), 1 otherwise or when a file
// cannot be read or the two differ in channels or rate, 64 bad usage.
//
// With --frames N (and no --sound or --clip) the run is the data folder's first scene as the player
// plays it: N frames of 1/60 s, every source, listener, mixer and playable graph of the scene (and
// its scripts) doing what they do, the whole mix in OUT.wav. Standard output:
//
//   scene PATH: sources S, listeners L, mixers M, graphs G
//   second N: voices V, virtual W
//   end: frames N, F frames at R Hz
//
// The scene line comes after the first frame (scripts made what they make at their Start); a second
// line after every 60 frames (V the kit's playing channels, W the playing sources' channels the kit
// made virtual); F and R are the WAV file's.
//
// --levels A.wav --window S [--expect LEVELS] [--level-tolerance DB] reads a 16-bit WAV file and
// prints its level in windows of S seconds (the last one shorter), one line each:
//
//   window 0.00-0.50 s: -23.4 dB
//
// the RMS of every sample in the window against full scale, -120 dB at most quiet. With --expect the
// lines are compared with a file of such lines (written by an earlier run): each level within DB
// (default 1) of its own, the same count of windows; then it prints
//
//   audio-run: levels within DB dB of LEVELS
//
// Exit 0 when they match (or without --expect), 1 when not (the first window that differs printed)
// or when a file cannot be read, 64 bad usage.
//
// Threads: the main thread runs everything; the kit's own threads mix and decode.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/SoundChannel.h"
#include "Modules/Audio/Public/SoundManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "SoundKit/SoundKit.h"
#include "Tools/HeadlessEngine/HeadlessEngine.h"
#include "Tools/ScriptedToolSanitizerOptions.h"

namespace
{
constexpr int kExitOK = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 64;

const char kUsage[] =
    "usage: audio-run --data DIR --sound FILE --out OUT.wav [--mode sample|compressed|stream] [--workers N]\n"
    "       audio-run --data DIR --clip PATH --out OUT.wav [--source [--volume V] [--distance D]] [--workers "
    "N]\n"
    "       audio-run --data DIR --frames N --out OUT.wav [--workers N]\n"
    "       audio-run --compare A.wav B.wav [--tolerance N]\n"
    "       audio-run --levels A.wav --window S [--expect LEVELS] [--level-tolerance DB]\n"
    "       audio-run --help\n";

const char kHelp[] =
    "Plays a sound file through the engine's sound manager into a WAV file, headless, on a virtual\n"
    "clock, and prints the sound's format, the frame it started at and the file written.\n"
    "\n"
    "Options:\n"
    "  --data DIR     the data folder (its audio settings give the output's rate and speakers)\n"
    "  --sound FILE   the sound file (any format the sound kit decodes)\n"
    "  --clip PATH    the audio clip listed at PATH in the data folder's resources\n"
    "  --source       with --clip: play it through an audio source (as a game does)\n"
    "  --volume V     with --source: the source's volume (0 to 1, default 1)\n"
    "  --distance D   with --source: a 3D source D metres from a listener (0 to 100000)\n"
    "  --out OUT.wav  the WAV file to write\n"
    "  --frames N     play the data folder's first scene for N frames (1 to 36000)\n"
    "  --mode M       sample (default), compressed or stream\n"
    "  --workers N    start the job system with N workers (1 to 128, default 1)\n"
    "  --compare A B  compare two 16-bit WAV files and print their largest sample difference\n"
    "  --tolerance N  with --compare: the largest difference that passes (0 to 65535, default 0)\n"
    "  --levels A     print the WAV file's level (dB) in windows of --window S seconds (0.01 to 60)\n"
    "  --expect L     with --levels: compare the levels with the file L's, within --level-tolerance\n"
    "                 DB (0 to 60, default 1)\n";

struct Options
{
    std::string data;
    std::string sound;
    std::string clip;
    std::string out;
    std::string compareA;
    std::string compareB;
    bool compare = false;
    bool modeGiven = false;
    bool source = false;
    bool volumeGiven = false;
    float volume = 1.0f;
    float distance = -1.0f; // < 0: a 2D source without a listener
    long tolerance = 0;
    SoundKit::Mode mode = SoundKit::kModeCreateSample;
    int workers = 1;
    long frames = 0; // > 0: the scene run
    std::string levels;  // --levels: the WAV file
    std::string expect;  // --expect: the levels file
    double window = 0.0; // --window, seconds
    double levelTolerance = 1.0;
    bool levelToleranceGiven = false;
};

std::string ReadOptions(int argc, char** argv, Options& options, bool& help)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--help")
        {
            help = true;
            return "";
        }
        if (option == "--compare")
        {
            if (i + 2 >= argc)
                return "\"--compare\" needs two WAV files";
            options.compare = true;
            options.compareA = argv[++i];
            options.compareB = argv[++i];
            continue;
        }
        if (option == "--source")
        {
            options.source = true;
            continue;
        }
        if (i + 1 >= argc)
            return "\"" + option + "\" needs a value";
        const char* value = argv[++i];
        if (option == "--data")
            options.data = value;
        else if (option == "--sound")
            options.sound = value;
        else if (option == "--clip")
            options.clip = value;
        else if (option == "--tolerance")
        {
            char* end = nullptr;
            errno = 0;
            const long tolerance = std::strtol(value, &end, 10);
            if (errno != 0 || end == value || *end != '\0' || tolerance < 0 || tolerance > 65535)
                return "\"--tolerance\" is a whole number from 0 to 65535, not '" + std::string(value) + "'";
            options.tolerance = tolerance;
        }
        else if (option == "--levels")
            options.levels = value;
        else if (option == "--expect")
            options.expect = value;
        else if (option == "--window" || option == "--level-tolerance")
        {
            char* end = nullptr;
            errno = 0;
            const double number = std::strtod(value, &end);
            const bool window = option == "--window";
            const double least = window ? 0.01 : 0.0, most = 60.0;
            if (errno != 0 || end == value || *end != '\0' || !(number >= least && number <= most))
                return "\"" + option + "\" is a number from " + (window ? "0.01" : "0") + " to 60, not '" +
                       std::string(value) + "'";
            (window ? options.window : options.levelTolerance) = number;
            if (!window)
                options.levelToleranceGiven = true;
        }
        else if (option == "--frames")
        {
            char* end = nullptr;
            errno = 0;
            const long frames = std::strtol(value, &end, 10);
            if (errno != 0 || end == value || *end != '\0' || frames < 1 || frames > 36000)
                return "\"--frames\" is a whole number from 1 to 36000, not '" + std::string(value) + "'";
            options.frames = frames;
        }
        else if (option == "--volume" || option == "--distance")
        {
            char* end = nullptr;
            errno = 0;
            const double number = std::strtod(value, &end);
            const double most = option == "--volume" ? 1.0 : 100000.0;
            if (errno != 0 || end == value || *end != '\0' || !(number >= 0.0 && number <= most))
                return "\"" + option + "\" is a number from 0 to " + (option == "--volume" ? "1" : "100000") +
                       ", not '" + std::string(value) + "'";
            (option == "--volume" ? options.volume : options.distance) = float(number);
            if (option == "--volume")
                options.volumeGiven = true;
        }
        else if (option == "--out")
            options.out = value;
        else if (option == "--mode")
        {
            const std::string mode = value;
            options.modeGiven = true;
            if (mode == "sample")
                options.mode = SoundKit::kModeCreateSample;
            else if (mode == "compressed")
                options.mode = SoundKit::kModeCreateCompressedSample;
            else if (mode == "stream")
                options.mode = SoundKit::kModeCreateStream;
            else
                return "\"--mode\" is sample, compressed or stream, not '" + mode + "'";
        }
        else if (option == "--workers")
        {
            const std::string failure = tools::ReadWorkersOption(value, options.workers);
            if (!failure.empty())
                return failure;
        }
        else
            return "unknown option '" + option + "'";
    }
    if (!options.levels.empty() || options.window > 0.0 || !options.expect.empty() ||
        options.levelToleranceGiven)
    {
        if (options.levels.empty() || !(options.window > 0.0))
            return "\"--levels\" and \"--window\" go together";
        if (options.levelToleranceGiven && options.expect.empty())
            return "\"--level-tolerance\" goes with \"--expect\"";
        if (options.compare || !options.data.empty() || !options.sound.empty() || !options.clip.empty() ||
            !options.out.empty() || options.frames > 0)
            return "\"--levels\" takes only \"--window\", \"--expect\" and \"--level-tolerance\"";
        return "";
    }
    if (options.compare)
    {
        if (!options.data.empty() || !options.sound.empty() || !options.clip.empty() || !options.out.empty())
            return "\"--compare\" takes only \"--tolerance\"";
        return "";
    }
    if (options.frames > 0)
    {
        if (!options.sound.empty() || !options.clip.empty() || options.source || options.modeGiven)
            return "\"--frames\" plays the scene: it takes no \"--sound\", \"--clip\", \"--source\" or "
                   "\"--mode\"";
        if (options.data.empty() || options.out.empty())
            return "\"--data\" and \"--out\" are needed with \"--frames\"";
        return "";
    }
    if ((options.volumeGiven || options.distance >= 0.0f) && !options.source)
        return "\"--volume\" and \"--distance\" go with \"--source\"";
    if (options.source && options.clip.empty())
        return "\"--source\" plays a clip: it goes with \"--clip\"";
    if (!options.sound.empty() && !options.clip.empty())
        return "\"--sound\" and \"--clip\" are one or the other";
    if (!options.clip.empty() && options.modeGiven)
        return "a clip plays in its own load type: \"--mode\" goes with \"--sound\"";
    if (options.data.empty() || (options.sound.empty() && options.clip.empty()) || options.out.empty())
        return "\"--data\", \"--sound\" or \"--clip\", and \"--out\" are all needed";
    return "";
}

int LogToStandardError(int, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return 0;
}

const char* TypeName(SoundKit::SoundType type)
{
    switch (type)
    {
        case SoundKit::SoundType::Aiff:
            return "aiff";
        case SoundKit::SoundType::Flac:
            return "flac";
        case SoundKit::SoundType::It:
            return "it";
        case SoundKit::SoundType::Mod:
            return "mod";
        case SoundKit::SoundType::Mpeg:
            return "mpeg";
        case SoundKit::SoundType::OggVorbis:
            return "vorbis";
        case SoundKit::SoundType::Raw:
            return "raw";
        case SoundKit::SoundType::S3m:
            return "s3m";
        case SoundKit::SoundType::User:
            return "user";
        case SoundKit::SoundType::Wav:
            return "wav";
        case SoundKit::SoundType::Xm:
            return "xm";
        case SoundKit::SoundType::Aac:
            return "aac";
        default:
            return "unknown";
    }
}

uint32_t Little32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

// Frames and rate of the 16-bit WAV file the kit wrote (false when it is not one).
bool ReadWrittenWav(const std::string& path, uint64_t& frames, uint32_t& rate)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    const uint32_t channels = Little32(bytes, 22) & 0xffff;
    rate = Little32(bytes, 24);
    const uint32_t dataBytes = Little32(bytes, 40);
    if (channels == 0 || dataBytes > bytes.size() - 44)
        return false;
    frames = dataBytes / (2u * channels);
    return true;
}

void PutLittle32(std::string& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

// Cuts the kit's WAV file (its 44-byte header, then the data) to at most `frames` frames; `written`
// becomes what it then holds.
bool CutWav(const std::string& path, uint64_t frames, uint64_t& written)
{
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    if (bytes.size() < 44)
        return false;
    const uint32_t channels = Little32(bytes, 22) & 0xffff;
    if (channels == 0 || written <= frames)
        return channels != 0;
    const uint64_t dataBytes = frames * 2u * channels;
    if (dataBytes > bytes.size() - 44 || dataBytes > 0xFFFFFFFFu - 36)
        return false;
    bytes.resize(size_t(44 + dataBytes));
    PutLittle32(bytes, 4, uint32_t(36 + dataBytes));
    PutLittle32(bytes, 40, uint32_t(dataBytes));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    written = frames;
    return bool(out);
}

const char* LoadTypeName(AudioClipLoadType type)
{
    switch (type)
    {
        case AudioClipLoadType::kCompressedInMemory:
            return "CompressedInMemory";
        case AudioClipLoadType::kStreaming:
            return "Streaming";
        default:
            return "DecompressOnLoad";
    }
}

AudioClip* ClipAt(const std::string& path)
{
    ResourceManager* resources = GetResourceManager();
    if (resources == nullptr)
        return nullptr;
    const ResourceManager::Range range = resources->GetPathRange(core::string(path.c_str()));
    for (auto it = range.first; it != range.second; ++it)
        if (auto* clip = dynamic_cast<AudioClip*>(it->second.Get()))
            return clip;
    return nullptr;
}

// The most frames a clip's sound may take to open in the background before the run gives up.
constexpr int kMostLoadFrames = 600;

// The clip at options.clip (loaded by the caller) with its line printed and its length; null
// (printed) when it is missing or has no sound.
AudioClip* DescribedClip(const Options& options, double& seconds)
{
    AudioClip* clip = ClipAt(options.clip);
    if (clip == nullptr)
    {
        std::fprintf(stderr, "audio-run: the data folder lists no audio clip at '%s'\n",
                     options.clip.c_str());
        return nullptr;
    }
    const SoundLoadState state = clip->GetClipLoadState();
    std::printf(
        "audio-run: clip '%s': format %d, %s, %d channels, %d Hz, %d samples, %.3f s, load state %d\n",
        options.clip.c_str(), int(clip->GetCompressionFormat()), LoadTypeName(clip->GetLoadType()),
        int(clip->GetChannelCount()), int(clip->GetFrequency()), int(clip->GetSampleCount()),
        double(clip->GetLengthSeconds()), int(state));
    if (state != SoundLoadState::kLoaded)
    {
        std::fprintf(stderr, "audio-run: the clip '%s' has no sound (load state %d)\n", options.clip.c_str(),
                     int(state));
        return nullptr;
    }
    seconds = double(clip->GetLengthSeconds());
    return clip;
}

// The described clip and a paused channel starting at `start`; an invalid channel (printed) when it
// fails.
SoundChannel ClipChannel(const Options& options, uint64_t start, double& seconds)
{
    AudioClip* clip = DescribedClip(options, seconds);
    if (clip == nullptr)
        return SoundChannel();
    SoundChannel channel = clip->CreateClipChannel(true, start);
    if (!channel.IsValid() || channel->GetKitChannel() == nullptr)
    {
        std::fprintf(stderr, "audio-run: the clip '%s' could not be played\n", options.clip.c_str());
        return SoundChannel();
    }
    // A clip's sound loops unless its player says otherwise (as an audio source does); the run
    // plays it once.
    channel->SetLoop(false);
    return channel;
}

// The sound file made in the mode asked for, its line printed, and a paused channel starting at
// `start`; an invalid channel (printed) when it fails. The sound is kept in `sound`.
SoundChannel SoundFileChannel(SoundManager& sounds, const Options& options, uint64_t start,
                              SoundHandle& sound, double& seconds)
{
    StreamedResource resource;
    resource.m_Source = options.sound.c_str();
    sound = sounds.GetHandle(resource, -1, options.mode, 0, nullptr, false);
    if (!sound.IsValid())
    {
        std::fprintf(stderr, "audio-run: the sound '%s' could not be made\n", options.sound.c_str());
        return SoundChannel();
    }
    SoundKit::SoundType type = SoundKit::SoundType::Unknown;
    sound.GetInstance()->m_Sound->getFormat(&type, nullptr, nullptr, nullptr);
    const unsigned int frames = sound->GetLengthPCM();
    const float frequency = sound->GetFrequency();
    std::printf("audio-run: sound %s: %s, %d channels, %.0f Hz, %u frames, load state %d\n",
                options.sound.c_str(), TypeName(type), sound->GetNumChannels(), double(frequency), frames,
                static_cast<int>(sound->GetLoadState()));
    seconds = frequency > 0.0f ? double(frames) / double(frequency) : 0.0;
    SoundChannel channel = sound.CreateChannel(true);
    if (!channel.IsValid() || channel->GetKitChannel() == nullptr)
    {
        std::fprintf(stderr, "audio-run: the sound '%s' could not be played\n", options.sound.c_str());
        return SoundChannel();
    }
    channel->setDelay(SoundKit::DelayType::DspClockStart, unsigned(start >> 32), unsigned(start));
    return channel;
}

// The clip through an audio source: made, played on the block at `start`, and followed until it ends.
int RunSource(tools::HeadlessEngine& engine, const Options& options, AudioManager& audio, uint64_t start)
{
    double seconds = 0.0;
    AudioClip* clip = DescribedClip(options, seconds);
    if (clip == nullptr)
        return kExitFailed;
    GameObject* player = CreateGameObjectWithComponentsFlags("audio-run source", false, 0, "Transform",
                                                             "AudioSource", nullptr);
    auto* source =
        player != nullptr
            ? static_cast<AudioSource*>(GameObjectQueryComponent(*player, AudioSource::GetClassRuntimeType()))
            : nullptr;
    if (source == nullptr)
    {
        std::fprintf(stderr, "audio-run: no audio source could be made\n");
        return kExitFailed;
    }
    AudioSourceStoredValues& stored = source->GetStoredValues();
    stored.playOnAwake = false;
    if (options.distance >= 0.0f)
    {
        // A 3D source on the x axis, heard from the origin.
        stored.panLevelCustomCurve.m_Curve[0].value = 1.0f;
        stored.panLevelCustomCurve.InvalidateCaches();
        stored.rolloffMode = 0;
        stored.minDistance = 1.0f;
        static_cast<Transform*>(GameObjectGetTransform(*player))
            ->SetPosition(Vector3f(options.distance, 0, 0));
        CreateGameObjectWithComponentsFlags("audio-run listener", true, 0, "Transform", "AudioListener",
                                            nullptr);
    }
    GameObjectSetActive(*player, true);
    source->SetAudioClip(clip);
    source->SetVolume(options.volume);
    source->SetLoop(false);
    // An absolute start on the manager's timeline, half a frame into the block so it rounds to it.
    const int32_t rate = audio.GetOutputSampleRate();
    source->PlayAt((double(start) + 0.5) / double(rate > 0 ? rate : 1));
    engine.Frame();
    SoundChannelInstance* channel = source->GetChannel().GetInstance();
    if (channel == nullptr || !source->IsSourcePlaying())
    {
        std::fprintf(stderr, "audio-run: the source did not start the clip '%s'\n", options.clip.c_str());
        return kExitFailed;
    }
    const AudioSourceCache& cache = source->GetCache();
    std::printf("audio-run: source: volume %g, distance %g, attenuation %g, channel volume %g\n",
                double(cache.volume), double(cache.distance), double(cache.attenuation),
                double(channel->m_DistanceAttenuation * channel->m_OwnerVolume));
    std::printf("audio-run: started at frame %llu\n", static_cast<unsigned long long>(start));
    const int mostFrames = int((seconds + 2.0) / tools::kHeadlessFrameStep) + 1;
    for (int i = 0; i < mostFrames && source->IsSourcePlaying(); ++i)
        engine.Frame();
    const bool ended = !source->IsSourcePlaying();
    engine.Frame();
    engine.Stop();
    if (!ended)
    {
        std::fprintf(stderr, "audio-run: the source playing '%s' did not end\n", options.clip.c_str());
        return kExitFailed;
    }
    uint64_t written = 0;
    uint32_t outRate = 0;
    if (!ReadWrittenWav(options.out, written, outRate))
    {
        std::fprintf(stderr, "audio-run: no WAV file was written at '%s'\n", options.out.c_str());
        return kExitFailed;
    }
    std::printf("audio-run: wrote %s: %llu frames at %u Hz\n", options.out.c_str(),
                static_cast<unsigned long long>(written), outRate);
    std::fflush(stdout);
    return kExitOK;
}

template <class T>
size_t CountObjects()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindAllObjectsOfType(T::GetClassRuntimeType(), objects, ObjectSortMode::kByInstanceID);
    return objects.size();
}

// The playing sources' channels the kit made virtual.
int VirtualSourceChannels()
{
    dynamic_array<Object*> sources(kMemTempAlloc);
    FindAllObjectsOfType(AudioSource::GetClassRuntimeType(), sources, ObjectSortMode::kByInstanceID);
    int count = 0;
    for (Object* object : sources)
    {
        const auto* source = static_cast<AudioSource*>(object);
        SoundChannelInstance* channel = source->GetChannel().GetInstance();
        bool isVirtual = false;
        if (source->IsSourcePlaying() && channel != nullptr && channel->GetKitChannel() != nullptr &&
            channel->GetKitChannel()->isVirtual(&isVirtual) == SoundKit::Result::Ok && isVirtual)
            ++count;
    }
    return count;
}

// The first scene played for options.frames frames into the WAV file.
int RunScene(const Options& options)
{
    tools::HeadlessEngine engine;
    engine.SetEngineArguments({"-audio-output", "wav", "-audio-output-file", options.out});
    const std::string started = engine.Start(options.data, "audio-run", options.workers);
    if (!started.empty())
    {
        std::fprintf(stderr, "audio-run: %s\n", started.c_str());
        return kExitFailed;
    }
    AudioManager* audio = GetAudioManagerPtr();
    SoundKit::System* kit = audio != nullptr ? audio->GetSoundKitSystem() : nullptr;
    if (audio == nullptr || audio->GetSoundManager() == nullptr || kit == nullptr)
    {
        std::fprintf(stderr, "audio-run: the data folder '%s' runs without audio\n", options.data.c_str());
        return kExitFailed;
    }
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    DurezScene* scene = scenes != nullptr ? scenes->GetActiveScene() : nullptr;
    const std::string scenePath = scene != nullptr ? scene->GetPath().c_str() : "";
    constexpr long kFramesASecond = 60;
    for (long frame = 1; frame <= options.frames; ++frame)
    {
        engine.Frame();
        if (frame == 1)
            std::printf("scene %s: sources %zu, listeners %zu, mixers %zu, graphs %zu\n", scenePath.c_str(),
                        CountObjects<AudioSource>(), CountObjects<AudioListener>(),
                        CountObjects<AudioMixer>(), GetDirectorManager()->GetGraphCount());
        if (frame % kFramesASecond == 0)
        {
            int playing = 0;
            if (kit->getChannelsPlaying(&playing) != SoundKit::Result::Ok)
                playing = 0;
            std::printf("second %ld: voices %d, virtual %d\n", frame / kFramesASecond, playing,
                        VirtualSourceChannels());
        }
    }
    // The kit writes whole blocks: it mixes on until the block holding the run's last sample is out,
    // and the file is cut at the run's length (N frames of 1/60 s).
    const int32_t outputRate = audio->GetOutputSampleRate();
    const uint64_t length =
        uint64_t(options.frames) * uint64_t(outputRate > 0 ? outputRate : 0) / kFramesASecond;
    const uint64_t block = uint64_t(audio->GetDSPBufferSize() > 0 ? audio->GetDSPBufferSize() : 1024);
    for (int i = 0; i < kFramesASecond && audio->GetDSPClock() < (length + block - 1) / block * block + block;
         ++i)
        engine.Frame();
    engine.Stop();
    uint64_t written = 0;
    uint32_t rate = 0;
    if (!ReadWrittenWav(options.out, written, rate) || !CutWav(options.out, length, written))
    {
        std::fprintf(stderr, "audio-run: no WAV file was written at '%s'\n", options.out.c_str());
        return kExitFailed;
    }
    std::printf("end: frames %ld, %llu frames at %u Hz\n", options.frames,
                static_cast<unsigned long long>(written), rate);
    std::fflush(stdout);
    return kExitOK;
}

int Run(const Options& options)
{
    if (options.frames > 0)
        return RunScene(options);
    tools::HeadlessEngine engine;
    engine.SetEngineArguments({"-audio-output", "wav", "-audio-output-file", options.out});
    const std::string started = engine.Start(options.data, "audio-run", options.workers);
    if (!started.empty())
    {
        std::fprintf(stderr, "audio-run: %s\n", started.c_str());
        return kExitFailed;
    }
    AudioManager* audio = GetAudioManagerPtr();
    SoundManager* sounds = audio != nullptr ? audio->GetSoundManager() : nullptr;
    if (sounds == nullptr)
    {
        std::fprintf(stderr, "audio-run: the data folder '%s' runs without audio\n", options.data.c_str());
        return kExitFailed;
    }
    // The start goes on the next whole block after the clock, so no run depends on where in a
    // block the frame's update fell. A clip's sound may take frames to open: the block is chosen
    // once it has.
    const uint64_t block = uint64_t(audio->GetDSPBufferSize() > 0 ? audio->GetDSPBufferSize() : 1024);
    SoundHandle sound;
    double seconds = 0.0;
    uint64_t start = 0;
    SoundChannel channel;
    if (!options.clip.empty())
    {
        // Loaded as the player loads it: at its awake when preloaded, else on the play.
        AudioClip* clip = ClipAt(options.clip);
        if (clip != nullptr && clip->GetClipLoadState() == SoundLoadState::kNone)
            clip->LoadAudioData();
        for (int i = 0; clip != nullptr && i < kMostLoadFrames &&
                        (clip->GetClipLoadState() == SoundLoadState::kOpening ||
                         clip->GetClipLoadState() == SoundLoadState::kSubSoundOpening);
             ++i)
            engine.Frame();
        start = (audio->GetDSPClock() / block + 1) * block;
        if (options.source)
            return RunSource(engine, options, *audio, start);
        channel = ClipChannel(options, start, seconds);
    }
    else
    {
        start = (audio->GetDSPClock() / block + 1) * block;
        channel = SoundFileChannel(*sounds, options, start, sound, seconds);
    }
    if (!channel.IsValid())
        return kExitFailed;
    channel->m_Paused = false;
    channel->UpdatePauseState();
    std::printf("audio-run: started at frame %llu\n", static_cast<unsigned long long>(start));

    const int mostFrames = int((seconds + 2.0) / tools::kHeadlessFrameStep) + 1;
    for (int i = 0; i < mostFrames && channel.IsValid(); ++i)
        engine.Frame();
    const bool ended = !channel.IsValid();
    engine.Frame();
    channel = SoundChannel();
    sound.Release();
    engine.Stop();
    const std::string& what = options.clip.empty() ? options.sound : options.clip;
    if (!ended)
    {
        std::fprintf(stderr, "audio-run: the sound '%s' did not end\n", what.c_str());
        return kExitFailed;
    }
    uint64_t written = 0;
    uint32_t rate = 0;
    if (!ReadWrittenWav(options.out, written, rate))
    {
        std::fprintf(stderr, "audio-run: no WAV file was written at '%s'\n", options.out.c_str());
        return kExitFailed;
    }
    std::printf("audio-run: wrote %s: %llu frames at %u Hz\n", options.out.c_str(),
                static_cast<unsigned long long>(written), rate);
    std::fflush(stdout);
    return kExitOK;
}

// A 16-bit PCM WAV file's shape and samples (false with `why` set when it is not one).
struct Pcm16Wav
{
    uint32_t channels = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

bool ReadPcm16Wav(const std::string& path, Pcm16Wav& out, std::string& why)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        why = "cannot be opened";
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    {
        why = "is not a WAV file";
        return false;
    }
    bool haveFormat = false;
    for (size_t at = 12; bytes.size() - at >= 8;)
    {
        const uint32_t size = Little32(bytes, at + 4);
        const size_t body = at + 8;
        if (size > bytes.size() - body)
        {
            why = "has a chunk running past the file's end";
            return false;
        }
        if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16)
        {
            const uint32_t tag = Little32(bytes, body) & 0xffff;
            out.channels = Little32(bytes, body) >> 16;
            out.rate = Little32(bytes, body + 4);
            const uint32_t bits = Little32(bytes, body + 12) >> 16;
            if (tag != 1 || bits != 16 || out.channels == 0)
            {
                why = "is not 16-bit PCM";
                return false;
            }
            haveFormat = true;
        }
        else if (bytes.compare(at, 4, "data") == 0 && haveFormat)
        {
            out.samples.resize(size / 2);
            for (size_t i = 0; i < out.samples.size(); ++i)
                out.samples[i] =
                    int16_t(uint16_t(uint8_t(bytes[body + 2 * i]) | (uint8_t(bytes[body + 2 * i + 1]) << 8)));
            return true;
        }
        at = body + size + (size & 1u);
    }
    why = haveFormat ? "has no data chunk" : "has no format chunk";
    return false;
}

int Compare(const Options& options)
{
    Pcm16Wav a;
    Pcm16Wav b;
    std::string why;
    for (const auto& [path, wav] : {std::pair<const std::string&, Pcm16Wav&>(options.compareA, a),
                                    std::pair<const std::string&, Pcm16Wav&>(options.compareB, b)})
        if (!ReadPcm16Wav(path, wav, why))
        {
            std::fprintf(stderr, "audio-run: '%s' %s\n", path.c_str(), why.c_str());
            return kExitFailed;
        }
    if (a.channels != b.channels || a.rate != b.rate)
    {
        std::fprintf(stderr, "audio-run: '%s' is %u channels at %u Hz, '%s' %u channels at %u Hz\n",
                     options.compareA.c_str(), a.channels, a.rate, options.compareB.c_str(), b.channels,
                     b.rate);
        return kExitFailed;
    }
    const size_t count = std::max(a.samples.size(), b.samples.size());
    long most = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const long x = i < a.samples.size() ? a.samples[i] : 0;
        const long y = i < b.samples.size() ? b.samples[i] : 0;
        most = std::max(most, std::labs(x - y));
    }
    const size_t frames = (count + a.channels - 1) / a.channels;
    std::printf("audio-run: max difference %ld over %zu frames\n", most, frames);
    std::fflush(stdout);
    return most <= options.tolerance ? kExitOK : kExitFailed;
}
// The window lines of a levels file (false with `why` set when a line is not one).
bool ReadLevels(const std::string& path, std::vector<double>& levels, std::string& why)
{
    std::ifstream in(path);
    if (!in)
    {
        why = "cannot be opened";
        return false;
    }
    std::string line;
    for (size_t number = 1; std::getline(in, line); ++number)
    {
        double from = 0.0, to = 0.0, level = 0.0;
        char tail = 0;
        if (std::sscanf(line.c_str(), "window %lf-%lf s: %lf dB%c", &from, &to, &level, &tail) != 3 ||
            !std::isfinite(level))
        {
            why = "line " + std::to_string(number) + " is not a window line";
            return false;
        }
        levels.push_back(level);
    }
    return true;
}

int Levels(const Options& options)
{
    Pcm16Wav wav;
    std::string why;
    if (!ReadPcm16Wav(options.levels, wav, why))
    {
        std::fprintf(stderr, "audio-run: '%s' %s\n", options.levels.c_str(), why.c_str());
        return kExitFailed;
    }
    std::vector<double> expected;
    if (!options.expect.empty() && !ReadLevels(options.expect, expected, why))
    {
        std::fprintf(stderr, "audio-run: '%s' %s\n", options.expect.c_str(), why.c_str());
        return kExitFailed;
    }
    const size_t frames = wav.samples.size() / wav.channels;
    const size_t windowFrames = std::max<size_t>(1, size_t(std::llround(options.window * double(wav.rate))));
    std::vector<double> levels;
    for (size_t first = 0; first < frames; first += windowFrames)
    {
        const size_t last = std::min(frames, first + windowFrames);
        double sum = 0.0;
        for (size_t i = first * wav.channels; i < last * wav.channels; ++i)
            sum += double(wav.samples[i]) * double(wav.samples[i]);
        const double meanSquare = sum / double((last - first) * wav.channels) / (32768.0 * 32768.0);
        const double level = meanSquare > 1e-12 ? std::max(-120.0, 10.0 * std::log10(meanSquare)) : -120.0;
        levels.push_back(level);
        std::printf("window %.2f-%.2f s: %.1f dB\n", double(first) / double(wav.rate),
                    double(last) / double(wav.rate), level);
    }
    if (options.expect.empty())
    {
        std::fflush(stdout);
        return kExitOK;
    }
    if (levels.size() != expected.size())
    {
        std::printf("audio-run: %zu windows, '%s' has %zu\n", levels.size(), options.expect.c_str(),
                    expected.size());
        std::fflush(stdout);
        return kExitFailed;
    }
    for (size_t w = 0; w < levels.size(); ++w)
    {
        // The comparison is of the printed tenths, as the file holds them.
        const double printed = std::round(levels[w] * 10.0) / 10.0;
        if (std::fabs(printed - expected[w]) > options.levelTolerance + 1e-9)
        {
            std::printf("audio-run: window %zu is %.1f dB, '%s' has %.1f dB\n", w + 1, printed,
                        options.expect.c_str(), expected[w]);
            std::fflush(stdout);
            return kExitFailed;
        }
    }
    std::printf("audio-run: levels within %g dB of %s\n", options.levelTolerance, options.expect.c_str());
    std::fflush(stdout);
    return kExitOK;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    const std::string usage = ReadOptions(argc, argv, options, help);
    if (help)
    {
        std::printf("%s\n%s", kUsage, kHelp);
        return kExitOK;
    }
    if (!usage.empty())
    {
        std::fprintf(stderr, "audio-run: %s\n%s", usage.c_str(), kUsage);
        return kExitUsage;
    }
    if (options.compare)
        return Compare(options);
    if (!options.levels.empty())
        return Levels(options);
    // The clips' resource files are opened by the data folder's path: it is made absolute so a
    // relative folder plays the same.
    if (char* absolute = realpath(options.data.c_str(), nullptr))
    {
        options.data = absolute;
        std::free(absolute);
    }
    SetConsoleHook(&LogToStandardError);
    const int status = Run(options);
    if (status != kExitOK)
        std::remove(options.out.c_str());
    SetConsoleHook(nullptr);
    return status;
}
