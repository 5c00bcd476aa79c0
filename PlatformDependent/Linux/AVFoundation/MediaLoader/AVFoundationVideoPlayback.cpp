/*
 * Forwards playback calls to one media loader per playback and copies or blits the loader's
 * pictures into the player's target. The constructor builds the shared record, then the loader,
 * then hooks up the callbacks and opens the source. Update drains the loader's queue, and that is
 * when queued errors, loop points and seek completions come back through the static trampolines to
 * the engine. Presenting reads the loader's current time, takes the picture for it and reports its
 * frame number. Times, sizes and rates are read from the loader on each call, so they stay at its
 * defaults until the tracks are loaded.
 */
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/AVFoundationVideoPlayback.h"

#include <cmath>
#include <cstring>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Video/Public/VideoDecodeMaterial.h"
#include "Modules/Video/Public/VideoMediaOpen.h"
#include "Modules/Video/Public/VideoMediaOutput.h"
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/TextureCache.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"

AVFoundationVideoPlayback::AVFoundationVideoPlayback(const char* path, uint32_t offset, uint32_t size,
                                                     bool splitAlpha, VideoErrorCallback error,
                                                     VideoLoopPointCallback reachedEnd, void* target)
    : m_Error(error), m_ReachedEnd(reachedEnd), m_Target(target)
{
    // The record comes first because the loader's constructor takes a pointer to it.
    m_Priv = NEW_WITH_LABEL(PlayerPriv, kMemVideo)();
    m_Priv->playback = this;
    m_Priv->loader = NEW_WITH_LABEL(AVFoundationMediaLoader, kMemVideo)(m_Priv, splitAlpha);
    // Cleared below for a URL. Split alpha is applied only while this flag is set, so a URL clip
    // is shown whole even if splitAlpha was passed.
    m_Priv->isArchiveClip = true;
    AVFoundationMediaLoader& loader = *m_Priv->loader;
    // The callbacks are in place before the open, so an error raised while opening has somewhere
    // to go. There is no ready callback: readiness is polled through IsReady.
    loader.SetErrorCallback(&ErrorTrampoline, this);
    loader.SetReadyCallback(nullptr, nullptr);
    loader.SetReachedEndCallback(&EndTrampoline, this);
    // A loader that already carries an error status after construction is not opened and keeps
    // that status for GetStatus.
    if (loader.GetStatus() == 0)
    {
        const core::string text(path ? path : "");
        if (offset == 0 && size == 0)
        {
            m_Priv->isArchiveClip = false;
            loader.OpenWithURL(text);
        }
        else
            loader.OpenWithFile(text, offset, size);
    }
}

AVFoundationVideoPlayback::~AVFoundationVideoPlayback()
{
    if (m_Priv)
    {
        // No callback reaches this playback from here on.
        m_Priv->loader->StopOutput();
        // Its cache stays until the frames still in flight are released.
        if (m_Priv->blitter)
            DeleteWithLabel(m_Priv->blitter, kMemVideo);
        // The record is deleted after the loader, which was built with a pointer to it.
        DeleteWithLabel(m_Priv->loader, kMemVideo);
        DeleteWithLabel(m_Priv, kMemVideo);
        m_Priv = nullptr;
    }
}

void AVFoundationVideoPlayback::ErrorTrampoline(void* target, const core::string& message)
{
    auto* self = static_cast<AVFoundationVideoPlayback*>(target);
    // The text passed on points into message, so a receiver that wants to keep it must copy it.
    if (self->m_Error)
        self->m_Error(self->m_Target, message.c_str());
}

void AVFoundationVideoPlayback::EndTrampoline(void* target)
{
    auto* self = static_cast<AVFoundationVideoPlayback*>(target);
    if (self->m_ReachedEnd)
        self->m_ReachedEnd(self->m_Target);
}

void AVFoundationVideoPlayback::SeekTrampoline(void* target)
{
    auto* self = static_cast<AVFoundationVideoPlayback*>(target);
    // The clock learns of the completed seek before the user's callback runs, so a callback that
    // looks at the clock finds it already told.
    self->m_Clock.SeekCompleted(self->m_SeekTarget);
    if (self->m_SeekCallback)
        self->m_SeekCallback(self->m_SeekUserData, self);
}

bool AVFoundationVideoPlayback::IsPlaying() const
{
    return GetLoader().IsPlaying();
}

bool AVFoundationVideoPlayback::CanStep() const
{
    return GetLoader().CanStep();
}

