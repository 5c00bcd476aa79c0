/*
 * Encodes interleaved float samples into complete audio files held in memory, builds a small
 * tracker module by hand, and reads files from disk back into float samples. Encode picks one of
 * three back ends (libsndfile, libvorbis, FFmpeg); the first and last write through callbacks onto
 * a shared in-memory file, while Vorbis pages are appended to a vector directly. WriteFile puts
 * the resulting bytes on disk, where ReferenceDecode or ReferenceDecodeModule can open them by
 * path. An empty vector signals an encoder that could not be set up, so callers should test for it
 * before writing.
 */
#include "Tools/AudioWriter/AudioEncoders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>
#include <xmp.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

namespace audiowriter
{
namespace
{
// Growable byte buffer with a file position, passed as the opaque user pointer to the library
// callbacks below. It has to outlive the library handle that writes to it.
struct MemoryFile
{
    std::vector<uint8_t> bytes;
    // May lie past the end of bytes after a seek; the next write then closes the gap.
    int64_t pos = 0;
};

sf_count_t MemLength(void* u)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(u)->bytes.size());
}
// Returns the new absolute position. Any whence other than SEEK_CUR or SEEK_END counts from the
// start, and results below zero are clamped to 0. There is no upper clamp.
sf_count_t MemSeek(sf_count_t offset, int whence, void* u)
{
    auto* m = static_cast<MemoryFile*>(u);
    const int64_t base = whence == SEEK_CUR   ? m->pos
                         : whence == SEEK_END ? static_cast<int64_t>(m->bytes.size())
                                              : 0;
    m->pos = std::max<int64_t>(0, base + offset);
    return m->pos;
}
// Returns fewer bytes than asked near the end and 0 at the end, which the caller reads as end of
// file.
sf_count_t MemRead(void* ptr, sf_count_t count, void* u)
{
    auto* m = static_cast<MemoryFile*>(u);
    const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(m->bytes.size()) - m->pos);
    const int64_t take = std::min<int64_t>(left, count);
    std::memcpy(ptr, m->bytes.data() + m->pos, static_cast<size_t>(take));
    m->pos += take;
    return take;
}
// Overwrites in place and grows the buffer only when the write reaches past its end, so a library
// can seek back and patch a header without losing later data. With 4 bytes stored and pos 10,
// writing 2 bytes resizes to 12, and bytes 4 to 9 become zero.
sf_count_t MemWrite(const void* ptr, sf_count_t count, void* u)
{
    auto* m = static_cast<MemoryFile*>(u);
    if (m->pos + count > static_cast<int64_t>(m->bytes.size()))
        m->bytes.resize(static_cast<size_t>(m->pos + count));
    std::memcpy(m->bytes.data() + m->pos, ptr, static_cast<size_t>(count));
    m->pos += count;
    return count;
}
sf_count_t MemTell(void* u)
{
    return static_cast<MemoryFile*>(u)->pos;
}

// Covers the WAV and AIFF variants; format is a libsndfile container constant combined with a
// sample subtype. Channels must not be zero, as it divides the sample count.
std::vector<uint8_t> EncodeSndfile(int format, const std::vector<float>& frames, int channels, int rate)
{
    MemoryFile file;
    // Positional initialisation: the order must match the struct's fields, which are length, seek,
    // read, write, tell.
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!sf)
        return {};
    // Float files would get a "PEAK" chunk stamped with the time of writing: same input, other bytes.
    sf_command(sf, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // libsndfile counts frames here, not samples: 2000 floats in stereo are 1000 frames.
    sf_writef_float(sf, frames.data(), static_cast<sf_count_t>(frames.size() / channels));
    // Closing writes out pending data and the final header sizes through the callbacks, so the
    // bytes are complete only after this call.
    sf_close(sf);
    return file.bytes;
}

