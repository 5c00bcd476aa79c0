// The video writer's files read back through libavformat's demuxer, the VP8 packets decoded by
// libvpx and the Vorbis ones by libavcodec: the pictures show the formulas (bars, block, the frame
// number's cells), alpha rides along as block additions, the tone has its pitch, and a description
// always encodes to the same bytes. The MP4 (H.264, AAC) and QuickTime (ProRes 4444 with alpha, AAC)
// files are read back through libavcodec's own decoders the same way.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

// The FFmpeg headers have no C++ linkage guard of their own, so without this block the linker
// would look for mangled names. The libvpx headers bring theirs and stay outside it.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

namespace
{
using videowriter::VideoDescription;

// What Decode read back from a WebM file. When the file cannot be opened the defaults stay, so the
// frame count check in the test stops it before any picture is indexed.
struct Decoded
{
    int videoFrames = 0;
    // Counts packets that carry a non-empty block addition, not decoded alpha pictures: the alpha
    // data itself is never decoded here.
    int alphaPackets = 0;
    int audioStreams = 0;
    int64_t audioSamples = 0;
    // Sign changes in the first channel. A sine crosses zero twice a cycle, so 440 Hz gives about
    // 880 a second.
    int zeroCrossings = 0;
    std::vector<std::vector<uint8_t>> luma; // each frame's Y plane, width * height
    int width = 0, height = 0;
};

// The name keeps the cases' files apart, so it must differ between tests that run at the same
// time.
std::string TempPath(const char* name)
{
    return std::string(::testing::TempDir()) + "/video-writer-" + name + ".webm";
}

// Goes through a file on disk: writes the bytes, demuxes them with libavformat, hands VP8 packets
// to libvpx and Vorbis packets to libavcodec, then removes the file. The checks are EXPECT and
// ADD_FAILURE because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one.
Decoded Decode(const std::vector<uint8_t>& bytes, const char* name)
{
    Decoded out;
    const std::string path = TempPath(name);
    EXPECT_TRUE(videowriter::WriteFile(path, bytes));
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
    {
        ADD_FAILURE() << "libavformat cannot open the file";
        return out;
    }
    avformat_find_stream_info(fmt, nullptr);
    int videoIndex = -1, audioIndex = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
    {
        const AVCodecParameters* p = fmt->streams[i]->codecpar;
        // Streams are picked by codec, so a stream of another codec leaves its index at -1 and its
        // packets are skipped in the read loop.
        if (p->codec_id == AV_CODEC_ID_VP8)
            videoIndex = static_cast<int>(i);
        if (p->codec_id == AV_CODEC_ID_VORBIS)
        {
            audioIndex = static_cast<int>(i);
            ++out.audioStreams;
        }
    }
    EXPECT_GE(videoIndex, 0);
    vpx_codec_ctx_t vpx;
    EXPECT_EQ(vpx_codec_dec_init(&vpx, vpx_codec_vp8_dx(), nullptr, 0), VPX_CODEC_OK);
    AVCodecContext* audio = nullptr;
    if (audioIndex >= 0)
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_VORBIS);
        audio = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(audio, fmt->streams[audioIndex]->codecpar);
        EXPECT_GE(avcodec_open2(audio, codec, nullptr), 0);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Lives outside the lambda so that a sign change between the last sample of one frame and the
    // first of the next still counts.
    float last = 0.0f;
    // Takes out every frame the decoder has ready; one packet may yield none or several. FFmpeg's
    // Vorbis decoder gives planar floats, so data[0] is the first channel alone and nb_samples
    // counts samples per channel. That is why the test divides the interleaved tone's size by the
    // channel count.
    auto drainAudio = [&]()
    {
        while (avcodec_receive_frame(audio, frame) == 0)
        {
            const auto* s = reinterpret_cast<const float*>(frame->data[0]);
            for (int i = 0; i < frame->nb_samples; ++i)
            {
                // Zero counts as positive: 0.2, 0.0, -0.1 is one crossing, made at the last step,
                // and a start in silence followed by a positive sample is none.
                if ((last < 0.0f) != (s[i] < 0.0f))
                    ++out.zeroCrossings;
                last = s[i];
            }
            out.audioSamples += frame->nb_samples;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(fmt, packet) >= 0)
    {
        if (packet->stream_index == videoIndex)
        {
            size_t sideSize = 0;
            // The side data opens with the 8-byte id of the addition, so only a size above 8 means
            // that alpha bytes follow it.
            if (av_packet_get_side_data(packet, AV_PKT_DATA_MATROSKA_BLOCKADDITIONAL, &sideSize) &&
                sideSize > 8)
                ++out.alphaPackets;
            EXPECT_EQ(vpx_codec_decode(&vpx, packet->data, static_cast<unsigned>(packet->size), nullptr, 0),
                      VPX_CODEC_OK);
            // The iterator has to start at null for each packet; libvpx advances it until no
            // picture is left.
            vpx_codec_iter_t iter = nullptr;
            while (const vpx_image_t* img = vpx_codec_get_frame(&vpx, &iter))
            {
                out.width = static_cast<int>(img->d_w);
                out.height = static_cast<int>(img->d_h);
                std::vector<uint8_t> y(static_cast<size_t>(out.width) * out.height);
                // Copied row by row because the stride may be wider than the picture. The image
                // belongs to the decoder and is only good until the next decode call, so the
                // pixels must be copied out now.
                for (int row = 0; row < out.height; ++row)
                    std::memcpy(&y[static_cast<size_t>(row) * out.width],
                                img->planes[0] + row * img->stride[0], static_cast<size_t>(out.width));
                out.luma.push_back(std::move(y));
                ++out.videoFrames;
            }
        }
        else if (packet->stream_index == audioIndex && audio)
        {
            avcodec_send_packet(audio, packet);
            drainAudio();
        }
        av_packet_unref(packet);
    }
    if (audio)
    {
        // A null packet tells the decoder that the stream has ended, so the drain after it also
        // collects samples still held back.
        avcodec_send_packet(audio, nullptr);
        drainAudio();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&audio);
    vpx_codec_destroy(&vpx);
    avformat_close_input(&fmt);
    // Comes after the input is closed, since some platforms refuse to delete a file that is still
    // open.
    std::remove(path.c_str());
    return out;
}

// The 8-bit luma expected for an RGBA pixel, by the integer form of the BT.601 limited-range
// formula. White gives (220 * 255 + 128) >> 8 = 219, plus 16 is 235; black gives 16. Alpha is
// ignored, so the colour is compared as it stands, not multiplied by alpha.
int LumaOfFormula(const std::vector<uint8_t>& rgba, int width, int x, int y)
{
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return ((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) >> 8) + 16;
}

// One WebM case. The name becomes both the gtest name suffix and part of the temporary file's
// name, so it must be unique in the suite and hold only letters, digits and underscores.
struct WriterCase
{
    const char* name;
    VideoDescription description;
};

class VideoWriterCases : public ::testing::TestWithParam<WriterCase>
{
};

// Keyframe interval, pitch and sample rate keep their defaults (4, 440 Hz, 44100), so a case with
// more than 4 frames holds more than one keyframe.
VideoDescription Make(int w, int h, int frames, bool alpha, bool tone, int num = 30, int den = 1,
                      int channels = 1)
{
    VideoDescription d;
    d.width = w;
    d.height = h;
    d.frames = frames;
    d.alpha = alpha;
    d.tone = tone;
    d.rateNumerator = num;
    d.rateDenominator = den;
    d.channels = channels;
    return d;
}

TEST_P(VideoWriterCases, EncodesTheSameBytesEveryTime)
{
    const VideoDescription& d = GetParam().description;
    const std::vector<uint8_t> first = videowriter::EncodeWebM(d);
    const std::vector<uint8_t> second = videowriter::EncodeWebM(d);
    // Needed before the bytes mean anything: two refused encodes would both be empty and compare
    // equal.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    // The file starts with the EBML header's identifier.
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first[0], 0x1A);
    EXPECT_EQ(first[1], 0x45);
    EXPECT_EQ(first[2], 0xDF);
    EXPECT_EQ(first[3], 0xA3);
}

