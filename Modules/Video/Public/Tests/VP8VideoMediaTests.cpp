// The WebM/VP8 media over files of the video writer and files built around its packets: the open
// steps and their messages, planes and RGBA equal to libvpx's own decode of the same packets, the
// Vorbis samples equal to libvorbis's, seeks, skips, rewinds and reads past the end.

#include <gtest/gtest.h>

#include <vorbis/codec.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Modules/Video/Public/Tests/WebMTestFiles.h"
#include "Modules/Video/Public/VP8VideoMedia.h"
#include "Modules/Video/Public/VideoYuvConversion.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Tests/LogCapture.h"

namespace
{
using videowriter::VideoDescription;

// Fields not named here, such as keyframeInterval, keep the defaults of VideoDescription; the seek
// test sets that one afterwards.
VideoDescription Describe(int w, int h, int frames, bool alpha = false, bool tone = false)
{
    VideoDescription d;
    d.width = w;
    d.height = h;
    d.frames = frames;
    d.alpha = alpha;
    d.tone = tone;
    return d;
}

// One decoded frame. The sizes stay 0 and the planes empty when the decoder gave no picture, and
// `a` stays empty when the packet carried no alpha.
struct Planes
{
    int w = 0, h = 0;
    std::vector<uint8_t> y, u, v, a; // flipped (rows bottom-up), tightly packed
};

// libvpx's own decode of the packets, flipped as the media hands frames out.
std::vector<Planes> ReferenceDecode(const webmtest::Demuxed& d)
{
    std::vector<Planes> out;
    // Alpha is a VP8 stream of its own, whose frames are predicted from earlier alpha frames.
    // Sharing one decoder would mix its reference frames with those of the colour stream.
    vpx_codec_ctx_t ctx, alphaCtx;
    vpx_codec_dec_init(&ctx, vpx_codec_vp8_dx(), nullptr, 0);
    vpx_codec_dec_init(&alphaCtx, vpx_codec_vp8_dx(), nullptr, 0);
    auto flip = [](const uint8_t* plane, int stride, int w, int h)
    {
        std::vector<uint8_t> o(static_cast<size_t>(w) * h);
        // Source rows are stepped by the stride, which can be larger than the width, while the
        // copy is packed. With h = 26, source row 0 lands in row 25 and row 25 in row 0.
        for (int r = 0; r < h; ++r)
            std::memcpy(&o[static_cast<size_t>(h - 1 - r) * w], plane + r * stride, static_cast<size_t>(w));
        return o;
    };
    for (const webmtest::Packet& p : d.packets)
    {
        // Stream 0 is the video and stream 1 the audio, which ReferenceVorbis picks out.
        if (p.stream != 0)
            continue;
        vpx_codec_decode(&ctx, p.data.data(), static_cast<unsigned>(p.data.size()), nullptr, 0);
        vpx_codec_iter_t it = nullptr;
        const vpx_image_t* img = vpx_codec_get_frame(&ctx, &it);
        Planes pl;
        if (img)
        {
            pl.w = static_cast<int>(img->d_w);
            pl.h = static_cast<int>(img->d_h);
            // Chroma has half the size, rounded up: a height of 26 gives 13 rows, and 13 would
            // give 7. Rounding down would lose the last chroma row or column of an odd size.
            const int cw = (pl.w + 1) >> 1, ch = (pl.h + 1) >> 1;
            pl.y = flip(img->planes[0], img->stride[0], pl.w, pl.h);
            pl.u = flip(img->planes[1], img->stride[1], cw, ch);
            pl.v = flip(img->planes[2], img->stride[2], cw, ch);
        }
        // The alpha values are the luma plane of the second stream's picture; its chroma planes
        // are not used.
        if (!p.alpha.empty())
        {
            vpx_codec_decode(&alphaCtx, p.alpha.data(), static_cast<unsigned>(p.alpha.size()), nullptr, 0);
            vpx_codec_iter_t ai = nullptr;
            if (const vpx_image_t* a = vpx_codec_get_frame(&alphaCtx, &ai))
                pl.a = flip(a->planes[0], a->stride[0], pl.w, pl.h);
        }
        // A packet without a picture still adds an entry, so the index in the result stays equal
        // to the video packet's number. The tests look frames up by that index.
        out.push_back(std::move(pl));
    }
    vpx_codec_destroy(&ctx);
    vpx_codec_destroy(&alphaCtx);
    return out;
}

// libvorbis's decode of the audio packets, interleaved.
std::vector<float> ReferenceVorbis(const webmtest::Demuxed& d)
{
    std::vector<float> out;
    const std::vector<uint8_t>& cp = d.vorbisPrivate;
    // The private data of a Vorbis track starts with the number of header packets less one, so 2
    // stands for the three headers. Anything else gives an empty result, which the caller catches
    // by asserting on the size.
    if (cp.size() < 3 || cp[0] != 2)
        return out;
    size_t at = 1, sizes[2] = {0, 0};
    // A size is the sum of its bytes up to and including the first one below 255: 300 is stored as
    // 255, 45 and 255 as 255, 0. Only the first two sizes are stored. Afterwards `at` is the index
    // of the first header's first byte.
    for (size_t& s : sizes)
        while (true)
        {
            const uint8_t b = cp[at++];
            s += b;
            if (b != 255)
                break;
        }
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_info_init(&vi);
    vorbis_comment_init(&vc);
    const uint8_t* hdr[3] = {&cp[at], &cp[at + sizes[0]], &cp[at + sizes[0] + sizes[1]]};
    // The third header has no stored size; it takes what is left after the other two.
    const long len[3] = {static_cast<long>(sizes[0]), static_cast<long>(sizes[1]),
                         static_cast<long>(cp.size() - at - sizes[0] - sizes[1])};
    // libvorbis wants the headers in the order identification, comment, setup, with the
    // beginning-of-stream flag set on the first.
    for (int i = 0; i < 3; ++i)
    {
        ogg_packet op{};
        op.packet = const_cast<unsigned char*>(hdr[i]);
        op.bytes = len[i];
        op.b_o_s = i == 0;
        op.packetno = i;
        op.granulepos = -1;
        EXPECT_EQ(vorbis_synthesis_headerin(&vi, &vc, &op), 0);
    }
    vorbis_dsp_state vd;
    vorbis_block vb;
    // The synthesis state is built from what the three headers put into `vi`, and the block from
    // that state, so this order can't change.
    vorbis_synthesis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    int64_t number = 0;
    for (const webmtest::Packet& p : d.packets)
    {
        if (p.stream != 1)
            continue;
        ogg_packet op{};
        op.packet = const_cast<unsigned char*>(p.data.data());
        op.bytes = static_cast<long>(p.data.size());
        op.granulepos = -1;
        op.packetno = number++;
        // The first audio packet gives no samples: Vorbis overlaps neighbouring blocks, so output
        // starts with the second packet.
        if (vorbis_synthesis(&vb, &op) == 0 && vorbis_synthesis_blockin(&vd, &vb) == 0)
        {
            float** pcm;
            int n;
            while ((n = vorbis_synthesis_pcmout(&vd, &pcm)) > 0)
            {
                // libvorbis hands out one array per channel. The loops interleave them, so two
                // channels would come out as L0, R0, L1, R1.
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < vi.channels; ++c)
                        out.push_back(pcm[c][i]);
                // Marks the n samples as consumed. Without it the next vorbis_synthesis_pcmout
                // would return the same samples and the loop would not end.
                vorbis_synthesis_read(&vd, n);
            }
        }
    }
    // Cleared in the reverse order of their setup, because the block refers to the synthesis state
    // and that state refers to `vi`.
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Opens the bytes through a memory provider, as the fuzz target does.
bool OpenBytes(VP8VideoMedia& media, const std::vector<uint8_t>& bytes,
               const MediaAttributes* request = nullptr)
{
    // The provider is handed over to the media: nothing here frees it, whether the open succeeds
    // or fails. The name "memory.webm" is the one the open failure test expects in the messages.
    VideoDataMemProvider* provider = NEW_WITH_LABEL(VideoDataMemProvider, kMemVideo)();
    // An offset and size of 0 select the whole buffer.
    provider->InitFromBytes(bytes.data(), bytes.size(), 0, 0);
    return media.OpenProvider(provider, "memory.webm", request);
}

// Buffers for one ReadFramePlanes call, with the images that describe them. The images point into
// the vectors, so resizing a vector or copying the struct would leave them pointing at the wrong
// storage.
struct PlaneImages
{
    std::vector<uint8_t> y, u, v;
    VideoImage yi, ui, vi;
    PlaneImages(int w, int h, bool alpha)
    {
        // With alpha the luma image is twice as wide, luma on the left and alpha on the right,
        // while chroma keeps its size. For 48 x 32 that is a 96 x 32 luma image and 24 x 16 chroma
        // images.
        const int yw = alpha ? 2 * w : w, cw = (w + 1) / 2, ch = (h + 1) / 2;
        y.assign(static_cast<size_t>(yw) * h, 0);
        u.assign(static_cast<size_t>(cw) * ch, 0);
        v.assign(static_cast<size_t>(cw) * ch, 0);
        yi = {y.data(), yw, h, yw};
        ui = {u.data(), cw, ch, cw};
        vi = {v.data(), cw, ch, cw};
    }
    // Cuts a w x h block out of the luma image, starting at `column`, and packs its rows: column 0
    // gives the luma and column w the alpha half.
    std::vector<uint8_t> Luma(int w, int h, int column) const
    {
        std::vector<uint8_t> o;
        for (int r = 0; r < h; ++r)
            o.insert(o.end(), y.begin() + r * yi.stride + column, y.begin() + r * yi.stride + column + w);
        return o;
    }
};

class VP8VideoMediaFiles : public ::testing::TestWithParam<VideoDescription>
{
};

TEST_P(VP8VideoMediaFiles, PlanesEqualLibvpxDecodeOfTheSamePackets)
{
    const VideoDescription d = GetParam();
    const std::vector<uint8_t> file = videowriter::EncodeWebM(d);
    const std::vector<Planes> reference = ReferenceDecode(webmtest::Demux(file));
    // This must be an ASSERT: the loop below indexes the reference by frame number and would run
    // past its end if packets were missing.
    ASSERT_EQ(static_cast<int>(reference.size()), d.frames);
    VP8VideoMedia media;
    ASSERT_TRUE(OpenBytes(media, file));
    EXPECT_EQ(media.GetAttributes().GetMediaType(), 4);
    EXPECT_EQ(media.GetFrameCount(), d.frames);
    EXPECT_EQ(media.GetAttributes().GetAlphaLayout(), d.alpha ? 1 : 0);
    EXPECT_NEAR(media.GetAttributes().GetFrameRate(), 30.0, 1e-6);
    PlaneImages images(d.width, d.height, d.alpha);
    for (int f = 0; f < d.frames; ++f)
    {
        VideoFrameInfo info;
        ASSERT_TRUE(media.ReadFramePlanes(&images.yi, &images.ui, &images.vi, &info)) << f;
        EXPECT_EQ(info.frame, f);
        // WebM block times are commonly whole milliseconds, so frame 1, due at 33.3 ms, can come
        // back as 0.033. The tolerance is a little over one millisecond.
        EXPECT_NEAR(info.time, f / 30.0, 0.0011);
        EXPECT_EQ(images.Luma(d.width, d.height, 0), reference[static_cast<size_t>(f)].y) << f;
        EXPECT_EQ(images.u, reference[static_cast<size_t>(f)].u) << f;
        EXPECT_EQ(images.v, reference[static_cast<size_t>(f)].v) << f;
        if (d.alpha)
        {
            ASSERT_FALSE(reference[static_cast<size_t>(f)].a.empty());
            EXPECT_EQ(images.Luma(d.width, d.height, d.width), reference[static_cast<size_t>(f)].a) << f;
        }
    }
    // Past the end: false, and the count is fixed at the last frame's index + 1.
    VideoFrameInfo end;
    EXPECT_FALSE(media.ReadFramePlanes(&images.yi, &images.ui, &images.vi, &end));
    // The info is filled in although the read failed, and it names the last frame: 7 for the file
    // of eight.
    EXPECT_EQ(end.frame, d.frames - 1);
    EXPECT_EQ(media.GetFrameCount(), d.frames);
    EXPECT_TRUE(media.Close());
    // A closed media answers -1 rather than 0.
    EXPECT_EQ(media.GetFrameCount(), -1);
}

TEST_P(VP8VideoMediaFiles, RgbaIsTheConversionOfTheDecodedPlanes)
{
    const VideoDescription d = GetParam();
    const std::vector<uint8_t> file = videowriter::EncodeWebM(d);
    const std::vector<Planes> reference = ReferenceDecode(webmtest::Demux(file));
    VP8VideoMedia media;
    ASSERT_TRUE(OpenBytes(media, file));
    std::vector<uint8_t> rgba(static_cast<size_t>(d.width) * d.height * 4);
    VideoImage image{rgba.data(), d.width, d.height, d.width * 4};
    for (int f = 0; f < d.frames; ++f)
    {
        ASSERT_TRUE(media.ReadFrameRGBA(&image, nullptr));
        const Planes& p = reference[static_cast<size_t>(f)];
        const int cw = (d.width + 1) / 2;
        std::vector<uint8_t> expected(rgba.size());
        for (int r = 0; r < d.height; ++r)
        {
            // The reference planes are already flipped: row r of the output is their row r, and
            // its chroma row is the source row's (h - 1 - r) half.
            const int source = d.height - 1 - r;
            // Counts chroma rows from the bottom, as the flipped planes do. For a height of 26,
            // output rows 0 and 1 come from source rows 25 and 24, both of chroma row 12, which is
            // flipped row 0. A plain r >> 1 agrees only for even heights: with 5 rows, output row
            // 1 needs chroma row 1, not 0.
            const int chromaRow = ((d.height + 1) / 2 - 1) - (source >> 1);
            // The alpha pointer is null for a file without alpha, since `p.a` is empty then and
            // has no row to point at.
            ConvertYuvRowScalar(&p.y[static_cast<size_t>(r) * d.width],
                                &p.u[static_cast<size_t>(chromaRow) * cw],
                                &p.v[static_cast<size_t>(chromaRow) * cw],
                                d.alpha ? &p.a[static_cast<size_t>(r) * d.width] : nullptr, 0, d.width,
                                &expected[static_cast<size_t>(r) * d.width * 4]);
        }
        EXPECT_EQ(rgba, expected) << f;
    }
    EXPECT_FALSE(media.ReadFrameRGBA(&image, nullptr));
}

// VP8 codes blocks of 16 x 16 pixels. 64 x 48 and 48 x 32 fill them exactly, while 40 x 26 and 18
// x 16 leave part of a block outside the picture, which must not reach the output. The 48 x 32
// file is the one with alpha.
INSTANTIATE_TEST_SUITE_P(Writer, VP8VideoMediaFiles,
                         ::testing::Values(Describe(64, 48, 8), Describe(48, 32, 6, true),
                                           Describe(40, 26, 5), Describe(18, 16, 4)));

TEST(VP8VideoMediaTest, ReadsPastTheEndStayFalse)
{
    const std::vector<uint8_t> file = videowriter::EncodeWebM(Describe(32, 32, 4));
    VP8VideoMedia media;
    ASSERT_TRUE(OpenBytes(media, file));
    std::vector<uint8_t> rgba(32 * 32 * 4);
    VideoImage image{rgba.data(), 32, 32, 128};
    int good = 0;
    // Sixteen reads of a four-frame file: the first four succeed and the other twelve must fail. A
    // media that started over at the end would push the count above 4.
    for (int i = 0; i < 16; ++i)
        good += media.ReadFrameRGBA(&image, nullptr) ? 1 : 0;
    EXPECT_EQ(good, 4);
    EXPECT_EQ(media.GetFrameCount(), 4);
    // A too-small image is refused, never written past.
    ASSERT_TRUE(media.Rewind());
    // The buffer has room for the full picture, but the image claims only 16 of the 32 columns, so
    // the refusal has to come from the image's stated size.
    VideoImage small{rgba.data(), 16, 32, 64};
    EXPECT_FALSE(media.ReadFrameRGBA(&small, nullptr));
}

TEST(VP8VideoMediaTest, SeekSkipAndRewindLandOnTheRightFrames)
{
    VideoDescription d = Describe(48, 32, 12);
    // With a key frame every four frames, the targets 6, 2 and 9 used below lie between key
    // frames. Reaching them means decoding on from frames 4, 0 and 8, and the pixel comparison
    // shows whether that was done.
    d.keyframeInterval = 4;
    const std::vector<uint8_t> file = videowriter::EncodeWebM(d);
    const std::vector<Planes> reference = ReferenceDecode(webmtest::Demux(file));
    VP8VideoMedia media;
    ASSERT_TRUE(OpenBytes(media, file));
    PlaneImages images(d.width, d.height, false);
    // Reads one frame and checks both its number and its pixels, so a right number on a wrong
    // picture fails too. A failed ASSERT in here leaves only the lambda; the test itself goes on.
    auto readFrame = [&](int64_t expected)
    {
        VideoFrameInfo info;
        ASSERT_TRUE(media.ReadFramePlanes(&images.yi, &images.ui, &images.vi, &info));
        EXPECT_EQ(info.frame, expected);
        EXPECT_EQ(images.Luma(d.width, d.height, 0), reference[static_cast<size_t>(expected)].y) << expected;
    };
    // The next frame is frame 0: seeking there answers at once.
    EXPECT_TRUE(media.SeekToFrame(0));
    // The seek to 0 consumed nothing, so this read still gives frame 0. The seeks below differ:
    // they pass their target.
    readFrame(0);
    // Forward, backward and forward again; after a seek to n the next read is n + 1.
    for (int64_t target : {6, 2, 9})
    {
        ASSERT_TRUE(media.SeekToFrame(target)) << target;
        readFrame(target + 1);
    }
    // Twelve frames have the indexes 0 to 11, so 12 and -1 are the nearest values outside on
    // either side.
    EXPECT_FALSE(media.SeekToFrame(12));
    EXPECT_FALSE(media.SeekToFrame(-1));
    ASSERT_TRUE(media.Rewind());
    readFrame(0);
    // Frame 0 has been read, so the skip passes frames 1, 2 and 3 and the next read gives 4.
    ASSERT_TRUE(media.SkipFrames(3));
    readFrame(4);
    // Skipping nothing succeeds and leaves the position alone.
    EXPECT_TRUE(media.SkipFrames(0));
    // 7/30 of a second is the time of frame 7, so the next read gives 8, just as after
    // SeekToFrame(7).
    EXPECT_TRUE(media.SeekToTime(7.0 / 30.0));
    readFrame(8);
}

// A file built around the writer's packets, with the given track fields.
webmtest::BuiltFile BuiltAround(int frames)
{
    const webmtest::Demuxed d = webmtest::Demux(videowriter::EncodeWebM(Describe(64, 48, frames)));
    webmtest::BuiltFile f;
    webmtest::BuiltTrack t;
    f.tracks.push_back(t);
    // Only video packets are kept. They hold 64 x 48 pictures whatever size a test later writes
    // into the track.
    for (const webmtest::Packet& p : d.packets)
        if (p.stream == 0)
            f.packets.push_back(p);
    // Eight frames at 30 a second last 266.7 ms.
    f.durationMs = frames * 1000.0 / 30.0;
    return f;
}

TEST(VP8VideoMediaTest, FrameRateAndCountFromTheTrack)
{
    struct Case
    {
        double frameRate;
        uint64_t defaultDuration;
        double durationMs;
        double expectedRate;
        int64_t expectedCount;
    };
    // The default duration is in nanoseconds a frame and the file duration in milliseconds. The
    // expected count goes by the whole part of the rate: 10 s at 29.97 gives 29 x 10 = 290, where
    // the full rate would give 299.
    const Case cases[] = {
        {0.0, 33333333, 1000.0, 1e9 / 33333333.0, 30},
        {29.97, 0, 10000.0, 29.97, 290},
        {25.0, 0, 2000.0, 25.0, 50},
        // No rate and no default duration: estimated from the frames (writer's 30 fps).
        {0.0, 0, 8 * 1000.0 / 30.0, 30.0, 8},
        // Out of range rates are estimated too.
        {500.0, 0, 8 * 1000.0 / 30.0, 30.0, 8},
    };
    for (const Case& c : cases)
    {
        webmtest::BuiltFile f = BuiltAround(8);
        f.tracks[0].frameRate = c.frameRate;
        f.tracks[0].defaultDuration = c.defaultDuration;
        f.durationMs = c.durationMs;
        VP8VideoMedia media;
        ASSERT_TRUE(OpenBytes(media, webmtest::Build(f))) << c.frameRate;
        // The tolerance is wide because an estimated rate depends on rounded block times: seven
        // gaps over 233 ms give 30.04, not 30.
        EXPECT_NEAR(media.GetTrackFrameRate(), c.expectedRate, 0.2) << c.frameRate;
        if (c.defaultDuration)
        {
            // 33,333,333 ns a frame: 30.0000003 frames a second, kept in full precision.
            EXPECT_NEAR(media.GetTrackFrameRate(), 30.0000003, 1e-9);
            EXPECT_NE(media.GetTrackFrameRate(), 30.0);
        }
        EXPECT_EQ(media.GetFrameCount(), c.expectedCount) << c.frameRate << " " << c.durationMs;
    }
}

TEST(VP8VideoMediaTest, FewerThanTwoFrameTimesEstimateThirtyFps)
{
    // One frame, or frames that all sit at time 0: nothing to divide by, so the usual 30 fps.
    for (int frames : {1, 3})
    {
        webmtest::BuiltFile f = BuiltAround(frames);
        for (webmtest::Packet& p : f.packets)
            p.timeMs = 0;
        f.durationMs = 1000.0;
        VP8VideoMedia media;
        ASSERT_TRUE(OpenBytes(media, webmtest::Build(f))) << frames;
        EXPECT_EQ(media.GetTrackFrameRate(), 30.0) << frames;
        // Before the end has been read, the count comes from the duration and the rate: 1 s at 30
        // fps is 30, although the file holds only one or three frames.
        EXPECT_EQ(media.GetFrameCount(), 30) << frames;
    }
}

TEST(VP8VideoMediaTest, SplitAlphaHalvesTheWidth)
{
    webmtest::BuiltFile f = BuiltAround(2);
    f.tracks[0].width = 1280;
    f.tracks[0].height = 720;
    // The packets are 64 x 48 and would not fit the new track size. The open needs none of them,
    // so the headers alone are enough here.
    f.packets.clear();
    SimpleMediaAttributes request;
    // Split alpha is 1 by default, so asking for layout 3 is enough to halve the width from 1280
    // to 640; the height stays as it is.
    request.SetAlphaLayout(3);
    VP8VideoMedia media;
    ASSERT_TRUE(OpenBytes(media, webmtest::Build(f), &request));
    int w = 0, h = 0;
    media.GetAttributes().GetSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 720);
    EXPECT_EQ(media.GetAttributes().GetAlphaLayout(), 3);
    // With the split turned off the same layout keeps the full 1280. The same media is opened
    // again here without a Close in between.
    request.SetSplitAlpha(0);
    ASSERT_TRUE(OpenBytes(media, webmtest::Build(f), &request));
    media.GetAttributes().GetSize(w, h);
    EXPECT_EQ(w, 1280);
}

