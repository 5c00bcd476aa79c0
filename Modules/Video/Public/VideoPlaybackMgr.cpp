/*
 * Creates, schedules, steps and destroys video playbacks for their players. A source goes to the
 * platform factory if that claims it, otherwise to a software clip playback, and the two kinds are
 * kept in separate lists. Each update picks clip playbacks one by one for decode work, runs every
 * playback's step, then destroys the clips whose release job has finished. Releasing a clip takes
 * two stages: the main thread unlists it and chains a job behind its outstanding work, and that
 * job queues it for deletion on a later pass. Native playbacks are stopped and deleted at once.
 */
#include "Modules/Video/Public/VideoPlaybackMgr.h"

#include <algorithm>
#include <thread>

#include "Modules/Video/Public/VideoMediaType.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
// Removes the first match only and keeps the order of the rest. It returns right after the erase,
// because the shift makes the loop's position stale. A value that is not in the array changes
// nothing.
template <class T>
void EraseValue(dynamic_array<T*>& array, T* value)
{
    for (size_t i = 0; i < array.size(); ++i)
        if (array[i] == value)
        {
            array.erase(array.begin() + i);
            return;
        }
}
} // namespace

// Heap-allocated by Release and freed by the job itself, since the job outlives the call that
// scheduled it.
struct VideoPlaybackMgr::ReleaseJob
{
    VideoPlaybackMgr* manager;
    VideoClipPlayback* playback;
};

VideoPlayback* VideoPlaybackMgr::CreateUrlPlayback(const char* url, bool gpuOutput, VideoErrorCallback error,
                                                   VideoLoopPointCallback loopPoint, void* owner)
{
    // Null is rejected here because the media type is worked out from the path before CreateCommon
    // checks it. The zero offset and size passed on mark the path as a URL.
    if (!url)
        return nullptr;
    return CreateCommon(url, "", 0, 0, GetVideoMediaTypeOfPath(url), gpuOutput, false, error, loopPoint,
                        owner);
}

VideoPlayback* VideoPlaybackMgr::CreateClipPlayback(const char* path, const char* name, uint64_t offset,
                                                    uint64_t size, int mediaType, bool gpuOutput,
                                                    bool splitAlpha, VideoErrorCallback error,
                                                    VideoLoopPointCallback loopPoint, void* owner)
{
    return CreateCommon(path, name, offset, size, mediaType, gpuOutput, splitAlpha, error, loopPoint, owner);
}

VideoPlayback* VideoPlaybackMgr::CreateCommon(const char* path, const char* name, uint64_t offset,
                                              uint64_t size, int mediaType, bool gpuOutput, bool splitAlpha,
                                              VideoErrorCallback error, VideoLoopPointCallback loopPoint,
                                              void* owner)
{
    if (!path || !*path)
        return nullptr;
    // The factory's claim is final: if its playback cannot be made or reports a failure, the
    // caller gets null and no software playback is tried.
    if (m_PlatformFactory && m_PlatformFactory->CanPlay(mediaType, gpuOutput))
    {
        VideoPlayback* native = m_PlatformFactory->CreatePlayback(path, offset, size, mediaType, gpuOutput,
                                                                  splitAlpha, error, loopPoint, owner);
        if (native && native->GetStatus() != VideoPlayback::kStatusFine)
        {
            // Deleted directly rather than through Release, which ignores playbacks that are not
            // yet in a list.
            DeleteWithLabel(native, kMemVideo);
            native = nullptr;
        }
        if (native)
            m_NativePlaybacks.push_back(native);
        return native;
    }
    VideoClipPlayback::Settings settings;
    settings.path = path;
    settings.name = name ? name : "";
    settings.offset = offset;
    settings.size = size;
    settings.queueLength = kFrameQueueLength;
    settings.mediaType = mediaType;
    settings.gpuOutput = gpuOutput;
    settings.splitAlpha = splitAlpha;
    settings.loopPoint = loopPoint;
    settings.owner = owner;
    settings.manager = this;
    settings.source = m_TimeSource;
    VideoClipPlayback* playback = NEW_WITH_LABEL(VideoClipPlayback, kMemVideo)(settings);
    if (!playback->HasMedia() || playback->GetStatus() != VideoPlayback::kStatusFine)
    {
        DeleteWithLabel(playback, kMemVideo);
        return nullptr;
    }
    m_ClipPlaybacks.push_back(playback);
    return playback;
}

// Compacts the history in place, keeping its order, and zeroes the counter so that it still equals
// the playback's entries. This must happen before the playback is deleted, because trimming the
// history dereferences the entries it drops.
void VideoPlaybackMgr::RemoveFromHistory(VideoClipPlayback* playback)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_History.size(); ++i)
        if (m_History[i] != playback)
            m_History[kept++] = m_History[i];
    m_History.resize(kept);
    playback->RecentChoiceCount() = 0;
}

