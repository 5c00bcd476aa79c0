/*
 * Draws a synthetic test clip (colour bars, a moving block, a strip that shows the frame number,
 * an optional sine tone) and encodes it entirely in memory through libavcodec and libavformat.
 * EncodeVideo drives the run: it checks the description, opens one encoder per stream, writes the
 * header, then for each picture first sends the sound due before it and next the picture itself.
 * Both encoders must be flushed before the trailer is written. The muxer reaches the byte vector
 * only through the write and seek callbacks, and one frame and one packet are reused for both
 * streams. Picture and tone depend only on the description and the index.
 */
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace videowriter
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// The growable file behind the muxer's I/O context. Muxers such as MP4 go back to fill in sizes
// once they are known, so the position moves separately from the end of the data.
struct MemoryFile
{
    std::vector<uint8_t> bytes;
    int64_t pos = 0;
};

int WritePacket(void* u, uint8_t* buf, int size)
{
    auto* m = static_cast<MemoryFile*>(u);
    if (size <= 0)
        return 0;
    // The vector grows only when a write passes its end, so patching earlier bytes keeps the rest.
    // With 100 bytes held, 8 bytes at position 40 leave the size at 100, while 8 bytes at 96 make
    // it 104.
    if (m->pos + size > static_cast<int64_t>(m->bytes.size()))
        m->bytes.resize(static_cast<size_t>(m->pos + size));
    std::memcpy(m->bytes.data() + m->pos, buf, static_cast<size_t>(size));
    m->pos += size;
    return size;
}

int64_t SeekPacket(void* u, int64_t offset, int whence)
{
    auto* m = static_cast<MemoryFile*>(u);
    // AVSEEK_FORCE is a flag that may be combined with the origin, so it is cleared before the
    // comparisons. AVSEEK_SIZE is a question, not a move: it returns the size and leaves the
    // position alone.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return static_cast<int64_t>(m->bytes.size());
    const int64_t base = whence == SEEK_CUR   ? m->pos
                         : whence == SEEK_END ? static_cast<int64_t>(m->bytes.size())
                                              : 0;
    // Only a position before the start is refused. One past the end is accepted, and the next
    // write's resize fills the gap with zeros.
    if (base + offset < 0)
        return -1;
    m->pos = base + offset;
    return m->pos;
}

