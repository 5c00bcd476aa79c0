// The decoders. Each one reads from a memory cursor over the sound's encoded bytes, answers PCM in
// the format it decodes to natively (16-bit for 8/16-bit PCM, ADPCM and modules; float otherwise)
// and ends its data at the first error.

#include "External/SoundKit/src/KitDecoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>
#include <xmp.h>

// Turns encoded sound bytes held in memory into PCM, choosing one of five library-backed decoders
// by the signature the bytes carry. OpenDecoder sniffs the container and passes the bytes to Try,
// which keeps a decoder only if its Open succeeds. Open fills in the public layout fields that
// Read and Seek then rely on. The libraries pull their bytes through a Cursor stored inside the
// decoder, except for modules, which load from the whole block at once. When Open fails, mostly
// the destructor releases what was acquired, so each destructor copes with a half-opened object.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace SoundKit::detail
{
namespace
{
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 192000;
constexpr int kModuleRate = 48000;
// Thirty minutes, or 1,800,000 ms.
constexpr int kMaxModuleMilliseconds = 30 * 60 * 1000;

// The libraries hold a raw pointer to the cursor as their user data, so it must stay at one
// address while a library handle is open; being a member of a heap-allocated decoder gives it
// that. The shared pointer keeps the bytes alive as long as the decoder, and has to be set before
// any method is called, since none checks it for null.
struct Cursor
{
    EncodedBytes bytes;
    size_t pos = 0;
    size_t Size() const { return bytes->size(); }
    const uint8_t* Data() const { return bytes->data(); }
    // Gives what is left when fewer than n bytes remain, and 0 at the end. With 10 bytes and pos
    // at 8, a request for 4 copies 2.
    size_t ReadInto(void* out, size_t n)
    {
        // Clamping pos first keeps the unsigned subtraction from wrapping round to a huge count.
        const size_t take = std::min(n, Size() - std::min(pos, Size()));
        if (take)
            std::memcpy(out, Data() + pos, take);
        pos += take;
        return take;
    }
    // Any whence other than SEEK_CUR and SEEK_END counts from the start. A refused seek leaves pos
    // where it was.
    int64_t SeekTo(int64_t offset, int whence)
    {
        int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(pos)
                       : whence == SEEK_END ? static_cast<int64_t>(Size())
                                            : 0;
        const int64_t target = base + offset;
        // The position just past the last byte is allowed, as SEEK_END with offset 0 lands there;
        // the next read then returns 0.
        if (target < 0 || target > static_cast<int64_t>(Size()))
            return -1;
        pos = static_cast<size_t>(target);
        return target;
    }
};

// A channel count of 0 has to be refused, because it would make BytesPerFrame 0 and
// MpegDecoder::Read divides by that.
bool LayoutOk(int channels, int rate)
{
    return channels >= 1 && channels <= 8 && rate >= kMinRate && rate <= kMaxRate;
}

// The size test comes first, so a short file gives false instead of a read past its end: "ftyp" at
// 4 needs at least 8 bytes.
bool Matches(const uint8_t* d, size_t size, size_t at, const char* magic)
{
    const size_t n = std::strlen(magic);
    return size >= at + n && std::memcmp(d + at, magic, n) == 0;
}

// ---- libsndfile ----

class SndfileDecoder final : public Decoder
{
public:
    // Opens through libsndfile's virtual I/O, which calls these lambdas with &m_Cursor as user
    // pointer. They must capture nothing, or they would not convert to the plain function pointers
    // the library takes.
    bool Open(const EncodedBytes& bytes)
    {
        m_Cursor.bytes = bytes;
        SF_VIRTUAL_IO io{};
        io.get_filelen = [](void* u) -> sf_count_t
        { return static_cast<sf_count_t>(static_cast<Cursor*>(u)->Size()); };
        io.seek = [](sf_count_t offset, int whence, void* u) -> sf_count_t
        { return static_cast<Cursor*>(u)->SeekTo(offset, whence); };
        io.read = [](void* ptr, sf_count_t count, void* u) -> sf_count_t {
            return static_cast<sf_count_t>(
                static_cast<Cursor*>(u)->ReadInto(ptr, static_cast<size_t>(count)));
        };
        io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
        io.tell = [](void* u) -> sf_count_t { return static_cast<sf_count_t>(static_cast<Cursor*>(u)->pos); };
        SF_INFO info{};
        m_File = sf_open_virtual(&io, SFM_READ, &info, &m_Cursor);
        // The file may already be open when its layout or length is refused; the destructor closes
        // it.
        if (!m_File || !LayoutOk(info.channels, info.samplerate) || info.frames <= 0)
            return false;
        channels = info.channels;
        rate = info.samplerate;
        lengthFrames = static_cast<uint64_t>(info.frames);
        // The type comes from the header libsndfile parsed, not from Sniff; whatever is not AIFF
        // is reported as WAV.
        type = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF ? SoundType::Aiff : SoundType::Wav;
        const int sub = info.format & SF_FORMAT_SUBMASK;
        // These encodings decode to 16 bits or fewer, so shorts hold them without loss. Wider
        // integer and float data would lose precision and is read as float.
        const bool shortData = sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8 ||
                               sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_IMA_ADPCM ||
                               sub == SF_FORMAT_MS_ADPCM;
        format = shortData ? SoundFormat::Pcm16 : SoundFormat::PcmFloat;
        // Normalising scales integer samples into the range -1 to 1; without it a 24-bit sample
        // could arrive as a value in the millions.
        if (!shortData)
            sf_command(m_File, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        return true;
    }
    ~SndfileDecoder() override
    {
        if (m_File)
            sf_close(m_File);
    }
    int64_t Read(void* out, unsigned int frames) override
    {
        const sf_count_t got = format == SoundFormat::Pcm16
                                   ? sf_readf_short(m_File, static_cast<short*>(out), frames)
                                   : sf_readf_float(m_File, static_cast<float*>(out), frames);
        // A count of 0 is the end only when libsndfile reports no error; otherwise the data is
        // bad.
        if (got < 0 || (got == 0 && sf_error(m_File) != SF_ERR_NO_ERROR))
            return -1;
        return got;
    }
    bool Seek(uint64_t frame) override
    {
        return sf_seek(m_File, static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
    }

private:
    Cursor m_Cursor;
    SNDFILE* m_File = nullptr;
};

// ---- libvorbisfile ----

class VorbisDecoder final : public Decoder
{
public:
    bool Open(const EncodedBytes& bytes)
    {
        m_Cursor.bytes = bytes;
        ov_callbacks cb{};
        // Works like fread: the result counts items of size bytes, so the byte count is divided
        // back, and a size of 0 must not reach the division.
        cb.read_func = [](void* ptr, size_t size, size_t n, void* u) -> size_t
        { return size ? static_cast<Cursor*>(u)->ReadInto(ptr, size * n) / size : 0; };
        // Works like fseek: 0 or -1 is expected, not the new position SeekTo returns.
        cb.seek_func = [](void* u, ogg_int64_t offset, int whence) -> int
        { return static_cast<Cursor*>(u)->SeekTo(offset, whence) < 0 ? -1 : 0; };
        cb.close_func = nullptr;
        cb.tell_func = [](void* u) -> long { return static_cast<long>(static_cast<Cursor*>(u)->pos); };
        if (ov_open_callbacks(&m_Cursor, &m_File, nullptr, 0, cb) != 0)
            return false;
        // Set only after a successful open, so the destructor runs ov_clear only on a file that
        // did open.
        m_Open = true;
        const vorbis_info* info = ov_info(&m_File, -1);
        if (!info || !LayoutOk(info->channels, static_cast<int>(info->rate)))
            return false;
        channels = info->channels;
        rate = static_cast<int>(info->rate);
        // Link -1 asks for the total over all links of a chained stream.
        const ogg_int64_t total = ov_pcm_total(&m_File, -1);
        if (total <= 0)
            return false;
        lengthFrames = static_cast<uint64_t>(total);
        type = SoundType::OggVorbis;
        format = SoundFormat::PcmFloat;
        return true;
    }
    ~VorbisDecoder() override
    {
        if (m_Open)
            ov_clear(&m_File);
    }
    // Loops because ov_read_float often returns less than was asked for. An error after some
    // frames have been written returns those frames; -1 is given only when there are none.
    int64_t Read(void* out, unsigned int frames) override
    {
        float* o = static_cast<float*>(out);
        unsigned int done = 0;
        while (done < frames)
        {
            float** pcm = nullptr;
            int section = 0;
            const long got = ov_read_float(&m_File, &pcm, static_cast<int>(frames - done), &section);
            // A hole is a gap in the data that libvorbisfile can continue after, so it does not
            // end the sound.
            if (got == OV_HOLE)
                continue;
            if (got < 0)
                return done ? static_cast<int64_t>(done) : -1;
            if (got == 0)
                break;
            // Links of a chained stream may differ in channel count. The loop below indexes pcm by
            // the count taken in Open, so a link with fewer channels would be read out of bounds.
            const vorbis_info* info = ov_info(&m_File, section);
            if (!info || info->channels != channels)
                return done ? static_cast<int64_t>(done) : -1;
            // The library hands out one array per channel, woven here into frames. In stereo with
            // done at 100, sample 3 of channel 1 lands at 103 * 2 + 1 = 207.
            for (long i = 0; i < got; ++i)
                for (int c = 0; c < channels; ++c)
                    o[(done + static_cast<unsigned int>(i)) * channels + c] = pcm[c][i];
            done += static_cast<unsigned int>(got);
        }
        return done;
    }
    bool Seek(uint64_t frame) override { return ov_pcm_seek(&m_File, static_cast<ogg_int64_t>(frame)) == 0; }

private:
    Cursor m_Cursor;
    OggVorbis_File m_File{};
    bool m_Open = false;
};

// ---- libmpg123 ----

class MpegDecoder final : public Decoder
{
public:
    bool Open(const EncodedBytes& bytes)
    {
        // The library setup is process-wide; the once flag keeps two threads opening their first
        // sounds from both running it.
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        m_Cursor.bytes = bytes;
        int error = 0;
        m_Handle = mpg123_new(nullptr, &error);
        if (!m_Handle)
            return false;
        mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Clearing the accepted output formats and then allowing only 32-bit float, at every rate
        // the library lists, makes mpg123 deliver float.
        mpg123_format_none(m_Handle);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(m_Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        // The reader has to be replaced before mpg123_open_handle, which supplies the &m_Cursor
        // these callbacks receive. The null cleanup leaves the cursor to the decoder.
        mpg123_replace_reader_handle(
            m_Handle,
            [](void* u, void* out, size_t n) -> ssize_t
            { return static_cast<ssize_t>(static_cast<Cursor*>(u)->ReadInto(out, n)); },
            [](void* u, off_t offset, int whence) -> off_t
            { return static_cast<off_t>(static_cast<Cursor*>(u)->SeekTo(offset, whence)); },
            nullptr);
        if (mpg123_open_handle(m_Handle, &m_Cursor) != MPG123_OK)
            return false;
        long r = 0;
        int ch = 0, encoding = 0;
        // Asking for the format also clears mpg123's pending new-format notice, which the first
        // read would otherwise report.
        if (mpg123_getformat(m_Handle, &r, &ch, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32 ||
            !LayoutOk(ch, static_cast<int>(r)))
            return false;
        // Scanning walks the whole stream to count its frames. Without it the length may be an
        // estimate from file size and bitrate, which can be wrong for variable bitrate.
        mpg123_scan(m_Handle);
        const off_t total = mpg123_length(m_Handle);
        if (total <= 0)
            return false;
        channels = ch;
        rate = static_cast<int>(r);
        lengthFrames = static_cast<uint64_t>(total);
        type = SoundType::Mpeg;
        format = SoundFormat::PcmFloat;
        return true;
    }
    ~MpegDecoder() override
    {
        if (m_Handle)
        {
            mpg123_close(m_Handle);
            mpg123_delete(m_Handle);
        }
    }
    // Counts in bytes, as mpg123_read does, and converts to frames on return. A stereo float frame
    // is 8 bytes, so 1000 frames ask for 8000 bytes, and 4000 bytes received return 500.
    int64_t Read(void* out, unsigned int frames) override
    {
        const size_t bytes = static_cast<size_t>(frames) * static_cast<size_t>(BytesPerFrame());
        size_t done = 0;
        while (done < bytes)
        {
            size_t got = 0;
            const int r = mpg123_read(m_Handle, static_cast<uint8_t*>(out) + done, bytes - done, &got);
            // Added before the result is examined, because bytes can arrive together with a code
            // other than MPG123_OK.
            done += got;
            if (r == MPG123_DONE)
                break;
            if (r == MPG123_NEW_FORMAT)
            {
                long nr = 0;
                int nc = 0, ne = 0;
                mpg123_getformat(m_Handle, &nr, &nc, &ne);
                if (nc != channels || nr != rate)
                    break; // a stream that changes its layout ends where it changed
                continue;
            }
            if (r != MPG123_OK)
                return done ? static_cast<int64_t>(done / static_cast<size_t>(BytesPerFrame())) : -1;
            // Success without any bytes would otherwise repeat for ever.
            if (got == 0)
                break;
        }
        return static_cast<int64_t>(done / static_cast<size_t>(BytesPerFrame()));
    }
    bool Seek(uint64_t frame) override
    {
        return mpg123_seek(m_Handle, static_cast<off_t>(frame), SEEK_SET) >= 0;
    }

private:
    Cursor m_Cursor;
    mpg123_handle* m_Handle = nullptr;
};

// ---- libxmp ----

class ModuleDecoder final : public Decoder
{
public:
    bool Open(const EncodedBytes& bytes)
    {
        m_Bytes = bytes;
        m_Context = xmp_create_context();
        if (!m_Context)
            return false;
        if (xmp_load_module_from_memory(m_Context, const_cast<uint8_t*>(bytes->data()),
                                        static_cast<long>(bytes->size())) != 0)
        {
            xmp_free_context(m_Context);
            // With a null context the destructor returns at once, so the context is not freed
            // twice.
            m_Context = nullptr;
            return false;
        }
        m_Loaded = true;
        if (!Start())
            return false;
        xmp_frame_info info{};
        // The record starts zeroed, so if nothing is filled in, total_time stays 0 and the module
        // is refused below.
        xmp_get_frame_info(m_Context, &info);
        channels = 2;
        rate = kModuleRate;
        format = SoundFormat::Pcm16;
        type = SoundType::Mod;
        // A module is a few patterns; one that plays longer than this is refused rather than
        // rendered for hours.
        if (info.total_time <= 0 || info.total_time > kMaxModuleMilliseconds)
            return false;
        // Widened to 64 bits before multiplying, since 1,800,000 * 48,000 is far past 32 bits. A
        // play time of 90,000 ms gives 4,320,000 frames.
        lengthFrames = static_cast<uint64_t>(info.total_time) * kModuleRate / 1000;
        return true;
    }
    // Undoes the setup in reverse: player, module, context. The two flags tell how far Open came.
    ~ModuleDecoder() override
    {
        if (!m_Context)
            return;
        if (m_Playing)
            xmp_end_player(m_Context);
        if (m_Loaded)
            xmp_release_module(m_Context);
        xmp_free_context(m_Context);
    }
    // Reports the full request whenever libxmp succeeds. After the end, m_Ended makes further
    // calls return 0 until Seek restarts the player.
    int64_t Read(void* out, unsigned int frames) override
    {
        if (m_Ended)
            return 0;
        // A frame is two 16-bit samples, hence 4 bytes. The last argument stops play after one
        // pass; 0 would let a looping module run on.
        const int r = xmp_play_buffer(m_Context, out, static_cast<int>(frames * 4), 1);
        if (r != 0)
        {
            m_Ended = true;
            return 0; // the module's end (its one pass) or a player error
        }
        return frames;
    }
    // Restarts the player and renders up to the target, discarding the output, so the cost grows
    // with the distance from the start. Frame 10,000 takes steps of 4096, 4096 and 1808. It fails
    // if the module ends on the way.
    bool Seek(uint64_t frame) override
    {
        xmp_end_player(m_Context);
        m_Playing = false;
        if (!Start())
            return false;
        std::vector<int16_t> skip(4096 * 2);
        while (frame > 0)
        {
            const unsigned int step = static_cast<unsigned int>(std::min<uint64_t>(frame, 4096));
            if (Read(skip.data(), step) <= 0)
                return false;
            frame -= step;
        }
        return true;
    }

private:
    bool Start()
    {
        m_Ended = false;
        m_Playing = xmp_start_player(m_Context, kModuleRate, 0) == 0;
        return m_Playing;
    }
    EncodedBytes m_Bytes;
    xmp_context m_Context = nullptr;
    bool m_Loaded = false;
    bool m_Playing = false;
    bool m_Ended = false;
};

// ---- libavformat / libavcodec (AAC) ----

class AacDecoder final : public Decoder
{
public:
    bool Open(const EncodedBytes& bytes)
    {
        static std::once_flag once;
        // The log level is global to libavutil, so this quiets it for the whole process.
        std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
        m_Cursor.bytes = bytes;
        const int ioSize = 16384;
        // Must come from av_malloc, because libavformat may free this buffer and put another in
        // its place.
        auto* buffer = static_cast<uint8_t*>(av_malloc(ioSize));
        if (!buffer)
            return false;
        m_Io = avio_alloc_context(
            buffer, ioSize, 0, &m_Cursor,
            [](void* u, uint8_t* out, int n) -> int
            {
                const size_t got = static_cast<Cursor*>(u)->ReadInto(out, static_cast<size_t>(n));
                // The end has to be reported as AVERROR_EOF rather than as a count of 0.
                return got ? static_cast<int>(got) : AVERROR_EOF;
            },
            nullptr,
            [](void* u, int64_t offset, int whence) -> int64_t
            {
                Cursor* c = static_cast<Cursor*>(u);
                // AVSEEK_SIZE asks for the size and must not move pos. AVSEEK_FORCE is a flag
                // mixed into whence, masked off below so that SeekTo sees a plain SEEK_ value.
                if (whence == AVSEEK_SIZE)
                    return static_cast<int64_t>(c->Size());
                return c->SeekTo(offset, whence & ~AVSEEK_FORCE);
            });
        if (!m_Io)
        {
            av_free(buffer);
            return false;
        }
        m_Format = avformat_alloc_context();
        if (!m_Format)
            return false;
        m_Format->pb = m_Io;
        // Makes avformat_close_input leave pb alone, since the destructor frees m_Io itself.
        m_Format->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (avformat_open_input(&m_Format, nullptr, nullptr, nullptr) < 0)
        {
            m_Format = nullptr; // freed by the failed open
            return false;
        }
        if (avformat_find_stream_info(m_Format, nullptr) < 0)
            return false;
        const AVCodec* codec = nullptr;
        m_Stream = av_find_best_stream(m_Format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        // An M4A file can carry other codecs, such as ALAC; those are refused.
        if (m_Stream < 0 || !codec || codec->id != AV_CODEC_ID_AAC)
            return false;
        m_Codec = avcodec_alloc_context3(codec);
        if (!m_Codec || avcodec_parameters_to_context(m_Codec, m_Format->streams[m_Stream]->codecpar) < 0 ||
            avcodec_open2(m_Codec, codec, nullptr) < 0)
            return false;
        channels = m_Codec->ch_layout.nb_channels;
        rate = m_Codec->sample_rate;
        if (!LayoutOk(channels, rate))
            return false;
        const AVStream* stream = m_Format->streams[m_Stream];
        // The stream's own duration is preferred, then the container's in microseconds: 2,000,000
        // at 48,000 Hz gives 96,000 frames. With neither, lengthFrames stays 0 and Open can still
        // succeed, so for AAC a 0 means the length is unknown.
        if (stream->duration > 0)
            lengthFrames =
                static_cast<uint64_t>(av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate}));
        else if (m_Format->duration > 0)
            lengthFrames = static_cast<uint64_t>(av_rescale(m_Format->duration, rate, AV_TIME_BASE));
        m_Packet = av_packet_alloc();
        m_Frame = av_frame_alloc();
        format = SoundFormat::PcmFloat;
        type = SoundType::Aac;
        return m_Packet && m_Frame;
    }
    ~AacDecoder() override
    {
        av_frame_free(&m_Frame);
        av_packet_free(&m_Packet);
        avcodec_free_context(&m_Codec);
        // Closed before m_Io is freed, because the format context still points to it.
        if (m_Format)
            avformat_close_input(&m_Format);
        if (m_Io)
        {
            // Frees the buffer m_Io holds now, which may not be the one allocated in Open.
            av_freep(&m_Io->buffer);
            avio_context_free(&m_Io);
        }
    }
    // Serves m_Pending first and decodes more only when it is used up. If a decoded frame holds
    // 1024 stereo samples, that is 2048 floats; reading 1000 frames takes 2000 and leaves 48 for
    // the next call. A decoding error ends the data just as the end of the file does, without -1.
    int64_t Read(void* out, unsigned int frames) override
    {
        float* o = static_cast<float*>(out);
        unsigned int done = 0;
        while (done < frames)
        {
            if (m_PendingRead < m_Pending.size())
            {
                // Counted in floats, while done counts frames. Both limits are multiples of
                // channels, so no frame is split.
                const size_t take = std::min<size_t>((frames - done) * static_cast<size_t>(channels),
                                                     m_Pending.size() - m_PendingRead);
                std::memcpy(o + static_cast<size_t>(done) * channels, m_Pending.data() + m_PendingRead,
                            take * sizeof(float));
                m_PendingRead += take;
                done += static_cast<unsigned int>(take / static_cast<size_t>(channels));
                continue;
            }
            if (!DecodeMore())
                break;
        }
        return done;
    }
    // Returns to the start and decodes forward to the target, so the cost grows with the frame
    // number.
    bool Seek(uint64_t frame) override
    {
        if (av_seek_frame(m_Format, m_Stream, 0, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        // Whatever was decoded before the jump has to go: codec state, undelivered floats and the
        // drained mark. Without the flush, a drained codec would accept no more packets.
        avcodec_flush_buffers(m_Codec);
        m_Pending.clear();
        m_PendingRead = 0;
        m_Drained = false;
        std::vector<float> skip(4096 * static_cast<size_t>(channels));
        while (frame > 0)
        {
            const unsigned int step = static_cast<unsigned int>(std::min<uint64_t>(frame, 4096));
            const int64_t got = Read(skip.data(), step);
            if (got <= 0)
                return false;
            frame -= static_cast<uint64_t>(got);
        }
        return true;
    }

private:
    // Decodes the next frame into the pending buffer; false at the end or on an error.
    bool DecodeMore()
    {
        // Output is asked for before input is fed, since one packet may give several frames or
        // none. EAGAIN means the codec wants another packet.
        for (;;)
        {
            const int r = avcodec_receive_frame(m_Codec, m_Frame);
            if (r == 0)
            {
                Interleave();
                av_frame_unref(m_Frame);
                return true;
            }
            if (r != AVERROR(EAGAIN) || m_Drained)
                return false;
            const int read = av_read_frame(m_Format, m_Packet);
            if (read < 0)
            {
                // A failed read counts as the end of the file. The null packet starts draining,
                // and the loop goes on to collect the frames the codec still holds.
                m_Drained = true;
                avcodec_send_packet(m_Codec, nullptr);
                continue;
            }
            // Packets of other streams are dropped.
            if (m_Packet->stream_index == m_Stream && avcodec_send_packet(m_Codec, m_Packet) < 0)
            {
                av_packet_unref(m_Packet);
                return false;
            }
            av_packet_unref(m_Packet);
        }
    }
    void Interleave()
    {
        const int n = m_Frame->nb_samples;
        // Starts as silence of the frame's length. A frame with another channel count, or in a
        // sample format other than the two float ones below, stays silent but keeps its duration.
        m_Pending.assign(static_cast<size_t>(n) * channels, 0.0f);
        m_PendingRead = 0;
        if (m_Frame->ch_layout.nb_channels != channels)
            return;
        if (m_Frame->format == AV_SAMPLE_FMT_FLTP)
            for (int c = 0; c < channels; ++c)
            {
                const float* plane = reinterpret_cast<const float*>(m_Frame->extended_data[c]);
                for (int i = 0; i < n; ++i)
                    m_Pending[static_cast<size_t>(i) * channels + c] = plane[i];
            }
        else if (m_Frame->format == AV_SAMPLE_FMT_FLT)
            std::memcpy(m_Pending.data(), m_Frame->extended_data[0], m_Pending.size() * sizeof(float));
    }

    Cursor m_Cursor;
    AVIOContext* m_Io = nullptr;
    AVFormatContext* m_Format = nullptr;
    AVCodecContext* m_Codec = nullptr;
    AVPacket* m_Packet = nullptr;
    AVFrame* m_Frame = nullptr;
    int m_Stream = -1;
    bool m_Drained = false;
    std::vector<float> m_Pending;
    size_t m_PendingRead = 0;
};

// Tests the 11 sync bits, then rejects the reserved layer, bitrate 15 and rate index 3, which no
// valid header uses. FF FB 90 passes with layer bits 1, bitrate 9 and rate index 0.
bool IsMpegFrame(const uint8_t* d, size_t size, size_t at)
{
    if (size < at + 4 || d[at] != 0xFF || (d[at + 1] & 0xE0) != 0xE0)
        return false;
    const int layer = (d[at + 1] >> 1) & 3;
    const int bitrate = d[at + 2] >> 4;
    const int rateIndex = (d[at + 2] >> 2) & 3;
    return layer != 0 && bitrate != 15 && rateIndex != 3;
}

// The mask ignores the MPEG version and checksum bits but requires both layer bits to be 0, so F0,
// F1, F8 and F9 pass as the second byte. IsMpegFrame rejects layer 0, so the two tests never both
// accept.
bool IsAdts(const uint8_t* d, size_t size)
{
    return size >= 7 && d[0] == 0xFF && (d[1] & 0xF6) == 0xF0;
}

// A decoder whose Open fails is destroyed on return, and its destructor releases whatever was
// already open.
template <class D>
std::unique_ptr<Decoder> Try(const EncodedBytes& bytes)
{
    auto decoder = std::make_unique<D>();
    if (!decoder->Open(bytes))
        return nullptr;
    return decoder;
}
} // namespace

// Looks only at signatures, so a match does not promise that the sound opens: an Ogg file without
// Vorbis is still answered as Vorbis and then refused by its decoder.
Container Sniff(const uint8_t* d, size_t size)
{
    if (Matches(d, size, 0, "RIFF") && Matches(d, size, 8, "WAVE"))
        return Container::Wav;
    if (Matches(d, size, 0, "FORM") && (Matches(d, size, 8, "AIFF") || Matches(d, size, 8, "AIFC")))
        return Container::Aiff;
    if (Matches(d, size, 0, "OggS"))
        return Container::Vorbis;
    if (Matches(d, size, 4, "ftyp"))
        return Container::Aac;
    if (Matches(d, size, 0, "Extended Module: ") || Matches(d, size, 0, "IMPM") ||
        Matches(d, size, 44, "SCRM"))
        return Container::Module;
    // In a 31-sample MOD the tag follows the title, sample records and order table: 20 + 31 * 30 +
    // 2 + 128 = 1080.
    static const char* const kModMagic[] = {"M.K.", "M!K!", "FLT4", "FLT8", "4CHN", "6CHN", "8CHN"};
    for (const char* magic : kModMagic)
        if (Matches(d, size, 1080, magic))
            return Container::Module;
    if (IsAdts(d, size))
        return Container::Aac;
    if (Matches(d, size, 0, "ID3") || IsMpegFrame(d, size, 0))
        return Container::Mpeg;
    return Container::None;
}

// Refusing null and empty input here is what lets the decoders use the bytes without checking
// them.
std::unique_ptr<Decoder> OpenDecoder(const EncodedBytes& bytes)
{
    if (!bytes || bytes->empty())
        return nullptr;
    switch (Sniff(bytes->data(), bytes->size()))
    {
        case Container::Wav:
        case Container::Aiff:
            return Try<SndfileDecoder>(bytes);
        case Container::Vorbis:
            return Try<VorbisDecoder>(bytes);
        case Container::Mpeg:
            return Try<MpegDecoder>(bytes);
        case Container::Aac:
            return Try<AacDecoder>(bytes);
        case Container::Module:
            return Try<ModuleDecoder>(bytes);
        default:
            return nullptr;
    }
}

} // namespace SoundKit::detail
