#pragma once
// The playback manager: the single owner of every playback. It makes a clip playback for every
// source the platform's media layer does not take (the platform factory, when one is set), hands out the
// software decode work one playback at a time by a fairness score, runs every playback's per-frame
// step, and destroys playbacks only once their background jobs have finished.
//
// Lists and the recent-choice history are main-thread only; the release queue is shared with the
// release jobs under its own lock (an atomic holder count over a counting semaphore).

#include <atomic>
#include <cstdint>

#include "Modules/Video/Public/VideoPlayback.h"
#include "Runtime/Threads/CountingSemaphore.h"
#include "Runtime/Utilities/DynamicArray.h"

using VideoErrorCallback = void (*)(void* owner, const char* message);

// A platform's media layer: the playbacks of the sources it takes, made under the "Video" label
// (the manager destroys them with it). A playback whose status is not 0 once made is destroyed at
// once. PumpRunLoop runs at the start of every manager update (main thread).
class VideoNativePlaybackFactory
{
public:
    virtual ~VideoNativePlaybackFactory() = default;
    virtual bool CanPlay(int mediaType, bool gpuOutput) const = 0;
    // `offset` and `size` of 0 open the path as a URL; otherwise they name a byte range of a file.
    virtual VideoPlayback* CreatePlayback(const char* path, uint64_t offset, uint64_t size, int mediaType,
                                          bool gpuOutput, bool splitAlpha, VideoErrorCallback error,
                                          VideoLoopPointCallback reachedEnd, void* owner) = 0;
    virtual void PumpRunLoop() {}
    // The manager is going: whatever the layer still waits on for playbacks gone finishes now.
    virtual void FinishPendingWork() {}
};

class VideoPlaybackMgr
{
public:
    static constexpr size_t kFrameQueueLength = 16;
    static constexpr size_t kHistoryPerPlayback = 60;

    VideoPlaybackMgr() : m_PlatformFactory(s_DefaultPlatformFactory) {}
    virtual ~VideoPlaybackMgr();
    VideoPlaybackMgr(const VideoPlaybackMgr&) = delete;
    VideoPlaybackMgr& operator=(const VideoPlaybackMgr&) = delete;

    VideoPlayback* CreateUrlPlayback(const char* url, bool gpuOutput, VideoErrorCallback error,
                                     VideoLoopPointCallback loopPoint, void* owner);
    VideoPlayback* CreateClipPlayback(const char* path, const char* name, uint64_t offset, uint64_t size,
                                      int mediaType, bool gpuOutput, bool splitAlpha,
                                      VideoErrorCallback error, VideoLoopPointCallback loopPoint,
                                      void* owner);
    void Release(VideoPlayback* playback);
    void Update();

    // The clip playback that gets the next decode work, or null (during an update, never one the
    // update has scheduled already).
    VideoClipPlayback* PickPlaybackToDecode();
    // Waits until every job of every playback and every release has finished, then destroys the
    // released playbacks (tools on a virtual clock; tests).
    void WaitForJobs();

    // The time source new clip playbacks' clocks read (null: the shared real-time one).
    void SetClipTimeSource(VideoSourceClock* source) { m_TimeSource = source; }
    // The platform's media layer (not owned; null: none), asked first for every new playback.
    void SetPlatformFactory(VideoNativePlaybackFactory* factory) { m_PlatformFactory = factory; }
    // The factory managers made from now on start with (the player sets its platform's at start-up).
    static void SetDefaultPlatformFactory(VideoNativePlaybackFactory* factory)
    {
        s_DefaultPlatformFactory = factory;
    }
    const dynamic_array<VideoPlayback*>& GetNativePlaybacks() const { return m_NativePlaybacks; }

    const dynamic_array<VideoClipPlayback*>& GetClipPlaybacks() const { return m_ClipPlaybacks; }
    const dynamic_array<VideoClipPlayback*>& GetHistory() const { return m_History; }
    int GetPendingReleases() const { return m_PendingReleases.load(); }

private:
    struct ReleaseJob;
    static void ReleaseJobRun(void* userData);
    VideoPlayback* CreateCommon(const char* path, const char* name, uint64_t offset, uint64_t size,
                                int mediaType, bool gpuOutput, bool splitAlpha, VideoErrorCallback error,
                                VideoLoopPointCallback loopPoint, void* owner);
    void RemoveFromHistory(VideoClipPlayback* playback);
    // The playbacks the running update has scheduled (main thread).
    dynamic_array<VideoClipPlayback*> m_ScheduledThisUpdate{kMemVideo};
    void DestroyReleased();
    void LockReleaseQueue();
    void UnlockReleaseQueue();

    dynamic_array<VideoClipPlayback*> m_ClipPlaybacks{kMemVideo};
    dynamic_array<VideoPlayback*> m_NativePlaybacks{kMemVideo};
    dynamic_array<VideoClipPlayback*> m_History{kMemVideo};
    dynamic_array<VideoClipPlayback*> m_ReleaseQueue{kMemVideo};
    std::atomic<int> m_PendingReleases{0};
    std::atomic<int> m_LockHolders{0};
    CountingSemaphore m_LockSemaphore{1 << 20};
    dynamic_array<JobFence> m_ReleaseFences{kMemVideo};
    VideoSourceClock* m_TimeSource = nullptr;
    VideoNativePlaybackFactory* m_PlatformFactory = nullptr;
    static inline VideoNativePlaybackFactory* s_DefaultPlatformFactory = nullptr;
};
