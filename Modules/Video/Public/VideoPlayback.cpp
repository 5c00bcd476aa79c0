/*
 * Drives a clip from its background opening to its end: the base class keeps the clock, the seek
 * callbacks, the count of dropped frames and the drift correction, and the clip class adds the
 * media, its output queue and the jobs. Media work is chained on one fence, m_Fence, so that each
 * job waits for the one before it. Update on the main thread takes over finished work, while
 * ScheduleJobs queues the next flush, seek, rewind and decode. A seek is thus only recorded at
 * first, becomes a job in ScheduleJobs and completes in a later Update.
 */
#include "Modules/Video/Public/VideoPlayback.h"

#include <algorithm>
#include <cmath>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Video/Public/VideoMediaOpen.h"
#include "Modules/Video/Public/VideoMediaType.h"
#include "Modules/Video/Public/VideoPlaybackMgr.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Utilities/EngineClock.h"

// ---- VideoPlayback ----

void VideoPlayback::Play()
{
    OnPlay();
    m_Tracks.SetProvidersActive(true);
    GetClock().Start();
}

void VideoPlayback::Pause()
{
    OnPause();
    m_Tracks.SetProvidersActive(false);
    GetClock().Pause();
}

void VideoPlayback::Stop()
{
    OnStop();
    m_Tracks.SetProvidersActive(false);
    GetClock().Stop();
}

void VideoPlayback::SetAudioTrack(int index, bool enabled, bool providerOnly, int32_t audioSource)
{
    // The track is set up again only when Set returns true.
    if (m_Tracks.Set(index, enabled, providerOnly, audioSource))
        ConfigureAudioTrack(index);
}

void VideoPlayback::SeekToTime(double time, VideoSeekCompletedCallback callback, void* userData)
{
    // Started before the implementation runs, because a seek that needs no job completes the clock
    // inside that call.
    GetClock().SeekStarted();
    m_SeekCompleted = callback;
    m_SeekCompletedData = userData;
    SeekToTimeImpl(time, callback, userData);
    // Forgetting the last frame keeps the jump from being counted as dropped frames.
    m_LastPresentedFrame = -1;
}

void VideoPlayback::SeekToFrame(int64_t frame, VideoSeekCompletedCallback callback, void* userData)
{
    // The same order as in SeekToTime, for the same reason.
    GetClock().SeekStarted();
    m_SeekCompleted = callback;
    m_SeekCompletedData = userData;
    SeekToFrameImpl(frame, callback, userData);
    m_LastPresentedFrame = -1;
}

void VideoPlayback::SetTimeReference(ReferenceTimeRecord* reference, VideoClockResyncCallback callback,
                                     void* userData)
{
    GetClock().SetReference(reference);
    m_ClockResync = callback;
    m_ClockResyncData = userData;
}

void VideoPlayback::SetFrameDroppedCallback(VideoFrameDroppedCallback callback, void* userData)
{
    m_FrameDropped = callback;
    m_FrameDroppedData = userData;
}

bool VideoPlayback::Present(VideoPresentTarget& target, bool skipOnDrop, int64_t* outIndex)
{
    const int64_t index = skipOnDrop ? PresentSkipping(target) : PresentNotSkipping(target);
    // A negative index means that no frame was presented; outIndex is then left untouched.
    if (index < 0)
        return false;
    if (outIndex)
        *outIndex = index;
    // Frames shown during a seek take no part in the drop count and don't become the last
    // presented frame.
    if (GetClock().IsSeeking())
        return true;
    if (m_LastPresentedFrame >= 0 && IsPlaying())
    {
        int64_t adjusted = index;
        // An index that didn't grow is taken as a wrap to the start. With 100 frames, going from
        // 98 to 1 gives 101, so 101 - 98 - 1 = 2 frames were dropped: 99 and 0.
        if (adjusted <= m_LastPresentedFrame)
            adjusted += GetFrameCount();
        if (adjusted != m_LastPresentedFrame + 1 && adjusted > m_LastPresentedFrame && m_FrameDropped)
            m_FrameDropped(m_FrameDroppedData, adjusted - m_LastPresentedFrame - 1);
    }
    m_LastPresentedFrame = index;
    return true;
}

