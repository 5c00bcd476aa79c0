/*
 * Reads media through libavformat and libavcodec from a byte source and hands out BGRA pictures
 * and float sound by time. MediaContainer::Open probes the source with a temporary demuxer and
 * keeps only the track list and the source. Each decoder created from the container then opens a
 * demuxer of its own over that same source, so decoders keep separate read positions. Both
 * decoders run the same loop: take a frame from the codec, feed it a packet when it asks for more,
 * and flush it at the end of the stream. Failures come back as a null or failing result with a
 * message in `error`.
 */
#include "PlatformDependent/Linux/AVFoundation/MediaDecoding.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace
{
// The demuxers and decoders this layer admits.
constexpr const char* kFormatWhitelist = "mov,mp4,m4a,3gp,3g2,mj2,mpeg,m4v";
constexpr const char* kCodecWhitelist = "h264,mpeg4,prores,aac";
constexpr int kIOBufferSize = 64 * 1024;
constexpr double kAudioPreRollSeconds = 0.1;

std::string AVErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// Owns the descriptor and closes it on destruction. Reads use pread, which takes its offset as an
// argument, so the file position that Size moves to the end does not affect them.
class FileSource final : public MediaByteSource
{
public:
    explicit FileSource(int fd) : m_Fd(fd) {}
    ~FileSource() override { close(m_Fd); }
    int64_t Size() override
    {
        off_t end = lseek(m_Fd, 0, SEEK_END);
        return end < 0 ? -1 : static_cast<int64_t>(end);
    }
    int64_t ReadAt(int64_t offset, uint8_t* destination, int64_t size) override
    {
        if (offset < 0 || size < 0)
            return -1;
        // A read interrupted by a signal is repeated. A short count is passed on as it is, and 0
        // means the offset is at or past the end.
        ssize_t got;
        do
            got = pread(m_Fd, destination, static_cast<size_t>(size), static_cast<off_t>(offset));
        while (got < 0 && errno == EINTR);
        return got < 0 ? -1 : static_cast<int64_t>(got);
    }

private:
    int m_Fd;
};

class MemorySource final : public MediaByteSource
{
public:
    explicit MemorySource(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    int64_t Size() override { return static_cast<int64_t>(m_Bytes.size()); }
    int64_t ReadAt(int64_t offset, uint8_t* destination, int64_t size) override
    {
        if (offset < 0 || size < 0)
            return -1;
        // An offset at or past the end reads as 0 bytes, matching what pread gives for a file.
        // This also keeps the subtraction below positive.
        if (static_cast<uint64_t>(offset) >= m_Bytes.size())
            return 0;
        int64_t n = std::min<int64_t>(size, static_cast<int64_t>(m_Bytes.size()) - offset);
        std::memcpy(destination, m_Bytes.data() + offset, static_cast<size_t>(n));
        return n;
    }

private:
    std::vector<uint8_t> m_Bytes;
};

// One demuxer over a byte source: a format context reading through a custom I/O context.
struct Demuxer
{
    std::shared_ptr<MediaByteSource> source;
    int64_t position = 0;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;

    // The format context goes first because it still refers to the I/O context. The buffer is
    // freed through io->buffer, not through the pointer allocated in Open, because the library may
    // have replaced it. The null tests let this run after an Open that stopped halfway.
    ~Demuxer()
    {
        if (format)
            avformat_close_input(&format);
        if (io)
        {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Called by the I/O context with the Demuxer as `opaque`. The source itself has no cursor, so
    // `position` is the only record of where the demuxer is reading.
    static int Read(void* opaque, uint8_t* buffer, int size)
    {
        auto* self = static_cast<Demuxer*>(opaque);
        int64_t got = self->source->ReadAt(self->position, buffer, size);
        if (got < 0)
            return AVERROR(EIO);
        // libavformat expects the end as AVERROR_EOF; a return of 0 is not an end marker for a
        // custom reader.
        if (got == 0)
            return AVERROR_EOF;
        self->position += got;
        return static_cast<int>(got);
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<Demuxer*>(opaque);
        int64_t size = self->source->Size();
        // AVSEEK_FORCE is only a hint mixed into `whence` and is masked off so the cases can
        // match. AVSEEK_SIZE asks for the length and must leave the position alone.
        switch (whence & ~AVSEEK_FORCE)
        {
            case AVSEEK_SIZE:
                return size < 0 ? AVERROR(ENOSYS) : size;
            case SEEK_SET:
                break;
            case SEEK_CUR:
                offset += self->position;
                break;
            case SEEK_END:
                if (size < 0)
                    return AVERROR(ENOSYS);
                offset += size;
                break;
            default:
                return AVERROR(EINVAL);
        }
        if (offset < 0)
            return AVERROR(EINVAL);
        // A position beyond the end is accepted; the next Read then gets 0 bytes and reports the
        // end.
        self->position = offset;
        return offset;
    }

    bool Open(std::shared_ptr<MediaByteSource> from, std::string& error)
    {
        // The libraries' own messages stay quiet: failures come back through `error`.
        static std::once_flag quiet;
        std::call_once(quiet, []() { av_log_set_level(AV_LOG_QUIET); });
        source = std::move(from);
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
        if (!buffer)
        {
            error = "out of memory";
            return false;
        }
        // The context stores `this`, so a Demuxer must stay at its address once opened. The 0
        // makes the context read-only. On success the buffer belongs to the context, which is why
        // it is freed by hand only in the branch below.
        io = avio_alloc_context(buffer, kIOBufferSize, 0, this, &Demuxer::Read, nullptr, &Demuxer::Seek);
        if (!io)
        {
            av_free(buffer);
            error = "out of memory";
            return false;
        }
        format = avformat_alloc_context();
        if (!format)
        {
            error = "out of memory";
            return false;
        }
        format->pb = io;
        // With this flag avformat_close_input leaves `pb` alone, so ~Demuxer can release it
        // exactly once.
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->max_streams = 16;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "format_whitelist", kFormatWhitelist, 0);
        av_dict_set(&options, "codec_whitelist", kCodecWhitelist, 0);
        int result = avformat_open_input(&format, nullptr, nullptr, &options);
        // Options the library did not consume are left in the dictionary, so it is freed on
        // success and failure alike.
        av_dict_free(&options);
        if (result < 0)
        {
            // avformat_open_input frees the context on failure.
            format = nullptr;
            error = "the media cannot be read (" + AVErrorText(result) + ")";
            return false;
        }
        return true;
    }
};

bool PixelFormatHasAlpha(int format)
{
    // An unknown format has no descriptor and counts as having no alpha.
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
}

// Returns an opened context that the caller must free, or null with `error` set. The stream must
// outlive the call only, since its parameters are copied into the context.
AVCodecContext* OpenCodec(const AVStream* stream, std::string& error)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
    {
        error = "no decoder for the track";
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
    {
        error = "out of memory";
        return nullptr;
    }
    int result = avcodec_parameters_to_context(context, stream->codecpar);
    if (result >= 0)
    {
        context->thread_count = 1;
        // Tells the decoder the unit of the packet timestamps, which it needs when it works out
        // times of its own.
        context->pkt_timebase = stream->time_base;
        // This limits the area only. A picture twice the side limit wide and half of it high would
        // pass, so DecodeOne also checks each side.
        context->max_pixels = static_cast<int64_t>(kMediaMaxPictureSide) * kMediaMaxPictureSide;
        result = avcodec_open2(context, codec, nullptr);
    }
    if (result < 0)
    {
        error = "the decoder cannot be opened (" + AVErrorText(result) + ")";
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

// Converts stream ticks to seconds: 900 ticks at a time base of 1/600 give 1.5. The cast comes
// first so that the division is not done in integers.
double StreamSeconds(const AVStream* stream, int64_t ticks)
{
    return static_cast<double>(ticks) * stream->time_base.num / stream->time_base.den;
}
} // namespace

std::shared_ptr<MediaByteSource> OpenMediaFileSource(const std::string& path, std::string& error)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // The source takes over the descriptor and closes it when the last holder lets go.
    return std::make_shared<FileSource>(fd);
}

std::shared_ptr<MediaByteSource> MakeMediaMemorySource(std::vector<uint8_t> bytes)
{
    return std::make_shared<MemorySource>(std::move(bytes));
}

std::unique_ptr<MediaContainer> MediaContainer::Open(std::shared_ptr<MediaByteSource> source,
                                                     std::string& error)
{
    if (!source)
    {
        error = "no source";
        return nullptr;
    }
    Demuxer demuxer;
    if (!demuxer.Open(source, error))
        return nullptr;
    AVFormatContext* format = demuxer.format;
    // The sizes the container stores are checked before anything is decoded, and the sizes the
    // decoders report after the probe.
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVCodecParameters* parameters = format->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO &&
            (parameters->width > kMediaMaxPictureSide || parameters->height > kMediaMaxPictureSide))
        {
            error = "the picture " + std::to_string(parameters->width) + "x" +
                    std::to_string(parameters->height) + " is above " + std::to_string(kMediaMaxPictureSide) +
                    " a side";
            return nullptr;
        }
    }
    // Probing may decode frames to fill in missing parameters, so it has to come after the size
    // check above. A size still unknown at that point passes the first check and is judged again
    // in the track loop.
    int result = avformat_find_stream_info(format, nullptr);
    if (result < 0)
    {
        error = "the media's tracks cannot be read (" + AVErrorText(result) + ")";
        return nullptr;
    }
    std::unique_ptr<MediaContainer> container(new MediaContainer());
    container->m_Source = source;
    container->m_FormatName = format->iformat ? format->iformat->name : "";
    // The container's duration counts in units of 1/AV_TIME_BASE, a millionth of a second: 2500000
    // becomes 2.5. An unknown duration leaves the member at its initial value.
    if (format->duration > 0)
        container->m_Duration = static_cast<double>(format->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        MediaTrackInfo info;
        info.streamIndex = static_cast<int>(i);
        info.trackID = stream->id > 0 ? stream->id : static_cast<int>(i) + 1;
        // A stream without a usable time base is left out, as are streams that are neither video
        // nor audio. Positions in m_Tracks can therefore differ from stream numbers, which is why
        // streamIndex is stored.
        if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
            continue;
        // A time base of 1/n gives the scale n directly. Other bases fall back to 90000: at
        // 1001/30000, one stream tick becomes 3003 ticks.
        info.timeScale = stream->time_base.num == 1 ? stream->time_base.den : 0;
        if (info.timeScale <= 0)
            info.timeScale = 90000;
        auto toScale = [&](int64_t ticks) {
            return av_rescale_q(ticks, stream->time_base, AVRational{1, info.timeScale});
        };
        info.startTicks = stream->start_time != AV_NOPTS_VALUE ? toScale(stream->start_time) : 0;
        // Without a duration of its own, a track takes the container's, converted to the track's
        // scale; without either it keeps the default.
        if (stream->duration > 0)
            info.durationTicks = toScale(stream->duration);
        else if (format->duration > 0)
            info.durationTicks =
                av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, info.timeScale});
        info.mediaSubType = parameters->codec_tag;
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters->codec_id);
        info.codecName = descriptor ? descriptor->name : "unknown";
        info.estimatedDataRate = static_cast<double>(parameters->bit_rate);
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO)
        {
            info.video = true;
            info.width = parameters->width;
            info.height = parameters->height;
            // One picture outside the range fails the whole container, while an audio track
            // outside its limits is only marked refused further down.
            if (info.width <= 0 || info.height <= 0 || info.width > kMediaMaxPictureSide ||
                info.height > kMediaMaxPictureSide)
            {
                error = "the picture " + std::to_string(info.width) + "x" + std::to_string(info.height) +
                        " is outside 1.." + std::to_string(kMediaMaxPictureSide) + " a side";
                return nullptr;
            }
            info.depth = parameters->bits_per_coded_sample;
            // A ProRes track stored at depth 32 counts as having alpha even when the probed pixel
            // format shows none.
            info.hasAlpha = PixelFormatHasAlpha(parameters->format) ||
                            (parameters->codec_id == AV_CODEC_ID_PRORES && info.depth == 32);
            // The average rate is preferred, with the stream's base rate as the substitute.
            // Testing the denominator keeps av_q2d from dividing by zero.
            AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
            if (rate.num > 0 && rate.den > 0)
                info.nominalFrameRate = av_q2d(rate);
            // When the container states no bit rate, it is estimated from the sizes in the sample
            // index: 1000000 bytes over 4 seconds give 2000000 bits per second.
            if (info.estimatedDataRate <= 0 && info.durationTicks > 0)
            {
                double seconds = static_cast<double>(info.durationTicks) / info.timeScale;
                int64_t bytes = 0;
                int entries = avformat_index_get_entries_count(stream);
                for (int e = 0; e < entries; ++e)
                    bytes += avformat_index_get_entry(const_cast<AVStream*>(stream), e)->size;
                info.estimatedDataRate = seconds > 0 ? static_cast<double>(bytes) * 8 / seconds : 0;
            }
        }
        else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO)
        {
            info.audio = true;
            info.channels = parameters->ch_layout.nb_channels;
            info.sampleRate = parameters->sample_rate;
            if (info.channels <= 0 || info.channels > kMediaMaxChannels)
            {
                // The track stays in the list with its reason, so a caller can still see it;
                // CreateAudioDecoder turns it down with this text.
                info.refused = true;
                info.refusal = std::to_string(info.channels) + " channels (1.." +
                               std::to_string(kMediaMaxChannels) + " are played)";
            }
            else if (info.sampleRate < kMediaMinSampleRate || info.sampleRate > kMediaMaxSampleRate)
            {
                info.refused = true;
                info.refusal =
                    "sample rate " + std::to_string(info.sampleRate) + " (1000..192000 are played)";
            }
        }
        else
            continue;
        container->m_Tracks.push_back(info);
    }
    return container;
}

