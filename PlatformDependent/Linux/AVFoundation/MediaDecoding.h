#pragma once
// The media layer's reading and decoding, over libavformat (MP4, QuickTime, M4V and MPEG program
// streams), libavcodec (H.264, MPEG-4 Part 2, ProRes and AAC, one thread each) and libswscale
// (pictures to 32-bit BGRA). Bytes come from a MediaByteSource through a custom I/O context, so a
// container never opens a file or a network address of its own.
//
// What is refused: containers and codecs other than those above; pictures of 0 or above 8192 on a
// side (the container does not open); audio tracks with 0 or more than 8 channels or a sample rate
// outside 1000..192000 (listed, marked refused, never decoded: they stay silent). Every failure
// comes back as false with a message, never as a partial result.
//
// Threads: a container's track list is fixed once opened and may be read from any thread. Each
// decoder reads through a demuxer of its own, so one video and several audio decoders may run on
// different threads; one decoder is used by one thread at a time. A byte source is read from
// several threads and guards itself.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr int kMediaMaxPictureSide = 8192;
inline constexpr int kMediaMaxChannels = 8;
inline constexpr int kMediaMinSampleRate = 1000;
inline constexpr int kMediaMaxSampleRate = 192000;

class MediaByteSource
{
public:
    virtual ~MediaByteSource() = default;
    // The total length in bytes, or -1 when it is not known.
    virtual int64_t Size() = 0;
    // Reads up to `size` bytes at `offset`: the count read, 0 at the end, -1 on an error.
    virtual int64_t ReadAt(int64_t offset, uint8_t* destination, int64_t size) = 0;
};

// A file read with pread; null (with a message) when it cannot be opened.
std::shared_ptr<MediaByteSource> OpenMediaFileSource(const std::string& path, std::string& error);
// Bytes held in memory (tests, fuzzing).
std::shared_ptr<MediaByteSource> MakeMediaMemorySource(std::vector<uint8_t> bytes);

struct MediaTrackInfo
{
    int streamIndex = -1;
    int trackID = 0;
    bool video = false;
    bool audio = false;
    std::string codecName;
    // The four-character media subtype (for instance 'avc1', 'ap4h', 'aac ' for AAC).
    uint32_t mediaSubType = 0;
    int width = 0, height = 0;
    // The stored picture depth (32 for a picture with alpha), 0 when the container gives none.
    int depth = 0;
    bool hasAlpha = false;
    int32_t timeScale = 0;
    int64_t startTicks = 0, durationTicks = 0; // on timeScale
    double nominalFrameRate = 0;
    double estimatedDataRate = 0; // bits per second
    int channels = 0, sampleRate = 0;
    bool refused = false;
    std::string refusal;
};

struct MediaVideoFrame
{
    double time = 0; // seconds of media time
    int width = 0, height = 0;
    std::vector<uint8_t> bgra; // width * height * 4, rows top first
};

class MediaContainer;

// The pictures of one video track, decoded on demand.
class MediaVideoDecoder
{
public:
    ~MediaVideoDecoder();
    // The picture on show at media time `seconds`: the last frame starting at or before it (the
    // first frame for a time before it, the last for a time past the end). False with a message
    // on a read or decode error.
    bool FrameAt(double seconds, MediaVideoFrame& out, std::string& error);
    // The start time of the frame FrameAt would show, without converting it; false on an error.
    bool FrameTimeAt(double seconds, double& outTime, std::string& error);
    // Start times of the track's frames and of its sync frames, from the container's index.
    const std::vector<double>& FrameTimes() const { return m_FrameTimes; }
    const std::vector<double>& KeyFrameTimes() const { return m_KeyTimes; }

private:
    friend class MediaContainer;
    struct State;
    MediaVideoDecoder() = default;
    bool Advance(double seconds, std::string& error);
    std::unique_ptr<State> m_State;
    std::vector<double> m_FrameTimes, m_KeyTimes;
};

// The samples of one audio track as non-interleaved floats at the track's own rate.
class MediaAudioDecoder
{
public:
    ~MediaAudioDecoder();
    int Channels() const { return m_Channels; }
    int SampleRate() const { return m_SampleRate; }
    // Positions the next Read at the sample nearest `seconds`.
    bool Seek(double seconds, std::string& error);
    // Appends up to `frames` frames to each of `planes` (resized to the channel count); fewer at the
    // end of the track. Returns the frames appended, -1 on an error.
    int64_t Read(int64_t frames, std::vector<std::vector<float>>& planes, std::string& error);

private:
    friend class MediaContainer;
    struct State;
    MediaAudioDecoder() = default;
    bool DecodeMore(std::string& error);
    std::unique_ptr<State> m_State;
    int m_Channels = 0, m_SampleRate = 0;
};

class MediaContainer
{
public:
    // Probes the source; null with a message when it is not a container this layer reads or a
    // video track is refused.
    static std::unique_ptr<MediaContainer> Open(std::shared_ptr<MediaByteSource> source, std::string& error);

    const std::vector<MediaTrackInfo>& Tracks() const { return m_Tracks; }
    double DurationSeconds() const { return m_Duration; }
    std::string FormatName() const { return m_FormatName; }

    // A decoder of the track (an index into Tracks()); null with a message for a refused track or
    // one whose decoder cannot be opened.
    std::unique_ptr<MediaVideoDecoder> CreateVideoDecoder(size_t track, std::string& error) const;
    std::unique_ptr<MediaAudioDecoder> CreateAudioDecoder(size_t track, std::string& error) const;

private:
    MediaContainer() = default;
    std::shared_ptr<MediaByteSource> m_Source;
    std::vector<MediaTrackInfo> m_Tracks;
    double m_Duration = 0;
    std::string m_FormatName;
};