void VideoPlayback::ResyncSeekCompleted(void*, VideoPlayback* playback)
{
    VideoPresentationClock& clock = playback->GetClock();
    // Ends the state that CorrectDrift began, before the callback is told the new media time.
    clock.SetResyncing(false);
    if (playback->m_ClockResync)
        playback->m_ClockResync(playback->m_ClockResyncData, clock.GetMediaTime());
}

void VideoPlayback::CorrectDrift(bool prepared)
{
    VideoPresentationClock& clock = GetClock();
    // A paused, stopped or zero-rate playback has no running time to compare with the reference.
    if (!prepared || !IsPlaying() || clock.GetRate() == 0.0)
        return;
    const double duration = GetDuration();
    double drift = 0.0;
    if (!MeasureVideoDrift(clock, duration, IsLooping(), drift))
        return;
    const double fps = GetFrameRate();
    if (fps <= 0.0)
        return;
    // The correction is limited to 20 frames and nothing is done within 5. At 25 frames per second
    // that is 0.8 s and 0.2 s.
    drift = std::clamp(drift, -20.0 / fps, 20.0 / fps);
    if (std::fabs(drift) <= 5.0 / fps)
    {
        // Back in step, so the next correction starts again from the small factor.
        m_CatchUp = 0.5;
        return;
    }
    if (drift < 0.0)
        m_CatchUp = 0.5;
    // The seek aims past the reference by a share of the drift: a drift of 0.4 s with a factor of
    // 0.5 adds 0.2 s.
    double target = clock.GetReferenceTimeAtRate(clock.GetRate()) + std::fabs(drift) * m_CatchUp;
    if (IsLooping() && duration > 0.0)
    {
        if (target >= duration)
            target = std::fmod(target, duration);
        else if (target < 0.0)
            target = duration + target;
    }
    target = std::clamp(target, 0.0, std::max(0.0, duration));
    // Each further correction in this direction reaches further, with factors of 0.5, 0.75, 1.125
    // and so on, until the drift is small or changes sign.
    if (drift > 0.0)
        m_CatchUp *= 1.5;
    // Set before the seek, which may complete within the call; set afterwards, the flag would stay
    // on after ResyncSeekCompleted had cleared it.
    clock.SetResyncing(true);
    SeekToTime(target, &ResyncSeekCompleted, nullptr);
}

// ---- VideoClipPlayback ----

struct VideoClipPlayback::OpeningRequest
{
    // The request holds its own strings because the job reads them after the constructor has
    // returned.
    core::string path{kMemVideo};
    core::string name{kMemVideo};
    VideoClipPlayback* playback = nullptr;
    VideoClipMedia* media = nullptr;
    bool gpuOutput = false;
    size_t queueLength = 16;
    uint64_t size = 0;
    uint64_t offset = 0;
    bool splitAlpha = false;
    SimpleMediaAttributes attributes;
    // Made by the job and owned by the request until FinishOpening moves it to m_Output.
    VideoMediaOutput* output = nullptr;
    // 0 running, 1 opened, 2 failed, 3 cancelled; written last by the job.
    std::atomic<int> result{0};
};

VideoClipPlayback::VideoClipPlayback(const Settings& settings)
    : m_Looping(false), m_LoopPoint(settings.loopPoint), m_Owner(settings.owner), m_Manager(settings.manager)
{
    if (settings.source)
        m_Clock.SetOwnSource(settings.source);
    int type = settings.mediaType;
    // The path decides only when the settings name no known type.
    if (type == kVideoMediaUnknown)
        type = GetVideoMediaTypeOfPath(settings.path);
    // Media passed in is owned from here on just like created media: the destructor destroys
    // either.
    m_Media = settings.media != nullptr ? settings.media : CreateVideoMedia(type);
    if (!m_Media)
    {
        m_ErrorState = kStatusFailed;
        return;
    }
    OpeningRequest* request = NEW_WITH_LABEL(OpeningRequest, kMemVideo)();
    request->path = settings.path;
    request->name = settings.name ? settings.name : "";
    request->playback = this;
    request->media = m_Media;
    request->gpuOutput = settings.gpuOutput;
    request->queueLength = settings.queueLength;
    request->size = settings.size;
    request->offset = settings.offset;
    request->splitAlpha = settings.splitAlpha;
    request->attributes.SetAlphaLayout(settings.splitAlpha ? 3 : settings.gpuOutput ? 2 : 0);
    m_Opening = request;
    // A separate fence is needed because m_Fence is still read as the dependency in the same call.
    // The later jobs are chained in the same way.
    JobFence next;
    ScheduleBackgroundJob(GetBackgroundJobQueue(), next, &OpeningJob, request, m_Fence);
    m_Fence = next;
}

