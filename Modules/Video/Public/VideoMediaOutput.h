#pragma once
// Media outputs: between a software media and the player's texture. Decode jobs fill a small queue
// of frames with their presentation times (VideoFrameList); each frame the playback asks the output
// which frame is due (ChooseFrame) and has it put into the destination (PresentFrame).
// VideoMediaMemoryOutput keeps frames as CPU images: RGBA (the media's own conversion) or, with GPU
// conversion, Y, U and V planes for the decode passes. VideoMediaTextureOutput serves media that
// decode straight into their own texture: it keeps no frames and asks the media for each answer.
//
// Threads: decode jobs run on the background queue and touch the frame list only under its mutex;
// the in-flight counter is atomic; choosing, presenting and releasing run on the main thread.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Modules/Video/Public/VideoClipMedia.h"
#include "Modules/Video/Public/VideoPlaybackTracks.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

class AudioSampleProvider;
class RenderTexture;

struct VideoMediaOutputFrame
{
    // RGBA, or the Y plane (width × 2 with split alpha) of a YUV frame.
    dynamic_array<uint8_t> image{kMemVideo};
    dynamic_array<uint8_t> u{kMemVideo};
    dynamic_array<uint8_t> v{kMemVideo};
    int width = 0, height = 0;   // of the image (pixels)
    int uWidth = 0, uHeight = 0; // of each chroma plane
    bool rgba = true;
    bool planar = true;
    double time = 0.0;
    int64_t index = -1;
    bool decoded = false;
    bool inUse = false;

    void Allocate(int videoWidth, int videoHeight, bool yuv, bool isPlanar, bool splitAlpha);
};

// The queue of frames in decode order, from the front. Every operation takes the list's mutex.
class VideoFrameList
{
public:
    VideoFrameList() = default;
    ~VideoFrameList() { Free(); }
    VideoFrameList(const VideoFrameList&) = delete;
    VideoFrameList& operator=(const VideoFrameList&) = delete;

    void Allocate(size_t count, int width, int height, bool yuv, bool planar, bool splitAlpha);
    void Free();
    size_t GetCount() const;
    // The first frame not in use, marked in use and not decoded; null when every frame is in use.
    VideoMediaOutputFrame* Acquire();
    // Gives back a frame a decode did not fill.
    void Unacquire(VideoMediaOutputFrame* frame);
    void MarkDecoded(VideoMediaOutputFrame* frame, double time, int64_t index);
    // The first decoded frame's time and index; false when none is decoded.
    bool GetFirstDecoded(double& time, int64_t& index) const;
    bool GetDecodedRange(double& firstTime, double& lastTime) const;
    size_t GetDecodedCount() const;
    // Front frames up to and including the one of that index are freed and go to the back.
    void ReleaseUpTo(int64_t index);
    void MarkAllFree();
    // The decoded frame shown at time t of a media of duration d: the latest frame at or before
    // t, taken around the loop point when the queue holds the start of the next pass. Its index, or
    // -1; `time` receives its time.
    int64_t FindFrameForTime(double t, double duration, double* time) const;
    // Runs f(frame) on the decoded frame of that index under the lock; false when it is not queued.
    template <class F>
    bool WithFrame(int64_t index, F&& f) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const VideoMediaOutputFrame* frame : m_Frames)
            if (frame->decoded && frame->index == index)
            {
                f(*frame);
                return true;
            }
        return false;
    }

private:
    mutable std::mutex m_Mutex;
    dynamic_array<VideoMediaOutputFrame*> m_Frames{kMemVideo};
};

// A texture the memory output presents into: its CPU image (RGBA, rows bottom-up) and its upload,
// or, for the GPU conversion, the render texture the decode pass draws into.
class VideoPresentTarget
{
public:
    virtual ~VideoPresentTarget() = default;
    // Null when the texture keeps no CPU image.
    virtual VideoImage* GetImage() = 0;
    virtual void Upload(bool stillDecoding) = 0;
    // Null when the target is not a render texture.
    virtual RenderTexture* GetRenderTexture() { return nullptr; }
};