TEST(VP8VideoMediaTest, OpenFailuresLogTheirMessages)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    webmtest::BuiltFile vp9 = BuiltAround(2);
    vp9.tracks[0].codecId = "V_VP9";
    webmtest::BuiltFile audioOnly = BuiltAround(2);
    // The file's single track becomes an audio track, which leaves no video track to find.
    audioOnly.tracks[0].type = 2;
    audioOnly.tracks[0].codecId = "A_VORBIS";
    webmtest::BuiltFile huge = BuiltAround(2);
    // One more than the largest accepted width, 8192, which the message has to mention.
    huge.tracks[0].width = 8193;
    webmtest::BuiltFile matroska = BuiltAround(2);
    matroska.docType = "avi";
    const std::vector<uint8_t> good = webmtest::Build(BuiltAround(2));
    // The builder writes every size in eight bytes: identifier, 0x01, seven size bytes.
    size_t ebmlBody = 0;
    // The EBML header starts with a four-byte identifier and the 0x01 byte, so the size is in
    // bytes 5 to 11, highest byte first. The body then starts at byte 12.
    for (int i = 5; i < 12; ++i)
        ebmlBody = ebmlBody << 8 | good[static_cast<size_t>(i)];
    const size_t ebmlSize = 12 + ebmlBody;
    // Ends exactly after the EBML header, so that part parses and the search for a segment is what
    // fails.
    const std::vector<uint8_t> headerOnly(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(ebmlSize));
    std::vector<uint8_t> brokenHead = good;
    // The segment's first child (Info) with a size far past the data.
    ASSERT_EQ(brokenHead[ebmlSize + 12 + 4], 0x01);
    // Skips the segment's 12 header bytes, the child's four-byte identifier and the 0x01 byte. The
    // byte changed is the highest of the seven size bytes, so the size becomes at least 0x7F times
    // 2 to the 48th.
    brokenHead[ebmlSize + 12 + 4 + 1] = 0x7F;
    const Case cases[] = {
        {"vp9", webmtest::Build(vp9), "Error: Unsupported video codec 'VP9' found in memory.webm"},
        {"no video", webmtest::Build(audioOnly), "Error: No video tracks were found in memory.webm"},
        {"too wide", webmtest::Build(huge), "8192"},
        {"not webm", webmtest::Build(matroska),
         "Error: Unable to read movie header for memory.webm\n\nmkvparser::EBMLHeader::Parse() failed"},
        {"garbage", std::vector<uint8_t>(64, 0x42),
         "Error: Unable to read movie header for memory.webm\n\nmkvparser::EBMLHeader::Parse() failed"},
        {"no segment", headerOnly,
         "Error: Unable to read movie header for memory.webm\n\nmkvparser::Segment::CreateInstance() failed"},
        {"broken head", brokenHead,
         "Error: Unable to read movie header for memory.webm\n\nmkvparser::Segment::Load() failed"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        VP8VideoMedia media;
        EXPECT_FALSE(OpenBytes(media, c.bytes)) << c.name;
        EXPECT_EQ(capture.Count(c.message), 1u) << c.name;
        std::vector<uint8_t> rgba(64 * 48 * 4);
        VideoImage image{rgba.data(), 64, 48, 256};
        // After a failed open, reads and seeks must answer false instead of working on a
        // half-opened file.
        EXPECT_FALSE(media.ReadFrameRGBA(&image, nullptr)) << c.name;
        EXPECT_FALSE(media.SeekToFrame(1)) << c.name;
    }
}