void VideoClipPlayback::OpeningJob(void* userData)
{
    OpeningRequest* request = static_cast<OpeningRequest*>(userData);
    VideoClipMedia* media = request->media;
    // The job writes its outcome only to the request; the playback's members are filled in by
    // FinishOpening on the main thread.
    if (media->IsCancelled())
    {
        request->result.store(3);
        return;
    }
    const bool opened = media->OpenNamed(request->path.c_str(), request->name.c_str(), request->offset,
                                         request->size, 'r', &request->attributes);
    // Asked again because the cancel may have come while the media was opening; it counts even if
    // the opening succeeded.
    if (media->IsCancelled())
    {
        request->result.store(3);
        return;
    }
    if (!opened)
    {
        request->result.store(2);
        return;
    }
    // Created before the result is stored, so a main thread that reads 1 also sees the output.
    request->output = CreateVideoMediaOutput(media, request->gpuOutput, request->queueLength);
    request->result.store(1);
}

VideoClipPlayback::~VideoClipPlayback()
{
    // Cancelling lets an opening that is still running end early, which shortens the wait below.
    if (m_Media && !m_Opened)
        m_Media->Cancel();
    // No job may outlive the playback it works on.
    WaitForJobs();
    // Seeks not collected by now are freed without calling their callbacks.
    for (SeekJob* job : m_SeekJobs)
    {
        FREE_WITH_LABEL(kMemVideo, job->result);
        DeleteWithLabel(job, kMemVideo);
    }
    m_SeekJobs.clear();
    // An opening that Update never took over still owns its output. m_Output is null in that case,
    // so nothing is deleted twice.
    if (m_Opening)
    {
        DeleteWithLabel(m_Opening->output, kMemVideo);
        DeleteWithLabel(m_Opening, kMemVideo);
    }
    m_Tracks.ReleaseAll();
    // The output was created on the media and so goes before it.
    DeleteWithLabel(m_Output, kMemVideo);
    if (m_Media)
        DestroyVideoMedia(m_Media);
}

void VideoClipPlayback::ConfigureAudioTrack(int index)
{
    // A choice made before the opening is done stays in m_Tracks; FinishOpening runs this method
    // for each track later.
    if (!m_Media || !m_Opened)
        return;
    const MediaAttributes& attributes = m_Media->GetAttributes();
    const uint16_t channels = attributes.GetAudioChannelCount(index);
    const uint32_t rate = attributes.GetAudioSampleRate(index);
    // An unwanted track still goes on to EnableAudioTrack, which is how a track gets switched off.
    const bool wanted = channels != 0 && rate != 0 && index >= 0 && index < attributes.GetAudioTrackCount() &&
                        m_Tracks.IsEnabled(index);
    // The track's samples are decoded by the jobs: no job may run while the media changes.
    WaitForJobs();
    m_Media->EnableAudioTrack(index, wanted);
    if (wanted)
        m_Tracks.Enable(index, channels, rate, IsPlaying());
}

void VideoClipPlayback::WaitForJobs()
{
    // Blocks the calling thread until the whole chain has run; an empty fence means nothing was
    // queued. Clearing it lets the next job start without a dependency.
    if (m_Fence.group)
        GetBackgroundJobQueue()->WaitForFence(m_Fence);
    m_Fence = JobFence{};
}

double VideoClipPlayback::GetCurrentMediaTime() const
{
    const double x = m_Clock.GetMediaTime();
    const double duration = GetDuration();
    // Also the case before the opening is done, when GetDuration returns 0.
    if (duration <= 0.0)
        return std::max(0.0, x);
    if (m_Looping)
    {
        // fmod keeps the sign of x, so -0.5 in a clip of 10 s gives -0.5 and becomes 9.5.
        const double wrapped = std::fmod(x, duration);
        return wrapped < 0.0 ? wrapped + duration : wrapped;
    }
    // Without looping the time stops just short of the duration, at the same limit that
    // HandleEndOfMedia tests for.
    return std::min(x, duration - kVideoEndEpsilon);
}

float VideoClipPlayback::GetFrameRate() const
{
    if (!m_Media || !m_Opened)
        return 30.0f;
    return static_cast<float>(m_MediaFrameRate);
}

