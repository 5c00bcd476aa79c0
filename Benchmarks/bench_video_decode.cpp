// The WebM/VP8 media against the libraries it stands on, over a 1280 x 720, 30-frame file of the
// video writer held in memory: BM_Vp8Frames720p/Engine reads every frame as planes through
// ReadFramePlanes (a rewind between passes) against /Libvpx (the frames found once by libwebm's
// parser, then vpx_codec_decode and flipped plane copies by hand); BM_YuvToRgba720p/Engine is the
// CPU conversion of one decoded frame against /Swscale (libswscale's 4:2:0 to RGBA, same size).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <webm/buffer_reader.h>
#include <webm/callback.h>
#include <webm/webm_parser.h>

// The FFmpeg headers have no C++ linkage guards of their own, so without this block the sws_ calls
// would be looked up under mangled names and fail to link.
extern "C"
{
#include <libswscale/swscale.h>
}

#include "Modules/Video/Public/VP8VideoMedia.h"
#include "Modules/Video/Public/VideoYuvConversion.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

namespace
{
// Both sizes must stay even, because the 4:2:0 chroma planes are sized with kWidth / 2 and kHeight
// / 2.
constexpr int kWidth = 1280, kHeight = 720, kFrames = 30;

// The clip is encoded on the first call and kept for the program, so every case reads identical
// bytes and pointers into the vector stay valid.
const std::vector<uint8_t>& File()
{
    static const std::vector<uint8_t> file = []
    {
        videowriter::VideoDescription d;
        d.width = kWidth;
        d.height = kHeight;
        d.frames = kFrames;
        d.keyframeInterval = 30;
        return videowriter::EncodeWebM(d);
    }();
    return file;
}

// Tightly packed 4:2:0 planes: 921600 bytes of luma and 230400 for each chroma plane, with no
// padding between rows.
struct Planes
{
    std::vector<uint8_t> y, u, v;
    Planes() : y(kWidth * kHeight), u(kWidth * kHeight / 4), v(kWidth * kHeight / 4) {}
};

void BM_Vp8Frames720p_Engine(benchmark::State& state)
{
    VP8VideoMedia media;
    VideoDataMemProvider* provider = NEW_WITH_LABEL(VideoDataMemProvider, kMemVideo)();
    provider->InitFromBytes(File().data(), File().size(), 0, 0);
    if (!media.OpenProvider(provider, "bench.webm", nullptr))
    {
        state.SkipWithError("the media does not open");
        return;
    }
    Planes p;
    // These are views into p's vectors, which must outlive them and not be resized. Each chroma
    // row is 640 bytes, over 360 rows.
    VideoImage y{p.y.data(), kWidth, kHeight, kWidth}, u{p.u.data(), kWidth / 2, kHeight / 2, kWidth / 2},
        v{p.v.data(), kWidth / 2, kHeight / 2, kWidth / 2};
    for (auto _ : state)
    {
        // The previous pass left the media at its end, so without the rewind a second pass would
        // find no frames and fail the count below.
        media.Rewind();
        int frames = 0;
        // The loop ends on the first false, whether the clip is over or a read failed; only the
        // comparison with kFrames tells the two apart.
        while (media.ReadFramePlanes(&y, &u, &v, nullptr))
            ++frames;
        if (frames != kFrames)
            state.SkipWithError("a frame did not decode");
        benchmark::DoNotOptimize(p.y.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The video frames' bytes as libwebm's parser finds them.
struct FrameCollector : webm::Callback
{
    std::vector<std::vector<uint8_t>> frames;
    webm::Status OnFrame(const webm::FrameMetadata&, webm::Reader* reader, std::uint64_t* remaining) override
    {
        std::vector<uint8_t> frame(static_cast<size_t>(*remaining));
        size_t at = 0;
        // A read may deliver less than was asked, so each one continues at the offset reached:
        // 1000 bytes arriving as 600 and 400 are written at 0 and 600. Lowering *remaining also
        // tells the parser how much of the frame was consumed.
        while (*remaining > 0)
        {
            std::uint64_t got = 0;
            const webm::Status s = reader->Read(static_cast<size_t>(*remaining), frame.data() + at, &got);
            at += static_cast<size_t>(got);
            *remaining -= got;
            // A partial read only means another turn of the loop. Any other failure goes back to
            // the parser, and the incomplete frame is not stored.
            if (!s.completed_ok() && s.code != webm::Status::kOkPartial)
                return s;
        }
        frames.push_back(std::move(frame));
        return webm::Status(webm::Status::kOkCompleted);
    }
};

void BM_Vp8Frames720p_Libvpx(benchmark::State& state)
{
    FrameCollector collector;
    webm::BufferReader reader(File());
    webm::WebmParser parser;
    parser.Feed(&collector, &reader);
    vpx_codec_ctx_t ctx;
    // One decoding thread, then the frame size.
    vpx_codec_dec_cfg_t cfg{1, kWidth, kHeight};
    vpx_codec_dec_init(&ctx, vpx_codec_vp8_dx(), &cfg, 0);
    Planes p;
    for (auto _ : state)
    {
        int frames = 0;
        // The order matters, since VP8 inter frames build on earlier ones. The same context serves
        // every pass: the stream starts with a keyframe, which needs nothing from the pass before.
        for (const std::vector<uint8_t>& f : collector.frames)
        {
            vpx_codec_decode(&ctx, f.data(), static_cast<unsigned>(f.size()), nullptr, 0);
            // The iterator must start at null after each decode call. One query is enough, as a
            // VP8 packet yields at most one shown image.
            vpx_codec_iter_t it = nullptr;
            if (const vpx_image_t* img = vpx_codec_get_frame(&ctx, &it))
            {
                // Rows are copied singly because libvpx's stride may exceed the width, and because
                // the order is reversed: row 0 lands in row 719.
                for (int r = 0; r < kHeight; ++r)
                    std::memcpy(&p.y[static_cast<size_t>(kHeight - 1 - r) * kWidth],
                                img->planes[0] + r * img->stride[0], kWidth);
                for (int r = 0; r < kHeight / 2; ++r)
                {
                    // The product is taken before the halving: row 0 goes to 359 * 1280 / 2 =
                    // 229760, the start of the last 640-byte row.
                    std::memcpy(&p.u[static_cast<size_t>(kHeight / 2 - 1 - r) * kWidth / 2],
                                img->planes[1] + r * img->stride[1], kWidth / 2);
                    std::memcpy(&p.v[static_cast<size_t>(kHeight / 2 - 1 - r) * kWidth / 2],
                                img->planes[2] + r * img->stride[2], kWidth / 2);
                }
                ++frames;
            }
        }
        if (frames != kFrames)
            state.SkipWithError("a frame did not decode");
        benchmark::DoNotOptimize(p.y.data());
    }
    vpx_codec_destroy(&ctx);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// One decoded frame's planes for the conversions.
const Planes& Frame()
{
    // Decoded once, so both conversions work on the same first frame and no decoding falls inside
    // their timed loops after this call.
    static const Planes planes = []
    {
        Planes p;
        VP8VideoMedia media;
        VideoDataMemProvider* provider = NEW_WITH_LABEL(VideoDataMemProvider, kMemVideo)();
        provider->InitFromBytes(File().data(), File().size(), 0, 0);
        if (media.OpenProvider(provider, "bench.webm", nullptr))
        {
            VideoImage y{p.y.data(), kWidth, kHeight, kWidth},
                u{p.u.data(), kWidth / 2, kHeight / 2, kWidth / 2},
                v{p.v.data(), kWidth / 2, kHeight / 2, kWidth / 2};
            media.ReadFramePlanes(&y, &u, &v, nullptr);
        }
        return p;
    }();
    return planes;
}

void BM_YuvToRgba720p_Engine(benchmark::State& state)
{
    const Planes& p = Frame();
    std::vector<uint8_t> rgba(kWidth * kHeight * 4);
    VideoYuvFrame f;
    f.y = p.y.data();
    f.u = p.u.data();
    f.v = p.v.data();
    f.yStride = kWidth;
    f.uStride = f.vStride = kWidth / 2;
    f.width = kWidth;
    f.height = kHeight;
    for (auto _ : state)
    {
        ConvertYuvToRgba(f, rgba.data(), kWidth * 4);
        benchmark::DoNotOptimize(rgba.data());
    }
    // Throughput counts the RGBA output, 3686400 bytes a frame, not the 1382400 bytes of planes
    // read.
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

void BM_YuvToRgba720p_Swscale(benchmark::State& state)
{
    const Planes& p = Frame();
    std::vector<uint8_t> rgba(kWidth * kHeight * 4);
    // Created outside the loop so that its set-up is not timed. Source and destination sizes
    // match, so only the chroma needs upsampling, which SWS_POINT does by nearest sample.
    SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_RGBA,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    const uint8_t* src[3] = {p.y.data(), p.u.data(), p.v.data()};
    const int srcStride[3] = {kWidth, kWidth / 2, kWidth / 2};
    uint8_t* dst[1] = {rgba.data()};
    const int dstStride[1] = {kWidth * 4};
    for (auto _ : state)
    {
        // The slice starts at row 0 and spans kHeight rows, so one call converts the whole frame.
        sws_scale(sws, src, srcStride, 0, kHeight, dst, dstStride);
        benchmark::DoNotOptimize(rgba.data());
    }
    sws_freeContext(sws);
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}
} // namespace

// The part before the slash is shared by both sides of a comparison, so one --benchmark_filter
// pattern selects the pair.
BENCHMARK(BM_Vp8Frames720p_Engine)->Name("BM_Vp8Frames720p/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vp8Frames720p_Libvpx)->Name("BM_Vp8Frames720p/Libvpx")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YuvToRgba720p_Engine)->Name("BM_YuvToRgba720p/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_YuvToRgba720p_Swscale)->Name("BM_YuvToRgba720p/Swscale")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
