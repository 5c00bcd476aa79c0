// PngDecoder on its own: header, the three target layouts, flipping, the error flag and the CRC
// option.

#include "Modules/ImageConversion/PngDecoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "Modules/ImageConversion/Tests/ImageTestFiles.h"
#include "Tests/LogCapture.h"

namespace
{
using imagetest::Bytes;

struct Decoded
{
    bool error = true;
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes pixels;
};

Decoded DecodePng(const Bytes& file, TextureFormat format, bool flip, bool checkCrc = true)
{
    PngDecoder decoder(checkCrc);
    MemoryByteSource source{file.data(), file.size()};
    decoder.SetSource(&source, MemoryByteSourceRead);
    Decoded out;
    out.width = decoder.GetWidth();
    out.height = decoder.GetHeight();
    out.pixels.assign(size_t(out.width) * out.height * 4, 0xEE);
    decoder.Decode(out.pixels.empty() ? nullptr : out.pixels.data(), size_t(out.width) * 4, flip, format);
    out.error = decoder.HasError();
    return out;
}

TEST(PngDecoder, HeaderGivesTheSizeAndEachFormatItsByteOrder)
{
    const int w = 3, h = 2;
    const Bytes rgb = imagetest::Pattern(w, h, 3);
    const Bytes rgba = imagetest::Pattern(w, h, 4);
    struct Case
    {
        const char* name;
        Bytes file;
        TextureFormat format;
        // Output bytes of a pixel from its file samples (r, g, b, a; a is 255 without alpha).
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        {"rgbToRgba", imagetest::WritePng8(w, h, 3, rgb), kTexFormatRGBA32, {0, 1, 2, 3}},
        {"rgbToArgb", imagetest::WritePng8(w, h, 3, rgb), kTexFormatARGB32, {3, 0, 1, 2}},
        {"rgbToBgra", imagetest::WritePng8(w, h, 3, rgb), kTexFormatBGRA32, {2, 1, 0, 3}},
        {"rgbaToRgba", imagetest::WritePng8(w, h, 4, rgba), kTexFormatRGBA32, {0, 1, 2, 3}},
        {"rgbaToArgb", imagetest::WritePng8(w, h, 4, rgba), kTexFormatARGB32, {3, 0, 1, 2}},
        {"rgbaToBgra", imagetest::WritePng8(w, h, 4, rgba), kTexFormatBGRA32, {2, 1, 0, 3}},
    };
    for (const Case& c : cases)
        for (bool flip : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (flip ? " flipped" : ""));
            const bool alpha = c.name[3] == 'a';
            const Decoded d = DecodePng(c.file, c.format, flip);
            ASSERT_FALSE(d.error);
            ASSERT_EQ(d.width, uint32_t(w));
            ASSERT_EQ(d.height, uint32_t(h));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const int channels = alpha ? 4 : 3;
                    const uint8_t* s = &(alpha ? rgba : rgb)[(size_t(y) * w + x) * channels];
                    const uint8_t samples[4] = {s[0], s[1], s[2], alpha ? s[3] : uint8_t(255)};
                    const int row = flip ? h - 1 - y : y;
                    const uint8_t* p = &d.pixels[(size_t(row) * w + x) * 4];
                    for (int k = 0; k < 4; ++k)
                        EXPECT_EQ(p[k], samples[c.order[size_t(k)]]) << x << "," << y << " byte " << k;
                }
        }
}

TEST(PngDecoder, OtherTargetFormatsSetTheErrorFlag)
{
    const Bytes file = imagetest::WritePng8(2, 2, 3, imagetest::Pattern(2, 2, 3));
    for (TextureFormat format : {kTexFormatRGB24, kTexFormatAlpha8, kTexFormatBGR24, kTexFormatDXT5})
    {
        LogCapture capture;
        const Decoded d = DecodePng(file, format, true);
        EXPECT_TRUE(d.error) << int(format);
        EXPECT_TRUE(capture.Contains("is not a decoder target"));
    }
}

TEST(PngDecoder, AShortReadIsTheLibrarysReadErrorAndZeroesTheSize)
{
    const Bytes file = imagetest::WritePng8(4, 4, 3, imagetest::Pattern(4, 4, 3));
    // Cut inside the header: the header read fails.
    LogCapture capture;
    PngDecoder decoder;
    const Bytes cut(file.begin(), file.begin() + 20);
    MemoryByteSource source{cut.data(), cut.size()};
    decoder.SetSource(&source, MemoryByteSourceRead);
    EXPECT_TRUE(decoder.HasError());
    EXPECT_EQ(decoder.GetWidth(), 0u);
    EXPECT_EQ(decoder.GetHeight(), 0u);
    EXPECT_TRUE(capture.Contains("PNG decode failed: Read Error"));
    // Once in error, a decode does nothing: the destination is untouched.
    Bytes destination(64, 0x5A);
    decoder.Decode(destination.data(), 16, true, kTexFormatRGBA32);
    EXPECT_EQ(destination, Bytes(64, 0x5A));
    // A later source is not read either.
    MemoryByteSource whole{file.data(), file.size()};
    decoder.SetSource(&whole, MemoryByteSourceRead);
    EXPECT_EQ(whole.remaining, file.size());
    EXPECT_TRUE(decoder.HasError());
}

TEST(PngDecoder, TheCrcOptionDecidesWhetherABadCrcFails)
{
    const Bytes good = imagetest::WritePng8(4, 4, 3, imagetest::Pattern(4, 4, 3));
    // The first IDAT's CRC: the last four bytes before IEND's 12.
    Bytes bad = good;
    bad[bad.size() - 13] ^= 0x5A;
    LogCapture capture;
    EXPECT_TRUE(DecodePng(bad, kTexFormatRGBA32, true, true).error);
    EXPECT_TRUE(capture.Contains("CRC error"));
    const Decoded quiet = DecodePng(bad, kTexFormatRGBA32, true, false);
    EXPECT_FALSE(quiet.error);
    EXPECT_EQ(quiet.pixels, DecodePng(good, kTexFormatRGBA32, true).pixels);
}

TEST(PngDecoder, TheMemorySourceCopiesWhatRemainsAndAdvances)
{
    const Bytes bytes = {1, 2, 3, 4, 5};
    MemoryByteSource source{bytes.data(), bytes.size()};
    uint8_t out[8] = {};
    EXPECT_EQ(MemoryByteSourceRead(&source, out, 3), 3u);
    EXPECT_EQ(MemoryByteSourceRead(&source, out + 3, 8), 2u);
    EXPECT_EQ(MemoryByteSourceRead(&source, out, 8), 0u);
    EXPECT_EQ((Bytes(out, out + 5)), bytes);
    EXPECT_EQ(source.remaining, 0u);
}
} // namespace