// Looks the pointer up by address before using it, so null or an already unlisted playback is
// ignored.
void VideoPlaybackMgr::Release(VideoPlayback* playback)
{
    if (!playback)
        return;
    VideoClipPlayback* clip = nullptr;
    for (VideoClipPlayback* p : m_ClipPlaybacks)
        if (p == playback)
            clip = p;
    if (!clip)
    {
        for (VideoPlayback* p : m_NativePlaybacks)
            if (p == playback)
            {
                p->Stop();
                EraseValue(m_NativePlaybacks, p);
                DeleteWithLabel(p, kMemVideo);
                return;
            }
        return;
    }
    if (!clip->CanBeReleasedNow())
    {
        // A clip that is still opening stays listed and is only marked, which also stops it being
        // picked for decoding. It needs another Release once the opening has finished.
        clip->MarkForRelease();
        return;
    }
    clip->Stop();
    EraseValue(m_ClipPlaybacks, clip);
    RemoveFromHistory(clip);
    // Counted before the job is scheduled, so a waiter cannot read zero while the release is still
    // queued.
    m_PendingReleases.fetch_add(1);
    ReleaseJob* job = NEW_WITH_LABEL(ReleaseJob, kMemVideo)();
    job->manager = this;
    job->playback = clip;
    JobFence next;
    // Depending on the clip's current fence makes this job run after the work already chained
    // there, so the media is not closed under a running decode.
    ScheduleBackgroundJob(GetBackgroundJobQueue(), next, &ReleaseJobRun, job, clip->GetFence());
    clip->GetFence() = next;
}

void VideoPlaybackMgr::ReleaseJobRun(void* userData)
{
    ReleaseJob* job = static_cast<ReleaseJob*>(userData);
    VideoPlaybackMgr* manager = job->manager;
    VideoClipPlayback* playback = job->playback;
    DeleteWithLabel(job, kMemVideo);
    if (playback->IsOpened() && playback->GetMedia())
        playback->GetMedia()->CloseMedia();
    if (playback->GetOutput())
        playback->GetOutput()->DropFramesNow();
    // The playback is queued before the count drops, so whoever sees zero also finds it in the
    // queue. The decrement must stay the last use of the manager, whose destructor may proceed as
    // soon as it reads zero.
    manager->LockReleaseQueue();
    manager->m_ReleaseQueue.push_back(playback);
    manager->UnlockReleaseQueue();
    manager->m_PendingReleases.fetch_sub(1);
}

// The first holder moves the count from 0 to 1 and never touches the semaphore; a second one sees
// 1 and waits. On unlock, a previous count of 2 means one waiter, so one permit is released. The
// lock is not recursive: a thread taking it twice would wait for itself.
void VideoPlaybackMgr::LockReleaseQueue()
{
    if (m_LockHolders.fetch_add(1) > 0)
        SemaphoreCounterWait(m_LockSemaphore);
}

void VideoPlaybackMgr::UnlockReleaseQueue()
{
    if (m_LockHolders.fetch_sub(1) > 1)
        SemaphoreCounterRelease(m_LockSemaphore, 1);
}

void VideoPlaybackMgr::DestroyReleased()
{
    dynamic_array<VideoClipPlayback*> released(kMemVideo);
    LockReleaseQueue();
    // Swapping the list out keeps the lock short, so the deletions do not hold up release jobs on
    // the workers.
    released.swap(m_ReleaseQueue);
    UnlockReleaseQueue();
    for (VideoClipPlayback* playback : released)
        DeleteWithLabel(playback, kMemVideo);
}