TEST(VP8VideoMediaTest, BlockPastItsClusterAndMissingCuesNeverReadOutside)
{
    webmtest::BuiltFile f = BuiltAround(8);
    f.cues = false;
    VP8VideoMedia media;
    ASSERT_TRUE(OpenBytes(media, webmtest::Build(f)));
    // Without cues the seek is refused, while SkipFrames still works because it moves forward from
    // the current position.
    EXPECT_FALSE(media.SeekToFrame(5));
    EXPECT_TRUE(media.SkipFrames(2));
    webmtest::BuiltFile shortened = BuiltAround(8);
    shortened.shortenFirstCluster = 5;
    VP8VideoMedia cut;
    ASSERT_TRUE(OpenBytes(cut, webmtest::Build(shortened)));
    std::vector<uint8_t> rgba(64 * 48 * 4);
    VideoImage image{rgba.data(), 64, 48, 256};
    int read = 0;
    // The limit of 20 stops the test from hanging should the reads never report an end.
    while (read < 20 && cut.ReadFrameRGBA(&image, nullptr))
        ++read;
    EXPECT_LT(read, 4); // the block that runs past the cluster ends the walk with an error
}

TEST(VP8VideoMediaTest, FramesOfAnotherSizeThanTheTrackAreRefused)
{
    // The packets are 64 x 48; the track says otherwise. Nothing is decoded or copied.
    for (uint64_t side : {32u, 8192u})
    {
        webmtest::BuiltFile f = BuiltAround(4);
        f.tracks[0].width = side;
        f.tracks[0].height = side;
        VP8VideoMedia media;
        // The open succeeds because it goes by the track's size; the mismatch shows only when a
        // packet is read.
        ASSERT_TRUE(OpenBytes(media, webmtest::Build(f)));
        // The buffers are large enough for the size the track claims, so the refusal can't be
        // blamed on the images. For a side of 32, luma has 64 x 32 bytes and chroma 256 + 32, of
        // which 16 x 16 are used.
        std::vector<uint8_t> y(static_cast<size_t>(2 * side * side)),
            u(static_cast<size_t>(side * side / 4 + side)), v(u.size());
        VideoImage yi{y.data(), static_cast<int>(2 * side), static_cast<int>(side),
                      static_cast<int>(2 * side)};
        VideoImage ui{u.data(), static_cast<int>(side / 2), static_cast<int>(side / 2),
                      static_cast<int>(side / 2)};
        VideoImage vi = ui;
        vi.data = v.data();
        EXPECT_FALSE(media.ReadFramePlanes(&yi, &ui, &vi, nullptr)) << side;
    }
}