TEST_P(VideoWriterCases, DecodedPicturesShowTheFormulas)
{
    const VideoDescription& d = GetParam().description;
    const Decoded got = Decode(videowriter::EncodeWebM(d), GetParam().name);
    // These three stop the test on a mismatch, because the loops below index the planes by the
    // description's frame count and size.
    ASSERT_EQ(got.videoFrames, d.frames);
    ASSERT_EQ(got.width, d.width);
    ASSERT_EQ(got.height, d.height);
    // Height of the strip of cells, at least 2 rows: 6 for a 48-row picture, 3 for a 24-row one.
    // It has to agree with what FramePixels draws.
    const int strip = std::max(2, d.height / 8);
    for (int f = 0; f < d.frames; ++f)
    {
        const std::vector<uint8_t> rgba = videowriter::FramePixels(d, f);
        const std::vector<uint8_t>& y = got.luma[static_cast<size_t>(f)];
        // The frame number read back from the strip's cells.
        int number = 0;
        // Narrow pictures are read with fewer cells, one for every two columns at most; 32 columns
        // or more give all 16.
        const int cells = std::min(16, d.width / 2);
        for (int cell = 0; cell < cells; ++cell)
        {
            // The middle column of the cell, each being a sixteenth of the width. At width 64,
            // cell 0 is read at x = 2 and cell 15 at x = 62, away from the edges where the coder
            // smears neighbouring cells together.
            const int cx = (2 * cell + 1) * d.width / 32;
            // The middle of the strip: 48 - 3 - 1 = row 44 of rows 42 to 47.
            const int cy = d.height - strip / 2 - 1;
            // Black sits near 16 and white near 235, so 128 leaves room for coding error on both
            // sides. Frame 5 lights cells 0 and 2, which gives 1 + 4 = 5.
            if (y[static_cast<size_t>(cy) * d.width + cx] > 128)
                number |= 1 << cell;
        }
        EXPECT_EQ(number, f) << "frame " << f;
        // The middle of each bar, above the block's rows, within the lossy coder's error.
        for (int bar = 0; bar < 8; ++bar)
        {
            // The middle column of a bar and a row near the top. In a 64 by 48 picture bar 0 is
            // read at x = 4, bar 7 at x = 60, both in row 6.
            const int bx = (2 * bar + 1) * d.width / 16, by = d.height / 8;
            EXPECT_NEAR(y[static_cast<size_t>(by) * d.width + bx], LumaOfFormula(rgba, d.width, bx, by), 12)
                << "frame " << f << " bar " << bar;
        }
    }
    // Every frame must bring its own alpha, not only the keyframes, and a description without
    // alpha must bring none.
    EXPECT_EQ(got.alphaPackets, d.alpha ? d.frames : 0);
    EXPECT_EQ(got.audioStreams, d.tone ? 1 : 0);
    if (d.tone)
    {
        const double seconds = static_cast<double>(d.frames) * d.rateDenominator / d.rateNumerator;
        const int64_t expected = static_cast<int64_t>(videowriter::ToneSamples(d).size()) / d.channels;
        // The coder works in whole blocks, so the decoded length may differ from the tone's by up
        // to 2048 samples per channel.
        EXPECT_NEAR(static_cast<double>(got.audioSamples), static_cast<double>(expected), 2048.0);
        // Twelve frames at 30000/1001 last 0.4004 s, so about 352 crossings are expected, give or
        // take a tenth plus 4. The extra 4 keeps the margin usable for very short videos.
        EXPECT_NEAR(got.zeroCrossings, 2.0 * d.toneHz * seconds, 0.1 * 2.0 * d.toneHz * seconds + 4);
    }
}