uint8_t Clamp(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Studio-range conversion of the usual broadcast weights, in integers.
uint8_t LumaOf(int r, int g, int b)
{
    // The weights are in 256ths and the 128 rounds to nearest. White gives (220 * 255 + 128) >> 8
    // = 219, plus 16 is 235; black gives 16.
    return Clamp(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
uint8_t BlueDiffOf(int r, int g, int b)
{
    // The three weights sum to zero, so any grey lands on the neutral 128. Pure blue gives (112 *
    // 255 + 128) >> 8 = 112, hence 240, the top of the chroma range.
    return Clamp(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
uint8_t RedDiffOf(int r, int g, int b)
{
    return Clamp(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

// Fills the frame's planes (4:2:0, alpha when the frame has a fourth plane) from the RGBA picture.
void FillPlanes(AVFrame* frame, const std::vector<uint8_t>& rgba, int width, int height, bool alpha)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            // Rows are addressed through linesize, not the width, because libavutil may pad each
            // row for alignment.
            frame->data[0][y * frame->linesize[0] + x] = LumaOf(p[0], p[1], p[2]);
            if (alpha)
                frame->data[3][y * frame->linesize[3] + x] = p[3];
        }
    // Chroma sizes round up so that an odd last column or row still gets a sample: a width of 17
    // needs 9.
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
        {
            int r = 0, g = 0, b = 0, n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                {
                    const int sx = 2 * x + dx, sy = 2 * y + dy;
                    // At an odd right or bottom edge the 2x2 block hangs over the picture, so only
                    // the pixels inside are averaged. The top left one is always inside, which
                    // keeps n at 1 or more for the divisions below.
                    if (sx >= width || sy >= height)
                        continue;
                    const uint8_t* p = &rgba[(static_cast<size_t>(sy) * width + sx) * 4];
                    r += p[0];
                    g += p[1];
                    b += p[2];
                    ++n;
                }
            // Adding half the divisor rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2)
            // / 4 = 3.
            r = (r + n / 2) / n;
            g = (g + n / 2) / n;
            b = (b + n / 2) / n;
            frame->data[1][y * frame->linesize[1] + x] = BlueDiffOf(r, g, b);
            frame->data[2][y * frame->linesize[2] + x] = RedDiffOf(r, g, b);
        }
}

// Fills the 4:4:4 10-bit planes and the 16-bit alpha plane of a ProRes 4444 frame (studio range
// scaled by 4; alpha scaled to 16 bits) from the RGBA picture.
void FillPlanes444(AVFrame* frame, const std::vector<uint8_t>& rgba, int width, int height)
{
    for (int y = 0; y < height; ++y)
    {
        // linesize counts bytes, so the row offset is added before the cast to 16-bit samples.
        auto* yRow = reinterpret_cast<uint16_t*>(frame->data[0] + y * frame->linesize[0]);
        auto* uRow = reinterpret_cast<uint16_t*>(frame->data[1] + y * frame->linesize[1]);
        auto* vRow = reinterpret_cast<uint16_t*>(frame->data[2] + y * frame->linesize[2]);
        auto* aRow = reinterpret_cast<uint16_t*>(frame->data[3] + y * frame->linesize[3]);
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            // The shift carries the 8-bit studio range to 10 bits: 16 becomes 64, 235 becomes 940
            // and neutral chroma 128 becomes 512.
            yRow[x] = static_cast<uint16_t>(LumaOf(p[0], p[1], p[2]) << 2);
            uRow[x] = static_cast<uint16_t>(BlueDiffOf(p[0], p[1], p[2]) << 2);
            vRow[x] = static_cast<uint16_t>(RedDiffOf(p[0], p[1], p[2]) << 2);
            // The alpha plane of this format holds 10-bit values.
            aRow[x] = static_cast<uint16_t>(p[3] * 1023 / 255);
        }
    }
}

// Owns the codec context but not the stream, which belongs to the format context. Copying one
// would free the context twice, so it is passed by reference.
struct Encoder
{
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&context); }
};

// Moves every packet the encoder has ready into the muxer. "Needs more input" and "fully flushed"
// both count as success, so the same loop serves after a normal frame and after a flush. The muxer
// takes over the packet's reference and leaves it blank for the next round.
bool Drain(AVFormatContext* out, Encoder& encoder, AVPacket* packet)
{
    for (;;)
    {
        const int got = avcodec_receive_packet(encoder.context, packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        // The stream's time base is read here, not remembered from opening, because writing the
        // header may change it. At 30 frames a second, picture 1 becomes 33 in WebM's
        // milliseconds.
        av_packet_rescale_ts(packet, encoder.context->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;
        if (av_interleaved_write_frame(out, packet) < 0)
            return false;
    }
}

const char* VideoCodecName(VideoContainer container)
{
    switch (container)
    {
        case VideoContainer::kMp4:
            return "libx264";
        case VideoContainer::kMovAlpha:
            return "prores_ks";
        case VideoContainer::kWebM:
            break;
    }
    return "libvpx";
}

// Sets up the picture encoder and its stream. The options must be in place before avcodec_open2,
// and the stream's parameters are copied after it, since opening can produce the codec headers the
// container stores.
bool OpenVideo(AVFormatContext* out, const VideoDescription& d, VideoContainer container, Encoder& encoder)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(VideoCodecName(container));
    if (!codec)
    {
        std::fprintf(stderr, "video-writer: no %s encoder in this libavcodec\n", VideoCodecName(container));
        return false;
    }
    encoder.context = avcodec_alloc_context3(codec);
    AVCodecContext* c = encoder.context;
    c->width = d.width;
    c->height = d.height;
    // The time base is the inverse of the frame rate, so a picture's timestamp is simply its
    // index.
    c->time_base = AVRational{d.rateDenominator, d.rateNumerator};
    c->framerate = AVRational{d.rateNumerator, d.rateDenominator};
    c->gop_size = std::max(1, d.keyframeInterval);
    // A single thread and the bit-exact flag help the same description give the same bytes.
    c->thread_count = 1;
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    // Containers that keep codec headers in their own header need the encoder to put them in
    // extradata instead of in the packets.
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    switch (container)
    {
        case VideoContainer::kWebM:
            c->pix_fmt = d.alpha ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
            c->bit_rate = 400000;
            av_opt_set(c->priv_data, "deadline", "good", 0);
            av_opt_set_int(c->priv_data, "cpu-used", 4, 0);
            // The libvpx wrapper refuses alpha while alternate reference frames are on. With no
            // lag, the encoder does not hold pictures back for look-ahead.
            av_opt_set_int(c->priv_data, "auto-alt-ref", 0, 0);
            av_opt_set_int(c->priv_data, "lag-in-frames", 0, 0);
            break;
        case VideoContainer::kMp4:
            // Constant quality, no B-frames and no look-ahead threads: every frame is decodable as it
            // arrives and the encoder's choices do not depend on timing.
            c->pix_fmt = AV_PIX_FMT_YUV420P;
            c->max_b_frames = 0;
            av_opt_set(c->priv_data, "preset", "medium", 0);
            av_opt_set(c->priv_data, "tune", "zerolatency", 0);
            av_opt_set_int(c->priv_data, "crf", 18, 0);
            av_opt_set(c->priv_data, "x264-params", "threads=1:lookahead-threads=1:sliced-threads=0", 0);
            break;
        case VideoContainer::kMovAlpha:
            c->pix_fmt = AV_PIX_FMT_YUVA444P10LE;
            av_opt_set(c->priv_data, "profile", "4444", 0);
            av_opt_set_int(c->priv_data, "alpha_bits", 16, 0);
            av_opt_set(c->priv_data, "vendor", "apl0", 0);
            break;
    }
    encoder.stream = avformat_new_stream(out, nullptr);
    if (!encoder.stream || avcodec_open2(c, codec, nullptr) < 0)
        return false;
    // This is a request to the muxer, so it has to be made before the header is written.
    encoder.stream->time_base = container == VideoContainer::kWebM
                                    ? AVRational{1, 1000}
                                    : AVRational{d.rateDenominator, d.rateNumerator};
    encoder.stream->avg_frame_rate = c->framerate;
    return avcodec_parameters_from_context(encoder.stream->codecpar, c) >= 0;
}

// Sets up the sound encoder in the same order as OpenVideo: Vorbis for WebM, AAC for the other
// containers. The planar float format is relied on by SendAudio, which writes one float plane per
// channel.
bool OpenAudio(AVFormatContext* out, const VideoDescription& d, VideoContainer container, Encoder& encoder)
{
    const char* name = container == VideoContainer::kWebM ? "libvorbis" : "aac";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
    {
        std::fprintf(stderr, "video-writer: no %s encoder in this libavcodec\n", name);
        return false;
    }
    encoder.context = avcodec_alloc_context3(codec);
    AVCodecContext* c = encoder.context;
    c->sample_rate = d.sampleRate;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&c->ch_layout, d.channels);
    // One tick is one sample, so a frame's timestamp is the index of its first sample.
    c->time_base = AVRational{1, d.sampleRate};
    c->bit_rate = 64000 * d.channels;
    c->thread_count = 1;
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    encoder.stream = avformat_new_stream(out, nullptr);
    if (!encoder.stream || avcodec_open2(c, codec, nullptr) < 0)
        return false;
    encoder.stream->time_base =
        container == VideoContainer::kWebM ? AVRational{1, 1000} : AVRational{1, d.sampleRate};
    return avcodec_parameters_from_context(encoder.stream->codecpar, c) >= 0;
}

// Sends the tone's samples up to sample index `until` (or all, with a flush, when until < 0).
bool SendAudio(AVFormatContext* out, Encoder& encoder, const std::vector<float>& tone, int channels,
               int64_t& sent, int64_t until, AVFrame* frame, AVPacket* packet)
{
    const int64_t total = static_cast<int64_t>(tone.size()) / channels;
    const int64_t stop = until < 0 ? total : std::min(total, until);
    // A frame size of 0 means the encoder takes any length, and 1024 samples are then used.
    const int chunk = encoder.context->frame_size > 0 ? encoder.context->frame_size : 1024;
    // Before the end of the tone only whole chunks go out, because fixed-size encoders accept a
    // short frame only as the last one. At 44100 Hz, 30 frames a second and chunks of 1024, a
    // limit of 1470 sends 1024 samples and leaves 446 for the next call.
    while (sent < stop && (until < 0 || stop - sent >= chunk || stop == total))
    {
        const int n = static_cast<int>(std::min<int64_t>(chunk, total - sent));
        frame->nb_samples = n;
        frame->format = encoder.context->sample_fmt;
        frame->sample_rate = encoder.context->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &encoder.context->ch_layout);
        if (av_frame_get_buffer(frame, 0) < 0)
            return false;
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* dst = reinterpret_cast<float*>(frame->data[ch]);
            for (int i = 0; i < n; ++i)
                dst[i] = tone[static_cast<size_t>((sent + i) * channels + ch)];
        }
        frame->pts = sent;
        sent += n;
        const bool ok = avcodec_send_frame(encoder.context, frame) >= 0;
        // Dropping the buffers here lets the same frame be filled again, by the next chunk or by a
        // picture; the encoder keeps its own reference if it needs one.
        av_frame_unref(frame);
        if (!ok || !Drain(out, encoder, packet))
            return false;
    }
    if (until < 0)
    {
        // A null frame begins the flush, after which the encoder accepts no more sound. A call
        // with a negative limit must therefore be the last.
        avcodec_send_frame(encoder.context, nullptr);
        return Drain(out, encoder, packet);
    }
    return true;
}

