// The platform playback's frames against the libraries it stands on, over a 1280 x 720, 30-frame
// H.264 MP4 of the video writer (one keyframe, on disk): BM_H264Frames720p/Engine plays the clip
// looping on a virtual clock moved 1/30 s a frame and pulls each frame through the media loader's
// output into a render texture (the texture cache and the flip pass on the OpenGL ES device) against
// /Libavcodec (libavformat's packets, avcodec_send_packet/avcodec_receive_frame on one thread,
// sws_scale to RGBA with the layer's flags and a glTexImage2D upload by hand, rewinding at the end).
// Both run on the same OpenGL ES 3.0 device (llvmpipe on two threads); each iteration is one frame.
// Where the engine's time goes (perf over the Engine case, every thread): 57% is llvmpipe's
// compiled shader code on its two threads, the flip pass drawing each frame into the render
// texture (the loader's blitter presents through a draw; the reference only uploads), 20% the
// colour conversion (libswscale, in both cases), 6% decoding, 5% the rasteriser's set-up, 4% the
// engine's own code. Measured 2.72 ms a frame against 1.68 ms (1.62x wall, 1.36x on the main
// thread's CPU): the draw the blitter's rule adds is the remainder past the 1.15x goal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "Benchmarks/BenchDescribedShader.h"
#include "Modules/Video/Public/VideoDecodeMaterial.h"
#include "Modules/Video/Public/VideoMediaOutput.h"
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/AVFoundationVideoPlayback.h"
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/TextureCache.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