// Runs the libvorbis pipeline: samples go into the analysis state, come out as blocks, become
// packets, and are packed into Ogg pages that are appended to the result.
std::vector<uint8_t> EncodeVorbis(const std::vector<float>& frames, int channels, int rate)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Variable bitrate with quality 0.4 on libvorbis's scale, which ends at 1.0.
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0)
        return {};
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234); // a fixed serial number keeps the file the same every run
    std::vector<uint8_t> out;
    // With force, a partly filled page is emitted too; without it, libogg holds packets back until
    // a page is worth writing. The page pointers refer to memory owned by the stream, so they are
    // copied before the next call.
    auto flushPages = [&](bool force)
    {
        ogg_page page;
        while (force ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page))
        {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    };
    ogg_packet header, comment, code;
    // A Vorbis stream must start with these three packets in this order: identification, comment,
    // codebooks.
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    // The forced flush ends the header pages here, since the format requires audio data to begin
    // on a fresh page.
    flushPages(true);
    const size_t total = frames.size() / static_cast<size_t>(channels);
    // Has no end condition because one extra pass with n = 0 is needed to finish the stream. With
    // 2500 frames, n is 1024, 1024, 452 and then 0.
    for (size_t at = 0;; at += 1024)
    {
        const size_t n = at < total ? std::min<size_t>(1024, total - at) : 0;
        if (n)
        {
            // libvorbis wants one array per channel, so the interleaved input is split while
            // copying.
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = frames[(at + i) * channels + c];
        }
        // A count of 0 tells libvorbis that the input has ended, which lets it release the
        // remaining blocks and mark the last packet.
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        while (vorbis_analysis_blockout(&vd, &vb) == 1)
        {
            // No packet is taken here; the block goes to the bitrate manager, which hands out
            // finished packets in the inner loop.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet))
            {
                ogg_stream_packetin(&os, &packet);
                flushPages(false);
            }
        }
        if (!n)
            break;
    }
    flushPages(true);
    // Torn down in reverse order of setup: the block depends on the analysis state, which in turn
    // refers to vi, so vi goes last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Write callback for FFmpeg; returning the full size reports that the whole buffer was consumed.
int WritePacket(void* u, uint8_t* buf, int size)
{
    auto* m = static_cast<MemoryFile*>(u);
    MemWrite(buf, size, m);
    return size;
}
// Seek callback for FFmpeg, which also uses it to ask for the file size. That query must not move
// the position.
int64_t SeekPacket(void* u, int64_t offset, int whence)
{
    auto* m = static_cast<MemoryFile*>(u);
    if (whence == AVSEEK_SIZE)
        return static_cast<int64_t>(m->bytes.size());
    // AVSEEK_FORCE is a flag bit that can be combined with whence. Left in, it would defeat the
    // comparisons in MemSeek and turn a relative seek into an absolute one.
    return MemSeek(offset, whence & ~AVSEEK_FORCE, m);
}

