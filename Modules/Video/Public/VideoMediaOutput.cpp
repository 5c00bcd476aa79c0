/*
 * Carries decoded video from background jobs to the presenting side, through two kinds of output.
 * The memory output owns a fixed queue of frames: a decode job acquires a free one, has the media
 * fill it and marks it decoded; ChooseFrame then picks one for a clock time, PresentFrame copies
 * or draws it, and playing releases it for reuse. The texture output keeps no frames and asks the
 * media for its next one. Jobs are chained on the caller's fence, so one scheduling's jobs follow
 * each other, and they hold a plain pointer to the output, which must outlive them.
 */
#include "Modules/Video/Public/VideoMediaOutput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Video/Public/VideoDecodeMaterial.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObject.h"

namespace
{
// Hidden, not saved, not unloaded: the plane textures belong to their output.
constexpr uint32_t kPlaneTextureHideFlags = 61;
constexpr const char* kPlaneTextureNames[3] = {"VideoMediaMemoryOutput_YTex", "VideoMediaMemoryOutput_UTex",
                                               "VideoMediaMemoryOutput_VTex"};

// Null for ID 0, for a texture destroyed meanwhile and for an object of another type, so callers
// test the result at each use.
Texture2D* PlaneTexture(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDMapFind(instanceID);
    return object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
}

// A single-channel 8-bit texture of the plane's size, point-sampled and clamped; 0 when it cannot be made.
int32_t MakePlaneTexture(const char* name, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    Object* object = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    if (object == nullptr)
        return 0;
    auto* texture = static_cast<Texture2D*>(object);
    // The image must hold a byte per pixel, as CopyPlane writes that many; a texture that falls
    // short is destroyed here, since its ID is not handed out yet.
    if (!texture->InitTexture(width, height, kTexFormatR8, 0, 1, 1) || texture->GetSharedData() == nullptr ||
        texture->GetSharedData()->imageData.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
    {
        DestroyObjectImmediately(texture);
        return 0;
    }
    texture->SetName(name);
    texture->SetHideFlags(kPlaneTextureHideFlags);
    texture->GetSettings().m_FilterMode = kTexFilterPoint;
    texture->GetSettings().m_WrapU = texture->GetSettings().m_WrapV = kTexWrapClamp;
    return texture->GetInstanceID();
}

// The plane's rows into the texture's image (both bottom-up, tightly packed).
bool CopyPlane(Texture2D& texture, const dynamic_array<uint8_t>& plane, int width, int height)
{
    SharedTextureData* data = texture.GetSharedData();
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The dimensions must match exactly and both buffers must hold the whole plane; otherwise the
    // copy would run past one of them. On a mismatch the texture is left as it was.
    if (data == nullptr || data->width != width || data->height != height || data->imageData.size() < bytes ||
        plane.size() < bytes)
        return false;
    std::memcpy(data->imageData.data(), plane.data(), bytes);
    texture.CountUpdate();
    texture.ApplyWithoutMips();
    return true;
}

// The output fell behind the clock at t: unless the frame in question is the media's last, the
// playback seeks 20 frames ahead (wrapped when looping, else at most the duration). True when it
// was asked to.
bool AheadSeek(VideoOutputHost& host, double t, int64_t frameInQuestion)
{
    // Nothing lies beyond the last frame, so it stays on show instead of starting a seek.
    if (frameInQuestion == host.GetOutputFrameCount() - 1)
        return false;
    const double d = host.GetOutputDuration();
    // At 25 frames per second and speed 1 the margin is 0.8 s. With t = 9.5 and a duration of 10
    // the target is 10.3, which becomes 0.3 when looping and 10 when not.
    double target = t + VideoFrameMargin(20, host.GetOutputFrameRate(), host.GetOutputSpeed());
    if (host.GetOutputLooping())
        target = d > 0.0 ? std::fmod(target, d) : target;
    else
        target = std::min(d, target);
    host.AheadSeek(target);
    return true;
}

// After a frame was decoded: each track's provider gets the samples that fit (its free capacity
// times the track's channels) from the media.
void FillAudioProviders(VideoClipMedia& media, const dynamic_array<VideoDecodeAudioTrack>& audio,
                        dynamic_array<float>& scratch)
{
    for (const VideoDecodeAudioTrack& track : audio)
    {
        // Counted in single samples, not sample frames: room for 1024 frames of stereo asks for
        // 2048.
        const size_t wanted = static_cast<size_t>(track.provider->GetFreeSampleFrameCount()) *
                              static_cast<size_t>(track.channels);
        if (wanted == 0)
            continue;
        // The buffer is shared by the tracks and by the jobs of one scheduling, and it grows but
        // is not shrunk here. When it cannot grow, this track gets nothing this time.
        if (scratch.size() < wanted && !scratch.resize(wanted))
            continue;
        const size_t got = media.ReadAudioSamples(track.track, scratch.data(), wanted);
        // Providers take whole sample frames, so fewer samples than one per channel queue nothing.
        if (got >= static_cast<size_t>(track.channels))
            track.provider->QueueSampleFrames(scratch.data(), static_cast<uint32_t>(got / track.channels));
    }
}

// The tracks a scheduling's jobs fill, each provider referenced for as long as the jobs live.
void TakeAudioTracks(const VideoDecodeJobContext& context, dynamic_array<VideoDecodeAudioTrack>& out)
{
    // The reference is taken only after the entry was stored, so the Release made for each stored
    // track by the last job matches exactly one AddRef.
    for (size_t i = 0; i < context.audioCount; ++i)
        if (context.audio[i].provider && context.audio[i].channels > 0 && out.push_back(context.audio[i]))
            context.audio[i].provider->AddRef();
}
} // namespace

// Sizes the buffers for one frame. The plane sizes must agree with the textures made in
// VideoMediaMemoryOutput::Prepare, because CopyPlane refuses a plane whose dimensions differ from
// its texture's.
void VideoMediaOutputFrame::Allocate(int videoWidth, int videoHeight, bool yuv, bool isPlanar,
                                     bool splitAlpha)
{
    rgba = !yuv;
    planar = isPlanar;
    width = videoWidth;
    height = videoHeight;
    if (!yuv)
    {
        image.resize(static_cast<size_t>(width) * height * 4);
        return;
    }
    // Split alpha doubles the stored width: a 640 x 480 video has a 1280 x 480 first plane. The
    // planar chroma width below is still taken from the undoubled video width.
    width = splitAlpha ? videoWidth * 2 : videoWidth;
    image.resize(static_cast<size_t>(width) * height);
    // Rounded up so an odd size keeps its last row and column: 641 x 481 has chroma planes of 321
    // x 241 when planar.
    uHeight = (videoHeight + 1) / 2;
    if (planar)
    {
        uWidth = (videoWidth + 1) / 2;
        u.resize(static_cast<size_t>(uWidth) * uHeight);
        v.resize(static_cast<size_t>(uWidth) * uHeight);
    }
    else
    {
        // One interleaved chroma plane of the picture's width.
        uWidth = width;
        u.resize(static_cast<size_t>(uWidth) * uHeight);
    }
}

void VideoFrameList::Allocate(size_t count, int width, int height, bool yuv, bool planar, bool splitAlpha)
{
    // Called before locking, as Free takes the same mutex and std::mutex may not be locked twice
    // by one thread.
    Free();
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (size_t i = 0; i < count; ++i)
    {
        VideoMediaOutputFrame* frame = NEW_WITH_LABEL(VideoMediaOutputFrame, kMemVideo)();
        frame->Allocate(width, height, yuv, planar, splitAlpha);
        m_Frames.push_back(frame);
    }
}

// Deletes frames in use as well, so no decode job may still be holding one.
void VideoFrameList::Free()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (VideoMediaOutputFrame* frame : m_Frames)
        DeleteWithLabel(frame, kMemVideo);
    m_Frames.clear();
}