TEST(VP8VideoMediaTest, VorbisSamplesEqualLibvorbisDecode)
{
    VideoDescription d = Describe(32, 32, 15, false, true);
    const std::vector<uint8_t> file = videowriter::EncodeWebM(d);
    const webmtest::Demuxed demuxed = webmtest::Demux(file);
    const std::vector<float> expected = ReferenceVorbis(demuxed);
    // ReferenceVorbis returns nothing for headers it can't use; without this check two empty
    // results would compare as equal.
    ASSERT_GT(expected.size(), 1000u);
    VP8VideoMedia media;
    ASSERT_TRUE(OpenBytes(media, file));
    ASSERT_EQ(media.GetAudioTrackCount(), 1);
    EXPECT_EQ(media.GetAttributes().GetAudioChannelCount(0), 1);
    EXPECT_EQ(media.GetAttributes().GetAudioSampleRate(0), 44100u);
    std::vector<float> got;
    std::vector<uint8_t> rgba(32 * 32 * 4);
    VideoImage image{rgba.data(), 32, 32, 128};
    dynamic_array<float> taken(kMemVideo);
    while (media.ReadFrameRGBA(&image, nullptr))
    {
        ASSERT_TRUE(media.TakeAudioSamples(0, taken));
        // Each take yields only the samples decoded since the one before. If earlier samples came
        // again, the total would exceed the reference.
        got.insert(got.end(), taken.begin(), taken.end());
    }
    ASSERT_TRUE(media.TakeAudioSamples(0, taken));
    got.insert(got.end(), taken.begin(), taken.end());
    EXPECT_FALSE(media.TakeAudioSamples(1, taken));
    // Audio blocks after the last video frame are decoded by the read that finds the end.
    ASSERT_EQ(got.size(), expected.size());
    // Exact equality of floats is fair here, as both sides run the same packets through libvorbis.
    EXPECT_EQ(got, expected);
}

