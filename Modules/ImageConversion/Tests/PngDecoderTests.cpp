// PngDecoder on its own: header, the three target layouts, flipping, the error flag and the CRC
// option.

#include "Modules/ImageConversion/PngDecoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "Modules/ImageConversion/Tests/ImageTestFiles.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tests/LogCapture.h"

namespace
{
using imagetest::Bytes;

// The outcome of one decode; error stays true until the decoder's flag is copied in.
struct Decoded
{
    bool error = true;
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes pixels;
};

// Decodes a whole file in one go, always with four bytes a pixel, which is the size of the three
// supported targets. The dimensions come from the header read in SetSource; when that fails they
// are 0, the buffer is empty and Decode gets a null destination.
Decoded DecodePng(const Bytes& file, TextureFormat format, bool flip, bool checkCrc = true)
{
    PngDecoder decoder(checkCrc);
    MemoryByteSource source{file.data(), file.size()};
    decoder.SetSource(&source, MemoryByteSourceRead);
    Decoded out;
    out.width = decoder.GetWidth();
    out.height = decoder.GetHeight();
    // The 0xEE fill keeps bytes the decoder did not write from passing as zeroed pixels.
    out.pixels.assign(size_t(out.width) * out.height * 4, 0xEE);
    decoder.Decode(out.pixels.empty() ? nullptr : out.pixels.data(), size_t(out.width) * 4, flip, format);
    out.error = decoder.HasError();
    return out;
}

// Checks each output byte against the file's samples through a per-case order table, so a swapped
// channel, a wrong alpha or a wrong row shows up with its position.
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
    // An order entry k names the sample that output byte k must hold. Pixel (1, 0) of the RGB
    // pattern is 37, 150, 7, so ARGB32 must give 255, 37, 150, 7 and BGRA32 must give 7, 150, 37,
    // 255.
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
            // The case name carries the file's layout: its fourth character is 'a' in "rgbaTo..."
            // and 'T' in "rgbTo...". A new case has to follow this naming, or its samples are read
            // with the wrong channel count.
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
                    // Samples are stored top row first, so a flipped decode puts file row 0 in
                    // output row h - 1.
                    const int row = flip ? h - 1 - y : y;
                    const uint8_t* p = &d.pixels[(size_t(row) * w + x) * 4];
                    for (int k = 0; k < 4; ++k)
                        EXPECT_EQ(p[k], samples[c.order[size_t(k)]]) << x << "," << y << " byte " << k;
                }
        }
}

// RGB24 and BGR24 are valid targets of the JPEG decoder but not of this one, even though the file
// here holds plain RGB. The helper's four bytes a pixel leave enough room whichever format is
// asked for.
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
    // Twenty bytes are the 8-byte signature, the length and type of IHDR (8) and its width field
    // (4). The width is therefore present in the data, yet the decoder must still report 0 x 0.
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
    // An unchanged count shows that nothing was consumed: the error is sticky, so a decoder that
    // has failed cannot be reused for another file.
    EXPECT_EQ(whole.remaining, file.size());
    EXPECT_TRUE(decoder.HasError());
}

TEST(PngDecoder, TheCrcOptionDecidesWhetherABadCrcFails)
{
    const Bytes good = imagetest::WritePng8(4, 4, 3, imagetest::Pattern(4, 4, 3));
    // The first IDAT's CRC: the last four bytes before IEND's 12.
    Bytes bad = good;
    // IEND takes the last 12 bytes, so size - 13 is the final byte of the CRC before it. Only the
    // checksum is damaged and the compressed pixels stay intact, which is why the unchecked decode
    // below can be compared with the good file.
    bad[bad.size() - 13] ^= 0x5A;
    LogCapture capture;
    EXPECT_TRUE(DecodePng(bad, kTexFormatRGBA32, true, true).error);
    EXPECT_TRUE(capture.Contains("CRC error"));
    // With the check off, the same bytes must decode without an error and to the same pixels.
    const Decoded quiet = DecodePng(bad, kTexFormatRGBA32, true, false);
    EXPECT_FALSE(quiet.error);
    EXPECT_EQ(quiet.pixels, DecodePng(good, kTexFormatRGBA32, true).pixels);
}