namespace
{
constexpr int kWidth = 1280, kHeight = 720, kFrames = 30;

const std::string& ClipPath()
{
    static const std::string path = []
    {
        videowriter::VideoDescription d;
        d.width = kWidth;
        d.height = kHeight;
        d.frames = kFrames;
        d.keyframeInterval = kFrames;
        const std::vector<uint8_t> bytes = videowriter::EncodeVideo(d, videowriter::VideoContainer::kMp4);
        const char* folder = std::getenv("TMPDIR");
        const std::string out = std::string(folder != nullptr ? folder : "/tmp") + "/bench_media_loader.mp4";
        return !bytes.empty() && videowriter::WriteFile(out, bytes) ? out : std::string();
    }();
    return path;
}

// The device, the classes and the decode material, made once.
GfxDeviceGLES* Device()
{
    static GfxDeviceGLES* device = []() -> GfxDeviceGLES*
    {
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        InitializeRuntimeStatics();
        if (!InitializeEngineClassList())
            return nullptr;
        BuildBuiltinParamNameMaps();
        auto* made = new GfxDeviceGLES();
        if (!made->Init(kGLContextLevelES30, 64, 64))
            return nullptr;
        SetGfxDevice(made);
        SetRealGfxDevice(made);
        made->BeginFrame();
        Shader* shader = BenchLoadDescribedShader(std::string(SAMPLE_SHADERS) + "/video-decode.json");
        auto* mapper = static_cast<ScriptMapper*>(ProduceObjectFromType(
            nullptr, ScriptMapper::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        if (shader == nullptr || mapper == nullptr)
            return nullptr;
        SetManagerInContext(kManagerScriptMapper, mapper);
        NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader), core::string(shader->GetName()));
        NameToObjectMapRebuild(mapper->GetShaders());
        return GetVideoDecodeMaterial() != nullptr ? made : nullptr;
    }();
    return device;
}

struct RenderTarget : VideoPresentTarget
{
    RenderTexture* texture = nullptr;
    VideoImage* GetImage() override { return nullptr; }
    void Upload(bool) override {}
    RenderTexture* GetRenderTexture() override { return texture; }
};

void BM_H264Frames720p_Engine(benchmark::State& state)
{
    if (ClipPath().empty() || Device() == nullptr)
    {
        state.SkipWithError("no clip or no OpenGL ES 3.0 device with the decode material");
        return;
    }
    VirtualClock clock;
    clock.Install();
    NSRunLoop::Main().SetVirtualClock(&clock);
    VideoPlayback* playback = AVFoundationPlaybackFactory::Instance().CreatePlayback(
        ClipPath().c_str(), 0, 0, 0, true, false, nullptr, nullptr, nullptr);
    for (int i = 0; i < 8 && playback != nullptr && !playback->IsReady(); ++i)
        playback->Update();
    RenderTexture* texture = static_cast<RenderTexture*>(
        ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    RenderTextureDescriptor desc;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.depthFormat = kDepthFormatNone;
    texture->SetDescriptor(desc);
    if (playback == nullptr || !playback->IsReady() || !texture->Create() || !playback->PresentsIntoRenderTexture())
        state.SkipWithError("the clip does not play into a render texture");
    else
    {
        RenderTarget target;
        target.texture = texture;
        playback->SetLooping(true);
        playback->Play();
        // Half a frame in, so each step lands inside a frame rather than on its edge.
        clock.Advance(0.5 / kFrames);
        int64_t missed = 0;
        for (auto _ : state)
        {
            clock.Advance(1.0 / kFrames);
            playback->Update();
            NSRunLoop::Main().RunOnce();
            if (!playback->Present(target, true, nullptr))
                ++missed;
        }
        Device()->Api().GL().glFinish();
        // A loop costs a frame here (the player's seek back to the start completes on the run loop's
        // next turn); items count the frames presented.
        state.counters["missed"] = double(missed);
        if (missed > state.iterations() / 10)
            state.SkipWithError("frames were not presented");
        state.SetItemsProcessed(state.iterations() - missed);
    }
    if (playback != nullptr)
        DeleteWithLabel(playback, kMemVideo);
    FinishTextureCacheReleases();
    DestroyObjectImmediately(texture);
    NSRunLoop::Main().SetVirtualClock(nullptr);
    clock.Uninstall();
}

void BM_H264Frames720p_Libavcodec(benchmark::State& state)
{
    if (ClipPath().empty() || Device() == nullptr)
    {
        state.SkipWithError("no clip or no OpenGL ES 3.0 device");
        return;
    }
    const GLEntryPoints& gl = Device()->Api().GL();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, ClipPath().c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0)
    {
        state.SkipWithError("libavformat does not open the clip");
        return;
    }
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = stream >= 0 ? avcodec_find_decoder(format->streams[stream]->codecpar->codec_id) : nullptr;
    AVCodecContext* decoder = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder == nullptr || avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) < 0)
    {
        state.SkipWithError("no decoder");
        avformat_close_input(&format);
        return;
    }
    decoder->thread_count = 1;
    if (avcodec_open2(decoder, codec, nullptr) < 0)
    {
        state.SkipWithError("the decoder does not open");
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
        return;
    }
    SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_RGBA,
                                     SWS_BILINEAR | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The next decoded frame, rewinding at the end.
    auto next = [&]() -> bool
    {
        for (int guard = 0; guard < 4 * kFrames; ++guard)
        {
            const int got = avcodec_receive_frame(decoder, frame);
            if (got == 0)
                return true;
            if (got == AVERROR_EOF)
            {
                avcodec_flush_buffers(decoder);
                av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD);
                continue;
            }
            if (av_read_frame(format, packet) < 0)
            {
                avcodec_send_packet(decoder, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
        }
        return false;
    };
    int64_t missed = 0;
    for (auto _ : state)
    {
        if (!next())
        {
            ++missed;
            continue;
        }
        uint8_t* dst[1] = {rgba.data()};
        const int dstStride[1] = {kWidth * 4};
        sws_scale(sws, frame->data, frame->linesize, 0, kHeight, dst, dstStride);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        gl.glFlush();
    }
    gl.glFinish();
    if (missed > 0)
        state.SkipWithError("a frame did not decode");
    state.SetItemsProcessed(state.iterations());
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glDeleteTextures(1, &name);
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(sws);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
}
} // namespace

BENCHMARK(BM_H264Frames720p_Engine)->Name("BM_H264Frames720p/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_H264Frames720p_Libavcodec)->Name("BM_H264Frames720p/Libavcodec")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
