#pragma once
// The media a clip playback reads: VideoMedia is what every media answers, VideoClipMedia the
// clip's media with frames, seeks and audio tracks. Images are plain views of caller memory; the
// frame information of a read is the frame index and its time in seconds.

#include <cstddef>
#include <cstdint>

#include "Modules/Video/Public/SimpleMediaAttributes.h"
#include "Runtime/Utilities/DynamicArray.h"

struct VideoImage
{
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0; // bytes from one row to the next
};

struct VideoFrameInfo
{
    int64_t frame = 0;
    double time = 0.0;
};

class VideoPresentTarget;

class VideoMedia
{
public:
    virtual ~VideoMedia() = default;
    virtual MediaAttributes& GetAttributes() = 0;
};

class VideoClipMedia : public VideoMedia
{
public:
    virtual void EnableAudioTrack(int index, bool enabled) = 0;
    virtual bool ReadNextFrame(VideoImage* rgba) = 0;
    virtual bool TakeAudioSamples(int index, dynamic_array<float>& samples) = 0;
    virtual bool SeekToTime(double time) = 0;
    virtual bool SeekToFrame(int64_t frame) = 0;
    virtual bool SeekToFrameAndRead(int64_t frame, VideoImage* rgba) = 0;
    virtual bool SeekToTimeAndRead(double time, VideoImage* rgba) = 0;
    virtual double GetDuration() const = 0;
    virtual int64_t GetFrameCount() const = 0;
    virtual void GetFrameRange(int64_t& first, int64_t& count) const = 0;
    virtual int64_t FrameOfTime(double time) const = 0;
    virtual double TimeOfFrame(int64_t frame) const = 0;
    virtual const char* GetPath() const = 0;
    virtual bool Open(const char* path, char mode, const MediaAttributes* request) = 0;
    virtual bool OpenRange(const char* path, uint64_t offset, uint64_t size, char mode,
                           const MediaAttributes* request) = 0;
    virtual bool OpenNamed(const char* path, const char* name, uint64_t offset, uint64_t size, char mode,
                           const MediaAttributes* request) = 0;
    virtual bool FinishOpening(MediaAttributes& attributes) = 0;
    virtual bool Close() = 0;
    virtual bool ReadFrameRGBA(VideoImage* rgba, VideoFrameInfo* info) = 0;
    virtual bool ReadFramePlanes(VideoImage* y, VideoImage* u, VideoImage* v, VideoFrameInfo* info) = 0;
    virtual bool SkipFrames(int64_t count) = 0;
    virtual bool Rewind() = 0;
    virtual void Cancel() = 0;
    virtual bool IsCancelled() const = 0;
    // 1: frames come as separate Y, U and V planes.
    virtual int HasPlanarFrames() const = 0;
    // 0: the playback gives the media a memory output.
    virtual int DecodesIntoTextures() const = 0;
    virtual bool CloseMedia() = 0;
    // Moves up to maxSamples decoded samples (interleaved) of the track into out; the count moved.
    virtual size_t ReadAudioSamples(int, float*, size_t) { return 0; }
    // The most frames a memory output may queue for this media.
    virtual int GetFrameLimit() const { return 64; }

    // Media that decode straight into their own texture (DecodesIntoTextures() != 0) answer the
    // calls of their texture output (VideoMediaTextureOutput); the others keep these answers:
    // nothing decoded, nothing drawn. Decoding runs on a background job while the main thread asks
    // and draws, so such a media guards its texture itself.
    // Decodes the next frame into the media's texture; false when none was decoded (the end, an
    // error, or no room for another frame).
    virtual bool DecodeNextFrameIntoTexture(VideoFrameInfo* info)
    {
        (void)info;
        return false;
    }
    // Draws the texture's current frame into the target; when playing, that frame is then let go so
    // the next decoded one becomes current. False when there is nothing to draw.
    virtual bool DrawTextureInto(VideoPresentTarget& target, bool playing)
    {
        (void)target;
        (void)playing;
        return false;
    }
    virtual bool HasEnoughQueuedInTexture() const { return false; }
    virtual size_t GetDecodedTextureFrameCount() const { return 0; }
    virtual bool TextureHasAlpha() const { return false; }
    // The time and index of the texture's current frame; false when none is decoded.
    virtual bool GetNextTextureFrame(double& time, int64_t& index) const
    {
        (void)time;
        (void)index;
        return false;
    }
};