bool AVFoundationVideoPlayback::IsLooping() const
{
    return GetLoader().GetLoop();
}

void AVFoundationVideoPlayback::SetLooping(bool looping)
{
    GetLoader().SetLoop(looping);
}

int AVFoundationVideoPlayback::GetWidth() const
{
    return static_cast<int>(GetLoader().GetWidth());
}

int AVFoundationVideoPlayback::GetHeight() const
{
    return static_cast<int>(GetLoader().GetHeight());
}

float AVFoundationVideoPlayback::GetFrameRate() const
{
    return static_cast<float>(GetLoader().GetFrameRate());
}

float AVFoundationVideoPlayback::GetDuration() const
{
    return static_cast<float>(GetLoader().GetDuration());
}

int64_t AVFoundationVideoPlayback::GetFrameCount() const
{
    return FrameCountFor(GetDuration(), GetFrameRate());
}

int64_t AVFoundationVideoPlayback::FrameCountFor(float duration, float frameRate)
{
    // Multiplied in 32-bit float and cut down, not rounded: 10 s at 29.97 gives 299.7, so 299
    // frames. A NaN product fails both comparisons below and yields 0, and the upper bound sits
    // just under the largest int64_t so the conversion stays in range.
    const float frames = duration * frameRate;
    // A product beyond what a frame count holds (or none at all) counts no frames.
    return frames > 0 && frames < 9.2e18f ? static_cast<int64_t>(static_cast<uint64_t>(frames)) : 0;
}

int AVFoundationVideoPlayback::GetPixelFormat() const
{
    return GetLoader().GetPixelFormat();
}

int AVFoundationVideoPlayback::GetStatus() const
{
    return GetLoader().GetStatus();
}

bool AVFoundationVideoPlayback::IsReady() const
{
    return GetLoader().IsReady();
}

double AVFoundationVideoPlayback::GetSpeed() const
{
    return GetLoader().GetPlaybackRate();
}

void AVFoundationVideoPlayback::SetSpeed(double speed)
{
    // The old rate must be read before the loader takes the new one, since GetSpeed reads it back
    // from the loader and the clock needs both.
    const double old = GetSpeed();
    GetLoader().SetPlaybackRate(static_cast<float>(speed));
    m_Clock.ChangeRate(old, speed);
}

int AVFoundationVideoPlayback::GetAudioTrackCount() const
{
    return GetLoader().GetNumAudioTracks();
}

const char* AVFoundationVideoPlayback::GetAudioTrackLanguage(int track) const
{
    (void)track;
    return "";
}

int AVFoundationVideoPlayback::GetAudioTrackChannelCount(int track) const
{
    return GetLoader().GetNumAudioChannels(track);
}

float AVFoundationVideoPlayback::GetDirectVolume(int track) const
{
    return GetLoader().GetDirectAudioVolume(track);
}

void AVFoundationVideoPlayback::SetDirectVolume(int track, float volume)
{
    GetLoader().SetDirectAudioVolume(volume, track);
}

bool AVFoundationVideoPlayback::GetDirectMute(int track) const
{
    return GetLoader().GetDirectAudioMute(track);
}

void AVFoundationVideoPlayback::SetDirectMute(int track, bool mute)
{
    GetLoader().SetDirectAudioMute(mute, track);
}

void AVFoundationVideoPlayback::Update()
{
    // The flush comes last because it runs callbacks into the engine; nothing in this method
    // touches the playback after it.
    CorrectDrift(IsReady());
    GetLoader().UpdateQueueFlush();
}

void AVFoundationVideoPlayback::OnPlay()
{
    GetLoader().Play();
}

void AVFoundationVideoPlayback::OnPause()
{
    GetLoader().Pause();
}

void AVFoundationVideoPlayback::OnStop()
{
    GetLoader().Stop();
}

void AVFoundationVideoPlayback::SeekToTimeImpl(double time, VideoSeekCompletedCallback callback,
                                               void* userData)
{
    // Callback, user data and target are stored before the seek starts, because SeekTrampoline
    // reads them on completion. There is one slot for them, so a new seek replaces what an earlier
    // one stored.
    m_SeekCallback = callback;
    m_SeekUserData = userData;
    m_SeekTarget = time;
    AVFoundationMediaLoader& loader = GetLoader();
    // The zero tolerances ask for the exact time. Before the tracks are loaded the time scale is
    // 1000000000, so the request is then expressed in nanoseconds.
    loader.SeekTo(CMTimeMakeWithSeconds(time, loader.GetTimeScale()), true, &SeekTrampoline, this,
                  kCMTimeZero, kCMTimeZero);
}

