// The GIF writer: the stream's layout byte by byte where it is fixed, every frame read back through
// giflib (sizes, tables, looping, delays, pixels), refusals that leave the stream untouched, and a
// file written over a longer one.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Game/DevTools/GifEncoder.h"
#include "Game/DevTools/GifFrame.h"
#include "Game/DevTools/GifOutput.h"
#include "Game/DevTools/Tests/GifTestSupport.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace devtoolstests
{
namespace
{
using Game::GifEncoder;
using Game::GifFrame;
using Game::GifMemoryOutput;

// The six colour values of the pair all differ, so a swapped channel or a swapped colour shows up
// in an exact comparison.
constexpr ColorRGBA32 kRed{200, 30, 40, 255};
constexpr ColorRGBA32 kTeal{10, 220, 90, 255};

// Bottom rows (stored first) red, top rows teal: the file must show teal on top.
GifFrame TwoColourFrame(int width, int height, int redRows)
{
    std::vector<ColorRGBA32> data;
    // Stored row y is shown as row height - 1 - y, so the file has height - redRows teal rows on
    // top.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data.push_back(y < redRows ? kRed : kTeal);
    return GifFrame(width, height, std::move(data));
}

// Many colours, to make the quantiser work. Phase shifts only the third channel, which wraps at
// 256, so frames with different phases differ in content but not in size.
GifFrame GradientFrame(int width, int height, int phase)
{
    std::vector<ColorRGBA32> data;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data.emplace_back(static_cast<std::uint8_t>(x * 255 / width),
                              static_cast<std::uint8_t>(y * 255 / height),
                              static_cast<std::uint8_t>((x + y + phase) & 0xFF), 255);
    return GifFrame(width, height, std::move(data));
}

// Runs one whole Start, AddFrame, Finish cycle in memory. It uses EXPECT because GoogleTest's
// ASSERT macros need a function that returns void; after a failure the caller still gets whatever
// bytes were written.
std::vector<std::uint8_t> Encode(GifEncoder& encoder, const std::vector<GifFrame>& frames)
{
    GifMemoryOutput out;
    EXPECT_TRUE(encoder.Start(&out));
    for (const GifFrame& frame : frames)
        EXPECT_TRUE(encoder.AddFrame(&frame));
    EXPECT_TRUE(encoder.Finish());
    return out.GetBytes();
}

// Offset of the first frame's graphic control extension in a file without looping extension.
constexpr std::size_t kFirstControl = 6 + 7 + 768;

TEST(GifEncoder, SingleFrameWithoutRepeatHasNoLoopingAndUsesTheGlobalTable)
{
    GifEncoder encoder;
    const std::vector<std::uint8_t> bytes = Encode(encoder, {TwoColourFrame(16, 8, 3)});
    // Covers the 8 bytes of the control extension and the 10 of the image descriptor, so the
    // highest fixed offset read below, descriptor + 10, lies inside the vector.
    ASSERT_GT(bytes.size(), kFirstControl + 8 + 10);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    // Sizes are stored low byte first; 16 and 8 fit in one byte each, so checking the low bytes is
    // enough here.
    EXPECT_EQ(bytes[6], 16);
    EXPECT_EQ(bytes[8], 8);
    // 0xF7 is 1 111 0 111 in bits: a global table is present, and the size field 7 means 2^(7+1) =
    // 256 entries.
    EXPECT_EQ(bytes[10], 0xF7);
    EXPECT_EQ(bytes[kFirstControl], 0x21);
    EXPECT_EQ(bytes[kFirstControl + 1], 0xF9);
    const std::size_t descriptor = kFirstControl + 8;
    EXPECT_EQ(bytes[descriptor], 0x2C);
    // A zero packed byte means no local table, so the image data begins right behind the
    // descriptor.
    EXPECT_EQ(bytes[descriptor + 9], 0) << "image descriptor packed byte";
    EXPECT_EQ(bytes[descriptor + 10], 8) << "minimum code size";
    EXPECT_EQ(bytes.back(), 0x3B);

    const DecodedGif gif = DecodeGif(bytes);
    ASSERT_TRUE(gif.ok) << gif.error;
    // DecodeGif answers -1 when the file has no looping extension.
    EXPECT_EQ(gif.loopCount, -1);
    EXPECT_EQ(gif.globalTable.size(), 256u);
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_FALSE(gif.frames[0].hasLocalTable);
}

TEST(GifEncoder, TwoColourFrameMapsExactlyAndIsFlipped)
{
    GifEncoder encoder;
    const std::vector<std::uint8_t> bytes = Encode(encoder, {TwoColourFrame(64, 32, 12)});
    const DecodedGif gif = DecodeGif(bytes);
    ASSERT_TRUE(gif.ok) << gif.error;
    // 32 rows with 12 red ones at the bottom leave rows 0 to 19 teal. ASSERT stops at the first
    // wrong pixel instead of reporting up to 2048 of them.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(gif.Pixel(0, x, y), y < 20 ? kTeal : kRed) << x << "," << y;
}

TEST(GifEncoder, LaterFramesCarryLocalTablesAndEveryFrameItsDelay)
{
    GifEncoder encoder(0, 10);
    // 100 / 30 is 3.33 hundredths of a second, written as 3.
    encoder.SetFrameRate(30.0f);
    const std::vector<GifFrame> frames = {GradientFrame(40, 30, 0), GradientFrame(40, 30, 80),
                                          TwoColourFrame(40, 30, 11)};
    const std::vector<std::uint8_t> bytes = Encode(encoder, frames);
    const DecodedGif gif = DecodeGif(bytes);
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.width, 40);
    EXPECT_EQ(gif.height, 30);
    EXPECT_EQ(gif.loopCount, 0);
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_FALSE(gif.frames[0].hasLocalTable);
    for (std::size_t f = 0; f < 3; ++f)
    {
        EXPECT_EQ(gif.frames[f].delay, 3) << f;
        EXPECT_EQ(gif.frames[f].width, 40);
        // Frame 0 is left out because its colours are in the global table.
        if (f > 0)
        {
            EXPECT_TRUE(gif.frames[f].hasLocalTable) << f;
            EXPECT_EQ(gif.frames[f].localTable.size(), 256u);
        }
    }
    // 30 rows less 11 red ones: teal down to row 18. Reading frame 2 also shows that its own table
    // is used, not one from an earlier frame.
    for (int y = 0; y < 30; ++y)
        ASSERT_EQ(gif.Pixel(2, 5, y), y < 19 ? kTeal : kRed) << y;
    // The quantised gradient stays near its source colours.
    const ColorRGBA32 source = frames[1].data[(29 - 7) * 40 + 13];
    const ColorRGBA32 shown = gif.Pixel(1, 13, 7);
    // The bound is on the sum over three channels, about 8 levels each, because 256 palette
    // entries cannot hold every colour of the 1200-pixel gradient.
    EXPECT_LE(std::abs(source.r - shown.r) + std::abs(source.g - shown.g) + std::abs(source.b - shown.b), 24);

    // The second frame: graphic control, then a descriptor with packed 0x87 and its 768-byte table.
    const std::size_t second =
        std::string(bytes.begin(), bytes.end()).find("\x21\xF9\x04", kFirstControl + 19 + 8);
    // The search starts at byte 808: 781 for the header and table, 19 for the looping extension
    // and 8 for the first control extension. That is past the first frame's own marker, which
    // would otherwise be found instead.
    ASSERT_NE(second, std::string::npos);
    const std::size_t descriptor = second + 8;
    EXPECT_EQ(bytes[descriptor], 0x2C);
    // 0x87 sets the local table bit and the size field 7, so 256 entries of 3 bytes follow the
    // descriptor.
    EXPECT_EQ(bytes[descriptor + 9], 0x87);
    EXPECT_EQ(bytes[descriptor + 10 + 768], 8) << "image data follows the local table";
}

TEST(GifEncoder, LoopingExtensionCarriesTheRepeatCount)
{
    // 0 loops without end, 7 shows that the low byte comes first, and 65535 fills both bytes.
    for (const int repeat : {0, 1, 7, 65535})
    {
        GifEncoder encoder(repeat);
        const std::vector<std::uint8_t> bytes = Encode(encoder, {TwoColourFrame(4, 4, 2)});
        // The extension comes straight after the global table, before the first frame's control
        // extension.
        const std::size_t at = 6 + 7 + 768;
        const std::vector<std::uint8_t> expected = {0x21,
                                                    0xFF,
                                                    11,
                                                    'N',
                                                    'E',
                                                    'T',
                                                    'S',
                                                    'C',
                                                    'A',
                                                    'P',
                                                    'E',
                                                    '2',
                                                    '.',
                                                    '0',
                                                    3,
                                                    1,
                                                    static_cast<std::uint8_t>(repeat & 0xFF),
                                                    static_cast<std::uint8_t>(repeat >> 8),
                                                    0};
        ASSERT_GT(bytes.size(), at + expected.size());
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + at + expected.size()),
                  expected);
        // Reads the count back through giflib as well, so the block must also parse as a looping
        // extension and not only match byte for byte.
        EXPECT_EQ(DecodeGif(bytes).loopCount, repeat);
    }
}

