// Feeds arbitrary bytes to the media playback layer as a clip served through an asset's resource
// loader (a custom scheme, answered from the bytes): the keys are loaded, an item and a player made,
// and when the item is ready its audio tracks are tapped and ten pictures are pulled through a BGRA
// video output while the virtual engine clock moves on, then a seek with tolerances and a rate
// change, and five more pictures. Nothing may crash, read outside the data, hang or allocate without
// bound; every picture must be BGRA of the size it says, within the layer's limit, and a tap never
// gets more frames than it was asked for.
//
// Seeds are the video writer's MP4 and MOV files (with and without a tone, odd sizes): with
// MEDIA_LOADER_SEED_DIR set, the target writes them into that folder and exits (the checked-in
// corpus is Fuzz/corpus/fuzz_media_loader).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "PlatformDependent/Linux/AVFoundation/AVFoundation.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

namespace
{
void WriteSeeds(const char* folder)
{
    struct Seed
    {
        const char* name;
        int w, h, frames;
        bool tone;
        videowriter::VideoContainer container;
    };
    const Seed seeds[] = {{"mp4-plain", 32, 24, 6, false, videowriter::VideoContainer::kMp4},
                          {"mp4-tone", 16, 16, 8, true, videowriter::VideoContainer::kMp4},
                          {"mp4-odd", 34, 18, 5, false, videowriter::VideoContainer::kMp4},
                          {"mov-alpha", 24, 16, 4, false, videowriter::VideoContainer::kMovAlpha},
                          {"mov-alpha-tone", 16, 16, 3, true, videowriter::VideoContainer::kMovAlpha}};
    for (const Seed& s : seeds)
    {
        videowriter::VideoDescription d;
        d.width = s.w;
        d.height = s.h;
        d.frames = s.frames;
        d.tone = s.tone;
        d.keyframeInterval = 2;
        d.sampleRate = 22050;
        const std::vector<uint8_t> bytes = videowriter::EncodeVideo(d, s.container);
        FuzzRequire(!bytes.empty());
        FuzzRequire(videowriter::WriteFile(std::string(folder) + "/" + s.name, bytes));
    }
}

// Answers every request at once from the input.
class BytesDelegate final : public AVAssetResourceLoaderDelegate
{
public:
    BytesDelegate(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool ShouldWaitForLoadingOfRequestedResource(
        AVAssetResourceLoader&, const std::shared_ptr<AVAssetResourceLoadingRequest>& request) override
    {
        if (auto* information = request->ContentInformationRequest())
        {
            information->contentLength = static_cast<int64_t>(m_Size);
            information->byteRangeAccessSupported = true;
        }
        auto* data = request->DataRequest();
        const int64_t offset = data->RequestedOffset();
        const int64_t end = std::min<int64_t>(offset + data->RequestedLength(), static_cast<int64_t>(m_Size));
        if (offset >= 0 && offset < end)
            data->RespondWithData(m_Data + offset, static_cast<size_t>(end - offset));
        request->FinishLoading();
        return true;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
};

VirtualClock* g_Clock = nullptr;
volatile float g_SampleSum = 0;

void TapProcess(MTAudioProcessingTapRef tap, int64_t frames, uint32_t, AudioBufferList* list,
                int64_t* framesOut, uint32_t* flagsOut)
{
    CMTimeRange range;
    int64_t got = 0;
    uint32_t flags = 0;
    *framesOut = 0;
    *flagsOut = 0;
    if (MTAudioProcessingTapGetSourceAudio(tap, frames, list, &flags, &range, &got) != 0)
        return;
    FuzzRequire(got >= 0 && got <= frames);
    for (AudioBuffer& buffer : list->buffers)
    {
        FuzzRequire(static_cast<int64_t>(buffer.dataByteSize / sizeof(float)) >= got);
        // Every sample given is readable (the sanitizer checks each load).
        float sum = 0;
        for (int64_t i = 0; i < got; ++i)
            sum += buffer.data[i];
        g_SampleSum = g_SampleSum + sum;
    }
    *framesOut = got;
}

void Pull(AVPlayer& player, AVPlayerItemVideoOutput& output)
{
    CMTime shown = kCMTimeInvalid;
    std::shared_ptr<AVPixelBuffer> buffer = output.CopyPixelBufferForItemTime(player.CurrentTime(), &shown);
    if (!buffer)
        return;
    FuzzRequire(buffer->pixelFormat == FourCC("BGRA"));
    FuzzRequire(buffer->width > 0 && buffer->height > 0 && buffer->width <= kMediaMaxPictureSide &&
                buffer->height <= kMediaMaxPictureSide);
    FuzzRequire(buffer->bytes.size() == static_cast<size_t>(buffer->width) * buffer->height * 4);
    FuzzRequire(CMTimeIsValid(shown));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("MEDIA_LOADER_SEED_DIR", WriteSeeds);
    SetConsoleHook(&FuzzQuietConsole);
    // The layer answers in place on a virtual engine clock: no threads, the same result every run.
    g_Clock = new VirtualClock();
    g_Clock->Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    BytesDelegate delegate(data, size);
    {
        auto asset = AVURLAsset::URLAssetWithURL(NSURL::URLWithString("fuzz://clip"), true);
        asset->ResourceLoader().SetDelegate(&delegate);
        asset->LoadValuesAsynchronouslyForKeys({"tracks", "duration", "playable"}, nullptr);
        auto item = AVPlayerItem::PlayerItemWithAsset(asset);
        auto player = AVPlayer::PlayerWithPlayerItem(item);
        if (item->Status() == AVPlayerItemStatusReadyToPlay)
        {
            auto output = AVPlayerItemVideoOutput::WithPixelBufferAttributes({});
            item->AddOutput(output);
            auto mix = std::make_shared<AVAudioMix>();
            for (const AVPlayerItemTrack& track : item->Tracks())
            {
                if (track.assetTrack.mediaType != kAVMediaTypeAudio)
                    continue;
                MTAudioProcessingTapCallbacks callbacks;
                callbacks.process = &TapProcess;
                MTAudioProcessingTapRef tap = nullptr;
                FuzzRequire(MTAudioProcessingTapCreate(callbacks, 0, &tap) == 0);
                AVAudioMixInputParameters parameters;
                parameters.trackID = track.assetTrack.trackID;
                parameters.SetAudioTapProcessor(tap);
                MTAudioProcessingTapRelease(tap);
                mix->inputParameters.push_back(parameters);
            }
            item->SetAudioMix(mix);
            player->SetActionAtItemEnd(size % 2 ? AVPlayerActionAtItemEndPause : AVPlayerActionAtItemEndNone);
            player->Play();
            for (int i = 0; i < 10; ++i)
            {
                Pull(*player, *output);
                g_Clock->Advance(1.0 / 30.0);
            }
            const CMTime duration = item->Duration();
            player->SeekToTime(CMTimeMultiplyByFloat64(duration, 0.5), CMTimeMakeWithSeconds(0.25, 600),
                               kCMTimeZero, nullptr);
            player->SetRate(size % 3 ? -1.5f : 2.0f);
            for (int i = 0; i < 5; ++i)
            {
                Pull(*player, *output);
                g_Clock->Advance(1.0 / 30.0);
            }
            player->StepByCount(-3);
            Pull(*player, *output);
        }
        player->ReplaceCurrentItemWithPlayerItem(nullptr);
        asset->ResourceLoader().SetDelegate(nullptr);
    }
    // Seek completions queued on the main run loop.
    while (NSRunLoop::Main().RunOnce())
    {
    }
    return 0;
}
