// JpegDecoder on its own: its colour spaces against TurboJPEG's decoder, flipping, the source's
// appended end marker and the error flag.

#include "Modules/ImageConversion/JpegDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Modules/ImageConversion/Tests/ImageTestFiles.h"
#include "Tests/LogCapture.h"

namespace
{
using imagetest::Bytes;

// What one decode gave. The error flag starts true and is replaced by the decoder's own, so a
// result never filled in reads as a failure.
struct Decoded
{
    bool error = true;
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes pixels;
};

// SetSource already reads the header, so the size is known in time to allocate the output; a
// broken header gives 0 x 0 and a null destination. bytesPerPixel has to suit the format, since it
// sets both the buffer size and the stride.
Decoded DecodeJpegWith(const Bytes& file, TextureFormat format, int bytesPerPixel, bool flip)
{
    JpegDecoder decoder;
    MemoryByteSource source{file.data(), file.size()};
    decoder.SetSource(&source, MemoryByteSourceRead);
    Decoded out;
    out.width = decoder.GetWidth();
    out.height = decoder.GetHeight();
    out.pixels.assign(size_t(out.width) * out.height * size_t(bytesPerPixel), 0xEE);
    decoder.Decode(out.pixels.empty() ? nullptr : out.pixels.data(),
                   size_t(out.width) * size_t(bytesPerPixel), flip, format);
    out.error = decoder.HasError();
    return out;
}

TEST(JpegDecoder, EachFormatIsTheColourSpaceTurboJpegGives)
{
    // Neither side is a multiple of the 16-pixel blocks of 4:2:0, so cut-off blocks and chroma
    // upsampling at the edges are compared too: 19 is 16 + 3, and 13 ends inside the first block.
    const int w = 19, h = 13;
    const Bytes file = imagetest::WriteJpeg(w, h, imagetest::Pattern(w, h, 3), TJPF_RGB, 90, TJSAMP_420);
    struct Case
    {
        TextureFormat format;
        int turboFormat;
        int bytes;
    };
    const Case cases[] = {
        {kTexFormatRGB24, TJPF_RGB, 3}, {kTexFormatRGBA32, TJPF_RGBA, 4}, {kTexFormatARGB32, TJPF_ARGB, 4},
        {kTexFormatBGR24, TJPF_BGR, 3}, {kTexFormatBGRA32, TJPF_BGRA, 4},
    };
    for (const Case& c : cases)
        for (bool flip : {false, true})
        {
            SCOPED_TRACE(int(c.format));
            int tw = 0, th = 0;
            // Both decoders read the same lossy file, so rows can be compared byte for byte; the
            // source pattern would differ by the compression loss. A failed reference decode is
            // empty and stops at the size check.
            const Bytes reference = imagetest::DecodeJpeg(file, c.turboFormat, tw, th);
            ASSERT_EQ(reference.size(), size_t(w * h * c.bytes));
            const Decoded d = DecodeJpegWith(file, c.format, c.bytes, flip);
            ASSERT_FALSE(d.error);
            ASSERT_EQ(d.width, uint32_t(w));
            ASSERT_EQ(d.height, uint32_t(h));
            const size_t stride = size_t(w) * size_t(c.bytes);
            // The reference is top row first, so with flip its row 0 is looked up at output row 12
            // and its row 12 at output row 0.
            for (int y = 0; y < h; ++y)
                EXPECT_EQ(std::memcmp(&d.pixels[size_t(flip ? h - 1 - y : y) * stride],
                                      &reference[y * stride], stride),
                          0)
                    << "row " << y << (flip ? " flipped" : "");
        }
}

TEST(JpegDecoder, OtherFormatsAndBrokenHeadersSetTheErrorFlag)
{
    const Bytes file = imagetest::WriteJpeg(8, 8, imagetest::Pattern(8, 8, 3), TJPF_RGB, 90);
    for (TextureFormat format : {kTexFormatAlpha8, kTexFormatRGB565, kTexFormatDXT1})
    {
        LogCapture capture;
        // The file itself is good, so the error comes from the target format alone.
        EXPECT_TRUE(DecodeJpegWith(file, format, 4, true).error) << int(format);
        EXPECT_TRUE(capture.Contains("is not a decoder target"));
    }
    struct Case
    {
        const char* name;
        Bytes data;
    };
    const std::vector<Case> broken = {
        {"empty", {}},
        {"notJpeg", {0x89, 'P', 'N', 'G'}},
        {"startOnly", {0xFF, 0xD8}},
        {"headerCut", Bytes(file.begin(), file.begin() + 100)},
    };
    for (const Case& c : broken)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        JpegDecoder decoder;
        MemoryByteSource source{c.data.data(), c.data.size()};
        decoder.SetSource(&source, MemoryByteSourceRead);
        // The flag is already set before Decode is called, because the header is read in
        // SetSource.
        EXPECT_TRUE(decoder.HasError());
        EXPECT_EQ(decoder.GetWidth(), 0u);
        EXPECT_EQ(decoder.GetHeight(), 0u);
        EXPECT_TRUE(capture.Contains("JPEG decode failed"));
        // Decode after a failed header must leave the destination alone; the 0x5A fill shows any
        // write.
        Bytes destination(16, 0x5A);
        decoder.Decode(destination.data(), 4, true, kTexFormatRGB24);
        EXPECT_EQ(destination, Bytes(16, 0x5A));
    }
}

// A source handing out at most `chunk` bytes a read, counting reads.
struct ChunkedSource
{
    const uint8_t* data;
    size_t remaining;
    size_t chunk;
    int reads = 0;
};
size_t ChunkedRead(void* user, void* destination, size_t count)
{
    auto* s = static_cast<ChunkedSource*>(user);
    ++s->reads;
    // The copy is bounded by the request, the bytes left and the chunk, so at the end of the data
    // it returns 0, and that call is counted too.
    const size_t n = std::min({count, s->remaining, s->chunk});
    std::memcpy(destination, s->data, n);
    s->data += n;
    s->remaining -= n;
    return n;
}

TEST(JpegDecoder, ShortFillsEndWithTheMarkerAndLargeFilesRefill)
{
    // A large noisy file takes several 65536-byte fills; only the last, short one gets the end
    // marker, so the image is the one TurboJPEG-sized files give read whole.
    const int w = 256, h = 256;
    const Bytes file = imagetest::WriteJpeg(w, h, imagetest::Pattern(w, h, 3), TJPF_RGB, 100);
    ASSERT_GT(file.size(), kJpegSourceBufferBytes);
    const Decoded whole = DecodeJpegWith(file, kTexFormatRGB24, 3, true);
    ASSERT_FALSE(whole.error);
    ChunkedSource source{file.data(), file.size(), kJpegSourceBufferBytes};
    JpegDecoder decoder;
    decoder.SetSource(&source, ChunkedRead);
    Bytes pixels(size_t(w) * h * 3);
    decoder.Decode(pixels.data(), size_t(w) * 3, true, kTexFormatRGB24);
    EXPECT_FALSE(decoder.HasError());
    EXPECT_EQ(pixels, whole.pixels);
    // A file of 150000 bytes, for example, needs two full reads and a short one: 150000 / 65536 +
    // 1 = 3.
    EXPECT_GE(source.reads, int(file.size() / kJpegSourceBufferBytes) + 1);
}
} // namespace
