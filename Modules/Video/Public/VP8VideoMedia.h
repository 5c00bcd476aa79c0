#pragma once
// The engine's software video media: a WebM file read through our index over libwebm's callback
// parser (WebMIndex, DurezVP8Reader), its VP8 video decoded by libvpx (a second decoder for the
// alpha frames carried as block additions) and its Vorbis tracks by libvorbis (WebMVorbisTrack).
// It is the media of type 4. One job uses a media at a time; it holds no lock.
//
// Reading takes the next video frame of the block walk, decoding the audio blocks met on the way
// into their tracks; frames come flipped (rows bottom-up), as RGBA through the CPU conversion or as
// separate Y, U and V planes. Seeks go through the cue index: no cues, no seek. Pictures above
// 8192 pixels a side are refused at open, and a decoded picture whose size differs from the
// track's is not copied.

#include <vpx/vpx_decoder.h>

#include <atomic>

#include "Modules/Video/Public/DurezVP8Reader.h"
#include "Modules/Video/Public/VP8MediaAttributes.h"
#include "Modules/Video/Public/VideoClipMedia.h"
#include "Modules/Video/Public/WebMIndex.h"
#include "Modules/Video/Public/WebMVorbisTrack.h"

class VP8VideoMedia : public VideoClipMedia
{
public:
    static constexpr int kMaxPictureSide = 8192;

    VP8VideoMedia() = default;
    ~VP8VideoMedia() override;
    VP8VideoMedia(const VP8VideoMedia&) = delete;
    VP8VideoMedia& operator=(const VP8VideoMedia&) = delete;

    MediaAttributes& GetAttributes() override { return m_Attributes; }
    void EnableAudioTrack(int index, bool enabled) override;
    bool ReadNextFrame(VideoImage* rgba) override { return ReadFrameRGBA(rgba, nullptr); }
    bool TakeAudioSamples(int index, dynamic_array<float>& samples) override;
    size_t ReadAudioSamples(int index, float* out, size_t maxSamples) override;
    bool SeekToTime(double time) override { return SeekToFrame(FrameOfTime(time)); }
    bool SeekToFrame(int64_t frame) override;
    bool SeekToFrameAndRead(int64_t frame, VideoImage* rgba) override
    {
        return SeekToFrame(frame) && ReadNextFrame(rgba);
    }
    bool SeekToTimeAndRead(double time, VideoImage* rgba) override
    {
        return SeekToTime(time) && ReadNextFrame(rgba);
    }
    double GetDuration() const override;
    int64_t GetFrameCount() const override { return m_FrameCount; }
    void GetFrameRange(int64_t& first, int64_t& count) const override
    {
        first = 0;
        count = m_FrameCount;
    }
    int64_t FrameOfTime(double time) const override;
    double TimeOfFrame(int64_t frame) const override;
    const char* GetPath() const override { return m_Path.c_str(); }
    bool Open(const char* path, char mode, const MediaAttributes* request) override
    {
        return OpenRange(path, 0, 0, mode, request);
    }
    bool OpenRange(const char* path, uint64_t offset, uint64_t size, char mode,
                   const MediaAttributes* request) override;
    bool OpenNamed(const char* path, const char*, uint64_t offset, uint64_t size, char mode,
                   const MediaAttributes* request) override
    {
        return OpenRange(path, offset, size, mode, request);
    }
    // Opens over a provider made by the caller (bytes already in memory); the media owns it.
    bool OpenProvider(VideoDataProvider* provider, const char* path, const MediaAttributes* request);
    bool FinishOpening(MediaAttributes&) override { return true; }
    bool Close() override;
    bool ReadFrameRGBA(VideoImage* rgba, VideoFrameInfo* info) override;
    bool ReadFramePlanes(VideoImage* y, VideoImage* u, VideoImage* v, VideoFrameInfo* info) override;
    bool SkipFrames(int64_t count) override;
    bool Rewind() override;
    void Cancel() override { m_Cancelled = true; }
    bool IsCancelled() const override { return m_Cancelled; }
    int HasPlanarFrames() const override { return 1; }
    int DecodesIntoTextures() const override { return 0; }
    bool CloseMedia() override { return Close(); }

    int GetOutputWidth() const { return m_OutputWidth; }
    int GetOutputHeight() const { return m_OutputHeight; }
    // The four bytes of the codec tag ("VP80").
    const uint8_t* GetCodecTag() const { return m_CodecTag; }
    double GetNextFrameTime() const { return m_NextFrameTime; }
    // The frame rate in full precision (the attributes keep it as a float).
    double GetTrackFrameRate() const { return m_FrameRate; }
    int GetAudioTrackCount() const { return static_cast<int>(m_AudioTracks.size()); }
    WebMVorbisTrack* GetAudioTrack(int index) const;

private:
    bool OpenWithReader(const MediaAttributes* request);
    void CloseDemuxer();
    void SetAudioAside();
    void PutAudioBack();
    // 0 a frame was read, 1 the end of the stream, -1 an error.
    int ReadNextVideoFrame();
    // Decodes the read colour (and alpha) frame; the pictures, or null.
    bool DecodeFrame(const vpx_image_t** colour, const vpx_image_t** alpha);
    bool ReadAndConvert(VideoFrameInfo* info, const vpx_image_t** colour, const vpx_image_t** alpha);
    void EstimateFrameRate();

    std::atomic<bool> m_Cancelled{false};
    double m_NextFrameTime = -1.0;
    int64_t m_FrameCount = -1;
    int m_OutputWidth = 0;
    int m_OutputHeight = 0;
    VP8MediaAttributes m_Attributes;
    char m_Mode = 0;
    bool m_Opened = false;
    core::string m_Path{kMemVideo};
    vpx_codec_ctx_t m_Decoder{};
    vpx_codec_ctx_t m_AlphaDecoder{};
    bool m_HasDecoder = false;
    bool m_HasAlphaDecoder = false;
    vpx_codec_dec_cfg_t m_Config{1, 0, 0};

    vpx_types::DurezVP8Reader* m_Reader = nullptr;
    WebMIndex m_Index;
    dynamic_array<WebMVorbisTrack*> m_AudioTracks{kMemVideo};
    dynamic_array<uint8_t> m_AudioEnabledAside{kMemVideo};
    size_t m_Entry = 0;
    size_t m_FrameInBlock = 0;
    uint64_t m_VideoTrack = 0;
    int64_t m_LastFrameTimeNs = 0;

    int m_CodedWidth = 0;
    int m_CodedHeight = 0;
    uint8_t m_CodecTag[4] = {'V', 'P', '8', '0'};
    double m_FrameRate = 0.0;
    int m_DisplayWidth = 0;
    int m_DisplayHeight = 0;
    bool m_HasAlphaMode = false;
    int64_t m_DurationNs = 0;

    dynamic_array<uint8_t> m_ColourFrame{kMemVideo};
    dynamic_array<uint8_t> m_AlphaFrame{kMemDynamicArray};
    bool m_HaveColour = false;
    bool m_HaveAlpha = false;
};