TEST(VP8VideoMediaTest, VorbisHeadersOf255BytesOrMoreUseFullLacing)
{
    // The writer's headers again, the comment header padded past 255 bytes (libvorbis ignores what
    // follows its framing bit): its size then takes two lacing bytes.
    const webmtest::Demuxed demuxed =
        webmtest::Demux(videowriter::EncodeWebM(Describe(32, 32, 6, false, true)));
    const std::vector<uint8_t>& cp = demuxed.vorbisPrivate;
    ASSERT_GE(cp.size(), 3u);
    ASSERT_EQ(cp[0], 2);
    // Both sizes must be below 255 so that each takes one byte. Only then do the headers start at
    // index 3 and can cp[1] and cp[2] be used as sizes directly.
    ASSERT_LT(cp[1], 255);
    ASSERT_LT(cp[2], 255);
    const size_t identSize = cp[1], commentSize = cp[2];
    std::vector<uint8_t> comment(cp.begin() + 3 + identSize, cp.begin() + 3 + identSize + commentSize);
    comment.resize(300, 0);
    // The comment size 300 is written as 255, 45. A reader that stopped at the first byte would
    // look for the setup header 45 bytes too early.
    std::vector<uint8_t> laced = {2, static_cast<uint8_t>(identSize), 255, static_cast<uint8_t>(300 - 255)};
    // Room for all of it first: growing it insert by insert makes g++ see a copy past the end.
    laced.reserve(cp.size() + 300 + 1);
    laced.insert(laced.end(), cp.begin() + 3, cp.begin() + 3 + identSize);
    laced.insert(laced.end(), comment.begin(), comment.end());
    // The setup header goes last and without a size, since its length is whatever remains.
    laced.insert(laced.end(), cp.begin() + 3 + identSize + commentSize, cp.end());
    webmtest::BuiltFile f = BuiltAround(2);
    webmtest::BuiltTrack audio;
    audio.number = 2;
    audio.type = 2;
    audio.codecId = "A_VORBIS";
    audio.codecPrivate = laced;
    f.tracks.push_back(audio);
    VP8VideoMedia media;
    ASSERT_TRUE(OpenBytes(media, webmtest::Build(f)));
    // A track exists only if the headers were split at the right places and accepted by the
    // decoder.
    ASSERT_NE(media.GetAudioTrack(0), nullptr);
    EXPECT_EQ(media.GetAttributes().GetAudioChannelCount(0), 1);
    EXPECT_EQ(media.GetAttributes().GetAudioSampleRate(0), 44100u);
}

