// The frame sink: counting, the ring of recent frames with strided input, refusals of bad images,
// and PNG files written and read back exactly, damaged ones refused.
#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// A w x h image whose pixel (x, y) is (x, y, frame, 255), rows `stride` bytes apart (padding 0xEE).
std::vector<uint8_t> MakeImage(int w, int h, size_t stride, uint8_t frame)
{
    // Padding gets a value of its own, so padding bytes copied by mistake would show up as wrong
    // pixels.
    std::vector<uint8_t> bytes(stride * size_t(h), 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = bytes.data() + stride * size_t(y) + size_t(x) * 4;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = frame;
            p[3] = 255;
        }
    return bytes;
}

// Packs in the order PixelAt uses, so the two compare directly: Rgba(1, 2, 3, 255) is 0x010203FF.
uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a;
}
} // namespace

// Three frames go into a ring of two. Frame 3 takes the slot of frame 1, so going back 0 and 1
// finds frames 3 and 2, and going back 2 finds nothing.
TEST(FrameSink, CountsAndKeepsTheMostRecentFrames)
{
    FrameSink sink(2);
    EXPECT_TRUE(sink.WantsFrames());
    EXPECT_EQ(sink.Recent(), nullptr);
    const size_t stride = 5 * 4 + 8; // padded rows are copied without the padding
    for (uint8_t frame = 1; frame <= 3; ++frame)
    {
        // The image is gone at the end of each turn, so the ring can only pass the later checks
        // with copies of its own.
        const std::vector<uint8_t> image = MakeImage(5, 3, stride, frame);
        ASSERT_TRUE(sink.Present(image.data(), 5, 3, stride));
    }
    EXPECT_EQ(sink.FrameCount(), 3u);
    EXPECT_EQ(sink.StoredCount(), 2u);
    const FrameImage* latest = sink.Recent(0);
    const FrameImage* before = sink.Recent(1);
    ASSERT_NE(latest, nullptr);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(sink.Recent(2), nullptr);
    EXPECT_EQ(latest->index, 3u);
    EXPECT_EQ(before->index, 2u);
    EXPECT_EQ(latest->width, 5);
    EXPECT_EQ(latest->height, 3);
    // 60 bytes; with the padding kept it would be 28 x 3 = 84.
    EXPECT_EQ(latest->pixels.size(), 5u * 3u * 4u);
    // The last pixel of the last row, where an error in the row offset would show most. Blue is
    // the frame number.
    EXPECT_EQ(latest->PixelAt(4, 2), Rgba(4, 2, 3, 255));
    EXPECT_EQ(before->PixelAt(0, 1), Rgba(0, 1, 2, 255));
    // One step past the right edge. Without the bounds check this index would land on the first
    // pixel of the next row, which is not zero.
    EXPECT_EQ(latest->PixelAt(5, 0), 0u);
    EXPECT_EQ(latest->PixelAt(-1, 0), 0u);
}

TEST(FrameSink, OnlyCountsWithoutARing)
{
    FrameSink sink(0);
    EXPECT_FALSE(sink.WantsFrames());
    const std::vector<uint8_t> image = MakeImage(2, 2, 8, 1);
    // Being counted is enough for a frame to be taken, so Present answers true although nothing is
    // kept.
    EXPECT_TRUE(sink.Present(image.data(), 2, 2, 8));
    EXPECT_EQ(sink.FrameCount(), 1u);
    EXPECT_EQ(sink.Recent(), nullptr);
}