// These bounds also protect later arithmetic: the rate numerator, sample rate and channel count
// are used as divisors.
bool Valid(const VideoDescription& d)
{
    return d.width >= 16 && d.height >= 16 && d.width <= 4096 && d.height <= 4096 && d.frames >= 1 &&
           d.frames <= 100000 && d.rateNumerator > 0 && d.rateDenominator > 0 && d.sampleRate >= 8000 &&
           d.sampleRate <= 192000 && d.channels >= 1 && d.channels <= 2;
}
} // namespace

std::vector<uint8_t> FramePixels(const VideoDescription& d, int frame)
{
    static const uint8_t kBars[8][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                        {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {16, 16, 16}};
    std::vector<uint8_t> rgba(static_cast<size_t>(d.width) * d.height * 4);
    const int block = std::max(4, d.height / 6);
    // At least 1, so that the remainder below stays defined when the block is as wide as the
    // picture. For 320x180 the block is 30 and the travel 290, so frame 73 puts it at 292 % 290 =
    // 2.
    const int travel = std::max(1, d.width - block);
    const int blockX = (frame * 4) % travel, blockY = d.height / 4;
    const int strip = std::max(2, d.height / 8);
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
        {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * d.width + x) * 4];
            const uint8_t* c = kBars[std::min(7, x * 8 / d.width)];
            uint8_t r = c[0], g = c[1], b = c[2];
            if (y >= d.height - strip)
            {
                // The strip spells the frame number in 16 cells, lowest bit at the left: frame 5
                // lights cells 0 and 2. The pattern repeats after 65536 frames.
                const int cell = std::min(15, x * 16 / d.width);
                r = g = b = ((frame >> cell) & 1) ? 235 : 16;
            }
            else if (x >= blockX && x < blockX + block && y >= blockY && y < blockY + block)
                r = g = b = 255;
            p[0] = r;
            p[1] = g;
            p[2] = b;
            // Alpha falls from 255 in the left column to 0 in the right one, across the strip and
            // block too. At a width of 320, column 160 gets 255 - 127 = 128.
            p[3] = d.alpha ? static_cast<uint8_t>(255 - x * 255 / std::max(1, d.width - 1)) : 255;
        }
    return rgba;
}

