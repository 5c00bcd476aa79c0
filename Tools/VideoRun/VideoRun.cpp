// video-run: plays a clip headless on a virtual clock and prints what is presented each frame.
// A WebM clip is played by a clip playback of the video module's playback manager into a memory
// target, as the replaying tools run the engine: the clock moves a fixed 1/60 s a frame (wall time is
// never read), the job system is made with the workers asked for, and the decode and seek jobs a
// frame schedules finish before the frame's picture is presented. An MP4, MOV, M4V or MPEG clip goes
// through the manager's platform factory (the media playback layer over libavformat and
// libavcodec) with the engine clock made a virtual one that moves the same 1/60 s a frame; that layer
// decodes up to the clock's time before it answers. So every run of the same file and options prints
// the same lines, whatever the number of workers.
//
// Standard output: a "frame N: video frame F, time T, hash H, dropped D" line per frame and an
// "end: frames N, presented P, dropped D, audio tracks K" line. The module's log goes to standard
// error. With --audio-out, the clip's first audio track is decoded into a sample provider alongside
// the pictures, and after each frame the provider is read for the frame's 1/60 s at the track's rate,
// as the sound device would; what was read is written as a 16-bit WAV file.
//
// Threads: the main thread runs everything; the job system's workers run the decode jobs.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Video/Public/VideoMediaOutput.h"
#include "Modules/Video/Public/VideoMediaType.h"
#include "Modules/Video/Public/VideoPlayback.h"
#include "Modules/Video/Public/VideoPlaybackMgr.h"
#include "Modules/Video/Public/VideoPresentationClock.h"
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/AVFoundationVideoPlayback.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/UnknownOption.h"

namespace
{
constexpr int kExitOK = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 64;

// The virtual clock's step, the same as the headless engine's.
constexpr double kFrameStep = 1.0 / 60.0;
constexpr int kDefaultFrames = 120;
constexpr long kMostFrames = 1000000;
constexpr double kMostSpeed = 64.0;
// Frames given to the opening job and the first fill before the clip counts as unreadable. Each
// frame waits for its jobs, so one is enough for either; the rest is a margin.
constexpr int kOpeningFrames = 4;

const char kUsage[] = "usage: video-run --url FILE [--frames N] [--speed S] [--loop] [--seek T@N]...\n"
                      "                 [--audio-out OUT.wav] [--workers N]\n"
                      "       video-run --help\n";

const char kHelp[] =
    "Plays a WebM clip headless, 1/60 s a frame on a virtual clock, and prints what each frame\n"
    "presents.\n"
    "\n"
    "Options:\n"
    "  --url FILE     the clip to play: a WebM file, or an MP4, MOV, M4V or MPEG file played through\n"
    "                 the platform playback (its sound through the audio tap)\n"
    "  --frames N     run N frames (1 to 1000000, default 120)\n"
    "  --speed S      play at speed S (0 to 64, default 1)\n"
    "  --loop         loop the clip\n"
    "  --seek T@N     seek to T seconds at the start of frame N (0 based); may be repeated\n"
    "  --audio-out OUT.wav  write the first audio track's sound, as read each frame, to OUT.wav\n"
    "  --workers N    start the job system with N workers (1 to 128, default 1)\n"
    "  --help         print this text and exit\n"
    "\n"
    "Output (standard output; the log goes to standard error):\n"
    "  frame N: video frame F, time T, hash H, dropped D\n"
    "      F is the index of the clip's frame shown (-1 before the first), T the clip's time in\n"
    "      seconds, H the 64-bit FNV-1a hash of the shown RGBA picture (16 hex digits) and D the\n"
    "      frames skipped by this frame's presentation\n"
    "  end: frames N, presented P, dropped D, audio tracks K\n"
    "      P counts the frames that presented a new picture, D every skipped frame, K the clip's\n"
    "      audio tracks\n"
    "\n"
    "Exit status: 0 played, 1 the file cannot be played (with the reason), 64 bad usage.\n";

const char* const kOptions[] = {"--url",       "--frames",  "--speed", "--loop",
                                "--audio-out", "--workers", "--help",  "--seek"};

struct Seek
{
    double time = 0.0;
    long frame = 0;
};

struct Options
{
    std::string url;
    long frames = kDefaultFrames;
    double speed = 1.0;
    bool loop = false;
    std::vector<Seek> seeks;
    std::string audioOut;
    int workers = 1;
    bool help = false;
};

bool ReadLong(const char* text, long least, long most, long& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < least || parsed > most)
        return false;
    value = parsed;
    return true;
}

