/*
 * Runs the LZ4 and LZMA decoders on blocks that the tests compress themselves, and on damaged,
 * truncated or wrongly sized versions of them. MakeSample supplies repeatable data, the compress
 * helpers pack it, and GuardedBuffer shows whether decoding wrote past its destination. Sizes are
 * passed by pointer: they hold what is available before a call and, after a success, what was
 * used. LZMA streaming adds a state that is created first, passed to each DecompressStream call
 * and destroyed at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <lz4.h>
#include <lz4hc.h>

#include <LzmaEnc.h>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Utilities/Decompressor.h"
#include "Tests/LogCapture.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// An overrun is noticed within these 64 bytes after the destination, and only where it changes a
// byte from kGuardByte.
constexpr size_t kGuardSize = 64;
constexpr uint8_t kGuardByte = 0xA5;

// Words from a small vocabulary with some noise: compresses well but not trivially.
Bytes MakeSample(size_t size, uint32_t seed = 12345)
{
    static const char* const kWords[] = {"tile ", "board ", "match ", "cascade ", "score ", "level ", "gem "};
    Bytes out;
    out.reserve(size);
    // The same seed gives the same bytes on every run. It must not be 0: the xorshift steps below
    // would keep x at 0 and repeat a zero byte and "tile " for the whole sample.
    uint32_t x = seed;
    while (out.size() < size)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // About one step in 16 puts a raw byte before the word. The outer loop has just checked
        // for room, and the word loop checks before each letter, so the result is exactly `size`
        // bytes long.
        if ((x & 15) == 0)
            out.push_back(static_cast<uint8_t>(x >> 8));
        for (const char* w = kWords[(x >> 4) % 7]; *w != 0 && out.size() < size; ++w)
            out.push_back(static_cast<uint8_t>(*w));
    }
    return out;
}

Bytes Lz4Compress(const Bytes& data, bool highCompression)
{
    // LZ4_compressBound gives the worst-case size, so compression cannot fail for lack of room
    // even when the data does not shrink, as with the one-byte samples.
    Bytes out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(data.size()))));
    const char* src = reinterpret_cast<const char*>(data.data());
    char* dst = reinterpret_cast<char*>(out.data());
    const int n = highCompression ? LZ4_compress_HC(src, dst, static_cast<int>(data.size()),
                                                    static_cast<int>(out.size()), LZ4HC_CLEVEL_DEFAULT)
                                  : LZ4_compress_default(src, dst, static_cast<int>(data.size()),
                                                         static_cast<int>(out.size()));
    // An EXPECT is used because ASSERT macros return without a value, which a function returning
    // Bytes does not allow. After a failure the result is an empty vector.
    EXPECT_GT(n, 0);
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
}

void* EncoderAlloc(void*, size_t size)
{
    return std::malloc(size);
}
void EncoderFree(void*, void* address)
{
    std::free(address);
}
// The encoder needs an allocator with these callbacks; their first argument, the allocator itself,
// is ignored. It serves as both the small and the big-block allocator in LzmaEncode.
ISzAlloc g_EncoderAllocator = {EncoderAlloc, EncoderFree};

// The properties header followed by the stream, as the archive stores an LZMA block.
Bytes LzmaCompress(const Bytes& data, bool endMark, uint32_t dictionarySize = 1u << 20)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = dictionarySize;
    // Room for the header, the data, half as much again and 1024 bytes, so that small or poorly
    // compressible samples still fit. LzmaEncode fails when its output does not fit.
    Bytes out(kLzmaPropertiesSize + data.size() + data.size() / 2 + 1024);
    SizeT propsSize = kLzmaPropertiesSize;
    // In: the room behind the header. Out: the length of the stream, which the resize below relies
    // on.
    SizeT streamSize = out.size() - kLzmaPropertiesSize;
    // The stream is written behind the space for the header, and the header itself goes to the
    // start of `out`, so the two end up contiguous. With endMark set, the stream closes with a
    // marker that tells a decoder where it ends.
    const SRes result = LzmaEncode(out.data() + kLzmaPropertiesSize, &streamSize, data.data(), data.size(),
                                   &props, out.data(), &propsSize, endMark ? 1 : 0, nullptr,
                                   &g_EncoderAllocator, &g_EncoderAllocator);
    EXPECT_EQ(result, SZ_OK);
    EXPECT_EQ(propsSize, kLzmaPropertiesSize);
    out.resize(kLzmaPropertiesSize + streamSize);
    return out;
}

// A destination of `room` bytes followed by guard bytes that decoding must never touch.
struct GuardedBuffer
{
    // The guard lies directly behind `room` in the same allocation, so a small overrun damages the
    // guard instead of unrelated memory.
    explicit GuardedBuffer(size_t room) : room(room), bytes(room + kGuardSize, 0) { Rewind(); }
    // Call this before each decode into a reused buffer; otherwise bytes left by the previous
    // decode could pass for new output.
    void Rewind()
    {
        std::fill(bytes.begin(), bytes.end(), uint8_t(0));
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(room), bytes.end(), kGuardByte);
    }
    uint8_t* data() { return bytes.data(); }
    bool GuardIntact() const
    {
        return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(room), bytes.end(),
                           [](uint8_t b) { return b == kGuardByte; });
    }
    // `size` is the size the decoder reported. It is compared first, so a decode that wrote the
    // right bytes but reported a wrong count does not pass.
    bool Holds(const Bytes& expected, size_t size) const
    {
        return size == expected.size() && std::equal(expected.begin(), expected.end(), bytes.begin());
    }
    size_t room;
    Bytes bytes;
};

struct DecompressorDeleter
{
    // The label is the same one that Make creates with. unique_ptr skips the deleter for null, so
    // an unsupported type needs no special handling.
    void operator()(IDecompressor* d) const { DestroyDecompressor(d, kMemDefault); }
};
using DecompressorPtr = std::unique_ptr<IDecompressor, DecompressorDeleter>;

// The result is null for kCompressionNone and for unsupported types.
DecompressorPtr Make(uint32_t type)
{
    return DecompressorPtr(CreateDecompressor(type, kMemDefault));
}

// ---------------------------------------------------------------------------------------------------------

TEST(DecompressorFactory, GivesTheDecoderForEachArchiveType)
{
    LogCapture capture;
    // No decoder exists for uncompressed data, and asking for one is not an error: the capture
    // must still be empty at the end of the test.
    EXPECT_EQ(Make(kCompressionNone), nullptr);
    EXPECT_EQ(Make(kCompressionLzma)->GetCompressionType(), kCompressionLzma);
    EXPECT_EQ(Make(kCompressionLz4)->GetCompressionType(), kCompressionLz4);
    // High-compression LZ4 output is ordinary LZ4 data.
    EXPECT_EQ(Make(kCompressionLz4HC)->GetCompressionType(), kCompressionLz4);
    EXPECT_TRUE(capture.entries().empty());
}

TEST(DecompressorFactory, UnsupportedTypeLogsAndGivesNull)
{
    LogCapture capture;
    EXPECT_EQ(Make(4), nullptr);
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Decompressing this format (4) is not supported on this platform.");
    // Masking lets the entry carry other mode bits besides the error ones.
    EXPECT_EQ(entries[0].mode & kLogModeError, kLogModeError);
}

// ---------------------------------------------------------------------------------------------------------
// LZ4

struct Lz4Case
{
    size_t size;
    bool highCompression;
};

class Lz4RoundTrip : public ::testing::TestWithParam<Lz4Case>
{
};

TEST_P(Lz4RoundTrip, DecodesExactlyIntoExactAndLargerDestinations)
{
    const Bytes data = MakeSample(GetParam().size);
    const Bytes packed = Lz4Compress(data, GetParam().highCompression);
    DecompressorPtr lz4 = Make(GetParam().highCompression ? kCompressionLz4HC : kCompressionLz4);
    // With 100 spare bytes the decoder must report the decoded size and not the room it was given.
    for (size_t extra : {size_t(0), size_t(100)})
    {
        GuardedBuffer out(data.size() + extra);
        // Both sizes are set anew for each pass because the call may overwrite them.
        size_t sourceSize = packed.size();
        size_t destinationSize = out.room;
        ASSERT_TRUE(lz4->DecompressMemory(packed.data(), &sourceSize, out.data(), &destinationSize));
        EXPECT_TRUE(out.Holds(data, destinationSize));
        EXPECT_TRUE(out.GuardIntact());
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Lz4RoundTrip,
                         ::testing::Values(Lz4Case{1, false}, Lz4Case{5000, false}, Lz4Case{300000, false},
                                           Lz4Case{1, true}, Lz4Case{5000, true}, Lz4Case{300000, true}),
                         [](const ::testing::TestParamInfo<Lz4Case>& info) {
                             // Test names must be unique and made of letters, digits or
                             // underscores; this gives names such as High5000 and Default1.
                             return (info.param.highCompression ? "High" : "Default") +
                                    std::to_string(info.param.size);
                         });

TEST(Lz4Decompressor, BadInputFailsWithoutWritingPastTheDestination)
{
    const Bytes data = MakeSample(20000);
    const Bytes packed = Lz4Compress(data, false);
    Lz4Decompressor lz4;
    // Each case changes one size and leaves the packed bytes intact. With 20000 bytes of data,
    // "short destination" offers 19999, so even a single missing byte has to be an error.
    struct Case
    {
        const char* name;
        size_t sourceSize;
        size_t room;
    } cases[] = {
        {"short destination", packed.size(), data.size() - 1},
        {"truncated by one byte", packed.size() - 1, data.size()},
        {"truncated to half", packed.size() / 2, data.size()},
        {"empty source", 0, data.size()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GuardedBuffer out(c.room);
        size_t sourceSize = c.sourceSize;
        size_t destinationSize = c.room;
        EXPECT_FALSE(lz4.DecompressMemory(packed.data(), &sourceSize, out.data(), &destinationSize));
        // A failed LZ4 call leaves the destination size at the value passed in, so it must not be
        // read as a count of decoded bytes.
        EXPECT_EQ(destinationSize, c.room);
        EXPECT_TRUE(out.GuardIntact());
    }
}

TEST(Lz4Decompressor, SizesBeyondTheBlockLimitAreRefused)
{
    const Bytes data = MakeSample(1000);
    const Bytes packed = Lz4Compress(data, false);
    Lz4Decompressor lz4;
    Bytes out(data.size());
    // Only the stated size is too large; the buffer behind it is small. The refusal therefore has
    // to come before the decoder reads by that size.
    size_t sourceSize = kLz4MaxBlockSize + 1;
    size_t destinationSize = out.size();
    EXPECT_FALSE(lz4.DecompressMemory(packed.data(), &sourceSize, out.data(), &destinationSize));
    sourceSize = packed.size();
    // The same holds for the destination: `out` has 1000 bytes, and the stated room must be
    // refused before it is used as a bound.
    destinationSize = kLz4MaxBlockSize + 1;
    EXPECT_FALSE(lz4.DecompressMemory(packed.data(), &sourceSize, out.data(), &destinationSize));
    // The limit itself is accepted: the decoder stops at the real end of the block.
    sourceSize = packed.size();
    destinationSize = out.size();
    EXPECT_TRUE(lz4.DecompressMemory(packed.data(), &sourceSize, out.data(), &destinationSize));
    EXPECT_EQ(destinationSize, data.size());
}

TEST(Lz4Decompressor, CorruptDataFails)
{
    Lz4Decompressor lz4;
    // One literal, then a match reaching 5 bytes back into 1 byte of output, then the closing literals.
    const uint8_t badOffset[] = {0x10, 'a', 0x05, 0x00, 0x50, 'b', 'c', 'd', 'e', 'f'};
    // 64 bytes are far more than this block describes, so the failure is not caused by a lack of
    // room.
    GuardedBuffer out(64);
    size_t sourceSize = sizeof(badOffset);
    size_t destinationSize = out.room;
    EXPECT_FALSE(lz4.DecompressMemory(badOffset, &sourceSize, out.data(), &destinationSize));
    EXPECT_TRUE(out.GuardIntact());
}

TEST(Lz4Decompressor, BitFlipsNeverOverrunTheDestination)
{
    const Bytes data = MakeSample(4000);
    const Bytes packed = Lz4Compress(data, true);
    Lz4Decompressor lz4;
    GuardedBuffer out(data.size());
    size_t failures = 0;
    // One bit is flipped in each byte, and its position moves along with the index: byte 0 has bit
    // 0 flipped and byte 9 has bit 1. Each round starts from an undamaged copy, so flips do not
    // add up.
    for (size_t i = 0; i < packed.size(); ++i)
    {
        Bytes flipped = packed;
        flipped[i] ^= static_cast<uint8_t>(1u << (i % 8));
        out.Rewind();
        size_t sourceSize = flipped.size();
        size_t destinationSize = out.room;
        if (!lz4.DecompressMemory(flipped.data(), &sourceSize, out.data(), &destinationSize))
            ++failures;
        else
            EXPECT_LE(destinationSize, out.room);
        // ASSERT stops at the first damaged guard, so the index printed belongs to the flip that
        // caused it.
        ASSERT_TRUE(out.GuardIntact()) << "flip at " << i;
    }
    // Flips in tokens and offsets are detected; flips in literals decode to other bytes.
    EXPECT_GT(failures, 0u);
}

TEST(Lz4Decompressor, OffersNoStreaming)
{
    Lz4Decompressor lz4;
    void* state = nullptr;
    // LZ4 blocks are decoded in one call only. The refusal must leave the state null, so there is
    // nothing to destroy afterwards.
    EXPECT_FALSE(lz4.CreateStreamState(&state));
    EXPECT_EQ(state, nullptr);
    uint8_t in[8] = {}, out[8] = {};
    size_t sourceSize = sizeof(in), destinationSize = sizeof(out);
    EXPECT_FALSE(lz4.DecompressStream(state, in, &sourceSize, out, &destinationSize, kDecompressFinishAny));
}

// ---------------------------------------------------------------------------------------------------------
// LZMA, one call

struct LzmaOneCallCase
{
    const char* name;
    bool endMark;
    ptrdiff_t roomDelta; // destination room minus the decoded size
    // False means that the call must fail and leave both sizes as they were passed in.
    bool expectOk;
};

TEST(LzmaDecompressor, OneCallRespectsTheDestinationSize)
{
    const Bytes data = MakeSample(50000);
    // A stream with an end mark shows where it stops, so the destination may be larger than the
    // data. Without the mark, the destination size is the only statement of the decoded length and
    // has to be exact.
    const Bytes withMark = LzmaCompress(data, true);
    const Bytes withoutMark = LzmaCompress(data, false);
    const LzmaOneCallCase cases[] = {
        {"end mark, exact room", true, 0, true},
        {"end mark, spare room", true, 100, true},
        {"end mark, short destination", true, -1, false},
        {"end mark, far too short", true, -25000, false},
        {"no end mark, exact room", false, 0, true},
        {"no end mark, short destination", false, -1, false},
        {"no end mark, spare room", false, 100, false}, // the stream's end cannot be known
    };
    // One decoder serves all the cases, so a failed call must not affect the ones after it.
    LzmaDecompressor lzma;
    for (const LzmaOneCallCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes& packed = c.endMark ? withMark : withoutMark;
        // The sum is done in signed arithmetic because roomDelta can be negative: 50000 - 25000
        // leaves a room of 25000.
        GuardedBuffer out(static_cast<size_t>(static_cast<ptrdiff_t>(data.size()) + c.roomDelta));
        size_t sourceSize = packed.size();
        size_t destinationSize = out.room;
        EXPECT_EQ(lzma.DecompressMemory(packed.data(), &sourceSize, out.data(), &destinationSize),
                  c.expectOk);
        EXPECT_TRUE(out.GuardIntact());
        if (c.expectOk)
        {
            // In the spare-room case the reported size must drop from 50100 to 50000 for this to
            // hold.
            EXPECT_TRUE(out.Holds(data, destinationSize));
            EXPECT_EQ(sourceSize, packed.size());
        }
        else
        {
            // The source size is the same after success and failure here, so only the return value
            // tells the two apart.
            EXPECT_EQ(sourceSize, packed.size());
            EXPECT_EQ(destinationSize, out.room);
        }
    }
}

TEST(LzmaDecompressor, OneCallRejectsShortAndBadHeadersAndTruncatedStreams)
{
    const Bytes data = MakeSample(30000);
    LzmaDecompressor lzma;
    for (bool endMark : {false, true})
    {
        const Bytes packed = LzmaCompress(data, endMark);
        Bytes badProperties = packed;
        // This byte packs the three values as (pb * 5 + lp) * 9 + lc. The largest valid one is (4
        // * 5 + 4) * 9 + 8 = 224, so 225 is the first value out of range.
        badProperties[0] = 225; // lc/lp/pb beyond their ranges
        struct Case
        {
            const char* name;
            // A pointer lets the cases share the good block and vary only the length claimed for
            // it.
            const Bytes* source;
            size_t sourceSize;
        } cases[] = {
            {"no bytes", &packed, 0},
            {"4 header bytes", &packed, 4},
            {"header only", &packed, kLzmaPropertiesSize},
            {"truncated by one byte", &packed, packed.size() - 1},
            {"truncated to half", &packed, packed.size() / 2},
            {"bad properties byte", &badProperties, badProperties.size()},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << (endMark ? ", end mark" : ", no end mark"));
            // The room is exact, so without an end mark the missing input is the only reason for a
            // truncated case to fail.
            GuardedBuffer out(data.size());
            size_t sourceSize = c.sourceSize;
            size_t destinationSize = out.room;
            EXPECT_FALSE(lzma.DecompressMemory(c.source->data(), &sourceSize, out.data(), &destinationSize));
            // A failed call reports the source size it was given, not how far it got before the
            // error.
            EXPECT_EQ(sourceSize, c.sourceSize);
            EXPECT_TRUE(out.GuardIntact());
        }
    }
}

TEST(LzmaDecompressor, BitFlipsNeverOverrunTheDestination)
{
    const Bytes data = MakeSample(3000);
    const Bytes packed = LzmaCompress(data, true);
    LzmaDecompressor lzma;
    GuardedBuffer out(data.size());
    for (size_t i = 0; i < packed.size(); ++i)
    {
        Bytes flipped = packed;
        flipped[i] ^= static_cast<uint8_t>(1u << (i % 8));
        out.Rewind();
        size_t sourceSize = flipped.size();
        size_t destinationSize = out.room;
        // Some flips may still decode without an error, so success is allowed. What must hold then
        // is that neither reported size exceeds what was offered.
        if (lzma.DecompressMemory(flipped.data(), &sourceSize, out.data(), &destinationSize))
        {
            EXPECT_LE(destinationSize, out.room);
            EXPECT_LE(sourceSize, flipped.size());
        }
        ASSERT_TRUE(out.GuardIntact()) << "flip at " << i;
    }
}

// ---------------------------------------------------------------------------------------------------------
// LZMA, streaming

struct StreamDeleter
{
    // The state does not depend on the decompressor object that made it: one temporary creates it
    // in NewStream and another destroys it here.
    void operator()(void* state) const { LzmaDecompressor().DestroyStreamState(state); }
};
using StreamPtr = std::unique_ptr<void, StreamDeleter>;

StreamPtr NewStream()
{
    // Null asks for a new state; a pointer to an existing state would restart that one instead.
    void* state = nullptr;
    EXPECT_TRUE(LzmaDecompressor().CreateStreamState(&state));
    return StreamPtr(state);
}

// Feeds the block in pieces of `chunk` input bytes into pieces of `chunk` output bytes (the first call
// gets at least the properties header). Returns what was produced; stops at the first failure.
Bytes StreamDecode(void* state, const Bytes& packed, size_t expectedSize, size_t chunk, bool* ok)
{
    LzmaDecompressor lzma;
    // The buffer is all guard bytes at first. Those beyond expectedSize must survive, which is
    // checked after the loop.
    Bytes out(expectedSize + kGuardSize, kGuardByte);
    size_t inPos = 0, outPos = 0;
    *ok = true;
    // The loop ends once the expected output is there, so an end mark may be left unread in the
    // input.
    while (outPos < expectedSize)
    {
        // A first call with less than the header fails and consumes nothing, so a chunk of 1 would
        // never get started. From then on, pieces of one byte are fine.
        const size_t want = inPos == 0 ? std::max(chunk, kLzmaPropertiesSize) : chunk;
        // Near the end this shrinks to what is left, and it can be 0 while the decoder still has
        // output to hand over.
        size_t sourceSize = std::min(want, packed.size() - inPos);
        size_t destinationSize = std::min(chunk, expectedSize - outPos);
        // A call may take input without giving output, or the reverse. One that does neither while
        // returning true would repeat forever, so it counts as a failure; truncated input can lead
        // there.
        if (!lzma.DecompressStream(state, packed.data() + inPos, &sourceSize, out.data() + outPos,
                                   &destinationSize, kDecompressFinishAny) ||
            (sourceSize == 0 && destinationSize == 0))
        {
            *ok = false;
            break;
        }
        // Positions advance by what the call used, not by what was offered; unused input is
        // offered again next time.
        inPos += sourceSize;
        outPos += destinationSize;
    }
    EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(expectedSize), out.end(),
                            [](uint8_t b) { return b == kGuardByte; }));
    out.resize(outPos);
    return out;
}

class LzmaStreaming : public ::testing::TestWithParam<size_t>
{
};

TEST_P(LzmaStreaming, EqualsOneCallOutputAtEveryChunkSize)
{
    const Bytes data = MakeSample(150000);
    for (bool endMark : {false, true})
    {
        SCOPED_TRACE(endMark ? "end mark" : "no end mark");
        const Bytes packed = LzmaCompress(data, endMark);
        // The one-call result is a second reference: if it differs from `data` as well, the fault
        // is not in streaming alone.
        Bytes whole(data.size());
        size_t sourceSize = packed.size(), destinationSize = whole.size();
        ASSERT_TRUE(
            LzmaDecompressor().DecompressMemory(packed.data(), &sourceSize, whole.data(), &destinationSize));
        // Each stream gets a new state, since the state carries the position and history of one
        // block.
        StreamPtr state = NewStream();
        bool ok = false;
        const Bytes streamed = StreamDecode(state.get(), packed, data.size(), GetParam(), &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(streamed, whole);
        EXPECT_EQ(streamed, data);
    }
}

// Chunks of 1, 2 and 3 bytes are shorter than the header and split the input almost everywhere;
// 65536 bytes cover long runs within a single call.
INSTANTIATE_TEST_SUITE_P(ChunkSizes, LzmaStreaming,
                         ::testing::Values(size_t(1), size_t(2), size_t(3), size_t(7), size_t(64),
                                           size_t(1000), size_t(4096), size_t(65536)));

TEST(LzmaStreamingHeader, FirstCallShorterThanTheHeaderConsumesNothing)
{
    const Bytes data = MakeSample(10000);
    const Bytes packed = LzmaCompress(data, true);
    LzmaDecompressor lzma;
    StreamPtr state = NewStream();
    Bytes out(data.size());
    size_t sourceSize = 3;
    size_t destinationSize = out.size();
    EXPECT_FALSE(lzma.DecompressStream(state.get(), packed.data(), &sourceSize, out.data(), &destinationSize,
                                       kDecompressFinishAny));
    // A failed streaming call sets both sizes to 0, whereas DecompressMemory leaves them as passed
    // in. A caller can therefore add them to its positions in either case.
    EXPECT_EQ(sourceSize, 0u);
    EXPECT_EQ(destinationSize, 0u);
    // The state is unharmed: the whole block then decodes from its start.
    sourceSize = packed.size();
    // Both sizes were set to 0 by the failed call and have to be filled in again.
    destinationSize = out.size();
    ASSERT_TRUE(lzma.DecompressStream(state.get(), packed.data(), &sourceSize, out.data(), &destinationSize,
                                      kDecompressFinishEnd));
    EXPECT_EQ(out, data);
    // The output is already full when the last data byte is written; the sizes match only because
    // the end mark is read as well.
    EXPECT_EQ(sourceSize, packed.size());
}

TEST(LzmaStreamingHeader, BadOrOversizedPropertiesFailBeforeConsuming)
{
    const Bytes packed = LzmaCompress(MakeSample(1000), false);
    Bytes badProperties = packed;
    badProperties[0] = 0xFF;
    Bytes hugeDictionary = packed;
    const uint32_t dictionarySize = 0xFFFFFFFFu;
    // The dictionary size takes up the four header bytes after the lc/lp/pb byte.
    std::memcpy(hugeDictionary.data() + 1, &dictionarySize, sizeof(dictionarySize)); // little-endian host
    LzmaDecompressor lzma;
    for (const Bytes* source : {&badProperties, &hugeDictionary})
    {
        // A new capture for each source keeps the counts separate.
        LogCapture capture;
        StreamPtr state = NewStream();
        Bytes out(1000);
        size_t sourceSize = source->size(), destinationSize = out.size();
        EXPECT_FALSE(lzma.DecompressStream(state.get(), source->data(), &sourceSize, out.data(),
                                           &destinationSize, kDecompressFinishAny));
        EXPECT_EQ(sourceSize, 0u);
        EXPECT_EQ(destinationSize, 0u);
        // Only the oversized dictionary logs this message; the bad properties byte fails without
        // it.
        EXPECT_EQ(capture.Count("exceeds the limit"), source == &hugeDictionary ? 1u : 0u);
    }
    // A null state is refused before the size pointers are used, since those are null too.
    EXPECT_FALSE(
        lzma.DecompressStream(nullptr, packed.data(), nullptr, nullptr, nullptr, kDecompressFinishAny));
}

TEST(LzmaStreamingState, CreatingAgainRestartsTheStream)
{
    const Bytes first = MakeSample(40000, 1);
    const Bytes second = MakeSample(40000, 2);
    const Bytes packedFirst = LzmaCompress(first, true);
    const Bytes packedSecond = LzmaCompress(second, false);
    LzmaDecompressor lzma;
    void* state = nullptr;
    ASSERT_TRUE(lzma.CreateStreamState(&state));
    // Leave the first stream half decoded, then reuse the state for the second.
    Bytes out(first.size());
    // Half the input leaves the decoder in the middle of the block, with history and range coder
    // state that must not leak into the next stream.
    size_t sourceSize = packedFirst.size() / 2, destinationSize = out.size();
    ASSERT_TRUE(lzma.DecompressStream(state, packedFirst.data(), &sourceSize, out.data(), &destinationSize,
                                      kDecompressFinishAny));
    // Passing a state that already exists restarts it and returns the same pointer, so no second
    // allocation has to be freed.
    void* reused = state;
    ASSERT_TRUE(lzma.CreateStreamState(&reused));
    EXPECT_EQ(reused, state);
    bool ok = false;
    // The second block holds different data and has no end mark, so anything left over from the
    // first would show up in the output.
    EXPECT_EQ(StreamDecode(state, packedSecond, second.size(), 777, &ok), second);
    EXPECT_TRUE(ok);
    // Two creates on the same state need just this one destroy.
    lzma.DestroyStreamState(state);
}

TEST(LzmaStreamingState, DictionaryGrowsWithTheOutputAndWrapsAtItsFullSize)
{
    // A dictionary of about 100 KiB over 300 KB of output: the history grows from its first size,
    // then wraps; every chunk size gives the bytes back unchanged.
    const Bytes data = MakeSample(300000, 7);
    const Bytes packed = LzmaCompress(data, false, 100u << 10);
    uint32_t named = 0; // the encoder rounds the size up; the header has what it chose
    std::memcpy(&named, packed.data() + 1, sizeof(named));
    // These are conditions for the test to mean anything. Above 64 KiB the history must grow
    // beyond its first size, and below 150000 bytes the output of 300000 runs through the full
    // dictionary more than twice.
    ASSERT_GT(named, 64u << 10);
    ASSERT_LT(named, data.size() / 2);
    // 70000 is more than the first 64 KiB, so a single call has to cope with output that exceeds
    // the initial history.
    for (size_t chunk : {size_t(1000), size_t(4096), size_t(70000)})
    {
        SCOPED_TRACE(chunk);
        StreamPtr state = NewStream();
        bool ok = false;
        EXPECT_EQ(StreamDecode(state.get(), packed, data.size(), chunk, &ok), data);
        EXPECT_TRUE(ok);
        // Growth stops exactly at the size named in the header.
        EXPECT_EQ(LzmaStreamDictionarySize(state.get()), size_t(named));
    }
}

TEST(LzmaStreamingState, HistoryIsBoundedByTheOutputNotByTheHeader)
{
    // A 64-byte stream whose header names the largest dictionary accepted (2^28 bytes).
    const Bytes data = MakeSample(64, 3);
    // The header is changed after encoding. The stream stays valid because its matches can reach
    // back no further than its own 64 bytes.
    Bytes packed = LzmaCompress(data, true);
    const uint32_t named = uint32_t(kLzmaMaxStreamDictionarySize);
    std::memcpy(packed.data() + 1, &named, sizeof(named)); // little-endian host
    LzmaDecompressor lzma;
    for (bool limited : {true, false})
    {
        SCOPED_TRACE(limited ? "output size given" : "output size unknown");
        StreamPtr state = NewStream();
        // The limit is given before the first DecompressStream call, which is the one that reads
        // the header.
        if (limited)
            lzma.LimitStreamOutput(state.get(), data.size());
        Bytes out(data.size());
        size_t sourceSize = packed.size(), destinationSize = out.size();
        ASSERT_TRUE(lzma.DecompressStream(state.get(), packed.data(), &sourceSize, out.data(), &destinationSize,
                                          kDecompressFinishEnd));
        EXPECT_EQ(out, data);
        // Given the output size, the history is the decoder's smallest; without it, the first step.
        EXPECT_LE(LzmaStreamDictionarySize(state.get()), limited ? size_t(4096) : size_t(64) << 10);
        // A size of 0 would satisfy the upper bound without showing that any history exists.
        EXPECT_GT(LzmaStreamDictionarySize(state.get()), 0u);
    }
}

TEST(LzmaStreamingState, TruncatedStreamStopsShortOfTheBlock)
{
    const Bytes data = MakeSample(20000);
    const Bytes packed = LzmaCompress(data, true);
    LzmaDecompressor lzma;
    StreamPtr state = NewStream();
    GuardedBuffer out(data.size());
    size_t sourceSize = packed.size() - 8, destinationSize = out.room;
    // Running out of input is not an error in streaming, because more may follow. DecompressMemory
    // fails on a truncated source, but here the caller has to compare the output size with the
    // expected one.
    const bool ok = lzma.DecompressStream(state.get(), packed.data(), &sourceSize, out.data(),
                                          &destinationSize, kDecompressFinishEnd);
    // All input was taken, the output is short of the block: the caller sees it cannot be complete.
    EXPECT_TRUE(ok);
    EXPECT_EQ(sourceSize, packed.size() - 8);
    EXPECT_LT(destinationSize, data.size());
    EXPECT_TRUE(out.GuardIntact());
}
} // namespace
