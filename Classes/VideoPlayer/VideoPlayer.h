#pragma once
// The application layer's video player: one movie given by URL over the media layer's player. It
// loads the asset's "tracks" and "playable" keys asynchronously (the completion hands over to the
// main run loop), makes the item and the player, becomes ready once both the item's status is ready
// and the player holds the item (in either order), tells its delegate when it is ready, when the
// movie ended and when something failed, and plays into a view whose player it sets or, for a local
// file, into a texture of the rendering API: an asset reader steps through the movie's decoded
// frames as the player's time passes, and the texture cache turns the frame due into a native
// texture (CurFrameTexture, once per rendered frame). Any other URL is refused for the texture with
// the "non-file url" report; the view path still plays it.
//
// Reports: "[%s]Error: %s\n" on standard output with the category and the text (an error's
// description, then its failure reason on a line of its own when it has one), and the delegate's
// OnPlayerError with the error (null for a text).
//
// The class shares its name with the engine's video player component, so it lives in a namespace of
// its own.
//
// Threads: the main thread; the route-change handler only sets a flag (one for all players).

#include <cstdint>
#include <memory>
#include <string>

#include "Classes/VideoPlayer/CMVideoSampling.h"
#include "PlatformDependent/Linux/AVFoundation/AVFoundation.h"
#include "PlatformDependent/Linux/UIKit/UIView.h"

namespace applayer
{
struct VideoPlayerError
{
    std::string localizedDescription;
    std::string localizedFailureReason; // empty when the error has none
};

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void OnPlayerReady() = 0;
    virtual void OnPlayerDidFinishPlayingVideo() = 0;
    // Null for a report made from a text.
    virtual void OnPlayerError(const VideoPlayerError* error) = 0;
};

// A view whose layer shows a player (its player is held here; cleared when the view goes).
class VideoPlayerView : public UIView
{
public:
    ~VideoPlayerView() override { m_Player.reset(); }
    std::shared_ptr<AVPlayer> GetPlayer() const { return m_Player; }
    void SetPlayer(std::shared_ptr<AVPlayer> player) { m_Player = std::move(player); }

private:
    std::shared_ptr<AVPlayer> m_Player;
};

class VideoPlayer
{
public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Not owned; clear it before the delegate goes.
    void SetDelegate(VideoPlayerDelegate* delegate) { m_Delegate = delegate; }
    VideoPlayerDelegate* GetDelegate() const { return m_Delegate; }

    static bool CanPlayToTexture(const std::shared_ptr<NSURL>& url);
    // With a = vw / vh and s = sw / sh in 32-bit floats: ceil(a * vw / s) == vw and
    // ceil(a * vh / s) == vh (the video's aspect equals the screen's, or falls short of it by less
    // than a pixel).
    static bool CheckScalingModeAspectFill(AVTrackSize videoSize, AVTrackSize screenSize);

    // False when no asset could be made for the URL.
    bool LoadVideo(const std::shared_ptr<NSURL>& url);
    // LoadVideo's work on an asset made by the caller (one whose resource loader has its delegate);
    // false for none.
    bool LoadAsset(const std::shared_ptr<AVURLAsset>& asset);

    bool ReadyToPlay() const { return m_PlayerReady; }
    AVTrackSize VideoSize() const { return m_VideoSize; }
    CMTime Duration() const { return m_Duration; }
    // The duration in seconds when valid, else 0.
    float DurationSeconds() const;
    std::shared_ptr<AVPlayer> Player() const { return m_Player; }

    bool PlayToView(VideoPlayerView* view);
    bool PlayToTexture();
    bool PlayVideoPlayer();
    bool IsPlaying() const;
    void Pause();
    void Resume();
    void Rewind();
    void SeekTo(float seconds);
    void SeekToTimestamp(CMTime time);
    bool SetAudioVolume(float volume);

    // The texture of the frame due at the player's time (a GL name as an integer in the pointer, or
    // the Metal texture); null without a texture path. Running out of the movie's frames ends the
    // texture path: its textures are released and the answer is null. A pending audio route change
    // restarts a paused player here. Called once per rendered frame, with the GL context the texture
    // path was prepared on current.
    void* CurFrameTexture();

    void UnloadPlayer();

    // Seen by tests: the item's end (as the notification delivers it) and a route change.
    void PlayerItemDidReachEnd();
    static void AudioRouteChanged();
    static bool RouteChangePending();
    // Seen by tests: the texture path's reader and sampling record.
    std::shared_ptr<AVAssetReader> Reader() const { return m_Reader; }
    const CMVideoSampling& VideoSampling() const { return m_VideoSampling; }

private:
    void PrepareAsset(const std::shared_ptr<AVURLAsset>& asset, const std::vector<std::string>& keys);
    void ObserveItemStatus(AVPlayerItemStatus status);
    void ObserveCurrentItem(bool hasItem);
    void BecomeReady();
    bool PlayWithPrepare(bool (VideoPlayer::*prepare)(), VideoPlayerView* view);
    bool PrepareReader();
    void StopObservingItem();
    void CleanupCVTextureCache();
    void CleanupAssetReader();
    void CleanupPlayer();
    void ReportError(const VideoPlayerError& error, const char* category);
    void ReportErrorWithString(const char* text, const char* category);

    VideoPlayerDelegate* m_Delegate = nullptr;
    std::shared_ptr<AVURLAsset> m_Asset;
    std::shared_ptr<AVPlayerItem> m_PlayerItem;
    std::shared_ptr<AVPlayer> m_Player;
    std::shared_ptr<AVAssetReader> m_Reader;
    std::shared_ptr<AVAssetReaderTrackOutput> m_VideoOut;
    // The last sample buffer copied from the output (released before the next copy).
    std::shared_ptr<CMSampleBuffer> m_CMSampleBuffer;
    CMVideoSampling m_VideoSampling;
    CMTime m_Duration = kCMTimeZero, m_CurTime = kCMTimeZero, m_CurFrameTimestamp = kCMTimeZero,
           m_LastFrameTimestamp = kCMTimeZero;
    AVTrackSize m_VideoSize;
    bool m_PlayerReady = false, m_AssetReady = false, m_ItemReady = false;
    uint64_t m_StatusToken = 0, m_EndToken = 0, m_CurrentItemToken = 0, m_RouteToken = 0;
    // Tells the main-queue hand-over whether this player is still there.
    std::shared_ptr<VideoPlayer*> m_Self;
};
} // namespace applayer