bool ReadDouble(const char* text, double least, double most, double& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed < least || parsed > most)
        return false;
    value = parsed;
    return true;
}

// "" when the arguments are good, else the message.
std::string ReadOptions(int argc, char** argv, Options& options)
{
    bool haveUrl = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        const bool valueIsOption = value != nullptr && std::strncmp(value, "--", 2) == 0;
        if (option == "--help")
            options.help = true;
        else if (option == "--loop")
            options.loop = true;
        else if (option == "--url")
        {
            if (value == nullptr || valueIsOption || *value == '\0')
                return "\"--url\" needs a file";
            if (haveUrl)
                return "\"--url\" is given twice";
            options.url = value;
            haveUrl = true;
            ++i;
        }
        else if (option == "--audio-out")
        {
            if (value == nullptr || valueIsOption || *value == '\0')
                return "\"--audio-out\" needs a file";
            options.audioOut = value;
            ++i;
        }
        else if (option == "--frames")
        {
            if (!ReadLong(value, 1, kMostFrames, options.frames))
                return "\"--frames\" needs a number from 1 to " + std::to_string(kMostFrames) + ", not '" +
                       (value != nullptr ? value : "") + "'";
            ++i;
        }
        else if (option == "--speed")
        {
            if (!ReadDouble(value, 0.0, kMostSpeed, options.speed))
                return "\"--speed\" needs a number from 0 to 64, not '" +
                       std::string(value != nullptr ? value : "") + "'";
            ++i;
        }
        else if (option == "--workers")
        {
            long workers = 0;
            if (!ReadLong(value, 1, kJobMaxWorkerThreads, workers))
                return "\"--workers\" needs a number from 1 to " + std::to_string(kJobMaxWorkerThreads) +
                       ", not '" + (value != nullptr ? value : "") + "'";
            options.workers = static_cast<int>(workers);
            ++i;
        }
        else if (option == "--seek")
        {
            const std::string text = value != nullptr ? value : "";
            const size_t at = text.find('@');
            Seek seek;
            if (at == std::string::npos || !ReadDouble(text.substr(0, at).c_str(), 0.0, 1.0e9, seek.time) ||
                !ReadLong(text.substr(at + 1).c_str(), 0, kMostFrames - 1, seek.frame))
                return "\"--seek\" needs T@N (a time of 0 or more seconds at a frame from 0), not '" + text +
                       "'";
            options.seeks.push_back(seek);
            ++i;
        }
        else if (option.rfind("--", 0) == 0)
            return UnknownOptionMessage(option, kOptions);
        else
            return "not an option: '" + option + "'";
    }
    if (!options.help && !haveUrl)
        return "\"--url FILE\" is needed";
    return "";
}

// The clip playback's clock source: the virtual clock.
struct VirtualSource : VideoSourceClock
{
    double now = 0.0;
    double GetCurrentTime() const override { return now; }
};

// The picture the playback presents into, row after row.
struct MemoryTarget : VideoPresentTarget
{
    MemoryTarget(int width, int height)
        : pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0), image{pixels.data(), width,
                                                                                         height, width * 4}
    {
    }
    VideoImage* GetImage() override { return &image; }
    void Upload(bool) override {}

    std::vector<uint8_t> pixels;
    VideoImage image;
};

