// audio-run: plays one sound file through the engine's audio stack into a WAV file. It starts the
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
// Threads: the main thread runs everything; the kit's own threads mix and decode.
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/SoundChannel.h"
#include "Modules/Audio/Public/SoundManager.h"
#include "Runtime/Logging/LogSystem.h"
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
    "       audio-run --help\n";

const char kHelp[] =
    "Plays a sound file through the engine's sound manager into a WAV file, headless, on a virtual\n"
    "clock, and prints the sound's format, the frame it started at and the file written.\n"
    "\n"
    "Options:\n"
    "  --data DIR     the data folder (its audio settings give the output's rate and speakers)\n"
    "  --sound FILE   the sound file (any format the sound kit decodes)\n"
    "  --out OUT.wav  the WAV file to write\n"
    "  --mode M       sample (default), compressed or stream\n"
    "  --workers N    start the job system with N workers (1 to 128, default 1)\n";

struct Options
{
    std::string data;
    std::string sound;
    std::string out;
    SoundKit::Mode mode = SoundKit::kModeCreateSample;
    int workers = 1;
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
        if (i + 1 >= argc)
            return "\"" + option + "\" needs a value";
        const char* value = argv[++i];
        if (option == "--data")
            options.data = value;
        else if (option == "--sound")
            options.sound = value;
        else if (option == "--out")
            options.out = value;
        else if (option == "--mode")
        {
            const std::string mode = value;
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
    if (options.data.empty() || options.sound.empty() || options.out.empty())
        return "\"--data\", \"--sound\" and \"--out\" are all needed";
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

int Run(const Options& options)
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
    SoundManager* sounds = audio != nullptr ? audio->GetSoundManager() : nullptr;
    if (sounds == nullptr)
    {
        std::fprintf(stderr, "audio-run: the data folder '%s' runs without audio\n", options.data.c_str());
        return kExitFailed;
    }
    StreamedResource resource;
    resource.m_Source = options.sound.c_str();
    SoundHandle sound = sounds->GetHandle(resource, -1, options.mode, 0, nullptr, false);
    if (!sound.IsValid())
    {
        std::fprintf(stderr, "audio-run: the sound '%s' could not be made\n", options.sound.c_str());
        return kExitFailed;
    }
    SoundKit::SoundType type = SoundKit::SoundType::Unknown;
    sound.GetInstance()->m_Sound->getFormat(&type, nullptr, nullptr, nullptr);
    const unsigned int frames = sound->GetLengthPCM();
    const float frequency = sound->GetFrequency();
    std::printf("audio-run: sound %s: %s, %d channels, %.0f Hz, %u frames, load state %d\n",
                options.sound.c_str(), TypeName(type), sound->GetNumChannels(), double(frequency), frames,
                static_cast<int>(sound->GetLoadState()));

    // The start goes on the next whole block after the clock, so no run depends on where in a
    // block the frame's update fell.
    SoundChannel channel = sound.CreateChannel(true);
    if (!channel.IsValid() || channel->GetKitChannel() == nullptr)
    {
        std::fprintf(stderr, "audio-run: the sound '%s' could not be played\n", options.sound.c_str());
        return kExitFailed;
    }
    const uint64_t block = uint64_t(audio->GetDSPBufferSize() > 0 ? audio->GetDSPBufferSize() : 1024);
    const uint64_t start = (audio->GetDSPClock() / block + 1) * block;
    channel->setDelay(SoundKit::DelayType::DspClockStart, unsigned(start >> 32), unsigned(start));
    channel->m_Paused = false;
    channel->UpdatePauseState();
    std::printf("audio-run: started at frame %llu\n", static_cast<unsigned long long>(start));

    const double seconds = frequency > 0.0f ? double(frames) / double(frequency) : 0.0;
    const int mostFrames = int((seconds + 2.0) / tools::kHeadlessFrameStep) + 1;
    for (int i = 0; i < mostFrames && channel.IsValid(); ++i)
        engine.Frame();
    const bool ended = !channel.IsValid();
    engine.Frame();
    channel = SoundChannel();
    sound.Release();
    engine.Stop();
    if (!ended)
    {
        std::fprintf(stderr, "audio-run: the sound '%s' did not end\n", options.sound.c_str());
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
    SetConsoleHook(&LogToStandardError);
    const int status = Run(options);
    if (status != kExitOK)
        std::remove(options.out.c_str());
    SetConsoleHook(nullptr);
    return status;
}