void AVFoundationVideoPlayback::SeekToFrameImpl(int64_t frame, VideoSeekCompletedCallback callback,
                                                void* userData)
{
    // Frame 75 at 25 frames a second becomes 3.0 s. The rate is 0 until the tracks are loaded, and
    // any frame then seeks to the start.
    const double rate = GetLoader().GetFrameRate();
    SeekToTimeImpl(rate > 0 ? static_cast<double>(frame) / rate : 0.0, callback, userData);
}

void AVFoundationVideoPlayback::StepForwards()
{
    GetLoader().StepForwards();
}

double AVFoundationVideoPlayback::GetTime() const
{
    return TimeForMediaTime(CMTimeGetSeconds(GetLoader().GetCurrentTime()), GetLoader().GetDuration(),
                            IsLooping());
}

double AVFoundationVideoPlayback::TimeForMediaTime(double t, double duration, bool looping)
{
    // The duration reads 0 until the tracks are loaded, so the time is 0 until then. This test
    // also keeps a zero divisor away from fmod.
    if (duration == 0 || !std::isfinite(t) || !std::isfinite(duration))
        return 0;
    if (looping)
    {
        // fmod keeps the sign of t, so a negative result is moved up by one duration: with a
        // duration of 5, 12.5 gives 2.5 and -1 gives 4.
        const double m = std::fmod(t, duration);
        return m < 0 ? m + duration : m;
    }
    return std::min(t, duration - kVideoEndEpsilon);
}

double AVFoundationVideoPlayback::Clock::GetMediaTimeAtRate(double rate) const
{
    (void)rate;
    // The time is read from the loader rather than extrapolated, so the rate plays no part.
    return m_Owner.GetTime();
}

int64_t AVFoundationVideoPlayback::PresentSkipping(VideoPresentTarget& target)
{
    // -1 stands for no new picture, because 0 is a valid frame number.
    int64_t frame = -1;
    return UpdateTexture(target, &frame) ? frame : -1;
}

int64_t AVFoundationVideoPlayback::PresentNotSkipping(VideoPresentTarget& target)
{
    // Both modes present whatever picture belongs to the loader's current time; there is no
    // separate path that shows every frame.
    return PresentSkipping(target);
}

bool AVFoundationVideoPlayback::UpdateTexture(VideoPresentTarget& target, int64_t* outFrame)
{
    if (!IsReady())
        return false;
    AVFoundationMediaLoader& loader = GetLoader();
    // The time is taken once and used both to fetch the picture and to number it, so the two agree
    // even though playback moves on.
    const CMTime t = loader.GetCurrentTime();
    std::shared_ptr<AVPixelBuffer> buffer = loader.CopyPixelBufferForItemTime(t);
    if (!buffer)
        return false;
    // Truncated to the frame under way: 1.99 s at 25 frames a second is 49.75, so frame 49.
    const auto frameAt = [&] { return static_cast<int64_t>(CMTimeGetSeconds(t) * loader.GetFrameRate()); };
    // A render texture takes precedence; the CPU image is used only when the target has none.
    if (RenderTexture* texture = target.GetRenderTexture())
    {
        if (!PresentsIntoRenderTexture())
            return false;
        if (!m_Priv->blitter)
            m_Priv->blitter = NEW_WITH_LABEL(PixelBufferBlitter, kMemVideo)();
        // The buffer is handed over here and must not be used afterwards; the frame number below
        // depends only on t.
        if (!m_Priv->blitter->BlitPixelBuffer(std::move(buffer), *texture,
                                              m_Priv->isArchiveClip && loader.HasSplitAlpha()))
            return false;
        if (outFrame)
            *outFrame = frameAt();
        return true;
    }
    VideoImage* image = target.GetImage();
    if (!image || !image->data)
        return false;
    const bool split = m_Priv->isArchiveClip && loader.HasSplitAlpha();
    // A split buffer 1920 wide gives a picture 960 wide.
    const int width = static_cast<int>(split ? buffer->width / 2 : buffer->width);
    const int height = static_cast<int>(buffer->height);
    // The picture may be smaller than the image but not larger, and the stride must hold a full
    // RGBA row of the image, so the writes below stay inside each row.
    if (width <= 0 || width > image->width || height > image->height || image->stride < image->width * 4)
        return false;
    // A texture's CPU image keeps its rows bottom first; the buffer's come top first.
    for (int y = 0; y < height; ++y)
    {
        // Rows step by the buffer's full width, not the halved one, since a split row holds colour
        // and alpha side by side.
        const uint8_t* row = buffer->bytes.data() + static_cast<size_t>(y) * buffer->width * 4;
        // With a height of 4, buffer row 0 goes to image row 3 and row 3 to row 0.
        uint8_t* out = image->data + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(image->stride);
        for (int x = 0; x < width; ++x)
        {
            // The source is in BGRA order and the image in RGBA, so red and blue swap places.
            const uint8_t* bgra = row + static_cast<size_t>(x) * 4;
            out[x * 4 + 0] = bgra[2];
            out[x * 4 + 1] = bgra[1];
            out[x * 4 + 2] = bgra[0];
            // The alpha of a split clip is the right half's picture (its red channel, as the split
            // pass on the GPU reads it).
            out[x * 4 + 3] = split ? row[static_cast<size_t>(x + width) * 4 + 2] : bgra[3];
        }
    }
    target.Upload(false);
    if (outFrame)
        *outFrame = frameAt();
    return true;
}

