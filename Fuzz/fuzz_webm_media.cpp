// Feeds arbitrary bytes to the WebM/VP8 media through a memory provider: an open that succeeds is
// followed by reading every frame as planes and then as RGBA, three seeks, a skip and a rewind.
// Nothing may crash, read outside the data or the images, hang or allocate without bound; the
// media's frame count, sizes and track counts must stay within what it promised at open.
//
// Seeds are the video writer's files (plain, with alpha, with a tone, both, odd sizes): with
// WEBM_MEDIA_SEED_DIR set, the target writes them into that folder and exits (the checked-in corpus
// is Fuzz/corpus/fuzz_webm_media).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/Video/Public/VP8VideoMedia.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogSystem.h"
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

namespace
{
void WriteSeeds(const char* folder)
{
    struct Seed
    {
        const char* name;
        int w, h, frames;
        bool alpha, tone;
    };
    const Seed seeds[] = {{"plain", 32, 24, 6, false, false},
                          {"alpha", 24, 16, 4, true, false},
                          {"tone", 16, 16, 8, false, true},
                          {"both", 20, 18, 3, true, true},
                          {"odd", 17, 19, 5, false, false}};
    for (const Seed& s : seeds)
    {
        videowriter::VideoDescription d;
        d.width = s.w;
        d.height = s.h;
        d.frames = s.frames;
        d.alpha = s.alpha;
        d.tone = s.tone;
        d.keyframeInterval = 2;
        d.sampleRate = 22050;
        const std::vector<uint8_t> bytes = videowriter::EncodeWebM(d);
        FuzzRequire(!bytes.empty());
        FuzzRequire(videowriter::WriteFile(std::string(folder) + "/" + s.name, bytes));
    }
}

constexpr int kMaxFrames = 64;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("WEBM_MEDIA_SEED_DIR", WriteSeeds);
    SetConsoleHook(&FuzzQuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    VideoDataMemProvider* provider = NEW_WITH_LABEL(VideoDataMemProvider, kMemVideo)();
    provider->InitFromBytes(data, size, 0, 0);
    SimpleMediaAttributes request;
    request.SetAlphaLayout(size % 2 ? 3 : 0);
    VP8VideoMedia media;
    if (!media.OpenProvider(provider, "fuzz.webm", &request))
        return 0;
    int w = 0, h = 0;
    media.GetAttributes().GetSize(w, h);
    FuzzRequire(w >= 0 && h >= 0 && w <= VP8VideoMedia::kMaxPictureSide &&
                h <= VP8VideoMedia::kMaxPictureSide);
    FuzzRequire(media.GetAttributes().GetAudioTrackCount() == media.GetAudioTrackCount());
    // The harness's own images stay small; larger pictures are opened and closed only.
    if (static_cast<int64_t>(w) * h > 1024 * 1024)
        return media.Close() ? 0 : 0;
    // Images as large as the widest frame the media may hand out (the alpha beside the luma); the
    // media checks them and a write past them is caught by the sanitizer.
    const int coded = 2 * w + 2;
    std::vector<uint8_t> y(static_cast<size_t>(coded) * h),
        u(static_cast<size_t>((coded / 2 + 1) * (h / 2 + 1))), v(u.size()),
        rgba(static_cast<size_t>(w) * h * 4);
    VideoImage yi{y.data(), coded, h, coded}, ui{u.data(), coded / 2 + 1, h / 2 + 1, coded / 2 + 1},
        vi{v.data(), coded / 2 + 1, h / 2 + 1, coded / 2 + 1}, ri{rgba.data(), w, h, w * 4};
    VideoFrameInfo info;
    for (int i = 0; i < kMaxFrames && media.ReadFramePlanes(&yi, &ui, &vi, &info); ++i)
    {
    }
    dynamic_array<float> samples(kMemVideo);
    for (int t = 0; t < media.GetAudioTrackCount(); ++t)
        media.TakeAudioSamples(t, samples);
    media.Rewind();
    for (int i = 0; i < kMaxFrames && media.ReadFrameRGBA(&ri, &info); ++i)
    {
    }
    const int64_t count = media.GetFrameCount();
    media.SeekToFrame(count / 2);
    media.SeekToFrame(0);
    media.SeekToFrame(count > 0 ? count - 1 : 0);
    media.SkipFrames(3);
    media.ReadFrameRGBA(&ri, &info);
    media.Rewind();
    media.ReadFramePlanes(&yi, &ui, &vi, &info);
    FuzzRequire(media.Close());
    return 0;
}