TEST(GifEncoder, DelaysRoundHalvesToEven)
{
    struct Case
    {
        int milliseconds;
        int delay;
    };
    // Delays are kept in hundredths of a second. 25 ms is 2.5 and goes to the even 2, 35 ms is 3.5
    // and goes to the even 4, while 14 and 16 round to the nearer side. 655350 ms gives 65535, the
    // largest value the 16-bit field holds.
    for (const Case c : {Case{25, 2}, Case{35, 4}, Case{0, 0}, Case{14, 1}, Case{16, 2}, Case{655350, 65535}})
    {
        GifEncoder encoder;
        EXPECT_TRUE(encoder.SetDelay(c.milliseconds));
        EXPECT_EQ(encoder.GetDelay(), c.delay) << c.milliseconds;
    }
    GifEncoder encoder;
    encoder.SetFrameRate(30.0f);
    EXPECT_EQ(encoder.GetDelay(), 3);
    encoder.SetFrameRate(0.0f);
    encoder.SetFrameRate(-5.0f);
    EXPECT_EQ(encoder.GetDelay(), 3) << "a rate that is not positive changes nothing";
    encoder.SetFrameRate(8.0f);
    EXPECT_EQ(encoder.GetDelay(), 12) << "12.5 rounds to even";
    // The getter alone does not prove what is written, so the delay is read back from a file too.
    const std::vector<std::uint8_t> bytes = Encode(encoder, {TwoColourFrame(4, 4, 1)});
    EXPECT_EQ(DecodeGif(bytes).frames.at(0).delay, 12);
}