// Encodes through libavcodec and muxes through libavformat into memory. The ok flag carries
// failure past the later stages to the shared cleanup, so the result stays empty unless the
// trailer stage is reached.
std::vector<uint8_t> EncodeAv(AVCodecID id, const char* muxer, const std::vector<float>& frames, int channels,
                              int rate, int bitrate)
{
    // This setting is global to the process, not tied to this encode.
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_encoder(id);
    const AVOutputFormat* format = av_guess_format(muxer, nullptr, nullptr);
    if (!codec || !format)
        return {};
    MemoryFile file;
    AVFormatContext* ctx = nullptr;
    avformat_alloc_output_context2(&ctx, format, nullptr, nullptr);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    if (!ctx || !enc)
        return {};
    enc->sample_rate = rate;
    av_channel_layout_default(&enc->ch_layout, channels);
    // Starts from the codec's first listed format, then switches to planar float if offered, which
    // spares the conversion to integers.
    enc->sample_fmt = codec->sample_fmts[0];
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLTP)
            enc->sample_fmt = *f;
    enc->bit_rate = bitrate;
    // Together with the muxer's own bit-exact flag below, this keeps library version strings out
    // of the output, so it does not change with them.
    enc->flags |= AV_CODEC_FLAG_BITEXACT;
    // Some containers store the codec setup once in their header instead of in the stream. The
    // encoder has to know this before it is opened.
    if (ctx->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    std::vector<uint8_t> result;
    AVStream* stream = avformat_new_stream(ctx, nullptr);
    const int ioSize = 4096;
    // Must come from av_malloc, because libavformat may free or replace this buffer while it runs.
    auto* ioBuffer = static_cast<uint8_t*>(av_malloc(ioSize));
    AVIOContext* io = avio_alloc_context(ioBuffer, ioSize, 1, &file, nullptr, WritePacket, SeekPacket);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    ctx->pb = io;
    ctx->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    // The order matters: the pointers are tested before use, and the stream parameters can be
    // copied only once the encoder is open and has settled them.
    bool ok = stream && io && frame && packet && avcodec_open2(enc, codec, nullptr) >= 0 &&
              avcodec_parameters_from_context(stream->codecpar, enc) >= 0;
    if (ok)
    {
        stream->time_base = AVRational{1, rate};
        // The muxer may replace the stream's time base in this call, which is why drain rescales
        // timestamps instead of assuming 1/rate.
        ok = avformat_write_header(ctx, nullptr) >= 0;
    }
    // Moves the packets that are ready from encoder to muxer. The loop ends when the encoder wants
    // more input or is fully flushed. The muxer takes over the packet's data, leaving the packet
    // blank for reuse.
    auto drain = [&]()
    {
        while (avcodec_receive_packet(enc, packet) == 0)
        {
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(ctx, packet);
        }
    };
    const size_t total = frames.size() / static_cast<size_t>(channels);
    // Known only after the encoder is opened. Zero means that the codec sets no fixed frame size,
    // so 1024 is used.
    const int chunk = enc->frame_size > 0 ? enc->frame_size : 1024;
    for (size_t at = 0; ok && at < total; at += static_cast<size_t>(chunk))
    {
        // Real samples in this chunk; the rest is filled with silence. With 2500 frames and a
        // chunk of 1152, the third pass has 196 real samples and 956 zeros.
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(chunk), total - at));
        // Size, format and layout have to be set before av_frame_get_buffer, and again on each
        // pass, because av_frame_unref resets them.
        frame->nb_samples = chunk;
        frame->format = enc->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        frame->sample_rate = rate;
        if (av_frame_get_buffer(frame, 0) < 0)
        {
            ok = false;
            break;
        }
        for (int i = 0; i < chunk; ++i)
            for (int c = 0; c < channels; ++c)
            {
                const float v = i < n ? frames[(at + static_cast<size_t>(i)) * channels + c] : 0.0f;
                // Planar formats have one plane per channel; plain S16 interleaves everything in
                // plane 0. The clamp keeps loud samples from overflowing the integer cast: 1.5
                // becomes 32767, and -1.0 becomes -32767.
                if (enc->sample_fmt == AV_SAMPLE_FMT_FLTP)
                    reinterpret_cast<float*>(frame->extended_data[c])[i] = v;
                else if (enc->sample_fmt == AV_SAMPLE_FMT_S16)
                    reinterpret_cast<int16_t*>(frame->extended_data[0])[i * channels + c] =
                        static_cast<int16_t>(std::lrint(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
                else if (enc->sample_fmt == AV_SAMPLE_FMT_S16P)
                    reinterpret_cast<int16_t*>(frame->extended_data[c])[i] =
                        static_cast<int16_t>(std::lrint(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
            }
        // The timestamp counts frames from the start, so it advances by one chunk per pass.
        frame->pts = static_cast<int64_t>(at);
        ok = avcodec_send_frame(enc, frame) >= 0;
        av_frame_unref(frame);
        drain();
    }
    if (ok)
    {
        // A null frame switches the encoder to flushing, so drain can collect the packets it still
        // holds. These must reach the muxer before the trailer is written.
        avcodec_send_frame(enc, nullptr);
        drain();
        av_write_trailer(ctx);
        // Pushes what is left in the 4096-byte I/O buffer into file, so the copy has to come after
        // it.
        avio_flush(io);
        result = file.bytes;
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    if (io)
    {
        // Frees the buffer through io, not through ioBuffer, as the library may have swapped it
        // for another. With custom I/O, freeing the format context does not release either one.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    avformat_free_context(ctx);
    return result;
}

// Stores the high byte first, as the module format requires: 428 (0x01AC) becomes 01 AC. Both at
// and at + 1 must already exist in the vector.
void PutBE16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
} // namespace

// The table is indexed by the enumerator's value, so its order must follow the enum; a new
// encoding needs an entry here and in EncodingExtension.
const char* EncodingName(Encoding e)
{
    static const char* const kNames[] = {"wav16",  "wav24",  "wavfloat", "wavima", "wavms", "wav8",
                                         "aiff16", "vorbis", "mp2",      "mp3",    "aac",   "m4a"};
    return kNames[static_cast<int>(e)];
}

// Extensions come without a dot. The six WAV variants share one, so the extension alone does not
// identify the encoding.
const char* EncodingExtension(Encoding e)
{
    static const char* const kExtensions[] = {"wav",  "wav", "wav", "wav", "wav", "wav",
                                              "aiff", "ogg", "mp2", "mp3", "aac", "m4a"};
    return kExtensions[static_cast<int>(e)];
}

// Frames are interleaved, channels must be nonzero, and the last argument to EncodeAv is a bitrate
// in bits per second. AAC appears twice with the same codec: "adts" gives a bare stream, "ipod" an
// M4A container.
std::vector<uint8_t> Encode(Encoding e, const std::vector<float>& frames, int channels, int rate)
{
    switch (e)
    {
        case Encoding::Wav16:
            return EncodeSndfile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames, channels, rate);
        case Encoding::Wav24:
            return EncodeSndfile(SF_FORMAT_WAV | SF_FORMAT_PCM_24, frames, channels, rate);
        case Encoding::WavFloat:
            return EncodeSndfile(SF_FORMAT_WAV | SF_FORMAT_FLOAT, frames, channels, rate);
        case Encoding::WavImaAdpcm:
            return EncodeSndfile(SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, frames, channels, rate);
        case Encoding::WavMsAdpcm:
            return EncodeSndfile(SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, frames, channels, rate);
        case Encoding::Wav8:
            return EncodeSndfile(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, frames, channels, rate);
        case Encoding::Aiff16:
            return EncodeSndfile(SF_FORMAT_AIFF | SF_FORMAT_PCM_16, frames, channels, rate);
        case Encoding::Vorbis:
            return EncodeVorbis(frames, channels, rate);
        case Encoding::Mp2:
            return EncodeAv(AV_CODEC_ID_MP2, "mp2", frames, channels, rate, 192000);
        case Encoding::Mp3:
            return EncodeAv(AV_CODEC_ID_MP3, "mp3", frames, channels, rate, 128000);
        case Encoding::AacAdts:
            return EncodeAv(AV_CODEC_ID_AAC, "adts", frames, channels, rate, 128000);
        case Encoding::AacM4a:
            return EncodeAv(AV_CODEC_ID_AAC, "ipod", frames, channels, rate, 128000);
    }
    return {};
}

// Builds a four-channel module with one looping square-wave sample and one pattern of 16 notes.
std::vector<uint8_t> MakeModule()
{
    // 20-byte title, 31 sample records of 30 bytes, song length, restart, 128 order bytes, "M.K.",
    // one pattern of 64 rows × 4 channels × 4 bytes, then the sample data.
    const int sampleLength = 64; // bytes
    // The header takes 20 + 31 × 30 + 2 + 128 + 4 = 1084 bytes and the pattern 64 × 4 × 4 = 1024,
    // for 2172 in total with the sample. Zero filling leaves the other 30 sample records and the
    // unwritten cells empty.
    std::vector<uint8_t> m(1084 + 1024 + sampleLength, 0);
    std::memcpy(m.data(), "kit test module", 15);
    size_t s = 20;
    std::memcpy(m.data() + s, "square", 6);
    PutBE16(m, s + 22, sampleLength / 2); // length in words
    m[s + 24] = 0;                        // finetune
    m[s + 25] = 48;                       // volume
    PutBE16(m, s + 26, 0);                // loop start
    PutBE16(m, s + 28, sampleLength / 2); // loop length: the whole sample
    m[950] = 1;                           // song length
    m[951] = 127;
    m[952] = 0; // order 0 plays pattern 0
    std::memcpy(m.data() + 1080, "M.K.", 4);
    // Amiga periods, where a smaller value is a higher pitch; from 428 to 214 is one octave.
    static const uint16_t kPeriods[] = {428, 381, 339, 320, 285, 254, 226, 214};
    for (int row = 0; row < 64; row += 4)
    {
        // One note on each fourth row, moving to the next channel each time, so the eight periods
        // are played twice. Row 20 gives channel 1 and period 254, stored at 1084 + (80 + 1) × 4 =
        // 1408.
        const int channel = (row / 4) % 4;
        uint8_t* cell = m.data() + 1084 + (row * 4 + channel) * 4;
        const uint16_t period = kPeriods[(row / 4) % 8];
        cell[0] = static_cast<uint8_t>(0x00 | (period >> 8)); // sample number high bits 0
        cell[1] = static_cast<uint8_t>(period);
        // The upper half of this byte holds the low four bits of the sample number; the lower half
        // is the effect.
        cell[2] = 0x10; // sample 1, no effect
        cell[3] = 0;
    }
    // Sample data is signed 8-bit, so 0x40 is +64 and 0xC0 is -64: 32 bytes high, then 32 bytes
    // low.
    for (int i = 0; i < sampleLength; ++i)
        m[1084 + 1024 + static_cast<size_t>(i)] = static_cast<uint8_t>(i < sampleLength / 2 ? 0x40 : 0xC0);
    return m;
}

// An empty vector produces an empty file and still returns true. On failure a partial file may
// remain on disk.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first in the expression so that it also runs after a short write. Its result
    // counts because buffered data may fail to reach the disk only at this point.
    return std::fclose(f) == 0 && ok;
}

// Decodes with a library chosen by e, not by inspecting the file, so e must match how the file was
// made. Samples are appended interleaved. When it returns false, out is left in its default state.
bool ReferenceDecode(Encoding e, const std::string& path, Decoded& out)
{
    out = Decoded();
    switch (e)
    {
        case Encoding::Vorbis:
        {
            OggVorbis_File vf;
            if (ov_fopen(path.c_str(), &vf) != 0)
                return false;
            out.channels = ov_info(&vf, -1)->channels;
            out.rate = static_cast<int>(ov_info(&vf, -1)->rate);
            for (;;)
            {
                float** pcm = nullptr;
                int section = 0;
                const long n = ov_read_float(&vf, &pcm, 4096, &section);
                // Zero is the end of the stream and negative values are errors. A positive n
                // counts frames and may be less than the 4096 asked for.
                if (n <= 0)
                    break;
                for (long i = 0; i < n; ++i)
                    for (int c = 0; c < out.channels; ++c)
                        out.frames.push_back(pcm[c][i]);
            }
            ov_clear(&vf);
            return true;
        }
        case Encoding::Mp2:
        case Encoding::Mp3:
        {
            mpg123_init();
            int error = 0;
            mpg123_handle* mh = mpg123_new(nullptr, &error);
            mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
            // Clears the accepted output formats, then allows only 32-bit float at each supported
            // rate. The decoder thus keeps the file's own rate and channel count, and the read
            // below can fill a float buffer directly.
            mpg123_format_none(mh);
            const long* rates = nullptr;
            size_t count = 0;
            mpg123_rates(&rates, &count);
            for (size_t i = 0; i < count; ++i)
                mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
            if (mpg123_open(mh, path.c_str()) != MPG123_OK)
            {
                mpg123_delete(mh);
                return false;
            }
            long rate = 0;
            int encoding = 0;
            mpg123_getformat(mh, &rate, &out.channels, &encoding);
            out.rate = static_cast<int>(rate);
            std::vector<float> buffer(4096);
            for (;;)
            {
                size_t done = 0;
                const int r = mpg123_read(mh, buffer.data(), buffer.size() * sizeof(float), &done);
                // Appended before the status is checked, since the final call can deliver data
                // along with its end status. The done count is in bytes, hence the division.
                out.frames.insert(out.frames.end(), buffer.begin(),
                                  buffer.begin() + static_cast<long>(done / sizeof(float)));
                if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
                    break;
            }
            mpg123_close(mh);
            mpg123_delete(mh);
            return true;
        }
        case Encoding::AacAdts:
        case Encoding::AacM4a:
        {
            av_log_set_level(AV_LOG_QUIET);
            AVFormatContext* fmt = nullptr;
            if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
                return false;
            avformat_find_stream_info(fmt, nullptr);
            const AVCodec* codec = nullptr;
            const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
            AVCodecContext* dec = avcodec_alloc_context3(codec);
            avcodec_parameters_to_context(dec, fmt->streams[index]->codecpar);
            avcodec_open2(dec, codec, nullptr);
            out.channels = dec->ch_layout.nb_channels;
            out.rate = dec->sample_rate;
            AVPacket* packet = av_packet_alloc();
            AVFrame* frame = av_frame_alloc();
            // Empties the decoder of finished frames and interleaves them. It reads each channel's
            // plane as floats, which relies on the decoder producing planar float, as FFmpeg's
            // native AAC decoder does.
            auto receive = [&]
            {
                while (avcodec_receive_frame(dec, frame) == 0)
                {
                    for (int i = 0; i < frame->nb_samples; ++i)
                        for (int c = 0; c < out.channels; ++c)
                            out.frames.push_back(reinterpret_cast<const float*>(frame->extended_data[c])[i]);
                    av_frame_unref(frame);
                }
            };
            while (av_read_frame(fmt, packet) >= 0)
            {
                if (packet->stream_index == index)
                    avcodec_send_packet(dec, packet);
                av_packet_unref(packet);
                receive();
            }
            // A null packet starts flushing, so frames still held in the decoder are not lost.
            avcodec_send_packet(dec, nullptr);
            receive();
            av_frame_free(&frame);
            av_packet_free(&packet);
            avcodec_free_context(&dec);
            avformat_close_input(&fmt);
            return true;
        }
        default:
        {
            SF_INFO info{};
            SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
            if (!sf)
                return false;
            out.channels = info.channels;
            out.rate = info.samplerate;
            const int sub = info.format & SF_FORMAT_SUBMASK;
            // Subtypes that decode to at most 16 bits are read as integers and scaled here by
            // 1/32768, so -32768 becomes -1.0 and 16384 becomes 0.5. The others, such as 24-bit
            // and float, are left to libsndfile's own float conversion.
            const bool shortData = sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_S8 ||
                                   sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_IMA_ADPCM ||
                                   sub == SF_FORMAT_MS_ADPCM;
            if (shortData)
            {
                std::vector<short> s(static_cast<size_t>(info.frames * info.channels));
                sf_readf_short(sf, s.data(), info.frames);
                for (short v : s)
                    out.frames.push_back(static_cast<float>(v) / 32768.0f);
            }
            else
            {
                out.frames.resize(static_cast<size_t>(info.frames * info.channels));
                sf_readf_float(sf, out.frames.data(), info.frames);
            }
            sf_close(sf);
            return true;
        }
    }
}

// Renders a module with libxmp at a fixed 48000 Hz in 16-bit stereo, the library's default output
// when no format flags are given.
bool ReferenceDecodeModule(const std::string& path, Decoded& out)
{
    out = Decoded();
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module(ctx, path.c_str()) != 0)
    {
        xmp_free_context(ctx);
        return false;
    }
    xmp_start_player(ctx, 48000, 0);
    out.channels = 2;
    out.rate = 48000;
    std::vector<int16_t> buffer(4096 * 2);
    // The size is in bytes, two per sample. The last argument stops playback once the song has
    // looped one time; without such a limit it would repeat forever. Whole buffers are appended,
    // so the length is a multiple of 4096 frames.
    while (xmp_play_buffer(ctx, buffer.data(), static_cast<int>(buffer.size() * 2), 1) == 0)
        for (int16_t v : buffer)
            out.frames.push_back(static_cast<float>(v) / 32768.0f);
    // Teardown mirrors the setup: stop the player, release the module, then free the context.
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    return true;
}
} // namespace audiowriter
