#pragma once
// VideoManager: the video module's central object and the engine's video interface (IVideo). It
// keeps the list of enabled players, drives them once per frame ("PreUpdate/UpdateVideo": the
// internal reference clock moves on by the real time since the previous update, the playback
// manager updates, then every player in list order; on a host's clock the decode work it schedules
// finishes before the players present), pauses and resumes them with the application, and renders
// their outputs into render-texture targets ("PostLateUpdate/UpdateVideo"). It owns the playback
// manager.
//
// One manager exists while the VideoPlayer class is initialised (GetVideoManager; null otherwise);
// creating and destroying it also sets and clears the engine-wide video interface. The module's
// start registers the pause handler and fills the two player-loop systems; its stop removes all
// three. Both the update and the pause handler do nothing without a manager.
//
// Threads: main thread only.

#include <cstdint>

#include "Modules/Video/Public/VideoPresentationClock.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Utilities/DynamicArray.h"

class VideoPlayer;
class VideoPlaybackMgr;

inline constexpr const char* kVideoInvalidPlayerWarning =
    "VideoManager::AddVideoPlayer() : Invalid VideoPlayer";

class VideoManager final : public IVideo
{
public:
    VideoManager();
    ~VideoManager() override;
    VideoManager(const VideoManager&) = delete;
    VideoManager& operator=(const VideoManager&) = delete;

    // The interface's operations, in slot order.
    void LateUpdate() override;
    void Update() override;
    int32_t Query(int32_t value) const override { return value; }

    void AddVideoPlayer(VideoPlayer* player);
    void RemoveVideoPlayer(VideoPlayer* player);
    void OnPause(bool paused);
    // The players holding a playback (listed or not): they forget it when the manager goes, since
    // the playback manager destroys its playbacks with it.
    void AddPlaybackOwner(VideoPlayer* player);
    void RemovePlaybackOwner(VideoPlayer* player);

    const dynamic_array<VideoPlayer*>& GetPlayers() const { return m_Players; }
    double GetLastRealTime() const { return m_LastRealTime; }
    ReferenceTimeRecord& GetClock() { return m_Clock; }
    bool IsPaused() const { return m_Paused != 0; }
    VideoPlaybackMgr& GetPlaybackMgr() { return *m_PlaybackMgr; }

    // The real time the update measures its delta with (null: the shared real-time source).
    void SetRealTimeSource(VideoSourceClock* source) { m_RealTime = source; }

private:
    dynamic_array<VideoPlayer*> m_Players;
    dynamic_array<VideoPlayer*> m_PlaybackOwners;
    double m_LastRealTime = -1.0;
    ReferenceTimeRecord m_Clock;
    uint8_t m_Paused = 0;
    VideoPlaybackMgr* m_PlaybackMgr = nullptr;
    VideoSourceClock* m_RealTime = nullptr;
};

// The current manager, null before it is made and after it is destroyed.
VideoManager* GetVideoManager();
// Made at the VideoPlayer class's initialisation and destroyed at its clean-up (tests call them).
void CreateVideoManager();
void DestroyVideoManager();

// The per-frame steps and the pause handler the module installs; each does nothing without a
// manager. The late step also needs rendering to be possible and the video interface to be set.
void VideoManagerUpdate(VideoManager* manager);
void VideoManagerLateUpdate(VideoManager* manager);
void VideoManagerOnPause(VideoManager* manager, bool paused);

// The module's start and stop (the module callbacks run them; tests may too).
void VideoModuleStart();
void VideoModuleStop();