TEST(GifEncoder, QualityIsClampedAndSmallFramesStillEncode)
{
    // The second constructor argument is limited to 1..100, and any repeat count below -1 becomes
    // -1.
    EXPECT_EQ(GifEncoder(-1, 0).GetSample(), 1);
    EXPECT_EQ(GifEncoder(-1, 500).GetSample(), 100);
    EXPECT_EQ(GifEncoder(-5, 10).GetRepeat(), -1);
    GifEncoder encoder(-1, 100);
    // One pixel is 3 bytes, far below NeuQuant::minpicturebytes. At a factor of 100 it would give
    // 3 / 300 = 0 samples, which is why Learn resets the factor to 1 for small pictures.
    const DecodedGif gif = DecodeGif(Encode(encoder, {GradientFrame(1, 1, 3), GradientFrame(1, 1, 9)}));
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.frames.size(), 2u);
}

TEST(GifEncoder, BadFramesAndCallsAreRefusedBeforeAnythingIsWritten)
{
    LogCapture capture;
    GifEncoder encoder;
    GifMemoryOutput out;
    const GifFrame good = TwoColourFrame(8, 8, 2);
    EXPECT_FALSE(encoder.AddFrame(&good)) << "not started";
    EXPECT_FALSE(encoder.Finish()) << "not started";
    EXPECT_FALSE(encoder.Start(static_cast<Game::GifOutput*>(nullptr)));
    ASSERT_TRUE(encoder.Start(&out));
    EXPECT_FALSE(encoder.Start(&out)) << "started twice";
    const std::size_t afterSignature = out.GetBytes().size();
    // Start writes just the signature; the screen size is not known until a frame arrives, so
    // nothing else can follow yet.
    EXPECT_EQ(afterSignature, 6u);

    struct Case
    {
        const char* name;
        GifFrame frame;
    };
    // Each case breaks the frame rules in its own way: 63 colours are one short of 8 * 8, 65536 is
    // one past a 16-bit field, and the negative height comes with 16 colours so that the count
    // alone does not give it away.
    std::vector<Case> cases;
    cases.push_back({"no pixels", GifFrame(0, 0, {})});
    cases.push_back({"zero width", GifFrame(0, 4, std::vector<ColorRGBA32>(4))});
    cases.push_back({"negative height", GifFrame(4, -4, std::vector<ColorRGBA32>(16))});
    cases.push_back({"fewer colours than pixels", GifFrame(8, 8, std::vector<ColorRGBA32>(63))});
    cases.push_back({"wider than 65535", GifFrame(65536, 1, std::vector<ColorRGBA32>(65536))});
    EXPECT_FALSE(encoder.AddFrame(nullptr));
    for (const Case& c : cases)
    {
        EXPECT_FALSE(encoder.AddFrame(&c.frame)) << c.name;
        // An unchanged size shows that the checks come before the first write, so a refused frame
        // leaves no partial data.
        EXPECT_EQ(out.GetBytes().size(), afterSignature) << c.name;
    }
    // A good frame still goes in after the refusals, so they do not end the session.
    ASSERT_TRUE(encoder.AddFrame(&good));
    const std::size_t afterFrame = out.GetBytes().size();
    const GifFrame other = TwoColourFrame(9, 8, 2);
    // The first accepted frame fixed the screen at 8 by 8.
    EXPECT_FALSE(encoder.AddFrame(&other)) << "a frame of another size than the screen";
    EXPECT_EQ(out.GetBytes().size(), afterFrame);
    ASSERT_TRUE(encoder.Finish());
    const DecodedGif gif = DecodeGif(out.GetBytes());
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.frames.size(), 1u);
    // Eleven calls above are refused; the bound asks for at least ten log entries without fixing
    // their text.
    EXPECT_GE(capture.entries().size(), 10u);
}