size_t VideoFrameList::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Frames.size();
}

// Hands out the first free frame in list order. ReleaseUpTo moves used frames to the back, so with
// jobs running one after another the decoded frames stand in decode order from the front. A frame
// in use but not yet decoded is invisible to the searches below.
VideoMediaOutputFrame* VideoFrameList::Acquire()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (VideoMediaOutputFrame* frame : m_Frames)
        if (!frame->inUse)
        {
            frame->inUse = true;
            frame->decoded = false;
            return frame;
        }
    return nullptr;
}

void VideoFrameList::Unacquire(VideoMediaOutputFrame* frame)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    frame->inUse = false;
    frame->decoded = false;
}

// Time, index and flag change under one lock, so a search that sees the frame as decoded also sees
// its own time and not that of its previous use.
void VideoFrameList::MarkDecoded(VideoMediaOutputFrame* frame, double time, int64_t index)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    frame->time = time;
    frame->index = index;
    frame->decoded = true;
}

// First in queue order, which need not be the smallest time: a looping queue may hold 9.9 before
// 0.0.
bool VideoFrameList::GetFirstDecoded(double& time, int64_t& index) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const VideoMediaOutputFrame* frame : m_Frames)
        if (frame->decoded)
        {
            time = frame->time;
            index = frame->index;
            return true;
        }
    return false;
}