// Each case breaks one rule and keeps the others, so the message tells which check refused the
// image.
TEST(FrameSink, RefusesBadImagesWithoutCountingThem)
{
    struct Case
    {
        int width;
        int height;
        size_t stride;
        bool nullImage;
        const char* message;
    };
    // The limits are tested just beyond their edge: 16385 is one more than the largest side, and
    // 15 is one byte less than a row of four pixels.
    const Case cases[] = {
        {4, 4, 16, true, "no image"},
        {0, 4, 16, false, "outside 1..16384"},
        {4, -1, 16, false, "outside 1..16384"},
        {16385, 1, 16385 * 4, false, "outside 1..16384"},
        {4, 4, 15, false, "row stride 15 is shorter"},
    };
    // One small image serves all the cases, even the 16385 wide one, because a refusal comes
    // before any pixel is read.
    const std::vector<uint8_t> image = MakeImage(4, 4, 16, 1);
    FrameSink sink(1);
    for (const Case& c : cases)
    {
        // A capture for each case, so that a message logged for one case cannot satisfy the next;
        // three of them expect the same text.
        LogCapture capture;
        EXPECT_FALSE(sink.Present(c.nullImage ? nullptr : image.data(), c.width, c.height, c.stride));
        EXPECT_TRUE(capture.Contains(c.message)) << c.message;
    }
    EXPECT_EQ(sink.FrameCount(), 0u);
    EXPECT_EQ(sink.Recent(), nullptr);
}