// The cases cover each feature alone and then together. "tone" has a fractional frame rate, "both"
// has stereo sound and a 40 by 24 picture, which is not a whole number of 16-pixel macroblocks and
// so also tests the cropping.
INSTANTIATE_TEST_SUITE_P(Descriptions, VideoWriterCases,
                         ::testing::Values(WriterCase{"plain", Make(64, 48, 6, false, false)},
                                           WriterCase{"alpha", Make(48, 32, 5, true, false)},
                                           WriterCase{"tone", Make(32, 32, 12, false, true, 30000, 1001)},
                                           WriterCase{"both", Make(40, 24, 4, true, true, 25, 1, 2)}),
                         [](const ::testing::TestParamInfo<WriterCase>& info)
                         { return std::string(info.param.name); });

TEST(VideoWriterFormulas, BlockMovesAndAlphaFalls)
{
    VideoDescription d = Make(64, 48, 4, true, false);
    const std::vector<uint8_t> a = videowriter::FramePixels(d, 0);
    const std::vector<uint8_t> b = videowriter::FramePixels(d, 1);
    EXPECT_NE(a, b);
    // Byte 3 is the alpha of the first pixel; 63 * 4 + 3 is that of the last pixel in the same row
    // of a 64-wide picture.
    EXPECT_EQ(a[3], 255);
    EXPECT_EQ(a[(63) * 4 + 3], 0);
    d.alpha = false;
    // With alpha off the right edge is opaque too, so the ramp comes from the flag alone.
    EXPECT_EQ(videowriter::FramePixels(d, 0)[63 * 4 + 3], 255);
}