// The times of the first and last decoded frames in queue order, so lastTime is below firstTime
// when the queue runs over the loop point. Both stay unwritten when nothing is decoded.
bool VideoFrameList::GetDecodedRange(double& firstTime, double& lastTime) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    bool any = false;
    for (const VideoMediaOutputFrame* frame : m_Frames)
        if (frame->decoded)
        {
            if (!any)
                firstTime = frame->time;
            lastTime = frame->time;
            any = true;
        }
    return any;
}

size_t VideoFrameList::GetDecodedCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    size_t count = 0;
    for (const VideoMediaOutputFrame* frame : m_Frames)
        count += frame->decoded ? 1 : 0;
    return count;
}

// Frees the frame with this index and the ones queued before it. An index that is not among the
// decoded frames, as after a flush, changes nothing.
void VideoFrameList::ReleaseUpTo(int64_t index)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    size_t found = m_Frames.size();
    for (size_t i = 0; i < m_Frames.size(); ++i)
        if (m_Frames[i]->decoded && m_Frames[i]->index == index)
        {
            found = i;
            break;
        }
    if (found == m_Frames.size())
        return;
    for (size_t i = 0; i <= found; ++i)
    {
        m_Frames[i]->decoded = false;
        m_Frames[i]->inUse = false;
    }
    // Keeps the remaining frames at the front in their order and puts the freed ones behind them:
    // releasing 5 from 4, 5, 6, 7 leaves 6, 7, then the two free frames.
    std::rotate(m_Frames.begin(), m_Frames.begin() + static_cast<std::ptrdiff_t>(found + 1), m_Frames.end());
}

void VideoFrameList::MarkAllFree()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (VideoMediaOutputFrame* frame : m_Frames)
    {
        frame->decoded = false;
        frame->inUse = false;
    }
}

// Finds the decoded frame with the smallest gap at or before t, and gives its index or -1. One
// lock covers both passes over the list, so the frames cannot change between finding the range and
// choosing.
int64_t VideoFrameList::FindFrameForTime(double t, double duration, double* time) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    double first = 0.0, last = 0.0;
    bool any = false;
    for (const VideoMediaOutputFrame* frame : m_Frames)
        if (frame->decoded)
        {
            if (!any)
                first = frame->time;
            last = frame->time;
            any = true;
        }
    if (!any)
        return -1;
    // Times falling along the queue, such as 9.8, 9.9, 0.0, 0.1 with a duration of 10, mean that
    // it holds the end of one pass and the start of the next.
    const bool wrapped = last < first && duration > 0.0;
    const double d = duration > 0.0 ? duration : 0.0;
    // fmod keeps the sign of its argument, hence the correction after it: t = -0.5 with a duration
    // of 10 becomes 9.5.
    double T = d > 0.0 ? std::fmod(t, d) : t;
    if (T < 0.0)
        T += d;
    const VideoMediaOutputFrame* best = nullptr;
    double bestGap = 0.0;
    for (const VideoMediaOutputFrame* frame : m_Frames)
    {
        if (!frame->decoded)
            continue;
        double g = T - frame->time;
        if (wrapped)
        {
            // The queue runs over the loop point: gaps are taken around the loop, so the first
            // frames of the next pass serve times just after it.
            g = std::fmod(g, d);
            // With T = 0.05 and a duration of 10, the frame at 9.9 gets -9.85 + 10 = 0.15 and the
            // one at 0.0 gets 0.05, so the latter wins.
            if (g < 0.0)
                g += d;
        }
        // With a known duration the gap must also be under half of it, or the frame counts as
        // ahead of T rather than behind: for 10 s a gap of 4 qualifies and one of 6 does not.
        const bool qualifies = d > 0.0 ? (g >= 0.0 && g < d - g) : g >= 0.0;
        if (qualifies && (!best || g < bestGap))
        {
            best = frame;
            bestGap = g;
        }
    }
    if (!best)
        return -1;
    if (time)
        *time = best->time;
    return best->index;
}