// ---- Video ----

struct MediaVideoDecoder::State
{
    // Destroyed after the destructor body has run, so the codec is gone before the format context
    // that owns `stream`.
    Demuxer demuxer;
    const AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* current = nullptr; // the frame on show, or unset
    AVFrame* next = nullptr;    // the frame after it, or unset
    bool haveCurrent = false, haveNext = false;
    bool drained = false; // every frame of the stream has come out
    bool sentFlush = false;

    // Each of these calls accepts a null pointer, so a State abandoned halfway through
    // CreateVideoDecoder is released correctly as well.
    ~State()
    {
        av_frame_free(&current);
        av_frame_free(&next);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        avcodec_free_context(&codec);
    }

    // The best-effort timestamp comes first because libavcodec fills it in when a frame's own pts
    // is missing or unreliable. A frame with neither counts as time 0.
    double TimeOf(const AVFrame* frame) const
    {
        int64_t pts =
            frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        return pts == AV_NOPTS_VALUE ? 0.0 : StreamSeconds(stream, pts);
    }

    // Decodes the next frame into `into`; false at the end (drained) or on an error (message set).
    bool DecodeOne(AVFrame* into, std::string& error)
    {
        while (!drained)
        {
            // The codec is asked for a frame before it is fed, because one packet can yield no
            // frame or several. EAGAIN means it needs more input.
            int result = avcodec_receive_frame(codec, into);
            if (result == 0)
            {
                if (into->width <= 0 || into->height <= 0 || into->width > kMediaMaxPictureSide ||
                    into->height > kMediaMaxPictureSide)
                {
                    error = "a decoded picture is outside the sizes played";
                    return false;
                }
                return true;
            }
            if (result == AVERROR_EOF)
            {
                drained = true;
                return false;
            }
            if (result != AVERROR(EAGAIN))
            {
                error = "the picture cannot be decoded (" + AVErrorText(result) + ")";
                return false;
            }
            // After the flush no more input can follow, so a codec still asking for some is
            // treated as finished.
            if (sentFlush)
            {
                drained = true;
                return false;
            }
            // Feed the next packet of the stream.
            for (;;)
            {
                result = av_read_frame(demuxer.format, packet);
                if (result == AVERROR_EOF)
                {
                    // A null packet starts draining: the codec then gives out the frames it held
                    // back for reordering, and the outer loop collects them.
                    avcodec_send_packet(codec, nullptr);
                    sentFlush = true;
                    break;
                }
                if (result < 0)
                {
                    error = "the media cannot be read (" + AVErrorText(result) + ")";
                    return false;
                }
                if (packet->stream_index != stream->index)
                {
                    av_packet_unref(packet);
                    continue;
                }
                // The codec keeps its own reference to the data, so the packet can be released at
                // once and used for the next read. Unlike the audio path, invalid data here ends
                // the call with an error.
                result = avcodec_send_packet(codec, packet);
                av_packet_unref(packet);
                if (result < 0 && result != AVERROR(EAGAIN))
                {
                    error = "the picture cannot be decoded (" + AVErrorText(result) + ")";
                    return false;
                }
                break;
            }
        }
        return false;
    }