float VideoClipPlayback::GetDuration() const
{
    // Reads the main thread's copy, since the decode jobs may change the media's own values.
    return m_Media && m_Opened ? static_cast<float>(m_MediaDuration) : 0.0f;
}

int64_t VideoClipPlayback::GetFrameCount() const
{
    return m_Media && m_Opened ? m_MediaFrameCount : 0;
}

int VideoClipPlayback::GetPixelFormat() const
{
    return m_Output && m_Output->HasAlpha() ? 1 : 0;
}

bool VideoClipPlayback::IsReady() const
{
    return m_Opened && m_Output && m_Output->HasEnoughQueued();
}

void VideoClipPlayback::SetSpeed(double speed)
{
    // Read first, because SetRateValue replaces it and ChangeRate needs both rates.
    const double old = m_Clock.GetRate();
    m_Clock.SetRateValue(speed);
    m_Clock.ChangeRate(old, speed);
    m_Tracks.SetProvidersSpeed(static_cast<float>(speed));
}

int VideoClipPlayback::GetAudioTrackCount() const
{
    return m_Media && m_Opened ? m_Media->GetAttributes().GetAudioTrackCount() : 0;
}

const char* VideoClipPlayback::GetAudioTrackLanguage(int track) const
{
    return m_Media && m_Opened ? m_Media->GetAttributes().GetAudioLanguage(track) : "";
}

int VideoClipPlayback::GetAudioTrackChannelCount(int track) const
{
    return m_Media && m_Opened ? m_Media->GetAttributes().GetAudioChannelCount(track) : 0;
}

float VideoClipPlayback::GetDirectVolume(int track) const
{
    return track >= 0 && static_cast<size_t>(track) < m_DirectOutputs.size() ? m_DirectOutputs[track].volume
                                                                             : 0.0f;
}

void VideoClipPlayback::SetDirectVolume(int track, float volume)
{
    // The list is empty until FinishOpening sizes it, so a volume set earlier is ignored.
    if (track >= 0 && static_cast<size_t>(track) < m_DirectOutputs.size())
        m_DirectOutputs[track].volume = volume;
}

bool VideoClipPlayback::GetDirectMute(int track) const
{
    return track >= 0 && static_cast<size_t>(track) < m_DirectOutputs.size() && m_DirectOutputs[track].mute;
}

void VideoClipPlayback::SetDirectMute(int track, bool mute)
{
    if (track >= 0 && static_cast<size_t>(track) < m_DirectOutputs.size())
        m_DirectOutputs[track].mute = mute;
}

int VideoClipPlayback::GetPixelAspectNumerator() const
{
    // Square pixels are reported until the media is open.
    int n = 1, d = 1;
    if (m_Media && m_Opened)
        m_Media->GetAttributes().GetPixelAspectRatio(n, d);
    return n;
}

int VideoClipPlayback::GetPixelAspectDenominator() const
{
    int n = 1, d = 1;
    if (m_Media && m_Opened)
        m_Media->GetAttributes().GetPixelAspectRatio(n, d);
    return d;
}

void VideoClipPlayback::FinishOpening()
{
    OpeningRequest* request = m_Opening;
    const int result = request->result.load();
    // The job is still running; the next Update looks again.
    if (result == 0)
        return;
    m_Opening = nullptr;
    m_OpeningFinished = true;
    // Taken over before the outcome is checked, so that the destructor frees it after a failure
    // too.
    m_Output = request->output;
    SimpleMediaAttributes attributes;
    // Copied out because the request is deleted on the next line, while the media needs the
    // attributes further down.
    attributes.CopyFrom(request->attributes);
    DeleteWithLabel(request, kMemVideo);
    // A release asked for during the opening is carried out now, and the rest of the setup is
    // skipped.
    if (m_ReleaseRequested)
    {
        m_Opened = true;
        if (m_Manager)
            m_Manager->Release(this);
        return;
    }
    // A failed or cancelled job made no output, so this check must precede every use of m_Output.
    if (result != 1 || m_Media->IsCancelled())
    {
        m_ErrorState = kStatusFailed;
        return;
    }
    if (!m_Media->FinishOpening(attributes))
    {
        m_ErrorState = kStatusFailed;
        return;
    }
    m_Media->GetAttributes().GetSize(m_Width, m_Height);
    if (m_Output->GetState() != VideoMediaOutput::kStateFine)
    {
        m_ErrorState = kStatusFailed;
        return;
    }
    m_Output->Prepare();
    // Checked once more because preparing can fail as well.
    if (m_Output->GetState() != VideoMediaOutput::kStateFine)
    {
        m_ErrorState = kStatusFailed;
        return;
    }
    // The decode jobs may correct the media's own count at the end of the stream; the main thread
    // keeps what the opening read.
    m_MediaFrameCount = m_Media->GetFrameCount();
    m_MediaDuration = m_Media->GetDuration();
    m_MediaFrameRate = m_Media->GetAttributes().GetFrameRate();
    // Set only after the last failure return and after the copies above, which the getters read as
    // soon as this is true. ConfigureAudioTrack also returns early without it, so the loop has to
    // follow.
    m_Opened = true;
    const int tracks = m_Media->GetAttributes().GetAudioTrackCount();
    // A negative count would turn into a huge size without the max.
    m_DirectOutputs.resize(static_cast<size_t>(std::max(0, tracks)));
    for (int i = 0; i < tracks; ++i)
        ConfigureAudioTrack(i);
}