// Scores each candidate by its share of urgency minus its share of recent picks. With weights of
// 1, buffers of 0 s and 2 s give M = 2 and urgencies 1 and 0.5, so shares of 0.67 and 0.33. If
// their recent picks are 3 and 1, the scores are -0.08 and 0.08, and the fuller one wins this
// round.
VideoClipPlayback* VideoPlaybackMgr::PickPlaybackToDecode()
{
    auto isCandidate = [this](VideoClipPlayback* p)
    {
        if (std::find(m_ScheduledThisUpdate.begin(), m_ScheduledThisUpdate.end(), p) !=
            m_ScheduledThisUpdate.end())
            return false;
        // The opened test comes first because the output is only asked for free slots once opening
        // is done.
        return p->IsOpened() && !p->IsReleaseRequested() &&
               (p->HasPendingSeek() || p->HasRestartRequest() || p->GetOutput()->GetFreeSlots() > 0);
    };
    dynamic_array<VideoClipPlayback*> candidates(kMemTempAlloc);
    for (VideoClipPlayback* p : m_ClipPlaybacks)
        if (isCandidate(p) && p->IsPlaying())
            candidates.push_back(p);
    // Playbacks that are not playing get work only when no playing one can take any.
    if (candidates.empty())
        for (VideoClipPlayback* p : m_ClipPlaybacks)
            if (isCandidate(p))
                candidates.push_back(p);
    if (candidates.empty())
        return nullptr;

    dynamic_array<double> buffered(kMemTempAlloc);
    double maxBuffered = 0.0, sumRecent = 0.0;
    for (VideoClipPlayback* p : candidates)
    {
        const double rate = p->GetFrameRate();
        // Seconds of decoded video: 12 frames at 24 fps are 0.5. A playback with a seek pending or
        // running counts as empty, whatever its queue holds, and so does one without a frame rate,
        // which avoids dividing by zero.
        double b = 0.0;
        if (!p->HasPendingSeek() && !p->HasSeekJobs() && rate > 0.0)
            b = static_cast<double>(p->GetOutput()->GetDecodedFrameCount()) / rate;
        buffered.push_back(b);
        maxBuffered = std::max(maxBuffered, b);
        sumRecent += p->RecentChoiceCount();
    }
    // The floor of 1 avoids a zero divisor when nothing is buffered. As no buffer exceeds M, the
    // factor applied to the weight stays between 0.5 and 1.
    const double M = std::max(1.0, maxBuffered);
    const double C = std::max(1.0, sumRecent);
    dynamic_array<double> urgency(kMemTempAlloc);
    double sumUrgency = 0.0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const double u = candidates[i]->GetWeight() * (2.0 * M - buffered[i]) / (2.0 * M);
        urgency.push_back(u);
        sumUrgency += u;
    }
    VideoClipPlayback* winner = nullptr;
    double best = -1.0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const double share = candidates[i]->RecentChoiceCount() / C;
        // The strict comparison gives a tie to the candidate listed first.
        const double score = (sumUrgency > 0.0 ? urgency[i] / sumUrgency : 0.0) - share;
        if (score > best)
        {
            best = score;
            winner = candidates[i];
        }
    }
    if (!winner)
        return nullptr;
    // A lone playback has no rival, so its picks are not recorded.
    if (m_ClipPlaybacks.size() > 1)
    {
        m_History.insert(m_History.begin(), winner);
        ++winner->RecentChoiceCount();
        const size_t limit = kHistoryPerPlayback * m_ClipPlaybacks.size();
        // Newest picks sit at the front and the oldest fall off the back. Two playbacks keep 120
        // entries; this is a loop because the limit shrinks when a playback goes.
        while (m_History.size() > limit)
        {
            --m_History.back()->RecentChoiceCount();
            m_History.pop_back();
        }
    }
    return winner;
}

void VideoPlaybackMgr::Update()
{
    if (m_PlatformFactory)
        m_PlatformFactory->PumpRunLoop();
    // A playback is scheduled at most once an update: its jobs fill its free slots when scheduled,
    // and slots that free up while the loop runs (a flush or a stale job finishing on a worker) would
    // otherwise give it further rounds by the workers' speed.
    m_ScheduledThisUpdate.clear();
    // Ends after at most one round per clip, since each pick joins the list that the next pick
    // excludes.
    while (VideoClipPlayback* playback = PickPlaybackToDecode())
    {
        m_ScheduledThisUpdate.push_back(playback);
        playback->ScheduleJobs();
    }
    m_ScheduledThisUpdate.clear();
    // A step may release its own playback (a release asked for while it was opening).
    dynamic_array<VideoClipPlayback*> clips(m_ClipPlaybacks);
    for (VideoClipPlayback* playback : clips)
        playback->Update();
    dynamic_array<VideoPlayback*> natives(m_NativePlaybacks);
    for (VideoPlayback* playback : natives)
        playback->Update();
    // Kept last: a clip released during the steps above is deleted only here, so its pointer in
    // the copied list stays valid throughout the loop.
    DestroyReleased();
}

void VideoPlaybackMgr::WaitForJobs()
{
    // Covers listed clips only; those already released are covered by the pending count below.
    for (VideoClipPlayback* playback : m_ClipPlaybacks)
        playback->WaitForJobs();
    while (m_PendingReleases.load() > 0)
        std::this_thread::yield();
    DestroyReleased();
}

VideoPlaybackMgr::~VideoPlaybackMgr()
{
    while (!m_ClipPlaybacks.empty())
    {
        VideoClipPlayback* playback = m_ClipPlaybacks.back();
        if (!playback->CanBeReleasedNow())
        {
            // Still opening: the destructor waits for the opening rather than leave it behind.
            playback->WaitForJobs();
            playback->Update();
            // The step may already have carried out a release requested during opening, so the
            // pointer is compared with the list again before use.
            if (!m_ClipPlaybacks.empty() && m_ClipPlaybacks.back() == playback)
                Release(playback);
            continue;
        }
        Release(playback);
    }
    while (!m_NativePlaybacks.empty())
        Release(m_NativePlaybacks.back());
    DestroyReleased();
    // The release jobs still running append to this manager: they must be done before it goes.
    while (m_PendingReleases.load() > 0)
        std::this_thread::yield();
    // Collects the playbacks whose release jobs finished after the previous pass.
    DestroyReleased();
    // What the platform layer still holds for playbacks gone (textures the GPU may be reading).
    if (m_PlatformFactory)
        m_PlatformFactory->FinishPendingWork();
}