    bool SeekTo(double seconds, std::string& error)
    {
        int64_t ticks =
            static_cast<int64_t>(std::floor(seconds * stream->time_base.den / stream->time_base.num));
        int result = av_seek_frame(demuxer.format, stream->index, ticks, AVSEEK_FLAG_BACKWARD);
        // If no sync frame can be found at or before the target, a second attempt asks for the
        // earliest position and accepts frames that are not sync frames.
        if (result < 0)
            result = av_seek_frame(demuxer.format, stream->index, INT64_MIN,
                                   AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        if (result < 0)
        {
            error = "the media cannot be positioned (" + AVErrorText(result) + ")";
            return false;
        }
        // Drops what the codec still holds from the old position and takes it out of draining.
        // Without this, nothing could be decoded after the end had once been reached.
        avcodec_flush_buffers(codec);
        drained = sentFlush = false;
        // Both held frames belong to the old position; clearing haveCurrent makes Advance decode a
        // fresh one.
        haveCurrent = haveNext = false;
        av_frame_unref(current);
        av_frame_unref(next);
        return true;
    }
};

MediaVideoDecoder::~MediaVideoDecoder() = default;

// Brings `current` to the last frame not after `seconds` and keeps `next` as the proof that no
// later one fits. It continues from where it stands when it can, since going back means decoding
// again from a sync frame. `error` must be empty on entry, because an empty message is how the end
// of the stream is told from a failure.
bool MediaVideoDecoder::Advance(double seconds, std::string& error)
{
    State& s = *m_State;
    if (!std::isfinite(seconds))
        seconds = seconds > 0 ? 1e300 : 0;
    bool seek = !s.haveCurrent || seconds < s.TimeOf(s.current);
    if (!seek && s.haveCurrent)
    {
        // A sync frame after the one on show and not after the target is nearer than decoding on.
        double shown = s.TimeOf(s.current);
        auto it = std::upper_bound(m_KeyTimes.begin(), m_KeyTimes.end(), shown);
        // With 1.0 on show, `next` at 1.04, sync frames at 0, 2 and 4 and a target of 5, the
        // search finds 2, which is not after 5, so a seek follows and can land on 4. If `next` has
        // already reached that sync frame, decoding on is used instead. With no index the list is
        // empty and forward moves never seek.
        seek = it != m_KeyTimes.end() && *it <= seconds && (!s.haveNext || s.TimeOf(s.next) < *it);
    }
    // Without this, each request earlier than the first frame would seek back and decode the same
    // picture again.
    if (seek && s.haveCurrent && seconds < s.TimeOf(s.current) &&
        s.TimeOf(s.current) <= (m_FrameTimes.empty() ? 0 : m_FrameTimes.front()))
        return true; // before the first frame: the first frame shows
    if (seek)
    {
        if (!s.SeekTo(seconds, error))
            return false;
        if (!s.DecodeOne(s.current, error))
        {
            if (error.empty())
                error = "the track has no pictures";
            return false;
        }
        s.haveCurrent = true;
    }
    for (;;)
    {
        if (!s.haveNext)
        {
            // At the end of the stream the last frame stays on show for any later time.
            if (s.drained)
                return true;
            // A false result without a message means the stream ran out, which still leaves
            // `current` valid.
            if (!s.DecodeOne(s.next, error))
                return error.empty();
            s.haveNext = true;
        }
        if (s.TimeOf(s.next) > seconds)
            return true;
        // For frames at 0, 0.04 and 0.08 and a target of 0.05, the first pass moves 0.04 into
        // `current` and the second stops at 0.08. Swapping the pointers reuses the two allocated
        // frames, and the unref releases the picture just left behind.
        std::swap(s.current, s.next);
        av_frame_unref(s.next);
        s.haveNext = false;
    }
}

// Moves the decoder just as FrameAt does but skips the colour conversion, so a caller can learn
// which frame would show before paying for its pixels.
bool MediaVideoDecoder::FrameTimeAt(double seconds, double& outTime, std::string& error)
{
    error.clear();
    if (!Advance(seconds, error))
        return false;
    outTime = m_State->TimeOf(m_State->current);
    return true;
}

bool MediaVideoDecoder::FrameAt(double seconds, MediaVideoFrame& out, std::string& error)
{
    error.clear();
    if (!Advance(seconds, error))
        return false;
    State& s = *m_State;
    const AVFrame* frame = s.current;
    // Returns the same scaler while size and format stay the same and builds a new one when they
    // change. Input and output sizes are equal, so only the pixel format is converted.
    s.scaler =
        sws_getCachedContext(s.scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                             frame->width, frame->height, AV_PIX_FMT_BGRA,
                             SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!s.scaler)
    {
        error = "the picture's format cannot be converted";
        return false;
    }
    // The output is filled in before the conversion is known to work, so its contents count only
    // when true is returned.
    out.time = s.TimeOf(frame);
    out.width = frame->width;
    out.height = frame->height;
    // Rows are packed with no padding: 1920x1080 takes 8294400 bytes. The cast to size_t makes the
    // whole product 64-bit on 64-bit platforms.
    out.bgra.assign(static_cast<size_t>(frame->width) * frame->height * 4, 0);
    uint8_t* planes[4] = {out.bgra.data(), nullptr, nullptr, nullptr};
    int strides[4] = {frame->width * 4, 0, 0, 0};
    int rows = sws_scale(s.scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    if (rows != frame->height)
    {
        error = "the picture cannot be converted";
        return false;
    }
    // Formats without alpha are made fully opaque by setting the fourth byte of each BGRA pixel;
    // others keep the alpha that was converted.
    if (!PixelFormatHasAlpha(frame->format))
        for (size_t i = 3; i < out.bgra.size(); i += 4)
            out.bgra[i] = 255;
    return true;
}

std::unique_ptr<MediaVideoDecoder> MediaContainer::CreateVideoDecoder(size_t track, std::string& error) const
{
    if (track >= m_Tracks.size() || !m_Tracks[track].video)
    {
        error = "not a video track";
        return nullptr;
    }
    std::unique_ptr<MediaVideoDecoder> decoder(new MediaVideoDecoder());
    decoder->m_State = std::make_unique<MediaVideoDecoder::State>();
    MediaVideoDecoder::State& s = *decoder->m_State;
    // A second demuxer over the shared source, opened in place inside the State because its I/O
    // callbacks hold its address.
    if (!s.demuxer.Open(m_Source, error))
        return nullptr;
    int index = m_Tracks[track].streamIndex;
    // The stream number comes from the earlier probe, so it is checked again against what this
    // opening found.
    if (index < 0 || static_cast<unsigned>(index) >= s.demuxer.format->nb_streams)
    {
        error = "the track is gone";
        return nullptr;
    }
    s.stream = s.demuxer.format->streams[index];
    // Discarding the other streams lets the demuxer skip their packets; DecodeOne still filters by
    // stream index in case some arrive.
    for (unsigned i = 0; i < s.demuxer.format->nb_streams; ++i)
        if (static_cast<int>(i) != index)
            s.demuxer.format->streams[i]->discard = AVDISCARD_ALL;
    s.codec = OpenCodec(s.stream, error);
    s.packet = av_packet_alloc();
    s.current = av_frame_alloc();
    s.next = av_frame_alloc();
    // The four allocations are tested together. OpenCodec leaves its own message, so an empty one
    // here means that a packet or frame could not be allocated.
    if (!s.codec || !s.packet || !s.current || !s.next)
    {
        if (error.empty())
            error = "out of memory";
        return nullptr;
    }
    AVStream* stream = s.demuxer.format->streams[index];
    int entries = avformat_index_get_entries_count(stream);
    // Copies the times in the container's sample index so Advance can choose between seeking and
    // decoding on without touching the file.
    for (int e = 0; e < entries; ++e)
    {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, e);
        double t = StreamSeconds(stream, entry->timestamp);
        decoder->m_FrameTimes.push_back(t);
        if (entry->flags & AVINDEX_KEYFRAME)
            decoder->m_KeyTimes.push_back(t);
    }
    // Advance searches the sync times by bisection and takes the front of the frame times as the
    // earliest, so both lists must be in ascending order.
    std::sort(decoder->m_FrameTimes.begin(), decoder->m_FrameTimes.end());
    std::sort(decoder->m_KeyTimes.begin(), decoder->m_KeyTimes.end());
    return decoder;
}

// ---- Audio ----

struct MediaAudioDecoder::State
{
    Demuxer demuxer;
    const AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // One plane per channel, all of equal length, because DecodeMore appends the same number of
    // samples to each.
    std::vector<std::vector<float>> pending; // decoded, not yet read
    // Samples before this position have been handed out already; Read removes them in batches.
    size_t pendingStart = 0;
    int64_t skipFrames = 0; // frames to drop before the position sought
    // The time at which output should begin after a Seek; a negative value means there is nothing
    // to trim.
    double seekTarget = -1;
    bool drained = false, sentFlush = false;