// What an output needs of its playback while choosing a frame.
class VideoOutputHost
{
public:
    virtual ~VideoOutputHost() = default;
    virtual double GetOutputSpeed() const = 0;
    virtual double GetOutputFrameRate() const = 0;
    virtual double GetOutputDuration() const = 0;
    virtual bool GetOutputLooping() const = 0;
    virtual int64_t GetOutputFrameCount() const = 0;
    // The output fell behind: the playback seeks to the target (the clock marked seeking).
    virtual void AheadSeek(double target) = 0;
};

// What every decode job of a playback carries: its fence chain and counter.
// A track the decode jobs fill: its provider (the jobs hold a reference), index and channels.
struct VideoDecodeAudioTrack
{
    AudioSampleProvider* provider = nullptr;
    int track = 0;
    int channels = 0;
};

struct VideoDecodeJobContext
{
    JobFence* fence = nullptr; // the playback's chain, advanced by the scheduling
    const std::atomic<uint32_t>* counter = nullptr;
    uint32_t expected = 0;
    bool looping = false;
    const VideoDecodeAudioTrack* audio = nullptr;
    size_t audioCount = 0;
    // The free slots counted before any job of this scheduling was queued (-1: count them now). A
    // flush queued just before may already have run on a worker, so a count taken after it would
    // depend on the worker's speed.
    int freeSlots = -1;
};

class VideoMediaOutput
{
public:
    enum State
    {
        kStateFine = 0,
        kStateUnusable = 8,
    };
    virtual ~VideoMediaOutput() = default;
    virtual void ScheduleFlush(JobFence& fence) = 0;
    virtual bool HasEnoughQueued() const = 0;
    virtual size_t GetDecodedFrameCount() const = 0;
    // The index of the frame to show at time t, or -1 for none.
    virtual int64_t ChooseFrame(double t, VideoOutputHost& host) = 0;
    // Puts the chosen frame into the target; its index, or -1.
    virtual int64_t PresentFrame(int64_t index, VideoPresentTarget& target, bool stillDecoding,
                                 bool playing) = 0;
    virtual bool HasAlpha() const = 0;
    virtual bool RestartsAfterLoop() const = 0;
    // The first queued frame's time; false when none.
    virtual bool GetNextFrameTime(double& time) const = 0;
    virtual void ConsumeUpToTime(double from, double to, double duration) = 0;
    virtual void ScheduleDecodeJobs(const VideoDecodeJobContext& context) = 0;
    virtual int GetFreeSlots() const = 0;
    virtual int GetState() const = 0;
    virtual void Prepare() = 0;
    virtual void DropFramesNow() = 0;
    virtual VideoClipMedia* GetMedia() const = 0;
    // Frames are converted on the GPU: they are presented into render textures only.
    virtual bool UsesGpuConversion() const { return false; }
};

// Half the container's time unit (frame times are whole milliseconds).
inline constexpr double kVideoContainerTimeSlack = 0.0005;

// The margin of n frames at the given frame rate and speed (the speed's magnitude raised to at
// least 1, its sign kept).
double VideoFrameMargin(int frames, double frameRate, double speed);

class VideoMediaMemoryOutput : public VideoMediaOutput
{
public:
    VideoMediaMemoryOutput(VideoClipMedia* media, bool gpuOutput, size_t queueLength);
    ~VideoMediaMemoryOutput() override;

    void ScheduleFlush(JobFence& fence) override;
    bool HasEnoughQueued() const override;
    size_t GetDecodedFrameCount() const override { return m_Frames.GetDecodedCount(); }
    int64_t ChooseFrame(double t, VideoOutputHost& host) override;
    int64_t PresentFrame(int64_t index, VideoPresentTarget& target, bool stillDecoding,
                         bool playing) override;
    bool HasAlpha() const override;
    bool RestartsAfterLoop() const override { return true; }
    bool GetNextFrameTime(double& time) const override;
    void ConsumeUpToTime(double from, double to, double duration) override;
    void ScheduleDecodeJobs(const VideoDecodeJobContext& context) override;
    int GetFreeSlots() const override;
    int GetState() const override { return m_State; }
    void Prepare() override;
    void DropFramesNow() override
    {
        m_Frames.MarkAllFree();
        m_AtEnd.store(false);
    }
    VideoClipMedia* GetMedia() const override { return m_Media; }

