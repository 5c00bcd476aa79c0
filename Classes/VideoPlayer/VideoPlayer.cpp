/*
 * Runs one movie through loading, readiness, playback and teardown on top of the media layer.
 * LoadVideo and LoadAsset start an asynchronous key load that continues in PrepareAsset on the
 * main run loop, where the item, the player and their observers are made. Two observer callbacks
 * then each set one flag, and the later of them leads to BecomeReady, which the Play methods
 * require. For the texture path PrepareReader sets up a reader, and CurFrameTexture pulls its
 * frames against the player's clock. UnloadPlayer undoes all of this and clears the flags, so that
 * readiness can be announced again.
 */
#include "Classes/VideoPlayer/VideoPlayer.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"

namespace applayer
{
namespace
{
// One flag for every player: the handler may run on another thread.
std::atomic<bool> g_AudioRouteChanged{false};
} // namespace

// m_Self is a small shared cell holding this pointer. Callbacks keep only weak references to the
// cell, so a pending one neither extends the player's life nor calls into a dead one.
VideoPlayer::VideoPlayer() : m_Self(std::make_shared<VideoPlayer*>(this)) {}

// The cell is nulled before unloading because m_Self itself still exists while this body runs: a
// callback fired during UnloadPlayer could still lock it, and the null makes it do nothing.
VideoPlayer::~VideoPlayer()
{
    *m_Self = nullptr;
    UnloadPlayer();
}

// The asset reader behind the texture path works on local files only, so a null or non-file URL
// gives false.
bool VideoPlayer::CanPlayToTexture(const std::shared_ptr<NSURL>& url)
{
    return url != nullptr && url->IsFileURL();
}

bool VideoPlayer::CheckScalingModeAspectFill(AVTrackSize videoSize, AVTrackSize screenSize)
{
    const float vw = videoSize.width, vh = videoSize.height;
    const float sw = screenSize.width, sh = screenSize.height;
    // The negated comparisons turn away NaN as well as zero and negative sizes, so neither
    // division below can be by zero.
    if (!(vw > 0) || !(vh > 0) || !(sw > 0) || !(sh > 0))
        return false;
    const float a = vw / vh;
    const float s = sw / sh;
    // Both sides are scaled by a / s. Video 200x100 on screen 400x200 gives a = s = 2, so 200 and
    // 100 come back: true. Video 100x100 on 201x200 gives s = 1.005 and about 99.5, which ceil
    // lifts to 100: true. Video 200x100 on 100x100 gives width 400: false.
    const float width = a * vw / s;
    const float height = a * vh / s;
    return std::ceil(width) == vw && std::ceil(height) == vh;
}

bool VideoPlayer::LoadVideo(const std::shared_ptr<NSURL>& url)
{
    return LoadAsset(AVURLAsset::URLAssetWithURL(url, false));
}

bool VideoPlayer::LoadAsset(const std::shared_ptr<AVURLAsset>& asset)
{
    if (asset == nullptr)
        return false;
    const std::vector<std::string> keys = {"tracks", "playable"};
    std::weak_ptr<VideoPlayer*> self = m_Self;
    // Held weakly so that m_Asset decides: once it is replaced or reset and nobody else owns the
    // asset, the late hand-over finds nothing and ends quietly.
    std::weak_ptr<AVURLAsset> loaded = asset;
    // The asset is kept until the hand-over has run (the load may complete on its own thread).
    m_Asset = asset;
    asset->LoadValuesAsynchronouslyForKeys(keys, [self, loaded, keys] {
        NSRunLoop::Main().PerformAsync([self, loaded, keys] {
            std::shared_ptr<VideoPlayer*> player = self.lock();
            std::shared_ptr<AVURLAsset> asset = loaded.lock();
            if (player && *player && asset)
                (*player)->PrepareAsset(asset, keys);
        });
    });
    // True only means that loading has begun. Later failures arrive through the delegate's
    // OnPlayerError.
    return true;
}

void VideoPlayer::PrepareAsset(const std::shared_ptr<AVURLAsset>& asset, const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
    {
        std::string error;
        // The first failed key ends the preparation with its own error text, before playability is
        // even asked.
        if (asset->StatusOfValueForKey(key, &error) == AVKeyValueStatusFailed)
        {
            ReportError({error, ""}, "prepareAsset");
            return;
        }
    }
    if (!asset->IsPlayable())
    {
        ReportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    // Must come before the item is dropped, since the status token can only be removed from the
    // item that issued it.
    StopObservingItem();
    m_PlayerItem.reset();
    m_PlayerItem = AVPlayerItem::PlayerItemWithAsset(asset);
    if (m_PlayerItem == nullptr)
    {
        ReportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    std::weak_ptr<VideoPlayer*> self = m_Self;
    m_StatusToken = m_PlayerItem->AddStatusObserver(
        [self](AVPlayerItemStatus status) {
            if (std::shared_ptr<VideoPlayer*> player = self.lock(); player && *player)
                (*player)->ObserveItemStatus(status);
        },
        true);
    m_EndToken = NSNotificationCenter::DefaultCenter().AddObserver(
        kAVPlayerItemDidPlayToEndTimeNotification, m_PlayerItem.get(), [self](const NSNotification&) {
            if (std::shared_ptr<VideoPlayer*> player = self.lock(); player && *player)
                (*player)->PlayerItemDidReachEnd();
        });
    // The player and its two observers are made once and kept across loads; a later load only
    // swaps the item. CleanupPlayer removes them together.
    if (m_Player == nullptr)
    {
        m_Player = AVPlayer::PlayerWithPlayerItem(m_PlayerItem);
        m_CurrentItemToken = m_Player->AddCurrentItemObserver(
            [self](bool hasItem) {
                if (std::shared_ptr<VideoPlayer*> player = self.lock(); player && *player)
                    (*player)->ObserveCurrentItem(hasItem);
            },
            true);
        m_RouteToken = NSNotificationCenter::DefaultCenter().AddObserver(
            kAVAudioSessionRouteChangeNotification, nullptr, [](const NSNotification&) { AudioRouteChanged(); });
    }
    // A player just created already holds this item and is sent to the start; an existing one
    // still holds the previous item and gets the new one.
    if (m_Player->CurrentItem() == m_PlayerItem)
        m_Player->SeekToTime(kCMTimeZero, [](bool) {});
    else
        m_Player->ReplaceCurrentItemWithPlayerItem(m_PlayerItem);
}

// One half of readiness: the player holds an item. Being told of no item leaves the flag as it is.
void VideoPlayer::ObserveCurrentItem(bool hasItem)
{
    if (!hasItem)
        return;
    m_ItemReady = true;
    if (m_AssetReady)
        BecomeReady();
}

// The other half of readiness: the item's status. A failed status is reported and sets no flag.
void VideoPlayer::ObserveItemStatus(AVPlayerItemStatus status)
{
    if (status == AVPlayerItemStatusReadyToPlay)
    {
        if (m_PlayerReady || m_AssetReady)
            return; // told once per load
        const std::vector<AVAssetTrack> video = m_Asset ? m_Asset->TracksWithMediaType(kAVMediaTypeVideo)
                                                        : std::vector<AVAssetTrack>();
        // Without a video track, as in an audio-only movie, the size keeps its earlier value.
        if (!video.empty())
            m_VideoSize = video.front().naturalSize;
        m_Duration = m_PlayerItem ? m_PlayerItem->Duration() : kCMTimeZero;
        // Set after size and duration, because BecomeReady may call the delegate at once and it
        // can read both.
        m_AssetReady = true;
        if (m_ItemReady)
            BecomeReady();
    }
    else if (status == AVPlayerItemStatusFailed)
        ReportError({m_PlayerItem ? m_PlayerItem->ErrorDescription() : std::string(), ""}, "prepareAsset");
}

void VideoPlayer::BecomeReady()
{
    if (m_PlayerReady)
        return;
    // Set before the delegate is told, so that a Play call made from inside OnPlayerReady passes
    // the ready check.
    m_PlayerReady = true;
    if (m_Delegate)
        m_Delegate->OnPlayerReady();
}

float VideoPlayer::DurationSeconds() const
{
    return (m_Duration.flags & kCMTimeFlags_Valid) != 0 ? static_cast<float>(CMTimeGetSeconds(m_Duration)) : 0.0f;
}

// Common path of the three Play methods. The optional prepare step runs before Play, so when it
// fails the player is never started.
bool VideoPlayer::PlayWithPrepare(bool (VideoPlayer::*prepare)(), VideoPlayerView* view)
{
    if (!m_PlayerReady)
        return false;
    if (view != nullptr)
        view->SetPlayer(m_Player);
    if (prepare != nullptr && !(this->*prepare)())
        return false;
    // Zero stamps make CurFrameTexture treat the next sample with a later time as new.
    m_LastFrameTimestamp = kCMTimeZero;
    m_CurFrameTimestamp = kCMTimeZero;
    m_Player->Play();
    return true;
}

bool VideoPlayer::PlayToView(VideoPlayerView* view)
{
    if (view == nullptr)
        return false;
    return PlayWithPrepare(nullptr, view);
}

bool VideoPlayer::PlayToTexture()
{
    return PlayWithPrepare(&VideoPlayer::PrepareReader, nullptr);
}

bool VideoPlayer::PlayVideoPlayer()
{
    return PlayWithPrepare(nullptr, nullptr);
}

bool VideoPlayer::PrepareReader()
{
    if (!m_PlayerReady)
        return false;
    // A repeated PlayToTexture gets a new reader, so the old one is cancelled first.
    CleanupAssetReader();
    if (!CanPlayToTexture(m_Asset ? m_Asset->URL() : nullptr))
    {
        ReportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    std::string error;
    m_Reader = AVAssetReader::AssetReaderWithAsset(m_Asset, &error);
    // Without a reader the output cannot be added: that ends the preparation below.
    if (m_Reader == nullptr)
        ReportError({error, ""}, "prepareReader");
    else
        m_Reader->SetTimeRange(CMTimeRangeMake(kCMTimeZero, m_Duration));
    const std::vector<AVAssetTrack> video = m_Asset->TracksWithMediaType(kAVMediaTypeVideo);
    if (!video.empty())
        m_VideoOut = AVAssetReaderTrackOutput::AssetReaderTrackOutputWithTrack(
            video.front(), {{kCVPixelBufferPixelFormatTypeKey, kCVPixelFormatBGRA}});
    // Without copying, the buffers may be shared with the decoder, so their pixels are to be read
    // and not changed.
    if (m_VideoOut)
        m_VideoOut->SetAlwaysCopiesSampleData(false);
    if (m_Reader == nullptr || !m_Reader->CanAddOutput(m_VideoOut))
    {
        ReportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    // An output has to be added before reading starts; a reader takes none afterwards.
    m_Reader->AddOutput(m_VideoOut);
    if (!m_Reader->StartReading())
    {
        ReportError({m_Reader->Error(), ""}, "prepareReader");
        return false;
    }
    // Textures left from an earlier run are released before the sampling record is initialised
    // again.
    CleanupCVTextureCache();
    VideoSamplingInit(&m_VideoSampling);
    return true;
}

void* VideoPlayer::CurFrameTexture()
{
    if (m_Reader == nullptr)
        return nullptr;
    // The previous texture is the answer whenever no newer frame is due.
    void* texture = VideoSamplingLastTexture(&m_VideoSampling);
    const CMTime now = m_Player ? m_Player->CurrentTime() : kCMTimeZero;
    // Reading and clearing in one atomic step keeps a change that arrives in between from being
    // lost.
    if (g_AudioRouteChanged.exchange(false))
    {
        // A route change may have paused the movie: it plays on.
        if (m_Player && m_Player->Rate() == 0)
            m_Player->SetRate(1.0f);
    }
    // While the player's time stands still, as when paused, no sample is taken from the reader.
    if (CMTimeCompare(now, m_CurTime) != 0 && m_Reader->Status() == AVAssetReaderStatusReading)
    {
        m_CurTime = now;
        // Samples are skipped until one lies past the player's time. With frames every 40 ms and
        // the player at 100 ms, those at 0, 40 and 80 are passed over and the one at 120 ends the
        // loop.
        while (m_Reader->Status() == AVAssetReaderStatusReading &&
               CMTimeCompare(m_CurFrameTimestamp, m_CurTime) <= 0)
        {
            m_CMSampleBuffer.reset();
            m_CMSampleBuffer = m_VideoOut->CopyNextSampleBuffer();
            if (m_CMSampleBuffer == nullptr)
            {
                // A reader that failed on the way has its error told; otherwise the movie's frames
                // have run out.
                if (m_Reader->Status() == AVAssetReaderStatusFailed)
                    ReportError({m_Reader->Error(), ""}, "curFrameTexture");
                CleanupCVTextureCache();
                return nullptr;
            }
            m_CurFrameTimestamp = CMSampleBufferGetPresentationTimeStamp(m_CMSampleBuffer.get());
        }
        // Uploads a frame once only. With the frame at 120 ms already uploaded and the player at
        // 110, the loop takes nothing, both stamps are 120, and the last texture is returned.
        if (CMTimeCompare(m_LastFrameTimestamp, m_CurFrameTimestamp) < 0)
        {
            m_LastFrameTimestamp = m_CurFrameTimestamp;
            size_t width = 0, height = 0;
            texture = VideoSamplingSampleBuffer(&m_VideoSampling, m_CMSampleBuffer.get(), &width, &height);
            // The size of the decoded frame replaces the track's natural size from here on.
            m_VideoSize = AVTrackSize{static_cast<float>(width), static_cast<float>(height)};
            return texture;
        }
    }
    return texture;
}

bool VideoPlayer::IsPlaying() const
{
    return m_PlayerReady && m_Player && m_Player->Rate() != 0;
}

void VideoPlayer::Pause()
{
    if (m_PlayerReady && m_Player && m_Player->Rate() != 0)
        m_Player->Pause();
}

void VideoPlayer::Resume()
{
    if (m_PlayerReady && m_Player && m_Player->Rate() == 0)
        m_Player->Play();
}

void VideoPlayer::Rewind()
{
    SeekToTimestamp(kCMTimeZero);
}

void VideoPlayer::SeekTo(float seconds)
{
    // A timescale of 1 expresses the target in whole seconds.
    SeekToTimestamp(CMTimeMakeWithSeconds(seconds, 1));
}

void VideoPlayer::SeekToTimestamp(CMTime time)
{
    if (m_Player)
        m_Player->SeekToTime(time, [](bool) {});
    // Both stamps move to the target so that CurFrameTexture compares the next samples with it
    // rather than with the old position. This happens even without a player.
    m_LastFrameTimestamp = time;
    m_CurFrameTimestamp = time;
}

// Builds a new mix with one entry per audio track and hands it to the item. A movie without audio
// tracks gets an empty mix and still returns true.
bool VideoPlayer::SetAudioVolume(float volume)
{
    if (!m_PlayerReady || !m_PlayerItem || !m_Asset)
        return false;
    auto mix = std::make_shared<AVAudioMix>();
    for (const AVAssetTrack& track : m_Asset->TracksWithMediaType(kAVMediaTypeAudio))
    {
        AVAudioMixInputParameters parameters;
        parameters.trackID = track.trackID;
        parameters.volume = volume;
        mix->inputParameters.push_back(parameters);
    }
    m_PlayerItem->SetAudioMix(mix);
    return true;
}

// Token 0 means not registered, so a second call removes nothing.
void VideoPlayer::StopObservingItem()
{
    if (m_PlayerItem && m_StatusToken != 0)
        m_PlayerItem->RemoveStatusObserver(m_StatusToken);
    if (m_EndToken != 0)
        NSNotificationCenter::DefaultCenter().RemoveObserver(m_EndToken);
    m_StatusToken = m_EndToken = 0;
}

void VideoPlayer::CleanupCVTextureCache()
{
    m_CMSampleBuffer.reset();
    VideoSamplingRelease(&m_VideoSampling);
}

void VideoPlayer::CleanupAssetReader()
{
    if (m_Reader)
        m_Reader->CancelReading();
    m_Reader.reset();
    m_VideoOut.reset();
}

// Observers go before the player is released, since the current-item token is removed through the
// player itself.
void VideoPlayer::CleanupPlayer()
{
    if (m_Player)
    {
        if (m_RouteToken != 0)
            NSNotificationCenter::DefaultCenter().RemoveObserver(m_RouteToken);
        if (m_CurrentItemToken != 0)
            m_Player->RemoveCurrentItemObserver(m_CurrentItemToken);
        m_RouteToken = m_CurrentItemToken = 0;
        m_Player->Pause();
        m_Player.reset();
    }
    if (m_PlayerItem)
    {
        StopObservingItem();
        m_PlayerItem.reset();
    }
}

void VideoPlayer::UnloadPlayer()
{
    CleanupCVTextureCache();
    CleanupAssetReader();
    CleanupPlayer();
    if (m_Asset)
        m_Asset->CancelLoading();
    m_Asset.reset();
    m_VideoSize = AVTrackSize{};
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = kCMTimeZero;
    // Clearing all three flags lets the next load pass the once-per-load check in
    // ObserveItemStatus.
    m_PlayerReady = m_AssetReady = m_ItemReady = false;
}

void VideoPlayer::PlayerItemDidReachEnd()
{
    if (m_Delegate)
        m_Delegate->OnPlayerDidFinishPlayingVideo();
}

void VideoPlayer::AudioRouteChanged()
{
    g_AudioRouteChanged = true;
}

bool VideoPlayer::RouteChangePending()
{
    return g_AudioRouteChanged;
}

// The delegate receives a pointer to the caller's error, often a temporary, so it must copy
// whatever it wants to keep after the call.
void VideoPlayer::ReportError(const VideoPlayerError& error, const char* category)
{
    std::printf("[%s]Error: %s\n", category, error.localizedDescription.c_str());
    if (!error.localizedFailureReason.empty())
        std::printf("%s\n", error.localizedFailureReason.c_str());
    std::fflush(stdout);
    if (m_Delegate)
        m_Delegate->OnPlayerError(&error);
}

void VideoPlayer::ReportErrorWithString(const char* text, const char* category)
{
    std::printf("[%s]Error: %s\n", category, text);
    std::fflush(stdout);
    if (m_Delegate)
        m_Delegate->OnPlayerError(nullptr);
}
} // namespace applayer