void VideoClipPlayback::Update()
{
    // Counts updates so that CollectSeekJobs can tell how old a seek job is.
    ++m_Updates;
    if (m_Opening)
        FinishOpening();
    if (m_ReleaseRequested)
        return;
    m_Tracks.Step(m_DirectOutputs);
    CorrectDrift(m_Opened);
    CollectSeekJobs();
    // Runs last, so it judges the time after this update's seeks have moved the clock.
    HandleEndOfMedia();
}

void VideoClipPlayback::CollectSeekJobs()
{
    // The jobs are scheduled just before this update; whether a worker has finished one by now
    // depends on its speed. On a host's clock (the virtual clock of tests and frame-stepping tools)
    // a job is collected at the earliest on the update after the one that scheduled it (the video
    // manager waits for the jobs between updates), so a run repeats exactly.
    const bool stepped = !IsEngineClockMonotonic();
    // Counts the finished jobs at the front and stops at the first unfinished one, which keeps the
    // callbacks in the order of the seeks.
    size_t done = 0;
    // On a stepped clock, a job scheduled when m_Updates was 7 is passed over in update 8 and
    // collected in update 9.
    while (done < m_SeekJobs.size() && JobFenceIsDone(m_SeekJobs[done]->fence) &&
           (!stepped || m_SeekJobs[done]->scheduledAt + 1 < m_Updates))
        ++done;
    if (done == 0)
        return;
    const SeekJob* last = m_SeekJobs[done - 1];
    // Of several plain seeks finished together, only the newest sets the clock. Resetting
    // m_LastSeenTime keeps a seek backwards from looking like a loop.
    if (!last->ahead && last->target >= 0.0)
    {
        m_LastSeenTime = -1.0;
        m_Clock.SeekCompleted(last->target);
    }
    for (size_t i = 0; i < done; ++i)
    {
        SeekJob* job = m_SeekJobs[i];
        if (job->ahead)
            m_Clock.SeekCompleted(job->target);
        // A callback may seek again: that only records a pending seek, and m_SeekJobs grows only
        // in ScheduleJobs, so the loop's list stays as it is.
        if (job->callback)
            job->callback(job->userData, this);
        FREE_WITH_LABEL(kMemVideo, job->result);
        DeleteWithLabel(job, kMemVideo);
    }
    m_SeekJobs.erase(m_SeekJobs.begin(), m_SeekJobs.begin() + done);
}

void VideoClipPlayback::HandleEndOfMedia()
{
    if (!m_Opened)
        return;
    const double x = GetCurrentMediaTime();
    if (m_Looping)
    {
        // Time running backwards, say from 9.9 to 0.1, means the clip has looped. A negative
        // m_LastSeenTime means there is nothing to compare with yet.
        if (m_LastSeenTime >= 0.0 && x < m_LastSeenTime)
        {
            // An output that doesn't restart by itself needs the media rewound, which ScheduleJobs
            // queues.
            if (!m_Output->RestartsAfterLoop())
                m_RestartRequested = true;
            if (m_LoopPoint)
                m_LoopPoint(m_Owner);
        }
    }
    else if (x >= GetDuration() - kVideoEndEpsilon && x != m_LastSeenTime)
    {
        // The time is then held at the end and equals m_LastSeenTime in the next update, so the
        // end is reported once.
        Pause();
        if (m_LoopPoint)
            m_LoopPoint(m_Owner);
    }
    m_LastSeenTime = x;
}