std::vector<float> ToneSamples(const VideoDescription& d)
{
    // The tone lasts as long as the pictures, rounded down to a whole sample: 10 frames at
    // 30000/1001 and 48000 Hz give 16016. The cast comes first because the product can pass 32
    // bits.
    const int64_t count = static_cast<int64_t>(d.frames) * d.sampleRate * d.rateDenominator / d.rateNumerator;
    std::vector<float> samples(static_cast<size_t>(count) * d.channels);
    for (int64_t i = 0; i < count; ++i)
    {
        // The phase is computed from the sample index, so no error builds up over a long clip. The
        // peak is half of full scale.
        const float v =
            static_cast<float>(0.5 * std::sin(2.0 * kPi * d.toneHz * static_cast<double>(i) / d.sampleRate));
        for (int ch = 0; ch < d.channels; ++ch)
            samples[static_cast<size_t>(i * d.channels + ch)] = v;
    }
    return samples;
}

// Returns the finished file's bytes, or an empty vector on any failure, so callers must test for
// empty before using the result.
std::vector<uint8_t> EncodeVideo(const VideoDescription& description, VideoContainer container)
{
    VideoDescription d = description;
    // The MOV path fills a fourth plane for every picture, so alpha is forced on in the local copy
    // and the drawn pictures get their alpha ramp.
    if (container == VideoContainer::kMovAlpha)
        d.alpha = true;
    if (!Valid(d))
    {
        std::fprintf(stderr, "video-writer: the description is out of range\n");
        return {};
    }
    if (container == VideoContainer::kMp4 && (d.alpha || d.width % 2 != 0 || d.height % 2 != 0))
    {
        std::fprintf(stderr, "video-writer: an MP4 has no alpha and an even width and height\n");
        return {};
    }
    // This level is global to the process and is not put back afterwards.
    av_log_set_level(AV_LOG_QUIET);
    MemoryFile file;
    AVFormatContext* out = nullptr;
    const char* format = container == VideoContainer::kWebM  ? "webm"
                         : container == VideoContainer::kMp4 ? "mp4"
                                                             : "mov";
    if (avformat_alloc_output_context2(&out, nullptr, format, nullptr) < 0 || !out)
        return {};
    // The custom I/O flag marks pb as supplied by the caller, which is why it is freed by hand
    // below.
    out->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    const int ioSize = 1 << 16;
    auto* ioBuffer = static_cast<uint8_t*>(av_malloc(ioSize));
    AVIOContext* io = avio_alloc_context(ioBuffer, ioSize, 1, &file, nullptr, WritePacket, SeekPacket);
    out->pb = io;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = false;
    {
        // The inner scope destroys both codec contexts before the format context, which owns their
        // streams, is freed.
        Encoder video, audio;
        // The order matters: both streams must exist before the header is written, and a failed
        // step stops the ones after it.
        ok = io && frame && packet && OpenVideo(out, d, container, video) &&
             (!d.tone || OpenAudio(out, d, container, audio)) && avformat_write_header(out, nullptr) >= 0;
        const std::vector<float> tone = d.tone ? ToneSamples(d) : std::vector<float>();
        int64_t sent = 0;
        for (int i = 0; ok && i < d.frames; ++i)
        {
            if (d.tone)
            {
                // Sound is sent up to the start of this picture, which keeps the two streams close
                // together for the interleaving muxer. The first picture gives 0, which sends
                // nothing and is not the negative flush value.
                const int64_t until =
                    static_cast<int64_t>(i) * d.sampleRate * d.rateDenominator / d.rateNumerator;
                ok = SendAudio(out, audio, tone, d.channels, sent, until, frame, packet);
            }
            // Set again for every picture, since unreferencing the shared frame resets its fields
            // and SendAudio may have used it in between.
            frame->format = video.context->pix_fmt;
            frame->width = d.width;
            frame->height = d.height;
            ok = ok && av_frame_get_buffer(frame, 0) >= 0;
            if (!ok)
                break;
            if (container == VideoContainer::kMovAlpha)
                FillPlanes444(frame, FramePixels(d, i), d.width, d.height);
            else
                FillPlanes(frame, FramePixels(d, i), d.width, d.height, d.alpha);
            frame->pts = i;
            ok = avcodec_send_frame(video.context, frame) >= 0;
            av_frame_unref(frame);
            ok = ok && Drain(out, video, packet);
        }
        if (ok)
        {
            // The null frame makes the encoder give up whatever it still holds; without it the
            // last pictures could be missing.
            avcodec_send_frame(video.context, nullptr);
            ok = Drain(out, video, packet);
        }
        if (ok && d.tone)
            ok = SendAudio(out, audio, tone, d.channels, sent, -1, frame, packet);
        if (ok)
            ok = av_write_trailer(out) >= 0;
        // Pushes what is still in the 64 KiB I/O buffer into the byte vector before it is
        // returned.
        if (io)
            avio_flush(io);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    if (io)
    {
        // Freed through the context because libavformat may have replaced the buffer allocated
        // above.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    avformat_free_context(out);
    if (!ok)
    {
        std::fprintf(stderr, "video-writer: the encoder or the muxer failed\n");
        return {};
    }
    return file.bytes;
}

// Replaces any file at the path. An empty vector makes an empty file and still returns true, so a
// failed encode has to be caught before this call.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write; it
    // also reports errors from data that was still buffered.
    return std::fclose(f) == 0 && ok;
}
} // namespace videowriter