bool AVFoundationVideoPlayback::PresentsIntoRenderTexture() const
{
    // The device is fetched only after the first test has shown that one exists, so the order of
    // these conditions matters.
    return IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() != GfxDeviceRenderer::Null &&
           IsVideoDecodeMaterialAvailable();
}

bool AVFoundationVideoPlayback::SetupAudioSampleProvider(int track, uint16_t channels, uint32_t sampleRate)
{
    // The current play state goes along with the enable. Success needs both the enable and a
    // provider that really exists for the track.
    return m_Tracks.Enable(track, channels, sampleRate, IsPlaying()) &&
           m_Tracks.GetProvider(track) != nullptr;
}

AudioSampleProvider* AVFoundationVideoPlayback::AcquireAudioSampleProviderRef(int track)
{
    AudioSampleProvider* provider = m_Tracks.GetProvider(track);
    // The reference is added for the caller, who must release it; the track table's own is
    // unaffected.
    if (provider)
        provider->AddRef();
    return provider;
}

// ---- The factory ----

bool AVFoundationPlaybackFactory::CanPlay(int mediaType, bool gpuOutput) const
{
    return (mediaType == 0 || mediaType == 1) && gpuOutput;
}

VideoPlayback* AVFoundationPlaybackFactory::CreatePlayback(const char* path, uint64_t offset, uint64_t size,
                                                           int mediaType, bool gpuOutput, bool splitAlpha,
                                                           VideoErrorCallback error,
                                                           VideoLoopPointCallback reachedEnd, void* owner)
{
    (void)mediaType;
    (void)gpuOutput;
    // The loader's ranges are 32-bit; a range beyond them cannot be served.
    if (offset > UINT32_MAX || size > UINT32_MAX)
        return nullptr;
    // An offset and size of 0 select the URL path in the constructor. A source that fails to open
    // still returns a playback, with the failure in its status; null here means only a range past
    // 4294967295.
    return NEW_WITH_LABEL(AVFoundationVideoPlayback, kMemVideo)(path, static_cast<uint32_t>(offset),
                                                                static_cast<uint32_t>(size), splitAlpha,
                                                                error, reachedEnd, owner);
}

void AVFoundationPlaybackFactory::PumpRunLoop()
{
    // Inside the application's own turn (the engine's frame is a run-loop source) the loop is left
    // to that turn: turning it again here would fire the frame's source within itself.
    if (!NSRunLoop::Main().IsRunning())
        NSRunLoop::Main().RunOnce();
}

void AVFoundationPlaybackFactory::FinishPendingWork()
{
    FinishTextureCacheReleases();
}

AVFoundationPlaybackFactory& AVFoundationPlaybackFactory::Instance()
{
    // Built on the first call and shared by all callers from then on.
    static AVFoundationPlaybackFactory factory;
    return factory;
}

VideoClipMedia* CreatePlatformVideoMedia(int mediaType)
{
    return mediaType == 4 ? CreateVideoMedia(4) : nullptr;
}

void DestroyPlatformVideoMedia(VideoClipMedia* media)
{
    // Null is accepted, so the result of CreatePlatformVideoMedia can be passed in unchecked.
    if (media)
        DestroyVideoMedia(media);
}