// The listener sees each frame in the ring as it arrives (Recent(0) is that frame), and a ring made
// smaller drops what it held while the count goes on.
TEST(FrameSink, TheListenerReadsEachFrameFromTheRingAsItArrives)
{
    // An index of 0 records that the ring held nothing, since real frames are numbered from 1.
    struct Seen
    {
        std::vector<uint64_t> indexes;
        std::vector<uint32_t> corners;
    } seen;
    FrameSink sink(3);
    // The listener is a plain function pointer, so the lambda cannot capture and reaches `seen`
    // through the user pointer.
    sink.SetPresentedListener(
        [](const FrameSink& from, void* user)
        {
            auto& s = *static_cast<Seen*>(user);
            const FrameImage* latest = from.Recent(0);
            s.indexes.push_back(latest != nullptr ? latest->index : 0);
            s.corners.push_back(latest != nullptr ? latest->PixelAt(1, 1) : 0);
        },
        &seen);
    // One frame more than the ring holds: the listener has to see all four although only three
    // remain at the end.
    for (uint8_t frame = 1; frame <= 4; ++frame)
    {
        const std::vector<uint8_t> image = MakeImage(2, 2, 8, frame);
        ASSERT_TRUE(sink.Present(image.data(), 2, 2, 8));
    }
    EXPECT_EQ(seen.indexes, (std::vector<uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(seen.corners, (std::vector<uint32_t>{Rgba(1, 1, 1, 255), Rgba(1, 1, 2, 255), Rgba(1, 1, 3, 255),
                                                   Rgba(1, 1, 4, 255)}));
    EXPECT_EQ(sink.StoredCount(), 3u);

    sink.SetRingCapacity(1);
    EXPECT_EQ(sink.RingCapacity(), 1u);
    EXPECT_EQ(sink.StoredCount(), 0u);
    EXPECT_EQ(sink.Recent(), nullptr);
    const std::vector<uint8_t> image = MakeImage(2, 2, 8, 5);
    ASSERT_TRUE(sink.Present(image.data(), 2, 2, 8));
    ASSERT_NE(sink.Recent(), nullptr);
    // Four frames were counted before the ring was replaced, so this one is number 5.
    EXPECT_EQ(sink.Recent()->index, 5u);
    EXPECT_EQ(sink.Recent(1), nullptr);

    // Without a ring the listener still hears of the frame, which is only counted.
    sink.SetRingCapacity(0);
    EXPECT_FALSE(sink.WantsFrames());
    ASSERT_TRUE(sink.Present(image.data(), 2, 2, 8));
    EXPECT_EQ(sink.FrameCount(), 6u);
    // The listener ran for frame 6 but found no ring to read it from, hence the recorded 0.
    EXPECT_EQ(seen.indexes.back(), 0u);
    EXPECT_EQ(seen.indexes.size(), 6u);
    sink.SetPresentedListener(nullptr, nullptr);
    // The seventh frame is taken with no listener set, so the list stays at six entries.
    ASSERT_TRUE(sink.Present(image.data(), 2, 2, 8));
    EXPECT_EQ(seen.indexes.size(), 6u);
}

TEST(FramePNG, WritesAndReadsBackExactly)
{
    TemporaryDirectory dir("frame-sink");
    // With an empty path the file name below would point at the root folder.
    ASSERT_FALSE(dir.Path().empty());
    // Rows are 32 bytes apart and hold 28 bytes of pixels, so the writer has to step by the stride
    // and leave the padding out.
    const size_t stride = 7 * 4 + 4;
    const std::vector<uint8_t> image = MakeImage(7, 5, stride, 9);
    const std::string path = dir.Path() + "/frame.png";
    ASSERT_TRUE(WriteFramePNG(path.c_str(), image.data(), 7, 5, stride));
    FrameImage read;
    ASSERT_TRUE(ReadFramePNG(path.c_str(), read));
    EXPECT_EQ(read.width, 7);
    EXPECT_EQ(read.height, 5);
    // PNG loses nothing, so every pixel is compared for equality, not for closeness.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(read.PixelAt(x, y), Rgba(uint8_t(x), uint8_t(y), 9, 255)) << x << "," << y;
}

TEST(FramePNG, TheSinkWritesNumberedFiles)
{
    TemporaryDirectory dir("frame-sink");
    // Without a ring, Present has no slot to write the file from and makes a temporary opaque copy
    // instead.
    FrameSink sink(0);
    sink.SetPngPath(core::string((dir.Path() + "/frame-%llu.png").c_str()));
    EXPECT_TRUE(sink.WantsFrames());
    for (uint8_t frame = 1; frame <= 2; ++frame)
    {
        const std::vector<uint8_t> image = MakeImage(3, 2, 12, frame);
        ASSERT_TRUE(sink.Present(image.data(), 3, 2, 12));
    }
    FrameImage second;
    // The blue value is the frame number given to MakeImage, so each file is shown to hold the
    // frame its name says.
    ASSERT_TRUE(ReadFramePNG((dir.Path() + "/frame-2.png").c_str(), second));
    EXPECT_EQ(second.PixelAt(2, 1), Rgba(2, 1, 2, 255));
    FrameImage first;
    ASSERT_TRUE(ReadFramePNG((dir.Path() + "/frame-1.png").c_str(), first));
    EXPECT_EQ(first.PixelAt(0, 0), Rgba(0, 0, 1, 255));
}

// The phone's layer is opaque: whatever alpha the drawing left, the ring, the numbered files and a
// snapshot hold alpha 255 with the colour channels as drawn (the caller's image is not changed).
TEST(FrameSink, KeepsAndWritesEveryFrameOpaque)
{
    TemporaryDirectory dir("frame-sink-opaque");
    // Ring, numbered file and snapshot are all on, so a single Present has to serve the three of
    // them.
    FrameSink sink(2);
    sink.SetPngPath(core::string((dir.Path() + "/frame-%llu.png").c_str()));
    sink.WriteNextFrameTo(core::string((dir.Path() + "/snap.png").c_str()));
    std::vector<uint8_t> image = MakeImage(3, 2, 16, 5);
    // Only the alpha bytes change: 16 is the row stride, and offset 3 is the alpha within a pixel.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image[size_t(y) * 16 + size_t(x) * 4 + 3] = uint8_t(x * 60); // 0, 60, 120
    // Kept for comparison, to show that the sink sets alpha in its own copy and not in the
    // caller's buffer.
    const std::vector<uint8_t> given = image;
    ASSERT_TRUE(sink.Present(image.data(), 3, 2, 16));
    EXPECT_EQ(image, given);
    ASSERT_NE(sink.Recent(), nullptr);
    FrameImage file;
    ASSERT_TRUE(ReadFramePNG((dir.Path() + "/frame-1.png").c_str(), file));
    FrameImage snap;
    // The file is written before Present returns, so the state is already final here.
    ASSERT_EQ(sink.TakeSnapshotState(), FrameSink::SnapshotState::kWritten);
    ASSERT_TRUE(ReadFramePNG((dir.Path() + "/snap.png").c_str(), snap));
    // The casts give the list one element type: Recent answers a pointer to const, while the
    // addresses of the local images are pointers to non-const.
    for (const FrameImage* frame :
         {sink.Recent(), static_cast<const FrameImage*>(&file), static_cast<const FrameImage*>(&snap)})
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(frame->PixelAt(x, y), Rgba(uint8_t(x), uint8_t(y), 5, 255)) << x << "," << y;
}

TEST(FramePNG, RefusesMissingDamagedAndUnwritableFiles)
{
    TemporaryDirectory dir("frame-sink");
    // Shared by the blocks below, which works because each read empties it before doing anything
    // else.
    FrameImage out;
    {
        LogCapture capture;
        EXPECT_FALSE(ReadFramePNG((dir.Path() + "/missing.png").c_str(), out));
        EXPECT_TRUE(capture.Contains("PNG: could not read"));
    }
    {
        // A PNG signature followed by a cut header.
        const std::string damaged =
            dir.Write("damaged.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0", 18));
        // Started after the damaged file is written, so it holds the messages of the read.
        LogCapture capture;
        EXPECT_FALSE(ReadFramePNG(damaged.c_str(), out));
        // Only the prefix is compared, because the rest of the message depends on the stage at
        // which the read fails.
        EXPECT_TRUE(capture.Contains("PNG: "));
        EXPECT_EQ(out.width, 0);
        EXPECT_TRUE(out.pixels.empty());
    }
    {
        // A whole image whose rows are cut off.
        const std::vector<uint8_t> image = MakeImage(16, 16, 64, 1);
        const std::string path = dir.Path() + "/cut.png";
        ASSERT_TRUE(WriteFramePNG(path.c_str(), image.data(), 16, 16, 64));
        std::string bytes;
        {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            ASSERT_NE(f, nullptr);
            char buffer[4096];
            size_t n;
            // The byte count is passed along because PNG data contains zero bytes, at which a
            // plain C string would end.
            while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
                bytes.append(buffer, n);
            std::fclose(f);
        }
        // Written under another name, so the whole file stays as it was.
        const std::string cut = dir.Write("cut2.png", bytes.substr(0, bytes.size() / 2));
        LogCapture capture;
        EXPECT_FALSE(ReadFramePNG(cut.c_str(), out));
        EXPECT_TRUE(capture.Contains("PNG: "));
    }
    {
        const std::vector<uint8_t> image = MakeImage(2, 2, 8, 1);
        LogCapture capture;
        // The writer creates no folders, so a path into a missing one fails when the file is
        // opened.
        EXPECT_FALSE(WriteFramePNG((dir.Path() + "/no/such/folder/x.png").c_str(), image.data(), 2, 2, 8));
        EXPECT_TRUE(capture.Contains("PNG: could not write"));
        // Empty and null names are refused before libpng is called.
        EXPECT_FALSE(WriteFramePNG("", image.data(), 2, 2, 8));
        EXPECT_FALSE(WriteFramePNG(nullptr, image.data(), 2, 2, 8));
    }
}

// A snapshot path takes the next frame only, once; a path that cannot be written is reported failed.
// Without a ring or a PNG path the sink wants a frame only while a snapshot waits for one (the
// device reads nothing back between snapshots).
TEST(FrameSink, ASnapshotTakesOnlyTheNextFrame)
{
    TemporaryDirectory folder("frame-sink-snapshot");
    FrameSink sink(0);
    EXPECT_EQ(sink.TakeSnapshotState(), FrameSink::SnapshotState::kNone);
    EXPECT_FALSE(sink.WantsFrames());
    const std::string path = folder.Path() + "/shot.png";
    sink.WriteNextFrameTo(core::string(path.c_str()));
    EXPECT_TRUE(sink.WantsFrames()) << "a snapshot waits for its frame";
    // Asking while the snapshot is pending leaves the request in place; only a final state is used
    // up by the question.
    EXPECT_EQ(sink.TakeSnapshotState(), FrameSink::SnapshotState::kPending);
    EXPECT_TRUE(sink.WantsFrames()) << "asking for the state does not take the frame";
    // 2 and 3 are blue values that tell the images apart in the file; for the sink they are frames
    // 1 and 2.
    const std::vector<uint8_t> second = MakeImage(4, 2, 16, 2);
    const std::vector<uint8_t> third = MakeImage(4, 2, 16, 3);
    ASSERT_TRUE(sink.Present(second.data(), 4, 2, 16));
    EXPECT_FALSE(sink.WantsFrames()) << "the snapshot has its frame";
    ASSERT_TRUE(sink.Present(third.data(), 4, 2, 16));
    // The result waits until someone asks, even though another frame was taken in between.
    EXPECT_EQ(sink.TakeSnapshotState(), FrameSink::SnapshotState::kWritten);
    EXPECT_EQ(sink.TakeSnapshotState(), FrameSink::SnapshotState::kNone) << "answered once";
    FrameImage read;
    ASSERT_TRUE(ReadFramePNG(path.c_str(), read));
    EXPECT_EQ(read.PixelAt(3, 1), Rgba(3, 1, 2, 255)) << "the frame after the request, not a later one";

    LogCapture log;
    sink.WriteNextFrameTo(core::string((folder.Path() + "/absent/shot.png").c_str()));
    // Present answers true although the file cannot be written: the frame was taken, and the
    // failure is told by the snapshot state alone.
    ASSERT_TRUE(sink.Present(third.data(), 4, 2, 16));
    EXPECT_EQ(sink.TakeSnapshotState(), FrameSink::SnapshotState::kFailed);
}

// A sink presented into again (the player run a second time in one process) starts over: its
// frames are numbered from 1, nothing stored, no file or snapshot of the earlier run is written,
// and the listener still hears of each frame.
TEST(FrameSink, StartingOverNumbersFromOneAndForgetsTheEarlierRun)
{
    TemporaryDirectory folder("frame-sink-start-over");
    FrameSink sink(2);
    std::vector<uint64_t> heard;
    sink.SetPresentedListener(
        [](const FrameSink& from, void* user)
        {
            const FrameImage* latest = from.Recent(0);
            static_cast<std::vector<uint64_t>*>(user)->push_back(latest != nullptr ? latest->index : 0);
        },
        &heard);
    sink.SetPngPath(core::string((folder.Path() + "/frame-%llu.png").c_str()));
    const std::vector<uint8_t> image = MakeImage(2, 2, 8, 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(sink.Present(image.data(), 2, 2, 8));
    const std::string shot = folder.Path() + "/shot.png";
    // No frame follows before StartOver, so the request is still pending when the sink is reset.
    sink.WriteNextFrameTo(core::string(shot.c_str()));

    sink.StartOver();
    EXPECT_EQ(sink.FrameCount(), 0u);
    EXPECT_EQ(sink.StoredCount(), 0u);
    EXPECT_EQ(sink.Recent(), nullptr);
    EXPECT_FALSE(sink.WantsFrames()) << "no ring and no PNG path";
    EXPECT_EQ(sink.TakeSnapshotState(), FrameSink::SnapshotState::kNone);

    // StartOver leaves the sink without a ring, so the second run has to ask for one again.
    sink.SetRingCapacity(2);
    const std::vector<uint8_t> next = MakeImage(2, 2, 8, 7);
    ASSERT_TRUE(sink.Present(next.data(), 2, 2, 8));
    ASSERT_NE(sink.Recent(), nullptr);
    EXPECT_EQ(sink.Recent()->index, 1u);
    EXPECT_EQ(sink.Recent()->PixelAt(1, 1), Rgba(1, 1, 7, 255));
    EXPECT_EQ(sink.FrameCount(), 1u);
    // Frames 1 to 3 of the first run, then frame 1 of the second, heard without setting the
    // listener again.
    EXPECT_EQ(heard, (std::vector<uint64_t>{1, 2, 3, 1}));
    FrameImage read;
    EXPECT_FALSE(std::filesystem::exists(shot)) << "the earlier run's snapshot is not taken";
    ASSERT_TRUE(ReadFramePNG((folder.Path() + "/frame-1.png").c_str(), read));
    // The second run's frame is also number 1 but has blue 7. Had the PNG path survived, it would
    // have replaced this file; blue 1 shows that it did not.
    EXPECT_EQ(read.PixelAt(1, 1), Rgba(1, 1, 1, 255)) << "the earlier run's file is not overwritten";
    sink.SetPresentedListener(nullptr, nullptr);
}