    size_t GetQueueLength() const { return m_Frames.GetCount(); }
    bool UsesGpuConversion() const override { return m_GpuConversion; }
    bool HasSplitAlpha() const { return m_SplitAlpha; }
    bool HasPlanarFrames() const { return m_Planar; }
    // The instance ID of the Y (0), U (1) or V (2) plane texture; 0 before Prepare or without it.
    int32_t GetPlaneTexture(int plane) const { return plane >= 0 && plane < 3 ? m_PlaneTextures[plane] : 0; }
    const VideoFrameList& GetFrameList() const { return m_Frames; }
    int GetInFlight() const { return m_InFlight.load(); }

    // The largest queue any media allows.
    static constexpr size_t kMaxFramesOfMedia = 64;

private:
    struct DecodeJobs;
    static void DecodeJob(void* userData);
    static void FlushJob(void* userData);
    bool DecodeOne(DecodeJobs& jobs);
    // Copies the frame's planes into the plane textures and uploads them (main thread).
    bool UploadPlanes(const VideoMediaOutputFrame& frame);

    int m_State = kStateFine;
    VideoClipMedia* m_Media;
    VideoFrameList m_Frames;
    std::atomic<int> m_InFlight{0};
    // The last read found the end of the media (cleared by a frame read, a flush or a drop).
    std::atomic<bool> m_AtEnd{false};
    bool m_GpuConversion = false;
    bool m_SplitAlpha = false;
    bool m_Planar = true;
    int m_Width = 0;
    int m_Height = 0;
    int m_RequestedAlpha = 0;
    int m_MediaType = 6;
    // Y, U and V textures of the GPU conversion (instance IDs; V stays 0 for semi-planar frames).
    int32_t m_PlaneTextures[3] = {0, 0, 0};
};

// The output of a media that decodes into its own texture: up to kMaxInFlight decode jobs at once,
// each asking the media for its next frame and then filling the audio providers as the memory
// output does. Choosing shows the media's current frame unless the clock is more than five frames
// past it (then the playback seeks ahead and nothing is shown); presenting lets the media draw its
// texture into the target, unless the playback is still decoding. Flushing, consuming, preparing
// and dropping frames leave everything to the media.
class VideoMediaTextureOutput : public VideoMediaOutput
{
public:
    static constexpr int kMaxInFlight = 8;

    explicit VideoMediaTextureOutput(VideoClipMedia* media) : m_Media(media) {}
    ~VideoMediaTextureOutput() override = default;

    void ScheduleFlush(JobFence&) override {}
    bool HasEnoughQueued() const override { return m_Media->HasEnoughQueuedInTexture(); }
    size_t GetDecodedFrameCount() const override { return m_Media->GetDecodedTextureFrameCount(); }
    int64_t ChooseFrame(double t, VideoOutputHost& host) override;
    int64_t PresentFrame(int64_t index, VideoPresentTarget& target, bool stillDecoding,
                         bool playing) override;
    bool HasAlpha() const override { return m_Media->TextureHasAlpha(); }
    bool RestartsAfterLoop() const override { return false; }
    bool GetNextFrameTime(double& time) const override;
    void ConsumeUpToTime(double, double, double) override {}
    void ScheduleDecodeJobs(const VideoDecodeJobContext& context) override;
    int GetFreeSlots() const override;
    int GetState() const override { return kStateFine; }
    void Prepare() override {}
    void DropFramesNow() override {}
    VideoClipMedia* GetMedia() const override { return m_Media; }

    int GetInFlight() const { return m_InFlight.load(); }

private:
    struct DecodeJobs;
    static void DecodeJob(void* userData);

    VideoClipMedia* m_Media;
    std::atomic<int> m_InFlight{0};
};

// The output the opening of a playback makes: a texture output when GPU output is asked for and the
// media decodes into textures, else a memory output with the queue length.
VideoMediaOutput* CreateVideoMediaOutput(VideoClipMedia* media, bool gpuOutput, size_t queueLength);