TEST(GifEncoder, SixteenBitFieldsAreRefusedNotCut)
{
    LogCapture capture;
    // Cut to 16 bits, 65536 would become 0, which means endless looping, so Start must refuse it
    // and write nothing.
    GifEncoder big(65536);
    GifMemoryOutput out;
    EXPECT_FALSE(big.Start(&out));
    EXPECT_TRUE(out.GetBytes().empty());
    EXPECT_TRUE(capture.Contains("repeat count 65536"));

    GifEncoder sized;
    EXPECT_FALSE(sized.SetSize(65536, 10));
    EXPECT_FALSE(sized.SetSize(10, 0));
    EXPECT_TRUE(sized.SetSize(65535, 1));
    // 655360 ms is 65536 hundredths, one more than fits.
    EXPECT_FALSE(sized.SetDelay(655360));
    EXPECT_FALSE(sized.SetDelay(-10));
    // 100 / 0.001 is 100000 hundredths, also too large for the field. The refused calls must leave
    // the delay at 0, as checked next.
    EXPECT_FALSE(sized.SetFrameRate(0.001f));
    EXPECT_EQ(sized.GetDelay(), 0);
}

TEST(GifEncoder, SetSizeFixesTheScreenForEveryFrame)
{
    GifEncoder encoder;
    // With the size set beforehand, even the first frame has to match it, where otherwise the
    // first frame would choose the size.
    ASSERT_TRUE(encoder.SetSize(6, 5));
    GifMemoryOutput out;
    ASSERT_TRUE(encoder.Start(&out));
    const GifFrame wrong = TwoColourFrame(8, 8, 2);
    EXPECT_FALSE(encoder.AddFrame(&wrong));
    const GifFrame right = TwoColourFrame(6, 5, 2);
    EXPECT_TRUE(encoder.AddFrame(&right));
    ASSERT_TRUE(encoder.Finish());
    const DecodedGif gif = DecodeGif(out.GetBytes());
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.width, 6);
    EXPECT_EQ(gif.height, 5);
}