// Takes 3 bytes, then the remaining 2, then none, which covers a full, a short and an empty read
// of the callback the other tests rely on.
TEST(PngDecoder, TheMemorySourceCopiesWhatRemainsAndAdvances)
{
    const Bytes bytes = {1, 2, 3, 4, 5};
    MemoryByteSource source{bytes.data(), bytes.size()};
    uint8_t out[8] = {};
    EXPECT_EQ(MemoryByteSourceRead(&source, out, 3), 3u);
    // Asks for 8 bytes where out has room for 5, so the copy must be bounded by the 2 bytes that
    // remain and not by the request.
    EXPECT_EQ(MemoryByteSourceRead(&source, out + 3, 8), 2u);
    EXPECT_EQ(MemoryByteSourceRead(&source, out, 8), 0u);
    // The last read, at the start of out, returned 0 and must not have changed what the first two
    // stored.
    EXPECT_EQ((Bytes(out, out + 5)), bytes);
    EXPECT_EQ(source.remaining, 0u);
}
// A file the fuzzer found: a 4 x 4 RGB image whose zTXt chunk claims 0x7A000024 bytes in a file of
// 148. The library only warns that the chunk passes its chunk limit, then asks for the whole length.
const Bytes kHugeTextChunkFile = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00, 0x00, 0x00, 0x26, 0x93, 0x09, 0x29, 0x00,
    0x00, 0x00, 0x04, 0x67, 0x41, 0x4D, 0x41, 0x00, 0x00, 0xB1, 0x8F, 0x0B, 0xFC, 0x61, 0x05, 0x7A, 0x00,
    0x00, 0x24, 0x7A, 0x54, 0x58, 0x74, 0x43, 0x6F, 0x6D, 0x6D, 0x65, 0x6E, 0x6C, 0x00, 0x00, 0x48, 0x89,
    0xED, 0xC1, 0x31, 0x01, 0x00, 0x00, 0x00, 0xC2, 0xA0, 0xD8, 0xAB, 0x6F, 0x0C, 0x1F, 0xA0, 0x00, 0x00,
    0x00, 0x80, 0xB7, 0x01, 0x62, 0xDB, 0x43, 0xCA, 0xAA, 0x58, 0x9A, 0x67, 0x00, 0x00, 0x00, 0x3F, 0x49,
    0x44, 0x41, 0x54, 0x08, 0x99, 0x01, 0x34, 0x00, 0xCB, 0xFF, 0x00, 0x00, 0x1D, 0x3A, 0x57, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xDC, 0xF9, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Appends the value most significant byte first, the order PNG uses for lengths and CRCs:
// 0x7A000024 becomes 7A 00 00 24.
void PutBigEndian(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// A valid 4 x 4 RGB file with, after its header, a `type` chunk claiming `claimed` bytes but holding
// only `payload`; the real image chunks follow, swallowed by the claimed length.
Bytes PngWithClaimedChunk(const char* type, uint32_t claimed, const Bytes& payload)
{
    const Bytes good = imagetest::WritePng8(4, 4, 3, imagetest::Pattern(4, 4, 3));
    const size_t afterHeader = 8 + 25; // signature, then IHDR's length, type, 13 bytes and CRC
    Bytes out(good.begin(), good.begin() + afterHeader);
    PutBigEndian(out, claimed);
    // The chunk's CRC covers its type and data but not its length, so the position is taken after
    // the length has been written.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), payload.begin(), payload.end());
    // Computed over the payload really present. A reader that believes the claimed length looks
    // for the CRC far beyond this point and takes these four bytes as chunk data.
    PutBigEndian(out, ComputeCrc32(out.data() + typeAt, out.size() - typeAt));
    out.insert(out.end(), good.begin() + afterHeader, good.end());
    return out;
}

// Each file announces far more data than it holds. The decoder must fail without the library being
// granted memory to match the claim, whichever chunk type carries it and whether or not CRCs are
// checked.
TEST(PngDecoder, AnAncillaryChunkClaimingGigabytesFailsWithinTheMemoryBudget)
{
    // 2046820388 bytes, still below 0x7FFFFFFF, the largest length PNG allows, so the number by
    // itself does not make the chunk invalid.
    const uint32_t huge = 0x7A000024u;
    const Bytes keyword = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0, 0x78, 0x9C, 1, 2, 3};
    struct Case
    {
        const char* name;
        Bytes file;
        bool checkCrc;
    };
    // The chunk types start with a lower-case letter, which marks them as ancillary in PNG. The
    // "unknown" case uses a type the library has no handler for, and the last case claims the
    // largest legal length.
    const std::vector<Case> cases = {
        {"fuzzFound", kHugeTextChunkFile, true},
        {"fuzzFoundCrcOff", kHugeTextChunkFile, false},
        {"zTXt", PngWithClaimedChunk("zTXt", huge, keyword), true},
        {"tEXt", PngWithClaimedChunk("tEXt", huge, keyword), true},
        {"iTXt", PngWithClaimedChunk("iTXt", huge, keyword), true},
        {"iCCP", PngWithClaimedChunk("iCCP", huge, keyword), true},
        {"sPLT", PngWithClaimedChunk("sPLT", huge, keyword), true},
        {"eXIf", PngWithClaimedChunk("eXIf", huge, keyword), true},
        {"unknown", PngWithClaimedChunk("prVt", huge, keyword), true},
        {"zTXtLargestLength", PngWithClaimedChunk("zTXt", 0x7FFFFFFFu, keyword), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        PngDecoder decoder(c.checkCrc);
        MemoryByteSource source{c.file.data(), c.file.size()};
        decoder.SetSource(&source, MemoryByteSourceRead);
        // Sized from the known 4 x 4 image because the decoder reports a width of 0 after the
        // failure. The error may arise in SetSource or in Decode, so it is checked after both.
        Bytes pixels(4 * 4 * 4, 0xEE);
        decoder.Decode(pixels.data(), 16, false, kTexFormatRGBA32);
        EXPECT_TRUE(decoder.HasError());
        EXPECT_EQ(decoder.GetWidth(), 0u);
        EXPECT_TRUE(capture.Contains("PNG decode failed"));
        // Read while the decoder is still alive, so a live count of 0 means the library's memory
        // was released on failure and not left to the destructor.
        const PngMemoryBudget& budget = decoder.GetMemoryBudget();
        EXPECT_LE(budget.largestGranted, kMaxPngAllocationBytes);
        EXPECT_LE(budget.peakLiveBytes, kMaxPngLiveBytes);
        EXPECT_GT(budget.peakLiveBytes, 0u); // the library's allocations did go through the budget
        EXPECT_EQ(budget.liveBytes, 0u);     // and all came back when the decoder gave up
    }
}

// The counterpart of the test above: a legitimate chunk that inflates to 1048576 bytes must pass
// the same limits, so tightening them too far fails here.
TEST(PngDecoder, AnOrdinaryDecodeRefusesNothingAndReturnsEveryByte)
{
    imagetest::PngSpec spec;
    spec.width = 2;
    spec.height = 2;
    spec.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    spec.compressedText.assign(size_t(1) << 20, 'z'); // inflates to a megabyte: within the limits
    const Bytes file = imagetest::WritePng(spec);
    LogCapture capture;
    PngDecoder decoder;
    MemoryByteSource source{file.data(), file.size()};
    decoder.SetSource(&source, MemoryByteSourceRead);
    Bytes pixels(2 * 2 * 4, 0xEE);
    decoder.Decode(pixels.data(), 8, false, kTexFormatRGBA32);
    EXPECT_FALSE(decoder.HasError());
    // Byte 12 is the first byte of the fourth pixel, (1, 1). Without a flip that is the red sample
    // 10 from the second row.
    EXPECT_EQ(pixels[4 * 3], 10);
    const PngMemoryBudget& budget = decoder.GetMemoryBudget();
    // Zero means no request was turned down. A refusal could otherwise go unnoticed, since losing
    // a text chunk need not spoil the pixels.
    EXPECT_EQ(budget.largestRefused, 0u);
    EXPECT_GE(budget.peakLiveBytes, size_t(1) << 20); // the inflated text was held by the library
    EXPECT_EQ(budget.liveBytes, 0u);
    EXPECT_FALSE(capture.Contains("refused"));
}
} // namespace