void VideoClipPlayback::OnStop()
{
    // Jobs carry the counter's value from when they were queued; after the bump a seek job still
    // waiting sees a difference and does nothing.
    BumpJobCounter();
    if (m_Output)
        m_Output->ScheduleFlush(m_Fence);
}

void VideoClipPlayback::SeekToTimeImpl(double time, VideoSeekCompletedCallback callback, void* userData)
{
    m_AheadSeek = false;
    // Before the media is open both frames are 0, so the seek completes at once.
    const int64_t current = m_Opened ? m_Media->FrameOfTime(GetCurrentMediaTime()) : 0;
    const int64_t wanted = m_Opened ? m_Media->FrameOfTime(time) : 0;
    if (current != wanted)
    {
        m_Tracks.FlushProviders();
        // The very next frame is reached by stepping through the queue, without a job.
        if (wanted != current + 1)
        {
            // Only recorded here. Another such seek before ScheduleJobs runs replaces the target
            // and the callback.
            m_PendingSeekCallback = callback;
            m_PendingSeekData = userData;
            const double lastTime = m_Media->TimeOfFrame(std::max<int64_t>(0, m_MediaFrameCount - 1));
            // Keeps the target between 0 and the start of the last frame, so there is a frame to
            // show.
            m_PendingSeek = std::max(0.0, std::min(time, lastTime));
            BumpJobCounter();
            return;
        }
        StepForwards();
        m_Clock.SeekCompleted(GetCurrentMediaTime());
    }
    // The clock ends on the requested time itself, which may lie inside a frame.
    m_Clock.SeekCompleted(time);
    if (callback)
        callback(userData, this);
}

void VideoClipPlayback::SeekToFrameImpl(int64_t frame, VideoSeekCompletedCallback callback, void* userData)
{
    const double time = m_Opened ? m_Media->TimeOfFrame(frame) : 0.0;
    SeekToTimeImpl(time, callback, userData);
}

void VideoClipPlayback::StepForwards()
{
    if (!m_Opened)
        return;
    const double from = GetCurrentMediaTime();
    const double rate = GetFrameRate();
    // One frame's length, 0.04 s at 25 frames per second.
    const double to = from + (rate > 0.0 ? 1.0 / rate : 0.0);
    m_Clock.SeekCompleted(to);
    // Video queue and audio move on by the same span, which keeps them together.
    m_Output->ConsumeUpToTime(from, to, GetDuration());
    m_Tracks.SkipProviders(to - from);
}

void VideoClipPlayback::AheadSeek(double target)
{
    m_Clock.SeekStarted();
    SeekToTimeImpl(target, nullptr, nullptr);
    // Set after the call, because SeekToTimeImpl clears the flag.
    m_AheadSeek = true;
}

int64_t VideoClipPlayback::PresentAt(double time, VideoPresentTarget& target)
{
    // Until a seek has been collected the queue may still hold frames from the old position.
    if (HasPendingSeek() || HasSeekJobs() || !m_Opened)
        return -1;
    const int64_t index = m_Output->ChooseFrame(time, *this);
    if (index < 0)
        return -1;
    // Covers a restart that is only requested as well as one whose rewind is queued but not done.
    const bool stillDecoding = m_RestartRequested || !JobFenceIsDone(m_RestartFence);
    return m_Output->PresentFrame(index, target, stillDecoding, IsPlaying());
}

int64_t VideoClipPlayback::PresentSkipping(VideoPresentTarget& target)
{
    return PresentAt(GetCurrentMediaTime(), target);
}

int64_t VideoClipPlayback::PresentNotSkipping(VideoPresentTarget& target)
{
    if (!m_Output)
        return -1;
    double next = 0.0;
    if (!m_Output->GetNextFrameTime(next))
        return -1;
    // With the clock at 2.0 s and the next queued frame at 1.5 s, the frame at 1.5 s is asked for,
    // so a late player shows it instead of skipping it.
    return PresentAt(std::min(GetCurrentMediaTime(), next), target);
}