// The time that many frames span at the given speed, with the speed's size taken as at least 1.
// Five frames at 25 per second give 0.2 s at speed 1 or 0.5 and 0.4 s at speed 2. A negative speed
// gives a negative margin, and an unknown rate gives 0.
double VideoFrameMargin(int frames, double frameRate, double speed)
{
    const double f = frameRate > 0.0 ? 1.0 / frameRate : 0.0;
    double m = speed;
    if (std::fabs(m) < 1.0)
        m = m < 0.0 ? -1.0 : 1.0;
    return frames * f * m;
}

VideoMediaMemoryOutput::VideoMediaMemoryOutput(VideoClipMedia* media, bool gpuOutput, size_t queueLength)
    : m_Media(media)
{
    MediaAttributes& attributes = media->GetAttributes();
    m_Planar = media->HasPlanarFrames() != 0;
    const int type = attributes.GetMediaType();
    attributes.GetSize(m_Width, m_Height);
    m_RequestedAlpha = attributes.GetAlphaLayout();
    m_MediaType = type;
    m_GpuConversion = gpuOutput && (type == 0 || type == 1 || type == 3 || type == 4 || type == 5);
    // The doubled-width layout exists for plane frames alone; without GPU conversion the frames
    // are RGBA of the video's own size.
    m_SplitAlpha = m_GpuConversion && (m_RequestedAlpha == 1 || m_RequestedAlpha == 3);
    // The media may allow fewer frames than asked for: a queue length of 8 with a limit of 4 gives
    // 4, and a negative limit counts as 0.
    const size_t limit = static_cast<size_t>(std::max(0, media->GetFrameLimit()));
    m_Frames.Allocate(std::min(queueLength, limit), m_Width, m_Height, m_GpuConversion, m_Planar,
                      m_SplitAlpha);
}

VideoMediaMemoryOutput::~VideoMediaMemoryOutput()
{
    for (int32_t& id : m_PlaneTextures)
    {
        if (Texture2D* texture = PlaneTexture(id))
            DestroyObjectImmediately(texture);
        id = 0;
    }
}

// Runs as a job so that it takes its place among the decode jobs. The end flag is lowered too, or
// HasEnoughQueued would go by the end reached before the flush.
void VideoMediaMemoryOutput::FlushJob(void* userData)
{
    auto* output = static_cast<VideoMediaMemoryOutput*>(userData);
    output->m_Frames.MarkAllFree();
    output->m_AtEnd.store(false);
}

void VideoMediaMemoryOutput::ScheduleFlush(JobFence& fence)
{
    JobFence next;
    // Chained behind the work already on the fence, and the fence is then replaced, so decode jobs
    // scheduled on it later start with an empty queue.
    ScheduleBackgroundJob(GetBackgroundJobQueue(), next, &FlushJob, this, fence);
    fence = next;
}

bool VideoMediaMemoryOutput::HasEnoughQueued() const
{
    // A media shorter than half the queue is ready once its last frame is decoded.
    const size_t decoded = m_Frames.GetDecodedCount();
    // Half the queue, rounded up, is enough: 4 of 8 frames, 3 of 5.
    return decoded * 2 >= m_Frames.GetCount() || (decoded > 0 && m_AtEnd.load());
}

bool VideoMediaMemoryOutput::HasAlpha() const
{
    return m_GpuConversion ? m_SplitAlpha : (m_RequestedAlpha == 1 || m_RequestedAlpha == 3);
}

bool VideoMediaMemoryOutput::GetNextFrameTime(double& time) const
{
    int64_t index = 0;
    return m_Frames.GetFirstDecoded(time, index);
}

int VideoMediaMemoryOutput::GetFreeSlots() const
{
    // Frames neither decoded nor spoken for by a job: 8 frames with 3 decoded and 2 jobs in flight
    // leave 3. The difference can drop below 0, since at least one job is scheduled even when no
    // slot is free.
    const int free = static_cast<int>(m_Frames.GetCount()) - static_cast<int>(m_Frames.GetDecodedCount()) -
                     m_InFlight.load();
    return std::max(0, free);
}