    ~State()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }
};

MediaAudioDecoder::~MediaAudioDecoder() = default;

namespace
{
// Planar formats keep a plane per channel; interleaved ones keep everything in plane 0, so with 2
// channels, index 3 of channel 1 is element 7. Integer samples are scaled to -1..1, so a 16-bit
// 16384 becomes 0.5. extended_data is used because it reaches all planes even when there are more
// than `data` can hold.
float SampleAt(const AVFrame* frame, int channel, int index, int channels)
{
    switch (frame->format)
    {
        case AV_SAMPLE_FMT_FLTP:
            return reinterpret_cast<const float*>(frame->extended_data[channel])[index];
        case AV_SAMPLE_FMT_FLT:
            return reinterpret_cast<const float*>(frame->extended_data[0])[index * channels + channel];
        case AV_SAMPLE_FMT_S16P:
            return reinterpret_cast<const int16_t*>(frame->extended_data[channel])[index] / 32768.0f;
        case AV_SAMPLE_FMT_S16:
            return reinterpret_cast<const int16_t*>(frame->extended_data[0])[index * channels + channel] /
                   32768.0f;
        case AV_SAMPLE_FMT_S32P:
            // The 32-bit value is divided in double and narrowed once at the end, as a float
            // cannot hold all 32 bits.
            return static_cast<float>(reinterpret_cast<const int32_t*>(frame->extended_data[channel])[index] /
                                      2147483648.0);
        case AV_SAMPLE_FMT_S32:
            return static_cast<float>(
                reinterpret_cast<const int32_t*>(frame->extended_data[0])[index * channels + channel] /
                2147483648.0);
        case AV_SAMPLE_FMT_DBLP:
            return static_cast<float>(reinterpret_cast<const double*>(frame->extended_data[channel])[index]);
        case AV_SAMPLE_FMT_DBL:
            return static_cast<float>(
                reinterpret_cast<const double*>(frame->extended_data[0])[index * channels + channel]);
        default:
            return 0.0f;
    }
}
} // namespace