TEST(VP8VideoMediaTest, AlphaTrackWithoutAlphaFramesReadsOpaque)
{
    // The track says alpha but its blocks carry none: layout 1, no split (the picture is not twice
    // as wide), so the alpha is 255 rather than bytes past the row.
    webmtest::BuiltFile f = BuiltAround(3);
    f.tracks[0].alphaMode = 1;
    SimpleMediaAttributes request;
    request.SetAlphaLayout(1);
    VP8VideoMedia media;
    ASSERT_TRUE(OpenBytes(media, webmtest::Build(f), &request));
    EXPECT_EQ(media.GetAttributes().GetAlphaLayout(), 1);
    // A split would have halved this to 32.
    EXPECT_EQ(media.GetOutputWidth(), 64);
    std::vector<uint8_t> rgba(64 * 48 * 4, 0);
    VideoImage image{rgba.data(), 64, 48, 256};
    ASSERT_TRUE(media.ReadFrameRGBA(&image, nullptr));
    // Every fourth byte, starting at 3, is a pixel's alpha. The buffer was filled with 0, so a 255
    // must have been written by the read.
    for (size_t i = 3; i < rgba.size(); i += 4)
        ASSERT_EQ(rgba[i], 255) << i / 4;
}

TEST(VP8VideoMediaTest, MalformedVorbisPrivateLeavesTheTrackEmpty)
{
    // In order: a first byte other than 2; sizes of 200 and 10 with three bytes left; a size whose
    // bytes never drop below 255; no sizes at all; and sizes that fit (3, 3 and the remaining 1)
    // around bytes that are not Vorbis headers.
    const std::vector<std::vector<uint8_t>> privates = {
        {1, 2, 3, 4}, {2, 200, 10, 1, 2, 3}, {2, 255, 255, 255}, {2}, {2, 3, 3, 'x', 'y', 'z', 1, 2, 3, 4}};
    for (const std::vector<uint8_t>& cp : privates)
    {
        webmtest::BuiltFile f = BuiltAround(2);
        webmtest::BuiltTrack audio;
        audio.number = 2;
        audio.type = 2;
        audio.codecId = "A_VORBIS";
        audio.codecPrivate = cp;
        f.tracks.push_back(audio);
        webmtest::BuiltTrack opus = audio;
        opus.number = 3;
        opus.codecId = "A_OPUS";
        f.tracks.push_back(opus);
        VP8VideoMedia media;
        ASSERT_TRUE(OpenBytes(media, webmtest::Build(f)));
        // Both tracks keep their places in the attributes although neither can be decoded, so the
        // audio indexes still match the file. The open itself succeeds, because the video is
        // usable.
        EXPECT_EQ(media.GetAttributes().GetAudioTrackCount(), 2);
        EXPECT_EQ(media.GetAudioTrack(0), nullptr);
        EXPECT_EQ(media.GetAudioTrack(1), nullptr);
        EXPECT_EQ(media.GetAttributes().GetAudioChannelCount(0), 0);
        dynamic_array<float> taken(kMemVideo);
        EXPECT_FALSE(media.TakeAudioSamples(0, taken));
    }
}

TEST(VP8VideoMediaTest, OnlyReadModeOpens)
{
    const std::string path = std::string(::testing::TempDir()) + "/vp8-mode.webm";
    ASSERT_TRUE(videowriter::WriteFile(path, videowriter::EncodeWebM(Describe(32, 32, 3))));
    VP8VideoMedia media;
    // The file exists and is valid, so only the mode can be the reason for the refusal.
    EXPECT_FALSE(media.Open(path.c_str(), 'w', nullptr));
    ASSERT_TRUE(media.Open(("file://" + path).c_str(), 'r', nullptr));
    EXPECT_EQ(media.GetFrameCount(), 3);
    EXPECT_TRUE(media.FinishOpening(media.GetAttributes()));
    // The media is still open from the call above; opening again replaces that file. A range of 0,
    // 0 means the whole file.
    ASSERT_TRUE(media.OpenRange(path.c_str(), 0, 0, 'r', nullptr));
    EXPECT_FALSE(media.OpenRange((path + ".missing").c_str(), 0, 0, 'r', nullptr));
    std::remove(path.c_str());
}
} // namespace