TEST(VideoWriterFormulas, OutOfRangeDescriptionsEncodeNothing)
{
    // Each description has one value out of range: the width, the frame count, the rate's
    // numerator, then three channels with a tone.
    const VideoDescription cases[] = {Make(8, 48, 4, false, false), Make(64, 48, 0, false, false),
                                      Make(64, 48, 4, false, false, 0, 1),
                                      Make(64, 48, 4, false, true, 30, 1, 3)};
    for (const VideoDescription& d : cases)
        EXPECT_TRUE(videowriter::EncodeWebM(d).empty());
}

// ---- MP4 and QuickTime ----

struct DecodedAv
{
    // Stays NONE when the file has no stream of the kind, which is what the silent case expects of
    // audioCodec.
    AVCodecID videoCodec = AV_CODEC_ID_NONE;
    AVCodecID audioCodec = AV_CODEC_ID_NONE;
    // Set from decoded frames, not from the stream's header; it stays NONE when no frame comes
    // out, and the test then stops at the missing descriptor.
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    int width = 0, height = 0;
    std::vector<std::vector<int>> luma;  // each frame's Y plane at 8 bits, width * height
    std::vector<std::vector<int>> alpha; // each frame's alpha plane at 8 bits (empty without alpha)
    int64_t audioSamples = 0;
    int zeroCrossings = 0;
};

// One plane's sample at (x, y) scaled to 8 bits, for the 8-bit and the little-endian 10-bit formats.
int SampleAt(const AVFrame* frame, int plane, int x, int y, int bits)
{
    // linesize is in bytes at either depth, so the row is found first and only the column is
    // scaled by the sample size.
    const uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
    if (bits <= 8)
        return row[x];
    const int v = row[2 * x] | (row[2 * x + 1] << 8);
    // Scales with rounding to the nearest value. At 10 bits, 1023 becomes 255 and 512 becomes
    // (130560 + 511) / 1023 = 128.
    return (v * 255 + ((1 << bits) - 1) / 2) / ((1 << bits) - 1);
}