void VideoMediaMemoryOutput::Prepare()
{
    // CPU output needs no textures, and an existing first plane texture means an earlier call did
    // the work.
    if (!m_GpuConversion || m_PlaneTextures[0] != 0)
        return;
    // The planes as the decode jobs store them: Y of the picture (twice as wide with split alpha), U
    // and V of half size; semi-planar frames carry one interleaved chroma plane of the Y width.
    const int yWidth = m_SplitAlpha ? m_Width * 2 : m_Width;
    const int chromaHeight = (m_Height + 1) / 2;
    const int chromaWidth = m_Planar ? (m_Width + 1) / 2 : yWidth;
    m_PlaneTextures[0] = MakePlaneTexture(kPlaneTextureNames[0], yWidth, m_Height);
    m_PlaneTextures[1] = MakePlaneTexture(kPlaneTextureNames[1], chromaWidth, chromaHeight);
    if (m_Planar)
        m_PlaneTextures[2] = MakePlaneTexture(kPlaneTextureNames[2], chromaWidth, chromaHeight);
    // One missing plane makes the output unusable, and PresentFrame then refuses to draw. The
    // planes that were made stay until the destructor.
    if (m_PlaneTextures[0] == 0 || m_PlaneTextures[1] == 0 || (m_Planar && m_PlaneTextures[2] == 0))
    {
        ErrorStringMsg("VideoMediaMemoryOutput: the plane textures of a %d x %d video could not be made",
                       m_Width, m_Height);
        m_State = kStateUnusable;
        return;
    }
    if (!IsVideoDecodeMaterialAvailable())
    {
        ErrorStringMsg("VideoMediaMemoryOutput: the video decode material is not available");
        m_State = kStateUnusable;
    }
}

bool VideoMediaMemoryOutput::UploadPlanes(const VideoMediaOutputFrame& frame)
{
    Texture2D* y = PlaneTexture(m_PlaneTextures[0]);
    Texture2D* u = PlaneTexture(m_PlaneTextures[1]);
    Texture2D* v = PlaneTexture(m_PlaneTextures[2]);
    // The third texture is missing by design for semi-planar frames, so its absence counts for
    // planar ones only.
    if (y == nullptr || u == nullptr || (frame.planar && v == nullptr) || frame.rgba)
        return false;
    // Stops at the first plane that fails; earlier ones may already have been replaced, and
    // PresentFrame then skips the draw.
    return CopyPlane(*y, frame.image, frame.width, frame.height) &&
           CopyPlane(*u, frame.u, frame.uWidth, frame.uHeight) &&
           (!frame.planar || CopyPlane(*v, frame.v, frame.uWidth, frame.uHeight));
}

// Gives the index of the frame to show at t, or -1 to keep what is on show. When the queue has
// drifted too far from the clock it also asks the host to seek ahead.
int64_t VideoMediaMemoryOutput::ChooseFrame(double t, VideoOutputHost& host)
{
    const double rate = host.GetOutputFrameRate();
    const double speed = host.GetOutputSpeed();
    const double d = host.GetOutputDuration();
    const double f = rate > 0.0 ? 1.0 / rate : 0.0;
    double frameTime = 0.0;
    // Frame times come from the container in whole milliseconds, so a frame may sit up to half a
    // millisecond after its exact time: the look-ahead covers that as well as a hundredth of a frame.
    const int64_t found = m_Frames.FindFrameForTime(t + 0.01 * f + kVideoContainerTimeSlack, d, &frameTime);
    // At speed 0 the clock stands still, so there is nothing to catch up with and no seek is asked
    // for.
    if (speed == 0.0)
        return found;
    const auto aheadSeek = [&](int64_t frameInQuestion) { return AheadSeek(host, t, frameInQuestion); };
    if (found < 0)
    {
        double first = 0.0, last = 0.0;
        // With nothing decoded yet there is no distance to judge, so the caller just waits for the
        // jobs.
        if (!m_Frames.GetDecodedRange(first, last))
            return -1;
        auto circular = [&](double x)
        {
            // The shorter way round the loop: with a duration of 10, 9.9 and 0.1 are 0.2 apart,
            // not 9.8.
            const double a = std::fabs(x - t);
            return d > 0.0 ? std::min(a, d - a) : a;
        };
        const double firstDistance = circular(first), lastDistance = circular(last);
        // When the first frame is nearer, the queue lies ahead of the clock, and up to 20 frames
        // of that are waited out. When the last is nearer, the queue lies behind, and 5 frames are
        // the limit. At 25 per second and speed 1 these are 0.8 s and 0.2 s.
        if ((firstDistance < lastDistance && firstDistance > VideoFrameMargin(20, rate, speed)) ||
            (lastDistance > VideoFrameMargin(5, rate, speed) && firstDistance > lastDistance))
        {
            double time = 0.0;
            int64_t firstIndex = -1;
            m_Frames.GetFirstDecoded(time, firstIndex);
            aheadSeek(firstIndex);
        }
        return -1;
    }
    // The best frame is more than 5 frames old. If it is the media's last, AheadSeek declines and
    // the frame is shown all the same.
    if (t - frameTime > VideoFrameMargin(5, rate, speed) && aheadSeek(found))
        return -1;
    return found;
}