void VideoClipPlayback::SeekJobRun(void* userData)
{
    SeekJob* job = static_cast<SeekJob*>(userData);
    VideoClipPlayback* playback = job->playback;
    // A newer seek or a stop has bumped the counter, so this target is out of date; the result
    // stays 0.
    if (playback->m_JobCounter.load() != job->expected)
        return;
    // The media's seek decodes the frame it lands on; the next read is the one after it. Landing
    // one frame early puts the target's own frame first in the queue.
    // The frame shown at the target is the last one starting at or before it.
    VideoClipMedia* media = playback->m_Media;
    const double rate = media->GetAttributes().GetFrameRate();
    // The 0.01 absorbs rounding: a product of 49.9999 counts as frame 50, and the media is sent to
    // frame 49 so that the next read gives 50. Without a rate the media is rewound.
    const int64_t frame = rate > 0.0 ? static_cast<int64_t>(std::floor(job->target * rate + 0.01)) : 0;
    *job->result = (frame <= 0 ? media->Rewind() : media->SeekToFrame(frame - 1)) ? 1 : 0;
}

void VideoClipPlayback::RewindJob(void* userData)
{
    // Uses the playback itself as its data, which holds because the destructor waits for the
    // fence.
    static_cast<VideoClipPlayback*>(userData)->m_Media->Rewind();
}

void VideoClipPlayback::ScheduleJobs()
{
    // Needs m_Output, so the opening must have finished well. The order on the fence is flush,
    // seek, rewind, decode.
    BackgroundWorker* worker = GetBackgroundJobQueue();
    // Remembered now, because the block below clears the pending seek and the decode step still
    // has to know.
    const bool seekWasPending = HasPendingSeek();
    // Counted before the flush below is queued: once queued it may run at any moment.
    const int freeSlots = m_Output->GetFreeSlots();
    if (seekWasPending)
    {
        m_Output->ScheduleFlush(m_Fence);
        SeekJob* job = NEW_WITH_LABEL(SeekJob, kMemVideo)();
        job->callback = m_PendingSeekCallback;
        job->userData = m_PendingSeekData;
        job->target = m_PendingSeek;
        job->ahead = m_AheadSeek;
        job->result = static_cast<uint8_t*>(MALLOC_WITH_LABEL(kMemVideo, 1));
        *job->result = 0;
        // Taken after the bump that came with the seek, so only a later bump makes this job stale.
        job->expected = m_JobCounter.load();
        job->playback = this;
        job->scheduledAt = m_Updates;
        JobFence next;
        ScheduleBackgroundJob(worker, next, &SeekJobRun, job, m_Fence);
        m_Fence = next;
        // The job keeps its own fence, since m_Fence moves on with every job queued after it.
        job->fence = next;
        m_SeekJobs.push_back(job);
        m_PendingSeek = -1.0;
        m_PendingSeekCallback = nullptr;
        m_PendingSeekData = nullptr;
        m_AheadSeek = false;
    }
    if (m_RestartRequested)
    {
        JobFence next;
        ScheduleBackgroundJob(worker, next, &RewindJob, this, m_Fence);
        m_Fence = next;
        // Kept apart from m_Fence so that PresentAt can ask about the rewind alone.
        m_RestartFence = next;
        m_RestartRequested = false;
    }
    // After a seek the flush empties the queue, so decoding is queued even if no slot was free
    // when they were counted.
    if (seekWasPending || freeSlots > 0)
    {
        VideoDecodeJobContext context;
        context.freeSlots = freeSlots;
        // Passed by address, so the decode jobs can join the same chain.
        context.fence = &m_Fence;
        context.counter = &m_JobCounter;
        context.expected = m_JobCounter.load();
        context.looping = m_Looping;
        // The array ends with this block, so the context's audio pointer is good only during the
        // ScheduleDecodeJobs call.
        dynamic_array<VideoDecodeAudioTrack> audio(kMemTempAlloc);
        for (size_t i = 0; i < m_Tracks.GetCount(); ++i)
            if (AudioSampleProvider* provider = m_Tracks.GetProvider(static_cast<int>(i)))
            {
                VideoDecodeAudioTrack track;
                track.provider = provider;
                // Tracks without a provider are left out, so the list position isn't the track
                // number: with providers on 0 and 2, the second entry is track 2.
                track.track = static_cast<int>(i);
                track.channels = provider->GetChannelCount();
                audio.push_back(track);
            }
        context.audio = audio.data();
        context.audioCount = audio.size();
        m_Output->ScheduleDecodeJobs(context);
    }
}