// The counterpart of Decode for the other containers: both streams go through whichever libavcodec
// decoder matches their codec id, and samples are brought to 8 bits so that one set of checks
// serves H.264 and ProRes.
DecodedAv DecodeAv(const std::vector<uint8_t>& bytes, const char* name, const char* extension)
{
    DecodedAv out;
    const std::string path = std::string(::testing::TempDir()) + "/video-writer-" + name + extension;
    EXPECT_TRUE(videowriter::WriteFile(path, bytes));
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
    {
        ADD_FAILURE() << "libavformat cannot open the file";
        return out;
    }
    avformat_find_stream_info(fmt, nullptr);
    AVCodecContext* contexts[2] = {nullptr, nullptr}; // video, audio
    int indices[2] = {-1, -1};
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
    {
        const AVCodecParameters* p = fmt->streams[i]->codecpar;
        // The kind doubles as the index into contexts and indices: 0 for video, 1 for audio, -1
        // for streams to skip.
        const int kind = p->codec_type == AVMEDIA_TYPE_VIDEO   ? 0
                         : p->codec_type == AVMEDIA_TYPE_AUDIO ? 1
                                                               : -1;
        // Only the first stream of each kind is decoded; a second one would otherwise replace the
        // context and leak the first.
        if (kind < 0 || indices[kind] >= 0)
            continue;
        indices[kind] = static_cast<int>(i);
        (kind == 0 ? out.videoCodec : out.audioCodec) = p->codec_id;
        const AVCodec* codec = avcodec_find_decoder(p->codec_id);
        EXPECT_NE(codec, nullptr);
        // The index is already set but the context stays null, so the later loops test the context
        // before they use it.
        if (codec == nullptr)
            continue;
        contexts[kind] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(contexts[kind], p);
        // Has to be set before avcodec_open2, which sets up the decoder's threading.
        contexts[kind]->thread_count = 1;
        EXPECT_GE(avcodec_open2(contexts[kind], codec, nullptr), 0);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    float last = 0.0f;
    // Empties one decoder and files its output by kind. Both kinds share the one frame, so it is
    // unreferenced after each use.
    auto drain = [&](int kind)
    {
        while (contexts[kind] != nullptr && avcodec_receive_frame(contexts[kind], frame) == 0)
        {
            if (kind == 0)
            {
                const AVPixFmtDescriptor* desc =
                    av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
                const int bits = desc->comp[0].depth;
                out.pixelFormat = static_cast<AVPixelFormat>(frame->format);
                out.width = frame->width;
                out.height = frame->height;
                std::vector<int> y(static_cast<size_t>(frame->width) * frame->height), a;
                // Plane 3 exists only in formats with alpha; without this test SampleAt would read
                // through a null plane pointer for 4:2:0 video.
                const bool hasAlpha = (desc->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
                if (hasAlpha)
                    a.resize(y.size());
                for (int row = 0; row < frame->height; ++row)
                    for (int x = 0; x < frame->width; ++x)
                    {
                        y[static_cast<size_t>(row) * frame->width + x] = SampleAt(frame, 0, x, row, bits);
                        if (hasAlpha)
                            a[static_cast<size_t>(row) * frame->width + x] = SampleAt(frame, 3, x, row, bits);
                    }
                out.luma.push_back(std::move(y));
                // Pushed even when empty, so that alpha[f] and luma[f] describe the same frame.
                out.alpha.push_back(std::move(a));
            }
            else
            {
                // Crossings counted with a dead band, so the coder's priming and its quiet noise
                // around zero do not count.
                const auto* s = reinterpret_cast<const float*>(frame->data[0]);
                for (int i = 0; i < frame->nb_samples; ++i)
                {
                    // A sample within 0.1 of zero keeps the previous side. For 0.05, 0.3, 0.05,
                    // -0.02, -0.3 the sides are 0, 1, 1, 1, -1, which is one crossing. The tone
                    // has to swing beyond 0.1 both ways to be counted at all.
                    const float side = s[i] > 0.1f ? 1.0f : s[i] < -0.1f ? -1.0f : last;
                    // A last of 0 means that no side has been taken yet, so the first loud sample
                    // is not a crossing.
                    if (last != 0.0f && side != last)
                        ++out.zeroCrossings;
                    last = side;
                }
                out.audioSamples += frame->nb_samples;
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(fmt, packet) >= 0)
    {
        for (int kind = 0; kind < 2; ++kind)
            if (packet->stream_index == indices[kind] && contexts[kind] != nullptr)
            {
                EXPECT_GE(avcodec_send_packet(contexts[kind], packet), 0);
                drain(kind);
            }
        av_packet_unref(packet);
    }
    // Decoders may hold frames back, as H.264 does to put them in display order. Without this
    // flush the last pictures could be missing and the frame count would fail. The context is
    // freed only after its drain.
    for (int kind = 0; kind < 2; ++kind)
        if (contexts[kind] != nullptr)
        {
            avcodec_send_packet(contexts[kind], nullptr);
            drain(kind);
            avcodec_free_context(&contexts[kind]);
        }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&fmt);
    std::remove(path.c_str());
    return out;
}

struct ContainerCase
{
    const char* name;
    videowriter::VideoContainer container;
    const char* extension;
    AVCodecID videoCodec;
    int chromaShift; // 1: 4:2:0, 0: 4:4:4
    // Largest difference allowed in 8-bit luma steps: 12 for the H.264 cases, 3 for the ProRes
    // ones.
    int lumaTolerance;
    VideoDescription description;
};

class VideoWriterContainers : public ::testing::TestWithParam<ContainerCase>
{
};

// gtest finds this by argument-dependent lookup and uses it to describe the parameter. Without it
// the struct would be printed as raw bytes, pointer values included.
void PrintTo(const ContainerCase& c, std::ostream* out)
{
    *out << c.name;
}

TEST_P(VideoWriterContainers, EncodeTheSameBytesEveryTime)
{
    const ContainerCase& c = GetParam();
    const std::vector<uint8_t> first = videowriter::EncodeVideo(c.description, c.container);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, videowriter::EncodeVideo(c.description, c.container));
    // Both are ISO base media files: the first box is "ftyp" (MP4) or the movie's "ftyp"/"wide".
    ASSERT_GE(first.size(), 8u);
    // A box starts with a 4-byte size followed by its 4-character type, so the type is bytes 4 to
    // 7.
    const std::string box(reinterpret_cast<const char*>(first.data()) + 4, 4);
    EXPECT_TRUE(box == "ftyp" || box == "wide") << box;
}

TEST_P(VideoWriterContainers, DecodedPicturesAlphaAndToneShowTheFormulas)
{
    const ContainerCase& c = GetParam();
    const VideoDescription& d = c.description;
    const DecodedAv got = DecodeAv(videowriter::EncodeVideo(d, c.container), c.name, c.extension);
    EXPECT_EQ(got.videoCodec, c.videoCodec);
    // The decoder's own output format: 4:2:0 for H.264, 4:4:4 with alpha (at the decoder's depth)
    // for ProRes 4444.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(got.pixelFormat);
    // Guards the lookups below: the descriptor is null if no picture was decoded.
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->log2_chroma_w, c.chromaShift);
    EXPECT_EQ(desc->log2_chroma_h, c.chromaShift);
    ASSERT_EQ(static_cast<int>(got.luma.size()), d.frames);
    ASSERT_EQ(got.width, d.width);
    ASSERT_EQ(got.height, d.height);
    const bool alpha = c.container == videowriter::VideoContainer::kMovAlpha;
    // The movie cases leave alpha off in their descriptions, yet the file carries the ramp. The
    // copy turns it on so that FramePixels gives the alpha the movie should show; for MP4 it stays
    // off.
    VideoDescription formula = d;
    formula.alpha = alpha;
    const int strip = std::max(2, d.height / 8);
    for (int f = 0; f < d.frames; ++f)
    {
        const std::vector<uint8_t> rgba = videowriter::FramePixels(formula, f);
        const std::vector<int>& y = got.luma[static_cast<size_t>(f)];
        int number = 0;
        for (int cell = 0; cell < std::min(16, d.width / 2); ++cell)
        {
            // The same sampling points as in the WebM test: the middle of the cell, halfway up the
            // strip.
            const int cx = (2 * cell + 1) * d.width / 32, cy = d.height - strip / 2 - 1;
            if (y[static_cast<size_t>(cy) * d.width + cx] > 128)
                number |= 1 << cell;
        }
        EXPECT_EQ(number, f) << "frame " << f;
        for (int bar = 0; bar < 8; ++bar)
        {
            const int bx = (2 * bar + 1) * d.width / 16, by = d.height / 8;
            EXPECT_NEAR(y[static_cast<size_t>(by) * d.width + bx], LumaOfFormula(rgba, d.width, bx, by),
                        c.lumaTolerance)
                << "frame " << f << " bar " << bar;
        }
        const std::vector<int>& a = got.alpha[static_cast<size_t>(f)];
        // An alpha plane must be there exactly when the container carries one; this also protects
        // the indexing of a below.
        ASSERT_EQ(a.empty(), !alpha);
        // The alpha ramp: opaque at the left edge, clear at the right, halfway in the middle.
        for (int x : {0, d.width / 2, d.width - 1})
        {
            if (!alpha)
                break;
            // Read in the middle row: in a 64 by 48 picture x = 32 is index 24 * 64 + 32 = 1568,
            // and its alpha in the RGBA formula is at byte 1568 * 4 + 3.
            const size_t at = static_cast<size_t>(d.height / 2) * d.width + x;
            EXPECT_NEAR(a[at], rgba[at * 4 + 3], 2) << "frame " << f << " x " << x;
        }
    }
    EXPECT_EQ(got.audioCodec, d.tone ? AV_CODEC_ID_AAC : AV_CODEC_ID_NONE);
    if (d.tone)
    {
        const double seconds = static_cast<double>(d.frames) * d.rateDenominator / d.rateNumerator;
        const int64_t expected = static_cast<int64_t>(videowriter::ToneSamples(d).size()) / d.channels;
        // AAC codes 1024 samples per channel at a time, so 2048 allows for two such frames of
        // priming and padding.
        EXPECT_NEAR(static_cast<double>(got.audioSamples), static_cast<double>(expected), 2048.0);
        EXPECT_NEAR(got.zeroCrossings, 2.0 * d.toneHz * seconds, 0.1 * 2.0 * d.toneHz * seconds + 4);
    }
}

// "mp4_2997" adds a fractional rate and stereo to the plain MP4 case, and "mov_silent" checks that
// a description without a tone makes a file without an audio stream.
INSTANTIATE_TEST_SUITE_P(
    Containers, VideoWriterContainers,
    ::testing::Values(ContainerCase{"mp4", videowriter::VideoContainer::kMp4, ".mp4", AV_CODEC_ID_H264, 1, 12,
                                    Make(64, 48, 10, false, true)},
                      ContainerCase{"mp4_2997", videowriter::VideoContainer::kMp4, ".mp4", AV_CODEC_ID_H264,
                                    1, 12, Make(48, 32, 12, false, true, 30000, 1001, 2)},
                      ContainerCase{"mov", videowriter::VideoContainer::kMovAlpha, ".mov", AV_CODEC_ID_PRORES,
                                    0, 3, Make(64, 48, 6, false, true)},
                      ContainerCase{"mov_silent", videowriter::VideoContainer::kMovAlpha, ".mov",
                                    AV_CODEC_ID_PRORES, 0, 3, Make(40, 24, 4, false, false)}),
    [](const ::testing::TestParamInfo<ContainerCase>& info) { return std::string(info.param.name); });

// Each refused description breaks one rule only: alpha, an odd width or an odd height. In 4:2:0
// one chroma sample covers two columns and two rows, which is why both sizes must be even.
TEST(VideoWriterContainers, AnMp4WithAlphaOrAnOddSizeEncodesNothing)
{
    EXPECT_TRUE(
        videowriter::EncodeVideo(Make(64, 48, 4, true, false), videowriter::VideoContainer::kMp4).empty());
    EXPECT_TRUE(
        videowriter::EncodeVideo(Make(63, 48, 4, false, false), videowriter::VideoContainer::kMp4).empty());
    EXPECT_TRUE(
        videowriter::EncodeVideo(Make(64, 47, 4, false, false), videowriter::VideoContainer::kMp4).empty());
    // An odd size is fine in the 4:4:4 movie.
    EXPECT_FALSE(
        videowriter::EncodeVideo(Make(63, 47, 2, false, false), videowriter::VideoContainer::kMovAlpha)
            .empty());
}
} // namespace