// Returns the index when the frame counts as shown, else -1. Frames are released while playing
// only; when paused the same frame stays queued and can be presented again.
int64_t VideoMediaMemoryOutput::PresentFrame(int64_t index, VideoPresentTarget& target, bool stillDecoding,
                                             bool playing)
{
    if (index < 0)
        return -1;
    if (m_GpuConversion)
    {
        // The planes go up as textures and the decode pass draws the picture into the render
        // texture; a target without one (or a missing pass) shows nothing and keeps the frame.
        RenderTexture* destination = target.GetRenderTexture();
        if (destination == nullptr || m_State != kStateFine)
            return -1;
        bool uploaded = false;
        if (!m_Frames.WithFrame(index,
                                [&](const VideoMediaOutputFrame& frame) { uploaded = UploadPlanes(frame); }))
            return -1;
        if (!uploaded)
            return -1;
        // This choice decides how the planes are read, so it gets the same layout flags that sized
        // them.
        const VideoDecodePass pass = ChooseVideoDecodePass(!m_Planar, m_SplitAlpha, m_MediaType);
        if (!VideoDecodeBlit(pass, PlaneTexture(m_PlaneTextures[0]), destination,
                             PlaneTexture(m_PlaneTextures[1]),
                             m_Planar ? PlaneTexture(m_PlaneTextures[2]) : nullptr))
            return -1;
        // Released after the draw succeeded; the failures above return early and keep the frame
        // for another try.
        if (playing)
            m_Frames.ReleaseUpTo(index);
        return index;
    }
    // Two results: queued says the frame was found, copied that the target's image could take it.
    // A frame that was found but not copied skips the upload, yet still counts as presented.
    bool copied = false;
    const bool queued =
        m_Frames.WithFrame(index,
                           [&](const VideoMediaOutputFrame& frame)
                           {
                               VideoImage* image = target.GetImage();
                               if (!image || !image->data || image->width != frame.width ||
                                   image->height != frame.height || image->stride < frame.width * 4)
                                   return;
                               // Copied row by row because the target's stride may exceed the
                               // frame's: a 640 pixel row is 2560 bytes, whatever padding follows
                               // it in the image.
                               const size_t row = static_cast<size_t>(frame.width) * 4;
                               for (int y = 0; y < frame.height; ++y)
                                   std::memcpy(image->data + static_cast<size_t>(y) * image->stride,
                                               frame.image.data() + y * row, row);
                               copied = true;
                           });
    if (!queued)
        return -1;
    if (copied)
        target.Upload(stillDecoding);
    if (playing)
        m_Frames.ReleaseUpTo(index);
    return index;
}

// Drops the frame serving from, and those queued before it, without showing them, provided its
// time is before to: for 1.0 to 1.2, a frame at 0.96 goes, and later frames stay for presenting.
void VideoMediaMemoryOutput::ConsumeUpToTime(double from, double to, double duration)
{
    double time = 0.0;
    const int64_t index = m_Frames.FindFrameForTime(from, duration, &time);
    if (index >= 0 && time < to)
        m_Frames.ReleaseUpTo(index);
}