// Interleaved samples as a 16-bit PCM WAV file. "" when written, else the reason.
std::string WriteWav(const std::string& path, const std::vector<float>& samples, int channels, int rate)
{
    std::vector<uint8_t> bytes;
    auto put = [&bytes](uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    put(36 + dataSize, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2); // PCM
    put(static_cast<uint32_t>(channels), 2);
    put(static_cast<uint32_t>(rate), 4);
    put(static_cast<uint32_t>(rate * channels * 2), 4);
    put(static_cast<uint32_t>(channels * 2), 2);
    put(16, 2);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put(dataSize, 4);
    for (float sample : samples)
    {
        const float clamped = std::isfinite(sample) ? std::max(-1.0f, std::min(1.0f, sample)) : 0.0f;
        const long value = std::lround(clamped * 32767.0f);
        put(static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(value))), 2);
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return std::strerror(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed ? "" : "the file could not be written";
}

uint64_t HashBytes(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

struct Run
{
    VirtualSource source;
    VideoPlaybackMgr manager;
    int64_t droppedThisFrame = 0;

    // One frame on the virtual clock: the manager's update, then the jobs it scheduled finish.
    void Frame(double step)
    {
        manager.WaitForJobs();
        source.now += step;
        manager.Update();
        manager.WaitForJobs();
    }
    static void Dropped(void* userData, int64_t frames)
    {
        static_cast<Run*>(userData)->droppedThisFrame += frames;
    }
};

// What the platform playback reported and how many frames it skipped.
struct PlatformRun
{
    std::string error;
    int64_t droppedThisFrame = 0;
    static void Error(void* owner, const char* message)
    {
        auto* run = static_cast<PlatformRun*>(owner);
        if (run->error.empty())
            run->error = message ? message : "";
    }
    static void Dropped(void* userData, int64_t frames)
    {
        static_cast<PlatformRun*>(userData)->droppedThisFrame += frames;
    }
};

// A clip of the platform's formats, through the playback manager's platform factory.
int PlayPlatform(const Options& options)
{
    VirtualClock clock;
    clock.Install();
    PlatformRun run;
    int status = kExitOK;
    {
        VideoPlaybackMgr manager;
        manager.SetPlatformFactory(&AVFoundationPlaybackFactory::Instance());
        VideoPlayback* playback =
            manager.CreateUrlPlayback(options.url.c_str(), true, &PlatformRun::Error, nullptr, &run);
        if (playback == nullptr)
        {
            std::fprintf(stderr, "video-run: '%s' cannot be played: the platform playback did not open it\n",
                         options.url.c_str());
            clock.Uninstall();
            return kExitFailed;
        }
        const bool withSound = !options.audioOut.empty();
        // Into the first track's provider only; set before the output is configured, which makes the tap.
        if (withSound)
            playback->SetAudioTrack(0, true, true, 0);
        // Opening takes a few updates (the key load's block, then the output's); a margin on top.
        for (int i = 0; i < 4 * kOpeningFrames && playback->GetStatus() == 0 && !playback->IsReady() &&
                        run.error.empty();
             ++i)
            manager.Update();
        if (!playback->IsReady() || playback->GetWidth() <= 0 || playback->GetHeight() <= 0)
        {
            std::fprintf(stderr, "video-run: '%s' cannot be played: %s\n", options.url.c_str(),
                         run.error.empty() ? "it did not become ready" : run.error.c_str());
            manager.Release(playback);
            clock.Uninstall();
            return kExitFailed;
        }
        AudioSampleProvider* provider = withSound ? playback->GetTracks().GetProvider(0) : nullptr;
        if (withSound && (playback->GetAudioTrackCount() < 1 || provider == nullptr ||
                          provider->GetChannelCount() == 0 || provider->GetSampleRate() <= 0))
        {
            std::fprintf(stderr, "video-run: '%s' has no audio track for \"--audio-out\"\n",
                         options.url.c_str());
            manager.Release(playback);
            clock.Uninstall();
            return kExitFailed;
        }
        const int channels = provider != nullptr ? provider->GetChannelCount() : 0;
        const int rate = provider != nullptr ? provider->GetSampleRate() : 0;
        std::vector<float> sound;
        std::vector<float> block;
        playback->SetLooping(options.loop);
        playback->SetSpeed(options.speed);
        playback->SetFrameDroppedCallback(&PlatformRun::Dropped, &run);
        playback->Play();

        MemoryTarget target(playback->GetWidth(), playback->GetHeight());
        int64_t shown = -1;
        long presented = 0;
        int64_t dropped = 0;
        for (long frame = 0; frame < options.frames; ++frame)
        {
            for (const Seek& seek : options.seeks)
                if (seek.frame == frame)
                    playback->SeekToTime(seek.time, nullptr, nullptr);
            run.droppedThisFrame = 0;
            if (frame > 0)
                clock.Advance(kFrameStep);
            manager.Update();
            int64_t index = -1;
            if (playback->Present(target, true, &index))
            {
                shown = index;
                ++presented;
            }
            dropped += run.droppedThisFrame;
            if (provider != nullptr)
            {
                // As the clip playback's run: the frames due by the end of this frame; silence for what
                // the provider lacks.
                const int64_t due =
                    (static_cast<int64_t>(frame) + 1) * rate / 60 - (static_cast<int64_t>(frame) * rate / 60);
                block.assign(static_cast<size_t>(due) * static_cast<size_t>(channels), 0.0f);
                provider->ConsumeSampleFrames(block.data(), block.size());
                sound.insert(sound.end(), block.begin(), block.end());
            }
            std::printf("frame %ld: video frame %lld, time %.6f, hash %016llx, dropped %lld\n", frame,
                        static_cast<long long>(shown), playback->GetCurrentMediaTime(),
                        static_cast<unsigned long long>(HashBytes(target.pixels)),
                        static_cast<long long>(run.droppedThisFrame));
        }
        std::printf("end: frames %ld, presented %ld, dropped %lld, audio tracks %d\n", options.frames,
                    presented, static_cast<long long>(dropped), playback->GetAudioTrackCount());
        std::fflush(stdout);
        if (!run.error.empty())
        {
            std::fprintf(stderr, "video-run: '%s': %s\n", options.url.c_str(), run.error.c_str());
            status = kExitFailed;
        }
        if (withSound)
        {
            const std::string problem = WriteWav(options.audioOut, sound, channels, rate);
            if (!problem.empty())
            {
                std::fprintf(stderr, "video-run: cannot write '%s': %s\n", options.audioOut.c_str(),
                             problem.c_str());
                status = kExitFailed;
            }
        }
        manager.Release(playback);
    }
    clock.Uninstall();
    return status;
}

int Play(const Options& options)
{
    // The reason a file cannot be read is told before the playback tries it.
    struct stat info;
    if (stat(options.url.c_str(), &info) != 0)
    {
        std::fprintf(stderr, "video-run: cannot read '%s': %s\n", options.url.c_str(), std::strerror(errno));
        return kExitFailed;
    }
    if (!S_ISREG(info.st_mode))
    {
        std::fprintf(stderr, "video-run: cannot read '%s': it is not a file\n", options.url.c_str());
        return kExitFailed;
    }
    if (FILE* file = std::fopen(options.url.c_str(), "rb"))
        std::fclose(file);
    else
    {
        std::fprintf(stderr, "video-run: cannot read '%s': %s\n", options.url.c_str(), std::strerror(errno));
        return kExitFailed;
    }

    if (GetVideoMediaTypeOfPath(options.url.c_str()) == kVideoMediaPlatform)
        return PlayPlatform(options);

    Run run;
    run.manager.SetClipTimeSource(&run.source);
    VideoPlayback* playback = run.manager.CreateClipPlayback(options.url.c_str(), "clip", 0, 0, 6, false,
                                                             false, nullptr, nullptr, nullptr);
    if (playback == nullptr)
    {
        std::fprintf(stderr, "video-run: '%s' is not a clip this build can play (a WebM file is needed)\n",
                     options.url.c_str());
        return kExitFailed;
    }
    VideoClipPlayback* clip = static_cast<VideoClipPlayback*>(playback);
    const bool withSound = !options.audioOut.empty();
    // Configured when the opening finishes, so the first decode jobs already fill its provider.
    if (withSound)
        clip->SetAudioTrack(0, true, true, 0);
    for (int i = 0; i < kOpeningFrames && clip->GetStatus() == 0 && !clip->IsReady(); ++i)
        run.Frame(0.0);
    if (clip->GetStatus() != 0 || !clip->IsOpened() || clip->GetWidth() <= 0 || clip->GetHeight() <= 0)
    {
        std::fprintf(stderr, "video-run: '%s' cannot be played: its media did not open (see the log above)\n",
                     options.url.c_str());
        run.manager.Release(playback);
        run.manager.WaitForJobs();
        run.manager.Update();
        run.manager.WaitForJobs();
        return kExitFailed;
    }

    AudioSampleProvider* provider = withSound ? clip->GetTracks().GetProvider(0) : nullptr;
    if (withSound && (clip->GetAudioTrackCount() < 1 || provider == nullptr ||
                      provider->GetChannelCount() == 0 || provider->GetSampleRate() <= 0))
    {
        std::fprintf(stderr, "video-run: '%s' has no audio track for \"--audio-out\"\n", options.url.c_str());
        run.manager.Release(playback);
        run.manager.WaitForJobs();
        run.manager.Update();
        run.manager.WaitForJobs();
        return kExitFailed;
    }
    const int channels = provider != nullptr ? provider->GetChannelCount() : 0;
    const int rate = provider != nullptr ? provider->GetSampleRate() : 0;
    std::vector<float> sound;
    std::vector<float> block;

    clip->SetLooping(options.loop);
    clip->SetSpeed(options.speed);
    clip->SetFrameDroppedCallback(&Run::Dropped, &run);
    clip->Play();

    MemoryTarget target(clip->GetWidth(), clip->GetHeight());
    int64_t shown = -1;
    long presented = 0;
    int64_t dropped = 0;
    for (long frame = 0; frame < options.frames; ++frame)
    {
        for (const Seek& seek : options.seeks)
            if (seek.frame == frame)
                clip->SeekToTime(seek.time, nullptr, nullptr);
        run.droppedThisFrame = 0;
        run.Frame(frame > 0 ? kFrameStep : 0.0);
        int64_t index = -1;
        if (clip->Present(target, true, &index))
        {
            shown = index;
            ++presented;
        }
        dropped += run.droppedThisFrame;
        if (provider != nullptr)
        {
            // The sample frames due by the end of this frame, counted from the start so no rounding
            // accumulates; what the provider lacks is silence.
            const int64_t due =
                (static_cast<int64_t>(frame) + 1) * rate / 60 - (static_cast<int64_t>(frame) * rate / 60);
            block.assign(static_cast<size_t>(due) * static_cast<size_t>(channels), 0.0f);
            provider->ConsumeSampleFrames(block.data(), block.size());
            sound.insert(sound.end(), block.begin(), block.end());
        }
        std::printf("frame %ld: video frame %lld, time %.6f, hash %016llx, dropped %lld\n", frame,
                    static_cast<long long>(shown), clip->GetCurrentMediaTime(),
                    static_cast<unsigned long long>(HashBytes(target.pixels)),
                    static_cast<long long>(run.droppedThisFrame));
    }
    std::printf("end: frames %ld, presented %ld, dropped %lld, audio tracks %d\n", options.frames, presented,
                static_cast<long long>(dropped), clip->GetAudioTrackCount());
    std::fflush(stdout);
    int status = kExitOK;
    if (withSound)
    {
        const std::string problem = WriteWav(options.audioOut, sound, channels, rate);
        if (!problem.empty())
        {
            std::fprintf(stderr, "video-run: cannot write '%s': %s\n", options.audioOut.c_str(),
                         problem.c_str());
            status = kExitFailed;
        }
    }

    run.manager.Release(playback);
    run.manager.WaitForJobs();
    run.manager.Update();
    run.manager.WaitForJobs();
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    // Standard output carries the run; the module's log goes beside the tool's own messages.
    SetConsoleStream(ConsoleStream::kStandardError);
    Options options;
    const std::string problem = ReadOptions(argc, argv, options);
    if (!problem.empty())
    {
        std::fprintf(stderr, "video-run: %s\n%s", problem.c_str(), kUsage);
        return kExitUsage;
    }
    if (options.help)
    {
        std::fputs(kUsage, stdout);
        std::fputs("\n", stdout);
        std::fputs(kHelp, stdout);
        return kExitOK;
    }
    for (const Seek& seek : options.seeks)
        if (seek.frame >= options.frames)
        {
            std::fprintf(stderr, "video-run: the seek at frame %ld is past the run's %ld frames\n%s",
                         seek.frame, options.frames, kUsage);
            return kExitUsage;
        }

    JobSystemCreateWithWorkers(options.workers);
    const int status = Play(options);
    JobSystemDestroy();
    return status;
}