// Appends one decoded block to `pending`. Unlike the video DecodeOne, it returns true at the end
// of the stream too, and Read tells the two apart by `drained`.
bool MediaAudioDecoder::DecodeMore(std::string& error)
{
    State& s = *m_State;
    while (!s.drained)
    {
        int result = avcodec_receive_frame(s.codec, s.frame);
        if (result == 0)
        {
            // The copy below indexes planes by the track's channel count, so a block with another
            // count must be stopped before it.
            if (s.frame->ch_layout.nb_channels != m_Channels || s.frame->nb_samples < 0)
            {
                error = "a decoded block's channels differ from the track's";
                return false;
            }
            // Refusing other formats here keeps SampleAt from quietly turning them into silence.
            switch (s.frame->format)
            {
                case AV_SAMPLE_FMT_FLTP:
                case AV_SAMPLE_FMT_FLT:
                case AV_SAMPLE_FMT_S16P:
                case AV_SAMPLE_FMT_S16:
                case AV_SAMPLE_FMT_S32P:
                case AV_SAMPLE_FMT_S32:
                case AV_SAMPLE_FMT_DBLP:
                case AV_SAMPLE_FMT_DBL:
                    break;
                default:
                    error = "the decoder's sample format is not played";
                    return false;
            }
            int first = 0;
            if (s.seekTarget >= 0)
            {
                int64_t pts = s.frame->best_effort_timestamp;
                if (pts != AV_NOPTS_VALUE)
                {
                    double start = StreamSeconds(s.stream, pts);
                    // Trims the pre-roll to the sample. At 48000 Hz with a target of 1.0, a
                    // 1024-sample block starting at 0.9 is 4800 samples early and is dropped
                    // whole, while one starting at 0.99 loses its first 480. A block starting
                    // after the target is kept entire.
                    double skip = std::round((s.seekTarget - start) * m_SampleRate);
                    if (skip >= s.frame->nb_samples)
                    {
                        av_frame_unref(s.frame);
                        // The target stays set here, so the following blocks are trimmed as well.
                        continue;
                    }
                    first = skip > 0 ? static_cast<int>(skip) : 0;
                }
                // Cleared once a block has been kept, since the later ones follow on without a
                // gap. A block without a timestamp cannot be placed and is kept from its first
                // sample.
                s.seekTarget = -1;
            }
            for (int c = 0; c < m_Channels; ++c)
                for (int i = first; i < s.frame->nb_samples; ++i)
                    s.pending[c].push_back(SampleAt(s.frame, c, i, m_Channels));
            av_frame_unref(s.frame);
            return true;
        }
        if (result == AVERROR_EOF)
        {
            s.drained = true;
            return true;
        }
        if (result != AVERROR(EAGAIN))
        {
            error = "the sound cannot be decoded (" + AVErrorText(result) + ")";
            return false;
        }
        if (s.sentFlush)
        {
            s.drained = true;
            return true;
        }
        for (;;)
        {
            result = av_read_frame(s.demuxer.format, s.packet);
            if (result == AVERROR_EOF)
            {
                avcodec_send_packet(s.codec, nullptr);
                s.sentFlush = true;
                break;
            }
            if (result < 0)
            {
                error = "the media cannot be read (" + AVErrorText(result) + ")";
                return false;
            }
            if (s.packet->stream_index != s.stream->index)
            {
                av_packet_unref(s.packet);
                continue;
            }
            result = avcodec_send_packet(s.codec, s.packet);
            av_packet_unref(s.packet);
            // A packet the codec reports as invalid data is passed over and the loop goes on to
            // the next one, so a damaged packet does not stop the sound.
            if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_INVALIDDATA)
            {
                error = "the sound cannot be decoded (" + AVErrorText(result) + ")";
                return false;
            }
            break;
        }
    }
    return true;
}