TEST(GifEncoder, RestartsAfterFinishWithTheSameBytes)
{
    GifEncoder encoder(3);
    const std::vector<GifFrame> frames = {GradientFrame(12, 9, 1), GradientFrame(12, 9, 50)};
    const std::vector<std::uint8_t> first = Encode(encoder, frames);
    // The same encoder runs again. Equal bytes mean that nothing is carried over from the first
    // run: the signature is written again and the first frame goes back to the global table.
    const std::vector<std::uint8_t> second = Encode(encoder, frames);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(DecodeGif(second).ok);
}

TEST(GifEncoder, FileOverALongerFileIsTruncated)
{
    TemporaryDirectory folder("gif-encoder");
    // The old content is longer than the new file, so without truncation a tail of x bytes would
    // remain behind the trailer and the comparison would fail.
    const std::string path = folder.Write("out.gif", std::string(200000, 'x'));
    const std::vector<GifFrame> frames = {GradientFrame(30, 20, 4), GradientFrame(30, 20, 9)};
    GifEncoder toFile(0);
    ASSERT_TRUE(toFile.Start(path));
    for (const GifFrame& frame : frames)
        ASSERT_TRUE(toFile.AddFrame(&frame));
    ASSERT_TRUE(toFile.Finish());
    GifEncoder toMemory(0);
    const std::vector<std::uint8_t> expected = Encode(toMemory, frames);
    EXPECT_EQ(ReadFileBytes(path), expected);
    // Guards the test itself: were the new file not shorter than the old one, truncation would not
    // be exercised.
    EXPECT_LT(expected.size(), 200000u);
}

TEST(GifEncoder, FileErrorsAreReported)
{
    LogCapture capture;
    TemporaryDirectory folder("gif-encoder");
    GifEncoder encoder;
    // The parent folder does not exist, and the encoder must stay unstarted after the failed open.
    EXPECT_FALSE(encoder.Start(folder.Path() + "/missing/out.gif"));
    EXPECT_FALSE(encoder.IsStarted());
    EXPECT_TRUE(capture.Contains("cannot be opened"));

    // A file another writer holds is refused.
    const std::string path = folder.Write("held.gif", "held");
    GifEncoder holder;
    ASSERT_TRUE(holder.Start(path));
    GifEncoder again;
    EXPECT_FALSE(again.Start(path));
    EXPECT_TRUE(capture.Contains("in use by another writer"));
    // Abort gives up the hold on the path, so the second encoder can then start on the same file.
    holder.Abort();
    EXPECT_TRUE(again.Start(path));
    again.Abort();

    // A device that fails every write: the frame is refused and Finish reports the failure.
    GifEncoder full;
    // On Linux this device opens normally and fails each write for lack of space, so the error
    // appears only after Start has succeeded.
    ASSERT_TRUE(full.Start(std::string("/dev/full")));
    EXPECT_FALSE(full.IsWritingRegularFile());
    const GifFrame frame = GradientFrame(300, 300, 0);
    // The result is not checked here; what the test fixes is that Finish returns false and the log
    // names the failed write.
    full.AddFrame(&frame);
    EXPECT_FALSE(full.Finish());
    EXPECT_TRUE(capture.Contains("write failed"));
}
} // namespace
} // namespace devtoolstests