// Shared by the jobs of one scheduling. The jobs decode only while counter still equals expected,
// so changing the counter cancels those not yet started; remaining tells which job is the last and
// frees this.
struct VideoMediaMemoryOutput::DecodeJobs
{
    VideoMediaMemoryOutput* output;
    const std::atomic<uint32_t>* counter;
    uint32_t expected;
    bool looping;
    std::atomic<int> remaining;
    dynamic_array<VideoDecodeAudioTrack> audio{kMemVideo};
    dynamic_array<float> scratch{kMemVideo};
};

bool VideoMediaMemoryOutput::DecodeOne(DecodeJobs& jobs)
{
    // ScheduleDecodeJobs queues at least one job even for a full queue; the surplus one ends here
    // without reading from the media.
    if (m_Frames.GetDecodedCount() >= m_Frames.GetCount())
        return false;
    VideoMediaOutputFrame* frame = m_Frames.Acquire();
    if (!frame)
        return false;
    VideoFrameInfo info;
    bool ok;
    if (frame->rgba)
    {
        VideoImage image{frame->image.data(), frame->width, frame->height, frame->width * 4};
        ok = m_Media->ReadFrameRGBA(&image, &info);
    }
    else
    {
        VideoImage y{frame->image.data(), frame->width, frame->height, frame->width};
        VideoImage u{frame->u.data(), frame->uWidth, frame->uHeight, frame->uWidth};
        VideoImage v{frame->v.data(), frame->uWidth, frame->uHeight, frame->uWidth};
        ok = m_Media->ReadFramePlanes(&y, &u, frame->planar ? &v : nullptr, &info);
    }
    if (!ok)
    {
        // A failed read gives the frame back, so the next job can acquire it, and is taken as the
        // end of the media, which HasEnoughQueued relies on for short ones.
        m_Frames.Unacquire(frame);
        m_AtEnd.store(true);
        return false;
    }
    m_AtEnd.store(false);
    // Audio goes out before the frame is marked, so a frame visible to the presenting side already
    // has its samples queued as far as they fit.
    FillAudioProviders(*m_Media, jobs.audio, jobs.scratch);
    m_Frames.MarkDecoded(frame, info.time, info.frame);
    // Rewinding right after the last frame lets the next job go on with the start of the loop: of
    // 100 frames, index 99 triggers it.
    if (jobs.looping && info.frame == m_Media->GetFrameCount() - 1)
        m_Media->Rewind();
    return true;
}

void VideoMediaMemoryOutput::DecodeJob(void* userData)
{
    DecodeJobs* jobs = static_cast<DecodeJobs*>(userData);
    VideoMediaMemoryOutput* output = jobs->output;
    if (jobs->counter->load() == jobs->expected)
        output->DecodeOne(*jobs);
    // Counted down for cancelled jobs as well, or GetFreeSlots would keep their slots taken for
    // good.
    output->m_InFlight.fetch_sub(1);
    // fetch_sub returns the value before the subtraction, so 1 marks the last job, which drops the
    // provider references and frees the record.
    if (jobs->remaining.fetch_sub(1) == 1)
    {
        for (const VideoDecodeAudioTrack& track : jobs->audio)
            track.provider->Release();
        DeleteWithLabel(jobs, kMemVideo);
    }
}

void VideoMediaMemoryOutput::ScheduleDecodeJobs(const VideoDecodeJobContext& context)
{
    // A count from the caller wins, and a negative one means to ask GetFreeSlots. It is never
    // below 1: with no job at all, nothing would release the tracks and the record.
    const int n = std::max(1, context.freeSlots >= 0 ? context.freeSlots : GetFreeSlots());
    DecodeJobs* jobs = NEW_WITH_LABEL(DecodeJobs, kMemVideo)();
    jobs->output = this;
    jobs->counter = context.counter;
    jobs->expected = context.expected;
    jobs->looping = context.looping;
    // Set in full before the first job is scheduled, since that job may finish at once and would
    // otherwise take itself for the last.
    jobs->remaining.store(n);
    TakeAudioTracks(context, jobs->audio);
    m_InFlight.fetch_add(n);
    for (int i = 0; i < n; ++i)
    {
        // Each job waits for the fence of the one before, so the media is read by one job at a
        // time and frames arrive in order.
        JobFence next;
        ScheduleBackgroundJob(GetBackgroundJobQueue(), next, &DecodeJob, jobs, *context.fence);
        *context.fence = next;
    }
}