bool MediaAudioDecoder::Seek(double seconds, std::string& error)
{
    State& s = *m_State;
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // Start a little early: a block decoded straight after a jump lacks the overlap of the one before.
    double from = std::max(0.0, seconds - kAudioPreRollSeconds);
    int64_t ticks =
        static_cast<int64_t>(std::floor(from * s.stream->time_base.den / s.stream->time_base.num));
    int result = av_seek_frame(s.demuxer.format, s.stream->index, ticks, AVSEEK_FLAG_BACKWARD);
    if (result < 0)
        result = av_seek_frame(s.demuxer.format, s.stream->index, INT64_MIN,
                               AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    if (result < 0)
    {
        error = "the media cannot be positioned (" + AVErrorText(result) + ")";
        return false;
    }
    avcodec_flush_buffers(s.codec);
    // Pending samples belong to the old position and would otherwise be heard before the new one.
    // The read offset has to return to 0 along with them.
    for (auto& plane : s.pending)
        plane.clear();
    s.pendingStart = 0;
    s.drained = s.sentFlush = false;
    s.seekTarget = seconds;
    return true;
}

// Appends to `planes` without clearing what they hold, so a caller wanting only the new samples
// must pass empty ones. Returns the number of frames added, fewer than asked only when the stream
// has ended, 0 when nothing is left, and -1 on an error.
int64_t MediaAudioDecoder::Read(int64_t frames, std::vector<std::vector<float>>& planes, std::string& error)
{
    State& s = *m_State;
    planes.resize(static_cast<size_t>(m_Channels));
    if (frames <= 0)
        return 0;
    // With 300 samples pending, 1000 asked for and blocks of 1024, one DecodeMore brings 1324 and
    // the loop ends. Plane 0 can stand for the others because they have equal lengths.
    while (static_cast<int64_t>(s.pending[0].size() - s.pendingStart) < frames && !s.drained)
        if (!DecodeMore(error))
            return -1;
    int64_t available = static_cast<int64_t>(s.pending[0].size() - s.pendingStart);
    int64_t n = std::min(frames, available);
    for (int c = 0; c < m_Channels; ++c)
    {
        auto& from = s.pending[c];
        planes[c].insert(planes[c].end(), from.begin() + static_cast<std::ptrdiff_t>(s.pendingStart),
                         from.begin() + static_cast<std::ptrdiff_t>(s.pendingStart + n));
    }
    s.pendingStart += static_cast<size_t>(n);
    // Erasing moves the remaining samples down, so it waits until more than 65536 have been used
    // rather than running on each call. This also keeps the planes from growing with the length of
    // the track.
    if (s.pendingStart > 65536)
    {
        for (auto& plane : s.pending)
            plane.erase(plane.begin(), plane.begin() + static_cast<std::ptrdiff_t>(s.pendingStart));
        s.pendingStart = 0;
    }
    return n;
}

std::unique_ptr<MediaAudioDecoder> MediaContainer::CreateAudioDecoder(size_t track, std::string& error) const
{
    if (track >= m_Tracks.size() || !m_Tracks[track].audio)
    {
        error = "not an audio track";
        return nullptr;
    }
    // Besides reporting the reason, this guarantees at least one channel, which Read relies on
    // when it looks at pending[0].
    if (m_Tracks[track].refused)
    {
        error = "the track is not played: " + m_Tracks[track].refusal;
        return nullptr;
    }
    std::unique_ptr<MediaAudioDecoder> decoder(new MediaAudioDecoder());
    decoder->m_State = std::make_unique<MediaAudioDecoder::State>();
    MediaAudioDecoder::State& s = *decoder->m_State;
    if (!s.demuxer.Open(m_Source, error))
        return nullptr;
    int index = m_Tracks[track].streamIndex;
    if (index < 0 || static_cast<unsigned>(index) >= s.demuxer.format->nb_streams)
    {
        error = "the track is gone";
        return nullptr;
    }
    s.stream = s.demuxer.format->streams[index];
    for (unsigned i = 0; i < s.demuxer.format->nb_streams; ++i)
        if (static_cast<int>(i) != index)
            s.demuxer.format->streams[i]->discard = AVDISCARD_ALL;
    s.codec = OpenCodec(s.stream, error);
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (!s.codec || !s.packet || !s.frame)
    {
        if (error.empty())
            error = "out of memory";
        return nullptr;
    }
    decoder->m_Channels = m_Tracks[track].channels;
    decoder->m_SampleRate = m_Tracks[track].sampleRate;
    // The opened codec may settle on another layout than the container declared; catching it here
    // avoids a decoder whose every block would fail in DecodeMore.
    if (s.codec->ch_layout.nb_channels != decoder->m_Channels)
    {
        error = "the decoder's channels differ from the track's";
        return nullptr;
    }
    // DecodeMore and Read index these planes directly, so they must exist before either is called.
    s.pending.resize(static_cast<size_t>(decoder->m_Channels));
    return decoder;
}