int64_t VideoMediaTextureOutput::ChooseFrame(double t, VideoOutputHost& host)
{
    double next = 0.0;
    int64_t index = -1;
    if (!m_Media->GetNextTextureFrame(next, index) || index < 0)
        return -1;
    // The media offers a single candidate. With 25 frames per second and speed 1, a frame at 2.2
    // is too late at t = 2.5, as 2.5 exceeds 2.4; it is shown only when no seek is possible.
    if (t > next + VideoFrameMargin(5, host.GetOutputFrameRate(), host.GetOutputSpeed()) &&
        AheadSeek(host, t, index))
        return -1;
    return index;
}

int64_t VideoMediaTextureOutput::PresentFrame(int64_t index, VideoPresentTarget& target, bool stillDecoding,
                                              bool playing)
{
    // A frame is not drawn while decoding goes on; the caller gets -1.
    if (index < 0 || stillDecoding)
        return -1;
    return m_Media->DrawTextureInto(target, playing) ? index : -1;
}

bool VideoMediaTextureOutput::GetNextFrameTime(double& time) const
{
    int64_t index = -1;
    return m_Media->GetNextTextureFrame(time, index);
}

int VideoMediaTextureOutput::GetFreeSlots() const
{
    // Bounded by jobs in flight alone, since the decoded frames are held by the media and are not
    // counted here.
    return std::max(0, kMaxInFlight - m_InFlight.load());
}

// The counterpart of the memory output's record, with the same cancelling and last-job rules but
// no looping flag.
struct VideoMediaTextureOutput::DecodeJobs
{
    VideoMediaTextureOutput* output;
    const std::atomic<uint32_t>* counter;
    uint32_t expected;
    std::atomic<int> remaining;
    dynamic_array<VideoDecodeAudioTrack> audio{kMemVideo};
    dynamic_array<float> scratch{kMemVideo};
};

void VideoMediaTextureOutput::DecodeJob(void* userData)
{
    DecodeJobs* jobs = static_cast<DecodeJobs*>(userData);
    VideoMediaTextureOutput* output = jobs->output;
    if (jobs->counter->load() == jobs->expected)
    {
        VideoFrameInfo info;
        // Samples are taken only after a frame was decoded; a failed decode leaves the providers
        // as they were.
        if (output->m_Media->DecodeNextFrameIntoTexture(&info))
            FillAudioProviders(*output->m_Media, jobs->audio, jobs->scratch);
    }
    output->m_InFlight.fetch_sub(1);
    if (jobs->remaining.fetch_sub(1) == 1)
    {
        for (const VideoDecodeAudioTrack& track : jobs->audio)
            track.provider->Release();
        DeleteWithLabel(jobs, kMemVideo);
    }
}

void VideoMediaTextureOutput::ScheduleDecodeJobs(const VideoDecodeJobContext& context)
{
    // At least one job here too, because the last job is what frees the shared record.
    const int n = std::max(1, context.freeSlots >= 0 ? context.freeSlots : GetFreeSlots());
    DecodeJobs* jobs = NEW_WITH_LABEL(DecodeJobs, kMemVideo)();
    jobs->output = this;
    jobs->counter = context.counter;
    jobs->expected = context.expected;
    jobs->remaining.store(n);
    TakeAudioTracks(context, jobs->audio);
    m_InFlight.fetch_add(n);
    for (int i = 0; i < n; ++i)
    {
        JobFence next;
        ScheduleBackgroundJob(GetBackgroundJobQueue(), next, &DecodeJob, jobs, *context.fence);
        *context.fence = next;
    }
}

VideoMediaOutput* CreateVideoMediaOutput(VideoClipMedia* media, bool gpuOutput, size_t queueLength)
{
    if (media == nullptr)
        return nullptr;
    // A media that decodes into textures gets this output only when GPU output is wanted, and
    // queueLength then plays no part. Otherwise its frames go through the memory queue.
    if (gpuOutput && media->DecodesIntoTextures() != 0)
        return NEW_WITH_LABEL(VideoMediaTextureOutput, kMemVideo)(media);
    return NEW_WITH_LABEL(VideoMediaMemoryOutput, kMemVideo)(media, gpuOutput, queueLength);
}
