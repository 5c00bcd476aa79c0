/*
 * Exercises a block of vertex data from its layout to its stored bytes: how a channel mask, a
 * format table and a stream choice become offsets and strides, how values convert between formats,
 * and how a block comes through resizing, copying, byte swapping and serialization. Most tests
 * size a block, write numbers with Encode at an address from At, run one operation and read the
 * result with Decode or as raw bytes. Addresses are fetched again after a step that may replace
 * the block. Later tests also read stored forms built by hand, in version 1 or with damaged bytes.
 */
#include "Runtime/Graphics/Mesh/VertexData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Math/Half.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr uint32_t Bit(VertexChannel channel)
{
    return VertexChannelBit(channel);
}
constexpr uint32_t kPosition = Bit(VertexChannel::kPosition);
constexpr uint32_t kNormal = Bit(VertexChannel::kNormal);
constexpr uint32_t kTangent = Bit(VertexChannel::kTangent);
constexpr uint32_t kColor = Bit(VertexChannel::kColor);
constexpr uint32_t kUV0 = Bit(VertexChannel::kTexCoord0);
constexpr uint32_t kWeights = Bit(VertexChannel::kBlendWeight);
constexpr uint32_t kIndices = Bit(VertexChannel::kBlendIndices);

// A channel format table that starts as a copy of the defaults, so a test names just the channels
// it changes. The copy is made element by element because built-in arrays cannot be assigned.
struct Formats
{
    VertexChannelFormats table;
    Formats()
    {
        std::copy(std::begin(kDefaultChannelFormats), std::end(kDefaultChannelFormats), std::begin(table));
    }
    // Returns the object itself so an override can be chained onto a temporary. The table of such
    // a temporary lives until the end of the full expression, which is long enough for the call it
    // is passed to.
    Formats& Set(VertexChannel channel, VertexFormat format, uint8_t dimension)
    {
        table[size_t(channel)] = ChannelFormat{format, dimension};
        return *this;
    }
};

// A block of `count` vertices holding one channel in the given format.
VertexData OneChannel(uint32_t count, VertexChannel channel, VertexFormat format, uint8_t dimension)
{
    VertexData data;
    // EXPECT is used because the fatal ASSERT macros return without a value and so cannot stand in
    // a function that returns one. A failed Resize is reported, and the block is returned all the
    // same.
    EXPECT_TRUE(
        data.Resize(count, Bit(channel), 0, kStreamsSingle, Formats().Set(channel, format, dimension).table));
    return data;
}

// Gives the address of one vertex's element, or null when the block offers no pointer for the
// channel. The result is tied to the current block, so it must be fetched again after a Resize.
uint8_t* At(VertexData& data, VertexChannel channel, uint32_t vertex)
{
    uint32_t stride = 0;
    uint8_t* at = data.GetChannelPointer(channel, stride);
    return at == nullptr ? nullptr : at + size_t(vertex) * stride;
}

// Component c of a channel element decoded to a number (normalized formats as their fractions).
double Decode(const uint8_t* at, VertexFormat format, uint32_t c)
{
    // Integer formats come back as their plain value. A double holds any 32-bit integer exactly,
    // which lets tests compare these results with EXPECT_EQ.
    switch (format)
    {
        case VertexFormat::kFloat:
        {
            float v;
            std::memcpy(&v, at + c * 4, 4);
            return v;
        }
        case VertexFormat::kFloat16:
        {
            uint16_t h;
            std::memcpy(&h, at + c * 2, 2);
            return HalfToFloat(h);
        }
        case VertexFormat::kColor:
        case VertexFormat::kUNorm8:
            return at[c] / 255.0;
        case VertexFormat::kSNorm8:
            // No clamp here: the byte 0x80 decodes to -128/127, slightly below -1, and a test for
            // widening bytes relies on seeing that value.
            return int8_t(at[c]) / 127.0;
        case VertexFormat::kUInt8:
            return at[c];
        case VertexFormat::kSInt8:
            return int8_t(at[c]);
        case VertexFormat::kUNorm16:
        case VertexFormat::kUInt16:
        {
            uint16_t v;
            std::memcpy(&v, at + c * 2, 2);
            return format == VertexFormat::kUNorm16 ? v / 65535.0 : v;
        }
        case VertexFormat::kSNorm16:
        case VertexFormat::kSInt16:
        {
            int16_t v;
            std::memcpy(&v, at + c * 2, 2);
            return format == VertexFormat::kSNorm16 ? v / 32767.0 : v;
        }
        case VertexFormat::kUInt32:
        {
            uint32_t v;
            std::memcpy(&v, at + c * 4, 4);
            return v;
        }
        case VertexFormat::kSInt32:
        {
            int32_t v;
            std::memcpy(&v, at + c * 4, 4);
            return v;
        }
    }
    // Reached for a format that has no case above; the value is far from the numbers the tests
    // expect, so a comparison fails visibly.
    return -1000.0;
}

// The inverse of Decode for test input. Normalized formats round to the nearest step, integer
// formats truncate, and nothing is clamped, so the caller has to pass values that the format can
// hold.
void Encode(uint8_t* at, VertexFormat format, uint32_t c, double value)
{
    switch (format)
    {
        case VertexFormat::kFloat:
        {
            const float v = float(value);
            std::memcpy(at + c * 4, &v, 4);
            break;
        }
        case VertexFormat::kFloat16:
        {
            const uint16_t h = FloatToHalf(float(value));
            std::memcpy(at + c * 2, &h, 2);
            break;
        }
        case VertexFormat::kColor:
        case VertexFormat::kUNorm8:
            at[c] = uint8_t(std::lround(value * 255.0));
            break;
        case VertexFormat::kSNorm8:
            at[c] = uint8_t(int8_t(std::lround(value * 127.0)));
            break;
        case VertexFormat::kUInt8:
        case VertexFormat::kSInt8:
            // Going through int keeps negative values defined: -1 becomes 0xFF, the right byte for
            // kSInt8. A direct conversion of a negative double to an unsigned type would be
            // undefined.
            at[c] = uint8_t(int(value));
            break;
        case VertexFormat::kUNorm16:
        case VertexFormat::kSNorm16:
        {
            const double scale = format == VertexFormat::kUNorm16 ? 65535.0 : 32767.0;
            // One path serves both 16-bit normalized formats, because the cast keeps the two's
            // complement bits: -1.0 as SNorm16 rounds to -32767 and is stored as 0x8001.
            const uint16_t v = uint16_t(int(std::lround(value * scale)));
            std::memcpy(at + c * 2, &v, 2);
            break;
        }
        case VertexFormat::kUInt16:
        case VertexFormat::kSInt16:
        {
            const uint16_t v = uint16_t(int(value));
            std::memcpy(at + c * 2, &v, 2);
            break;
        }
        case VertexFormat::kUInt32:
        case VertexFormat::kSInt32:
        {
            // The step through int64_t covers the ranges of both 32-bit formats, so -1 becomes
            // 0xFFFFFFFF and values above 2147483647 survive too.
            const uint32_t v = uint32_t(int64_t(value));
            std::memcpy(at + c * 4, &v, 4);
            break;
        }
    }
}

bool IsIntegerFormat(VertexFormat format)
{
    // Depends on the order of the enum: the integer formats have to stand from kUInt8 onwards,
    // behind the float and normalized ones.
    return format >= VertexFormat::kUInt8;
}

// Converts one vertex of a channel between two layouts of that channel alone.
void ConvertOneChannel(VertexChannel channel, VertexData& from, VertexData& to)
{
    // Both blocks need the same number of vertices, since the count is taken from the source alone
    // and the target is written for that many.
    ConvertVertexChannels(from.GetVertexCount(), Bit(channel), from.GetStreams(), from.GetChannels(),
                          from.GetData(), to.GetStreams(), to.GetChannels(), to.GetData());
}

// Copies raw bytes into a vector so that gtest can compare whole elements and print both sides on
// failure. The caller guarantees that count bytes are readable.
std::vector<uint8_t> Bytes(const uint8_t* at, size_t count)
{
    return std::vector<uint8_t>(at, at + count);
}

// Covers a block without channels first, then compares whole layouts field by field with values
// worked out by hand.
TEST(VertexDataLayoutTest, LayoutEdgeCases)
{
    {
        SCOPED_TRACE("an empty mask");
        VertexData data;
        // Five vertices with no channels: strides and data size must both be 0 in spite of the
        // count.
        data.BuildLayout(5, 0, 0, kStreamsSingle, kDefaultChannelFormats);
        EXPECT_EQ(data.GetChannelMask(), 0u);
        for (int s = 0; s < kMaxVertexStreams; ++s)
            EXPECT_EQ(data.GetStreamStride(s), 0u);
        EXPECT_EQ(data.GetDataSize(), 0u);
        VertexData empty;
        // An empty block is written and read back; after reading, its size is 0 but its pointer is
        // not null, so a null test is no test for emptiness.
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteValueToMemory(empty, bytes));
        VertexData read;
        ASSERT_TRUE(ReadValueFromMemory(read, bytes));
        EXPECT_EQ(read.GetDataSize(), 0u);
        EXPECT_NE(read.GetData(), nullptr) << "still a block of the 16 spare bytes";
        EXPECT_TRUE(read.IsConsistent());
    }
    struct Case
    {
        const char* what;
        uint32_t vertexCount;
        uint32_t mask;
        VertexStreamsLayout streams;
        Formats formats;
        std::vector<std::pair<VertexChannel, ChannelInfo>> channels; // stream, offset, format, dimension
        uint32_t strides[2];
        uint32_t offsets[2];
        uint32_t dataSize;
        // Among these cases it holds for the single stream of default formats; a second stream or
        // one changed format is enough to clear it.
        bool standard;
    };
    // A stream starts at a multiple of 16, but strides and the end of the data are not padded.
    // Three positions of 12 bytes end at 36, so the second stream starts at 48 and its 3 * 8 bytes
    // end at 72. Three half floats behind a position give a stride of 12 + 6 = 18, and three
    // vertices take 54 bytes.
    const Case cases[] = {
        {"position and colour in one stream",
         2,
         kPosition | kColor,
         kStreamsSingle,
         Formats(),
         {{VertexChannel::kPosition, {0, 0, VertexFormat::kFloat, 3}},
          {VertexChannel::kColor, {0, 12, VertexFormat::kColor, 4}}},
         {16, 0},
         {0, 0},
         32,
         true},
        {"two streams of strides 12 and 8",
         3,
         kPosition | kUV0,
         kStreamsSplit,
         Formats(),
         {{VertexChannel::kPosition, {0, 0, VertexFormat::kFloat, 3}},
          {VertexChannel::kTexCoord0, {1, 0, VertexFormat::kFloat, 2}}},
         {12, 8},
         {0, 48},
         72,
         false},
        {"unpadded strides",
         3,
         kPosition | kUV0,
         kStreamsSingle,
         Formats().Set(VertexChannel::kTexCoord0, VertexFormat::kFloat16, 3),
         {{VertexChannel::kPosition, {0, 0, VertexFormat::kFloat, 3}},
          {VertexChannel::kTexCoord0, {0, 12, VertexFormat::kFloat16, 3}}},
         {18, 0},
         {0, 0},
         54,
         false},
        {"a second stream after an unaligned first",
         1,
         kPosition | kNormal | kColor,
         kStreamsSplit,
         Formats().Set(VertexChannel::kNormal, VertexFormat::kSNorm8, 4),
         {{VertexChannel::kPosition, {0, 0, VertexFormat::kFloat, 3}},
          {VertexChannel::kNormal, {0, 12, VertexFormat::kSNorm8, 4}},
          {VertexChannel::kColor, {1, 0, VertexFormat::kColor, 4}}},
         {16, 4},
         {0, 16},
         20,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VertexData data;
        ASSERT_TRUE(data.Resize(c.vertexCount, c.mask, 0, c.streams, c.formats.table));
        EXPECT_EQ(data.GetChannelMask(), c.mask);
        for (const auto& [channel, expected] : c.channels)
        {
            const ChannelInfo& info = data.GetChannel(channel);
            EXPECT_EQ(info.stream, expected.stream) << int(channel);
            EXPECT_EQ(info.offset, expected.offset) << int(channel);
            EXPECT_EQ(info.format, expected.format) << int(channel);
            EXPECT_EQ(info.Dimension(), expected.Dimension()) << int(channel);
        }
        // Rebuilds the expected mask of each stream from the channel list, so the table does not
        // have to state the same fact twice.
        uint32_t streamMasks[2] = {};
        for (const auto& [channel, expected] : c.channels)
            streamMasks[expected.stream] |= Bit(channel);
        uint32_t vertexSize = 0;
        for (int s = 0; s < 2; ++s)
        {
            EXPECT_EQ(data.GetStream(s).channelMask, streamMasks[s]) << s;
            EXPECT_EQ(data.GetStreamStride(s), c.strides[s]) << s;
            EXPECT_EQ(data.GetStreamOffset(s), c.offsets[s]) << s;
            vertexSize += c.strides[s];
        }
        EXPECT_EQ(data.GetVertexSize(), vertexSize);
        EXPECT_EQ(data.GetDataSize(), c.dataSize);
        EXPECT_EQ(data.IsStandardLayout(), c.standard);
        EXPECT_TRUE(data.IsConsistent());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data.GetData()) % kVertexDataAlignment, 0u);
    }
}

// The split layout has no stream for blend weights. Resize still succeeds: it logs once, leaves
// the channel out of the mask and lays out the rest.
TEST(VertexDataLayoutTest, AChannelNoStreamHoldsIsDropped)
{
    LogCapture capture;
    VertexData data;
    ASSERT_TRUE(data.Resize(4, kPosition | kColor | kWeights, 0, kStreamsSplit, kDefaultChannelFormats));
    EXPECT_EQ(capture.Count("Channel missing from vertex stream layout"), 1u);
    EXPECT_EQ(data.GetChannelMask(), kPosition | kColor);
    // The second stream holds just the 4-byte colour, and starts at 48 because four positions of
    // 12 bytes already end on a multiple of 16.
    EXPECT_EQ(data.GetStreamStride(1), 4u);
    EXPECT_EQ(data.GetStreamOffset(1), 48u);
    EXPECT_TRUE(data.IsConsistent());
}

// Converts one vertex with one channel and compares the target byte for byte, covering rounding,
// clamping, padding of added components, integer wrap-around and the correction of weight sums.
TEST(VertexDataConversionTest, ConversionEdgeCases)
{
    struct Case
    {
        const char* what;
        // The channel matters as well as the formats, because blend weights stored as UNorm8 are
        // corrected when their bytes miss 255 by one. Four quarters round to 64 each, sum 256, and
        // the last drops to 63. Two of 0.498 round to 127, sum 254, and the first rises to 128.
        // Weights of 0.5 and 0.2 give 179, too far away, and stay as they are.
        VertexChannel channel;
        VertexFormat from;
        uint8_t fromDimension;
        std::vector<double> values;
        VertexFormat to;
        uint8_t toDimension;
        std::vector<uint8_t> expected; // the destination bytes of one vertex
    };
    // Spells a half float out as its two bytes, low byte first, the way the target block holds
    // them.
    auto half = [](float v)
    {
        const uint16_t h = FloatToHalf(v);
        return std::vector<uint8_t>{uint8_t(h), uint8_t(h >> 8)};
    };
    // The fourth value is the w that the conversion to half adds to a position of three
    // components, which is 1.
    std::vector<uint8_t> positionHalf;
    for (float v : {1.5f, -2.0f, 0.25f, 1.0f})
        for (uint8_t b : half(v))
            positionHalf.push_back(b);
    // Here the added w is 0: source and target are both Float, and that path pads with zeros, even
    // for a position.
    const float positionFloat[4] = {1.5f, -2.0f, 0.25f, 0.0f};
    const std::vector<uint8_t> positionFloatBytes(reinterpret_cast<const uint8_t*>(positionFloat),
                                                  reinterpret_cast<const uint8_t*>(positionFloat) + 16);
    // Normalized targets clamp and round: 0.5 * 255 = 127.5 becomes 128, -0.2 becomes 0 and 2.0
    // becomes 255. Integer targets keep the low bits instead of clamping, so 300 becomes 300 - 256
    // = 44. Signed sources are sign-extended, so -1 in SInt8 becomes 0xFFFF in UInt16, whereas 255
    // from UInt8 stays 255.
    const Case cases[] = {
        {"float to UNorm8",
         VertexChannel::kTexCoord0,
         VertexFormat::kFloat,
         4,
         {1.0, 0.5, -0.2, 2.0},
         VertexFormat::kUNorm8,
         4,
         {255, 128, 0, 255}},
        {"float to Color",
         VertexChannel::kColor,
         VertexFormat::kFloat,
         4,
         {1.0, 0.5, -0.2, 0.1},
         VertexFormat::kColor,
         4,
         {255, 128, 0, 26}},
        {"float to SNorm8",
         VertexChannel::kTexCoord0,
         VertexFormat::kFloat,
         4,
         {-1.0, -0.5 / 127.0, -3.0 / 127.0, 2.0 / 127.0},
         VertexFormat::kSNorm8,
         4,
         {0x81, 0x00, 0xFD, 0x02}},
        {"position float x3 to half x4",
         VertexChannel::kPosition,
         VertexFormat::kFloat,
         3,
         {1.5, -2.0, 0.25},
         VertexFormat::kFloat16,
         4,
         positionHalf},
        {"position float x3 to float x4",
         VertexChannel::kPosition,
         VertexFormat::kFloat,
         3,
         {1.5, -2.0, 0.25},
         VertexFormat::kFloat,
         4,
         positionFloatBytes},
        {"coordinates float x2 to half x4",
         VertexChannel::kTexCoord0,
         VertexFormat::kFloat,
         2,
         {1.0, 1.0},
         VertexFormat::kFloat16,
         4,
         {0x00, 0x3C, 0x00, 0x3C, 0, 0, 0, 0}},
        {"UInt16 300 to UInt8",
         VertexChannel::kBlendIndices,
         VertexFormat::kUInt16,
         1,
         {300},
         VertexFormat::kUInt8,
         1,
         {44}},
        {"SInt8 -1 to UInt16",
         VertexChannel::kBlendIndices,
         VertexFormat::kSInt8,
         1,
         {-1},
         VertexFormat::kUInt16,
         1,
         {0xFF, 0xFF}},
        {"UInt8 255 to SInt32",
         VertexChannel::kBlendIndices,
         VertexFormat::kUInt8,
         1,
         {255},
         VertexFormat::kSInt32,
         1,
         {0xFF, 0, 0, 0}},
        {"integers pad with zeros",
         VertexChannel::kBlendIndices,
         VertexFormat::kUInt8,
         2,
         {7, 9},
         VertexFormat::kUInt16,
         4,
         {7, 0, 9, 0, 0, 0, 0, 0}},
        {"same format, fewer components",
         VertexChannel::kTexCoord0,
         VertexFormat::kUNorm8,
         4,
         {1.0, 0.0, 1.0, 1.0},
         VertexFormat::kUNorm8,
         2,
         {255, 0}},
        {"weights thirds",
         VertexChannel::kBlendWeight,
         VertexFormat::kFloat,
         4,
         {0.3333, 0.3333, 0.3333, 0.0},
         VertexFormat::kUNorm8,
         4,
         {85, 85, 85, 0}},
        {"weights quarters",
         VertexChannel::kBlendWeight,
         VertexFormat::kFloat,
         4,
         {0.25, 0.25, 0.25, 0.25},
         VertexFormat::kUNorm8,
         4,
         {64, 64, 64, 63}},
        {"weights one short",
         VertexChannel::kBlendWeight,
         VertexFormat::kFloat,
         2,
         {0.498, 0.498},
         VertexFormat::kUNorm8,
         2,
         {128, 127}},
        {"weights sum below the nudge",
         VertexChannel::kBlendWeight,
         VertexFormat::kFloat,
         4,
         {0.5, 0.2, 0.0, 0.0},
         VertexFormat::kUNorm8,
         4,
         {128, 51, 0, 0}},
        {"half weights to UNorm8",
         VertexChannel::kBlendWeight,
         VertexFormat::kFloat16,
         2,
         {0.5, 0.5},
         VertexFormat::kUNorm8,
         2,
         {128, 127}},
        {"UNorm8 weights nudged too",
         VertexChannel::kBlendWeight,
         VertexFormat::kUNorm8,
         2,
         {128.0 / 255.0, 128.0 / 255.0},
         VertexFormat::kUNorm8,
         2,
         {128, 127}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VertexData from = OneChannel(1, c.channel, c.from, c.fromDimension);
        VertexData to = OneChannel(1, c.channel, c.to, c.toDimension);
        // A missing channel would give a null address, and the loop below writes through it, so
        // the test stops here.
        ASSERT_NE(At(from, c.channel, 0), nullptr);
        for (uint32_t i = 0; i < c.values.size(); ++i)
            Encode(At(from, c.channel, 0), c.from, i, c.values[i]);
        // Fills the target with a pattern first, so a component that the conversion leaves
        // unwritten, padding included, shows up as 0xAB in the comparison.
        std::memset(At(to, c.channel, 0), 0xAB, to.GetChannel(c.channel).Size());
        ConvertOneChannel(c.channel, from, to);
        EXPECT_EQ(Bytes(At(to, c.channel, 0), c.expected.size()), c.expected);
        // Ties the length of the expected list to the element size; without it a list that is too
        // short would leave trailing bytes unchecked.
        EXPECT_EQ(to.GetChannel(c.channel).Size(), c.expected.size());
    }
}

TEST(VertexDataConversionTest, ByteSourcesWidenExactly)
{
    struct Case
    {
        VertexFormat from;
        uint8_t byte;
        VertexFormat to;
        float expected;
    };
    // The expected numbers are the nearest the target can hold. -128/127 is about -1.007874, and
    // with half steps of 1/1024 above 1 it becomes -1.0078125. The byte 1 is 1/255, about
    // 0.0039216; half steps there are 1/262144, so it lands four steps above 0.00390625. The byte
    // 51 is exactly a fifth of 255.
    const Case cases[] = {
        {VertexFormat::kSNorm8, 0x80, VertexFormat::kFloat, -128.0f / 127.0f},
        {VertexFormat::kSNorm8, 0x80, VertexFormat::kFloat16, -1.0078125f},
        {VertexFormat::kUNorm8, 51, VertexFormat::kFloat, 0.2f},
        {VertexFormat::kColor, 255, VertexFormat::kFloat16, 1.0f},
        {VertexFormat::kUNorm8, 1, VertexFormat::kFloat16, 0.00390625f + 4.0f / 262144.0f},
    };
    for (const Case& c : cases)
    {
        // Packs both formats into one number for the failure trace: 100 times the source format
        // plus the target format.
        SCOPED_TRACE(int(c.from) * 100 + int(c.to));
        VertexData from = OneChannel(1, VertexChannel::kTexCoord1, c.from, 1);
        VertexData to = OneChannel(1, VertexChannel::kTexCoord1, c.to, 1);
        *At(from, VertexChannel::kTexCoord1, 0) = c.byte;
        ConvertOneChannel(VertexChannel::kTexCoord1, from, to);
        EXPECT_FLOAT_EQ(float(Decode(At(to, VertexChannel::kTexCoord1, 0), c.to, 0)), c.expected);
    }
}

// Walks the full square of formats and checks two things that must agree: what
// IsVertexFormatConversionSupported answers, and what a conversion then does with real vertices.
TEST(VertexDataConversionTest, EverySupportedPairConvertsAndEveryOtherIsRefused)
{
    const VertexFormat floatLike[] = {VertexFormat::kFloat, VertexFormat::kFloat16, VertexFormat::kColor,
                                      VertexFormat::kUNorm8, VertexFormat::kSNorm8};
    auto isFloatLike = [&](VertexFormat f)
    { return std::find(std::begin(floatLike), std::end(floatLike), f) != std::end(floatLike); };
    auto isWide = [](VertexFormat f) { return f == VertexFormat::kFloat || f == VertexFormat::kFloat16; };
    for (uint8_t a = 0; a < kVertexFormatCount; ++a)
    {
        for (uint8_t b = 0; b < kVertexFormatCount; ++b)
        {
            const VertexFormat from = VertexFormat(a), to = VertexFormat(b);
            SCOPED_TRACE(std::to_string(a) + " to " + std::to_string(b));
            // Float-like formats convert among themselves except byte to byte; integers among themselves.
            const bool expected = a == b ||
                                  (isFloatLike(from) && isFloatLike(to) && (isWide(from) || isWide(to))) ||
                                  (IsIntegerFormat(from) && IsIntegerFormat(to));
            EXPECT_EQ(IsVertexFormatConversionSupported(from, to), expected);
            const VertexChannel channel = VertexChannel::kTexCoord2;
            // Three components go to two, so the walk also covers dropping a component, and the
            // refusal message has two different dimensions to name.
            VertexData source = OneChannel(2, channel, from, 3);
            VertexData target = OneChannel(2, channel, to, 2);
            // Chosen to fit all formats of their group: 100 and 7 lie within SInt8, and 1.0 and
            // 0.2 lie within both the signed and the unsigned normalized range.
            const double values[3] = {IsIntegerFormat(from) ? 100.0 : 1.0, IsIntegerFormat(from) ? 7.0 : 0.2,
                                      0.0};
            for (uint32_t v = 0; v < 2; ++v)
                for (uint32_t c = 0; c < 3; ++c)
                    Encode(At(source, channel, v), from, c, values[c]);
            // Starts after both blocks are built, so the messages counted below stem from the
            // conversion alone.
            LogCapture capture;
            ConvertOneChannel(channel, source, target);
            if (!expected)
            {
                const std::string message = "Unsupported conversion of vertex data (format " +
                                            std::to_string(a) + " to " + std::to_string(b) +
                                            ", dimensions 3 to 2)";
                EXPECT_EQ(capture.Count(message.c_str()), 1u);
                // A refusal must not touch the target. Its bytes are still the zeros that a new
                // block starts with.
                for (uint32_t v = 0; v < 2; ++v)
                    EXPECT_EQ(Bytes(At(target, channel, v), target.GetChannel(channel).Size()),
                              std::vector<uint8_t>(target.GetChannel(channel).Size(), 0))
                        << "the channel stays as it was";
                continue;
            }
            EXPECT_TRUE(capture.entries().empty());
            // Equal formats are a plain copy, so the bytes of the two kept components must match
            // without any tolerance.
            if (a == b)
            {
                const uint32_t size = target.GetChannel(channel).Size();
                for (uint32_t v = 0; v < 2; ++v)
                    EXPECT_EQ(Bytes(At(target, channel, v), size), Bytes(At(source, channel, v), size));
                continue;
            }
            // Both vertices, both kept components, within the coarser format's step.
            const double tolerance = isWide(from) && isWide(to) ? 1e-3 : 1.0 / 127.0;
            for (uint32_t v = 0; v < 2; ++v)
                for (uint32_t c = 0; c < 2; ++c)
                    EXPECT_NEAR(Decode(At(target, channel, v), to, c), values[c], tolerance) << v << " " << c;
        }
    }
}

// Bone indices cross between the integer formats and Float or Float16 as exact numbers: integers
// widen to their value, floats round to the nearest integer and clamp to the format's range (NaN
// gives 0). Only the blend-index channel takes the pair; any other channel still refuses it.
TEST(VertexDataConversionTest, BlendIndicesConvertBetweenIntegersAndFloats)
{
    struct Case
    {
        VertexFormat from;
        VertexFormat to;
        double values[4];
        double expected[4];
    };
    const double nan = std::nan("");
    // Covers the limits of each direction. 16777216 is 2^24, up to which a float holds every
    // integer. 2.4 and 2.6 go to 2 and 3, and the tie 254.5 goes to the even 254. Out of range,
    // 300 becomes 255, -5 becomes 0 and 3e9 becomes 2147483647, where a conversion between integer
    // formats would wrap instead.
    const Case cases[] = {
        {VertexFormat::kSInt32, VertexFormat::kFloat, {0, 3, 1023, -1}, {0, 3, 1023, -1}},
        {VertexFormat::kUInt32, VertexFormat::kFloat, {16777216, 7, 0, 1}, {16777216, 7, 0, 1}},
        {VertexFormat::kUInt8, VertexFormat::kFloat16, {255, 0, 12, 1}, {255, 0, 12, 1}},
        {VertexFormat::kSInt16, VertexFormat::kFloat, {-32768, 32767, 5, 0}, {-32768, 32767, 5, 0}},
        {VertexFormat::kFloat, VertexFormat::kSInt32, {2.0, 2.4, 2.6, -1.0}, {2, 2, 3, -1}},
        {VertexFormat::kFloat, VertexFormat::kUInt8, {300, -5, 254.5, 1}, {255, 0, 254, 1}},
        {VertexFormat::kFloat, VertexFormat::kUInt16, {nan, 65536, 65535, 3}, {0, 65535, 65535, 3}},
        {VertexFormat::kFloat,
         VertexFormat::kSInt32,
         {3e9, -3e9, 1023, 0},
         {2147483647, -2147483648.0, 1023, 0}},
        {VertexFormat::kFloat16, VertexFormat::kSInt16, {-7, 1024, 2, 1}, {-7, 1024, 2, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(int(c.from)) + " to " + std::to_string(int(c.to)));
        // The general query gets no channel, so it has to answer no for pairs that hold for blend
        // indices alone. A caller cannot rely on it to rule out this conversion.
        ASSERT_TRUE(!IsVertexFormatConversionSupported(c.from, c.to)) << "not a pair of every channel";
        VertexData from = OneChannel(1, VertexChannel::kBlendIndices, c.from, 4);
        VertexData to = OneChannel(1, VertexChannel::kBlendIndices, c.to, 4);
        for (uint32_t i = 0; i < 4; ++i)
        {
            if (std::isnan(c.values[i]))
            {
                // The offset of i * 4 fits a Float source, which the single case with a NaN has.
                const float value = std::nanf("");
                std::memcpy(At(from, VertexChannel::kBlendIndices, 0) + i * 4, &value, 4);
            }
            else
                Encode(At(from, VertexChannel::kBlendIndices, 0), c.from, i, c.values[i]);
        }
        // One capture serves both conversions, so the order counts: it must still be empty after
        // the blend indices and hold one message after the texture coordinate.
        LogCapture capture;
        ConvertOneChannel(VertexChannel::kBlendIndices, from, to);
        EXPECT_TRUE(capture.entries().empty());
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(Decode(At(to, VertexChannel::kBlendIndices, 0), c.to, i), c.expected[i]) << i;

        // Repeats the same pair of formats on a texture coordinate, where it must be refused and
        // the target must keep its zeros.
        VertexData other = OneChannel(1, VertexChannel::kTexCoord3, c.from, 4);
        VertexData otherTo = OneChannel(1, VertexChannel::kTexCoord3, c.to, 4);
        Encode(At(other, VertexChannel::kTexCoord3, 0), c.from, 0, 5);
        ConvertOneChannel(VertexChannel::kTexCoord3, other, otherTo);
        EXPECT_EQ(capture.Count("Unsupported conversion of vertex data"), 1u)
            << "a texture coordinate is refused";
        EXPECT_EQ(Decode(At(otherTo, VertexChannel::kTexCoord3, 0), c.to, 0), 0.0);
    }
}

// Takes one block through growth, an added channel, a change of format and finally zero vertices,
// and checks after the steps that earlier values are still there.
TEST(VertexDataTest, ResizeConvertsKeptChannelsIntoANewLayout)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(3, kPosition | kColor, 0));
    for (uint32_t v = 0; v < 3; ++v)
    {
        // The value v * 10 + c names its own place: 21 is component 1 of vertex 2, so a value that
        // ends up in the wrong slot is recognisable.
        for (uint32_t c = 0; c < 3; ++c)
            Encode(At(data, VertexChannel::kPosition, v), VertexFormat::kFloat, c, v * 10.0 + c);
        std::memset(At(data, VertexChannel::kColor, v), int(40 + v), 4);
    }
    // Only the count changes: the block grows in place or moves with its bytes; new vertices are zero.
    ASSERT_TRUE(data.Resize(5, 0, 0));
    // Vertex 2 existed before the growth from three to five and keeps its value; vertex 4 is new
    // and reads as zero.
    EXPECT_EQ(Decode(At(data, VertexChannel::kPosition, 2), VertexFormat::kFloat, 1), 21.0);
    EXPECT_EQ(Decode(At(data, VertexChannel::kPosition, 4), VertexFormat::kFloat, 1), 0.0);
    // Split streams, half positions: the values travel by conversion.
    ASSERT_TRUE(data.Resize(2, kUV0, 0, kStreamsSplit,
                            Formats().Set(VertexChannel::kPosition, VertexFormat::kFloat16, 4).table));
    // The mask asked for coordinate 0 alone, so the half format in the table does not reach the
    // position. The next call names the position in the mask, and that is what changes its format.
    EXPECT_EQ(data.GetChannel(VertexChannel::kPosition).format, VertexFormat::kFloat)
        << "kept channels keep theirs";
    ASSERT_TRUE(data.Resize(2, kPosition, 0, kStreamsSplit,
                            Formats().Set(VertexChannel::kPosition, VertexFormat::kFloat16, 4).table));
    EXPECT_EQ(data.GetChannel(VertexChannel::kPosition).format, VertexFormat::kFloat16);
    // Four halves take 8 bytes, and two vertices of them end at 16, where the second stream may
    // start without a gap.
    EXPECT_EQ(data.GetStreamStride(0), 8u);
    EXPECT_EQ(data.GetStreamOffset(1), 16u);
    // Component 2 of vertex 1 was written as 1 * 10 + 2, a number that a half float holds exactly.
    EXPECT_EQ(Decode(At(data, VertexChannel::kPosition, 1), VertexFormat::kFloat16, 2), 12.0);
    EXPECT_EQ(Decode(At(data, VertexChannel::kPosition, 1), VertexFormat::kFloat16, 3), 1.0)
        << "w of a position";
    // The colour bytes were set to 40 + v before the first resize and have since moved from the
    // single stream to the second one unchanged.
    EXPECT_EQ(At(data, VertexChannel::kColor, 1)[0], 41u);
    // Zero vertices release the block, leaving a null pointer with a layout that still counts as
    // consistent.
    ASSERT_TRUE(data.Resize(0, 0, 0));
    EXPECT_EQ(data.GetData(), nullptr);
    EXPECT_TRUE(data.IsConsistent());
}

// Follows owner tag, channel mask and block address through the ways of copying, to show which of
// them travel with the data and which are given by the caller.
TEST(VertexDataTest, CopiesSwapsAndDescriptions)
{
    VertexData source(kMemVertexData, 7);
    ASSERT_TRUE(source.Resize(2, kPosition | kNormal | kUV0, 0));
    for (uint32_t v = 0; v < 2; ++v)
        for (uint32_t c = 0; c < 3; ++c)
        {
            Encode(At(source, VertexChannel::kPosition, v), VertexFormat::kFloat, c, v + c * 0.5);
            Encode(At(source, VertexChannel::kNormal, v), VertexFormat::kFloat, c, c == 2 ? 1.0 : 0.0);
        }

    VertexData copy;
    // The tag 9 comes from the argument, not from the source's 7. Coordinate 0 is left out of the
    // mask and so is not copied.
    ASSERT_TRUE(copy.CopyWithLayout(9, source, kPosition | kNormal, kStreamsSplit,
                                    Formats().Set(VertexChannel::kNormal, VertexFormat::kSNorm8, 4).table));
    EXPECT_EQ(copy.GetOwnerTag(), 9u);
    EXPECT_EQ(copy.GetChannelMask(), kPosition | kNormal);
    // 12 bytes of position plus 4 of the packed normal; both stay in the first stream of the split
    // layout.
    EXPECT_EQ(copy.GetStreamStride(0), 16u);
    EXPECT_EQ(Decode(At(copy, VertexChannel::kPosition, 1), VertexFormat::kFloat, 2), 2.0);
    // The normal's z of 1 becomes 127, and the fourth component that the source lacks is filled
    // with 0.
    EXPECT_EQ(Bytes(At(copy, VertexChannel::kNormal, 1), 4), (std::vector<uint8_t>{0, 0, 127, 0}));

    VertexData channels;
    ASSERT_TRUE(channels.CopyChannels(3, source, kNormal | kUV0 | kColor));
    // Colour was asked for but the source has none, so it is dropped from the mask instead of
    // being made up. The stride is then 12 + 8 = 20.
    EXPECT_EQ(channels.GetChannelMask(), kNormal | kUV0);
    EXPECT_EQ(channels.GetStreamStride(0), 20u);
    EXPECT_EQ(Decode(At(channels, VertexChannel::kNormal, 1), VertexFormat::kFloat, 2), 1.0);
    VertexData whole;
    ASSERT_TRUE(whole.CopyChannels(3, source, kAllVertexChannelsMask));
    // Asking for all channels at once must reproduce the source block byte for byte, as no channel
    // is left out or moved.
    EXPECT_EQ(Bytes(whole.GetData(), whole.GetDataSize()), Bytes(source.GetData(), source.GetDataSize()));

    VertexData assigned;
    // Assignment makes a deep copy: a block of its own with equal bytes. It also takes over the
    // owner tag, unlike the copies above, which are given one.
    assigned = source;
    EXPECT_NE(assigned.GetData(), source.GetData());
    EXPECT_EQ(Bytes(assigned.GetData(), assigned.GetDataSize()),
              Bytes(source.GetData(), source.GetDataSize()));
    EXPECT_EQ(assigned.GetOwnerTag(), 7u);

    // Remembered before the swaps, because the test must show that Swap hands over the block
    // itself and does not copy it.
    const uint8_t* sourceBlock = source.GetData();
    assigned.Swap(copy);
    EXPECT_EQ(assigned.GetOwnerTag(), 9u);
    EXPECT_EQ(copy.GetOwnerTag(), 7u);
    // After the first swap this object holds what was assigned from the source, so its mask
    // includes coordinate 0 again.
    EXPECT_EQ(copy.GetChannelMask(), kPosition | kNormal | kUV0);
    copy.Swap(source);
    EXPECT_EQ(copy.GetData(), sourceBlock);

    VertexData description;
    // Describes ten vertices of two halves, 10 * 4 = 40 bytes, without allocating them. The data
    // size is therefore set while the pointer is null, and a reader must test the pointer.
    description.SetSingleChannel(10, VertexChannel::kTexCoord3, VertexFormat::kFloat16, 2);
    EXPECT_EQ(description.GetChannelMask(), Bit(VertexChannel::kTexCoord3));
    EXPECT_EQ(description.GetChannel(VertexChannel::kTexCoord3).offset, 0u);
    EXPECT_EQ(description.GetChannel(VertexChannel::kTexCoord3).stream, 0u);
    EXPECT_EQ(description.GetStreamStride(0), 4u);
    EXPECT_EQ(description.GetVertexSize(), 4u);
    EXPECT_EQ(description.GetDataSize(), 40u);
    EXPECT_EQ(description.GetData(), nullptr);
}

// Checks the default values of channels over a range of vertices, then swapping bytes by the
// component size of each format.
TEST(VertexDataTest, DefaultsAndByteOrder)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(3, kPosition | kColor | kUV0, 0, kStreamsSingle,
                            Formats().Set(VertexChannel::kTexCoord0, VertexFormat::kFloat16, 2).table));
    // The position sits at offset 0 of a single stream, so writing one stride from there covers
    // the whole vertex: 12 + 4 + 4 = 20 bytes.
    for (uint32_t v = 0; v < 3; ++v)
        std::memset(At(data, VertexChannel::kPosition, v), 0x11, data.GetStreamStride(0));
    // The range runs past the three vertices and must be cut to them. Vertex 0 lies before it and
    // keeps its bytes, colours become white, coordinates become zero, and the position is not in
    // the mask.
    FillDefaultVertexValues(1, 5, kColor | kUV0, data);
    EXPECT_EQ(Bytes(At(data, VertexChannel::kColor, 0), 4), std::vector<uint8_t>(4, 0x11));
    EXPECT_EQ(Bytes(At(data, VertexChannel::kColor, 2), 4), std::vector<uint8_t>(4, 0xFF));
    EXPECT_EQ(Bytes(At(data, VertexChannel::kTexCoord0, 1), 4), std::vector<uint8_t>(4, 0x00));
    EXPECT_EQ(Bytes(At(data, VertexChannel::kPosition, 1), 12), std::vector<uint8_t>(12, 0x11));

    // Still used after SwapEndianness, which works in place, so the address remains good.
    uint8_t* p = At(data, VertexChannel::kPosition, 2);
    const uint8_t position[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::memcpy(p, position, 12);
    const uint8_t uv[4] = {1, 2, 3, 4};
    std::memcpy(At(data, VertexChannel::kTexCoord0, 2), uv, 4);
    std::memcpy(At(data, VertexChannel::kColor, 2), uv, 4);
    // Floats reverse in groups of four bytes, halves in pairs, and colours are single bytes with
    // nothing to swap.
    data.SwapEndianness();
    EXPECT_EQ(Bytes(p, 12), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9}));
    EXPECT_EQ(Bytes(At(data, VertexChannel::kTexCoord0, 2), 4), (std::vector<uint8_t>{2, 1, 4, 3}));
    EXPECT_EQ(Bytes(At(data, VertexChannel::kColor, 2), 4), (std::vector<uint8_t>{1, 2, 3, 4}))
        << "bytes stay";
}

// Covers the helpers that compute one stream's layout without a block. They return the stride and
// differ in where a format comes from and in what becomes of channels that are not placed.
TEST(VertexDataTest, StreamZeroTablesAndOffsets)
{
    // Entries start with recognisable junk, so an entry that was cleared can be told from one that
    // was left alone.
    ChannelInfo channels[kVertexChannelCount];
    for (ChannelInfo& c : channels)
        c = ChannelInfo{3, 99, VertexFormat::kSInt8, 1};
    // Position, colour, coordinate 0; the normal and coordinate 1 alias the last placed channel.
    const uint32_t stride = BuildVertexChannelsInfo(channels, kPosition | kColor | kUV0,
                                                    kNormal | Bit(VertexChannel::kTexCoord1));
    // Position 12, colour 4 and coordinate 0 with 8 make 24; the two aliased channels add nothing.
    EXPECT_EQ(stride, 24u);
    EXPECT_EQ(channels[0].offset, 0u);
    EXPECT_EQ(channels[3].offset, 12u);
    EXPECT_EQ(channels[3].format, VertexFormat::kColor);
    EXPECT_EQ(channels[4].offset, 16u);
    EXPECT_EQ(channels[1].offset, 0u) << "a copy of the position";
    EXPECT_EQ(channels[1].Dimension(), 3u);
    EXPECT_EQ(channels[5].offset, 16u) << "a copy of coordinate 0";
    // The tangent is in neither mask but lies below the highest bit in use, so its entry is
    // cleared and does not keep the junk.
    EXPECT_EQ(channels[2].Dimension(), 0u);
    EXPECT_EQ(channels[6].offset, 99u) << "past the highest bit: untouched";

    ChannelInfo aliasFirst[kVertexChannelCount];
    for (ChannelInfo& c : aliasFirst)
        c = ChannelInfo{3, 99, VertexFormat::kSInt8, 1};
    // The alias comes before the first placed channel here, so there is nothing to copy and its
    // entry becomes all zero, which reads as absent.
    EXPECT_EQ(BuildVertexChannelsInfo(aliasFirst, kNormal, kPosition), 12u);
    EXPECT_EQ(aliasFirst[0].Dimension(), 0u) << "all zero before anything is placed";
    EXPECT_EQ(aliasFirst[0].offset, 0u);

    // The normal takes its 4-byte format from the table and the position takes the default 12
    // bytes, giving a stride of 16 with the normal at 12.
    const Formats formats = Formats().Set(VertexChannel::kNormal, VertexFormat::kSNorm8, 4);
    ChannelInfo withDefaults[kVertexChannelCount];
    EXPECT_EQ(
        BuildVertexChannelsInfoWithDefaults(withDefaults, formats.table, kNormal, kPosition | kNormal, 0),
        16u);
    EXPECT_EQ(withDefaults[1].format, VertexFormat::kSNorm8);
    EXPECT_EQ(withDefaults[1].offset, 12u);
    const Formats custom = Formats().Set(VertexChannel::kPosition, VertexFormat::kFloat16, 4);
    // 24 is the default 12 bytes of position plus 12 of normal; the four halves in the table would
    // have given 8 + 12 = 20.
    EXPECT_EQ(BuildVertexChannelsInfoWithDefaults(withDefaults, custom.table, kNormal, kPosition, 0), 24u)
        << "the position takes the default format, not the table's";

    uint32_t offsets[kVertexChannelCount] = {};
    // Position 12, tangent 16 and indices 16 add up to 44, with the tangent at 12 and the indices
    // at 28. The array of offsets is optional, as the null below shows.
    EXPECT_EQ(ComputeChannelOffsets(kPosition | kTangent | kIndices, kDefaultChannelFormats, &offsets), 44u);
    EXPECT_EQ(offsets[2], 12u);
    EXPECT_EQ(offsets[13], 28u);
    EXPECT_EQ(ComputeChannelOffsets(kColor, kDefaultChannelFormats, nullptr), 4u);
}

// Feeds a made-up support table to GetDeviceVertexFormats and checks which replacement it picks
// for formats that the device cannot read.
TEST(VertexDataTest, DeviceFormatsOnATableWithoutHalfPairs)
{
    VertexFormatSupport support;
    auto dims = [](std::initializer_list<int> d)
    {
        uint32_t mask = 0;
        // Dimension d is bit d - 1, so the list 1, 3, 4 becomes binary 1101, or 13.
        for (int i : d)
            mask |= 1u << (i - 1);
        return mask;
    };
    support.dimensionMasks[size_t(VertexFormat::kFloat)] = dims({1, 2, 3, 4});
    support.dimensionMasks[size_t(VertexFormat::kFloat16)] = dims({1, 3, 4});
    support.dimensionMasks[size_t(VertexFormat::kColor)] = dims({4});
    support.dimensionMasks[size_t(VertexFormat::kUNorm8)] = dims({4});
    support.dimensionMasks[size_t(VertexFormat::kSNorm8)] = dims({4});
    support.dimensionMasks[size_t(VertexFormat::kUInt16)] = dims({1, 2, 3, 4});
    support.dimensionMasks[size_t(VertexFormat::kSInt32)] = dims({1, 2, 3, 4});

    struct Case
    {
        VertexChannel channel;
        ChannelFormat stored;
        ChannelFormat device;
    };
    // A replacement must be able to hold the stored values. Two halves become three because pairs
    // are missing from the table, UInt8 goes to UInt16, and SInt8 goes on to SInt32 since SInt16
    // is not supported. UInt32 has no wider format and stays although the table lacks it. A normal
    // stored with four components ends with three.
    const Case cases[] = {
        {VertexChannel::kPosition, {VertexFormat::kFloat, 3}, {VertexFormat::kFloat, 3}},
        {VertexChannel::kNormal, {VertexFormat::kUNorm16, 4}, {VertexFormat::kFloat, 3}},
        {VertexChannel::kTangent, {VertexFormat::kSNorm8, 4}, {VertexFormat::kSNorm8, 4}},
        {VertexChannel::kColor, {VertexFormat::kColor, 4}, {VertexFormat::kColor, 4}},
        {VertexChannel::kTexCoord0, {VertexFormat::kFloat16, 2}, {VertexFormat::kFloat16, 3}},
        {VertexChannel::kTexCoord1, {VertexFormat::kSNorm8, 2}, {VertexFormat::kFloat16, 3}},
        {VertexChannel::kTexCoord2, {VertexFormat::kUNorm16, 2}, {VertexFormat::kFloat, 2}},
        {VertexChannel::kTexCoord3, {VertexFormat::kUInt8, 4}, {VertexFormat::kUInt16, 4}},
        {VertexChannel::kTexCoord4, {VertexFormat::kSInt8, 2}, {VertexFormat::kSInt32, 2}},
        {VertexChannel::kTexCoord5, {VertexFormat::kFloat16, 4}, {VertexFormat::kFloat16, 4}},
        {VertexChannel::kTexCoord6, {VertexFormat::kUInt32, 2}, {VertexFormat::kUInt32, 2}},
        {VertexChannel::kTexCoord7, {VertexFormat::kColor, 2}, {VertexFormat::kFloat, 2}},
    };
    Formats formats;
    // The expected mask is derived from the rows themselves: a channel counts as changed if its
    // format or its dimension differs.
    uint32_t mask = 0, expectedChanged = 0;
    for (const Case& c : cases)
    {
        formats.Set(c.channel, c.stored.format, c.stored.dimension);
        mask |= Bit(c.channel);
        if (c.stored.format != c.device.format || c.stored.dimension != c.device.dimension)
            expectedChanged |= Bit(c.channel);
    }
    VertexData data;
    // Computing the tables is enough here, since the choice of device formats needs the layout and
    // no vertex bytes.
    data.BuildLayout(1, mask, 0, kStreamsSingle, formats.table);
    VertexChannelFormats device;
    uint32_t changed = 0;
    GetDeviceVertexFormats(support, data, device, changed);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.channel));
        EXPECT_EQ(device[size_t(c.channel)].format, c.device.format);
        EXPECT_EQ(device[size_t(c.channel)].dimension, c.device.dimension);
    }
    EXPECT_EQ(changed, expectedChanged);

    // Skinned data: positions, normals and tangents go to Float unless the device takes others.
    VertexData skinned;
    // Half floats with three components are supported by the table above, so it is the bone
    // indices that push the position to Float here.
    skinned.BuildLayout(1, kPosition | kTangent | kIndices, 0, kStreamsSingle,
                        Formats().Set(VertexChannel::kPosition, VertexFormat::kFloat16, 3).table);
    GetDeviceVertexFormats(support, skinned, device, changed);
    EXPECT_EQ(device[0].format, VertexFormat::kFloat);
    EXPECT_EQ(device[0].dimension, 3u);
    EXPECT_EQ(device[1].dimension, 0u) << "absent channels stay absent";
    EXPECT_EQ(changed, kPosition) << "UInt32 indices have nowhere wider to go";
    EXPECT_EQ(device[13].format, VertexFormat::kUInt32);
    // With this switch on, the same block keeps its half position and nothing is reported as
    // changed.
    support.nonFloatSkinningInput = true;
    GetDeviceVertexFormats(support, skinned, device, changed);
    EXPECT_EQ(device[0].format, VertexFormat::kFloat16);
    EXPECT_EQ(changed, 0u);
}

// Covers both ways to step through a channel: by channel number with an untyped layout, and by a
// begin and end pair that also checks format and dimension.
TEST(VertexDataTest, ChannelIterators)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(3, kPosition | kUV0, 0, kStreamsSplit, kDefaultChannelFormats));
    for (uint32_t v = 0; v < 3; ++v)
        Encode(At(data, VertexChannel::kTexCoord0, v), VertexFormat::kFloat, 1, v + 0.5);
    auto it = VertexChannelIteratorAt<float>(data.GetStreams(), data.GetChannels(), data.GetData(), 4, 1);
    ASSERT_TRUE(it.IsValid());
    // Three positions of 12 bytes end at 36, so the second stream starts at 48; vertex 1 lies one
    // stride of 8 further.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(it.pointer), data.GetData() + 48 + 8);
    EXPECT_EQ(it.step, 8u);
    // -1 is out of range and 5 is a channel that the block lacks. Both must give a null pointer
    // with a step of 1.
    for (int c : {-1, 5})
    {
        auto none =
            VertexChannelIteratorAt<float>(data.GetStreams(), data.GetChannels(), data.GetData(), c, 0);
        EXPECT_EQ(none.pointer, nullptr);
        EXPECT_EQ(none.step, 1u);
    }
    EXPECT_EQ((VertexChannelIteratorAt<float>(data.GetStreams(), data.GetChannels(), nullptr, 0, 0).pointer),
              nullptr);

    float sum = 0.0f;
    int count = 0;
    // The values 0.5, 1.5 and 2.5 sit in the second component and add up to 4.5, which proves that
    // the step crosses a whole element.
    auto end = VertexChannelEnd<float>(data, VertexChannel::kTexCoord0, VertexFormat::kFloat, 2);
    for (auto i = VertexChannelBegin<float>(data, VertexChannel::kTexCoord0, VertexFormat::kFloat, 2);
         !(i == end); ++i, ++count)
        sum += (&*i)[1];
    EXPECT_EQ(count, 3);
    EXPECT_EQ(sum, 4.5f);
    // The request must match the stored channel exactly; asking for three components or for halves
    // gives an invalid iterator, not a view of wrong data.
    EXPECT_FALSE(
        (VertexChannelBegin<float>(data, VertexChannel::kTexCoord0, VertexFormat::kFloat, 3).IsValid()));
    EXPECT_FALSE(
        (VertexChannelBegin<float>(data, VertexChannel::kTexCoord0, VertexFormat::kFloat16, 2).IsValid()));
}

// The stored form by hand: count, channel records, data bytes.
dynamic_array<uint8_t> StoredVertexData(uint32_t vertexCount,
                                        const std::vector<std::vector<uint8_t>>& channels, uint32_t dataSize)
{
    // Integers are written low byte first. The data bytes count up from 0, so a reader can
    // recognise the last one, and the end is filled up to a multiple of four.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    auto put32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    put32(vertexCount);
    put32(uint32_t(channels.size()));
    for (const std::vector<uint8_t>& c : channels)
        for (uint8_t b : c)
            bytes.push_back(b);
    put32(dataSize);
    for (uint32_t i = 0; i < dataSize; ++i)
        bytes.push_back(uint8_t(i));
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}

// Reading succeeds even when the table makes no sense. The verdict lies in IsConsistent, and an
// inconsistent block must refuse to hand out channel pointers.
TEST(VertexDataTest, StoredTablesAreCheckedOnRead)
{
    const std::vector<uint8_t> position = {0, 0, 0, 3}, normal = {0, 12, 0, 3};
    struct Case
    {
        const char* what;
        uint32_t vertexCount;
        std::vector<std::vector<uint8_t>> channels;
        uint32_t dataSize;
        bool consistent;
        uint32_t mask;
    };
    // Two records more than there are channels; the last two carry nonsense that would fail the
    // checks if it were looked at.
    std::vector<std::vector<uint8_t>> sixteen(16, std::vector<uint8_t>{0, 0, 0, 0});
    sixteen[0] = position;
    sixteen[1] = normal;
    sixteen[14] = {0, 200, 1, 4};
    sixteen[15] = {9, 9, 99, 7};
    // Position and normal give a stride of 24, so two vertices need exactly 48 bytes; both 40 and
    // 64 are refused. An offset of 16 plus 12 bytes ends at 28, past the stride. The dimension 5
    // comes with 64 bytes, 2 * (12 + 20), so the size fits and the dimension itself has to be
    // rejected. 0x13 counts as 3, since the high bits are masked off.
    const Case cases[] = {
        {"two records, the rest absent", 2, {position, normal}, 48, true, kPosition | kNormal},
        {"sixteen records, the last two ignored", 2, sixteen, 48, true, kPosition | kNormal},
        {"data shorter than its streams", 2, {position, normal}, 40, false, kPosition | kNormal},
        {"data longer than its streams", 2, {position, normal}, 64, false, kPosition | kNormal},
        {"an offset past the stride", 2, {position, {0, 16, 0, 3}}, 48, false, kPosition | kNormal},
        {"an unknown format", 2, {position, {0, 12, 13, 3}}, 48, false, kPosition | kNormal},
        {"a dimension above 4", 2, {position, {0, 12, 0, 5}}, 64, false, kPosition | kNormal},
        {"a stream past 3", 2, {position, {4, 0, 0, 3}}, 48, false, kPosition | kNormal},
        {"high dimension bits are not a dimension",
         2,
         {position, {0, 12, 0, 0x13}},
         48,
         true,
         kPosition | kNormal},
        {"a count without channels", 9, {}, 0, false, 0},
        {"two streams at 16-byte offsets",
         3,
         {position, {}, {}, {}, {1, 0, 0, 2}},
         72,
         true,
         kPosition | kUV0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint8_t>> channels = c.channels;
        for (std::vector<uint8_t>& record : channels)
            record.resize(4); // an empty record is an absent channel
        VertexData read;
        ASSERT_TRUE(ReadValueFromMemory(read, StoredVertexData(c.vertexCount, channels, c.dataSize)));
        EXPECT_EQ(read.IsConsistent(), c.consistent);
        EXPECT_EQ(read.GetChannelMask(), c.mask);
        // The size is reported as it was stored, even if it does not fit the layout, so it must
        // not be used before the consistency check.
        EXPECT_EQ(read.GetDataSize(), c.dataSize);
        uint32_t stride = 0;
        if (!c.consistent)
            EXPECT_EQ(read.GetChannelPointer(VertexChannel::kPosition, stride), nullptr);
        else if (c.mask != 0)
        {
            // The data counts up from 0, so the last byte being the size minus one shows that the
            // bytes arrived complete and in place.
            EXPECT_EQ(read.GetData()[read.GetDataSize() - 1], uint8_t(c.dataSize - 1));
        }
    }
}

// Writes a block with two streams and reads it back; stream offsets are not stored, so the reader
// has to derive them again.
TEST(VertexDataTest, StoredFormRoundTrips)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(3, kPosition | kColor | kUV0, 0, kStreamsSplit, kDefaultChannelFormats));
    for (uint32_t i = 0; i < data.GetDataSize(); ++i)
        data.GetData()[i] = uint8_t(i * 7);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(data, bytes));
    // Count, 14 records, byte count, the bytes.
    EXPECT_EQ(bytes.size(), 4u + 4u + 14u * 4u + 4u + data.GetDataSize());
    VertexData read;
    ASSERT_TRUE(ReadValueFromMemory(read, bytes));
    EXPECT_TRUE(read.IsConsistent());
    EXPECT_TRUE(VertexChannelsEqual(read.GetChannels(), data.GetChannels()));
    EXPECT_EQ(read.GetStreamOffset(1), data.GetStreamOffset(1));
    EXPECT_EQ(Bytes(read.GetData(), read.GetDataSize()), Bytes(data.GetData(), data.GetDataSize()));
}

// Tables are ordered from the last channel down: one changed field in entry 13 outweighs any
// difference in entry 0.
TEST(VertexDataTest, ChannelTablesCompareAsWords)
{
    ChannelInfo a[kVertexChannelCount] = {}, b[kVertexChannelCount] = {};
    EXPECT_TRUE(VertexChannelsEqual(a, b));
    EXPECT_FALSE(VertexChannelsLess(a, b));
    b[0].dimension = 3;
    EXPECT_TRUE(VertexChannelsDiffer(a, b));
    EXPECT_TRUE(VertexChannelsLess(a, b));
    a[13].offset = 1; // the last channel decides first
    EXPECT_TRUE(VertexChannelsLess(b, a));
    EXPECT_FALSE(VertexChannelsLess(a, b));
}
// Version-1 vertex data: six channels in the order position, normal, colour, coordinates 0 and 1,
// tangent, stored either as records or as a mask of those six slots.
struct LegacyVertexData
{
    uint32_t vertexCount = 0;
    uint32_t slotMask = 0;
    // Decides whether the records are part of the stored shape. It must not change between writing
    // the bytes and building the type tree, or the two would disagree.
    bool withRecords = false;
    dynamic_array<StoredChannelInfo> records{kMemTempAlloc};
    dynamic_array<uint8_t> bytes{kMemTempAlloc};

    // Carries the type name of the current class, so the tree built from this object looks like an
    // older form of the same type.
    static const char* GetTypeString() { return "VertexData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Puts version 1 into the type tree, which is how the reader can tell that the channel
        // slots have the old order.
        transfer.SetVersion(1);
        transfer.Transfer(slotMask, "m_CurrentChannels");
        transfer.Transfer(vertexCount, "m_VertexCount");
        if (withRecords)
        {
            transfer.Transfer(records, "m_Channels");
            transfer.Align();
        }
        uint32_t size = uint32_t(bytes.size());
        transfer.TransferTypeless(&size, "m_DataSize");
        transfer.TransferTypelessData(size, bytes.data());
    }
};

// Reads the same old bytes once with a slot mask and once with records, and expects the same block
// in today's channel order from both.
TEST(VertexDataTest, VersionOneTablesAreRenumbered)
{
    // Two vertices in the old slot order: position 0, normal 12, colour 24, coordinate 0 at 28 and the
    // tangent last at 36; stride 52.
    constexpr uint32_t kOldStride = 52;
    dynamic_array<uint8_t> oldBytes(kMemTempAlloc);
    oldBytes.resize(2 * kOldStride);
    for (uint32_t v = 0; v < 2; ++v)
    {
        // One old vertex: floats 0 to 5 for position and normal, four colour bytes at 24, two
        // floats at 28 and four at 36, ending at 52. The value v * 100 plus a number tells vertex
        // and component apart after the move.
        uint8_t* at = oldBytes.data() + v * kOldStride;
        for (uint32_t c = 0; c < 6; ++c)
            Encode(at, VertexFormat::kFloat, c, v * 100.0 + c); // position and normal
        for (uint32_t c = 0; c < 4; ++c)
            at[24 + c] = uint8_t(v * 16 + c);
        for (uint32_t c = 0; c < 2; ++c)
            Encode(at + 28, VertexFormat::kFloat, c, v * 100.0 + 10 + c);
        for (uint32_t c = 0; c < 4; ++c)
            Encode(at + 36, VertexFormat::kFloat, c, v * 100.0 + 20 + c);
    }
    struct Case
    {
        const char* what;
        bool withRecords;
    };
    const Case cases[] = {{"a slot mask", false}, {"six records, colour of dimension 1", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LegacyVertexData stored;
        stored.vertexCount = 2;
        // Binary 101111: slot 4, the second coordinate, is missing, so the tangent in slot 5
        // follows the first coordinate directly.
        stored.slotMask = 0x2F; // slots 0, 1, 2, 3 and 5
        stored.withRecords = c.withRecords;
        stored.bytes = oldBytes;
        if (c.withRecords)
        {
            stored.slotMask = 0;
            // The old colour record says dimension 1 for four bytes. The check for a dimension of
            // 4 below makes sure that the reader corrects it.
            const StoredChannelInfo records[6] = {{0, 0, 0, 3},  {0, 12, 0, 3}, {0, 24, 2, 1},
                                                  {0, 28, 0, 2}, {0, 0, 0, 0},  {0, 36, 0, 4}};
            stored.records.assign(records, records + 6);
        }
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteValueToMemory(stored, bytes));
        TypeTree tree;
        // The reader is driven by this tree and not by the current class, so it must be built from
        // the same object that wrote the bytes.
        BuildTypeTreeOf(stored, "Base", tree, 0);
        MemoryCacheReader backend(bytes);
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), &backend, 0, static_cast<int64_t>(bytes.size()), 0, kMemTempAlloc);
        VertexData read;
        reader.Transfer(read, "Base");

        ASSERT_TRUE(read.IsConsistent());
        EXPECT_EQ(read.GetChannelMask(), kPosition | kNormal | kTangent | kColor | kUV0);
        // Laid out again: the tangent follows the normal.
        EXPECT_EQ(read.GetChannel(VertexChannel::kTangent).offset, 24u);
        EXPECT_EQ(read.GetChannel(VertexChannel::kColor).offset, 40u);
        EXPECT_EQ(read.GetChannel(VertexChannel::kColor).Dimension(), 4u);
        EXPECT_EQ(read.GetChannel(VertexChannel::kTexCoord0).offset, 44u);
        EXPECT_EQ(read.GetStreamStride(0), kOldStride);
        for (uint32_t v = 0; v < 2; ++v)
        {
            SCOPED_TRACE(v);
            EXPECT_EQ(Decode(At(read, VertexChannel::kPosition, v), VertexFormat::kFloat, 2), v * 100.0 + 2);
            EXPECT_EQ(Decode(At(read, VertexChannel::kNormal, v), VertexFormat::kFloat, 0), v * 100.0 + 3);
            EXPECT_EQ(Decode(At(read, VertexChannel::kTangent, v), VertexFormat::kFloat, 3), v * 100.0 + 23);
            EXPECT_EQ(Decode(At(read, VertexChannel::kTexCoord0, v), VertexFormat::kFloat, 1),
                      v * 100.0 + 11);
            EXPECT_EQ(Bytes(At(read, VertexChannel::kColor, v), 4),
                      (std::vector<uint8_t>{uint8_t(v * 16), uint8_t(v * 16 + 1), uint8_t(v * 16 + 2),
                                            uint8_t(v * 16 + 3)}));
        }
    }
}
// Changes a few bytes of the stored table and counts 3000 times. A read may fail, give an
// inconsistent block without pointers, or give a consistent one, which must then withstand the
// operations that touch its bytes.
TEST(VertexDataTest, DamagedStoredBytesReadAsConsistentOrNotAtAll)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(5, kPosition | kNormal | kColor | kUV0 | kWeights | kIndices, 0, kStreamsSingle,
                            Formats().Set(VertexChannel::kNormal, VertexFormat::kSNorm8, 4).table));
    for (uint32_t i = 0; i < data.GetDataSize(); ++i)
        data.GetData()[i] = uint8_t(i * 13);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(data, bytes));
    // A fixed seed makes a failing pass repeatable by its number. The shift drops the low bits,
    // which repeat quickly in a generator of this kind.
    uint32_t state = 777;
    auto next = [&state]
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const uint8_t values[] = {0x00, 0xFF, 0x7F, 0x80, 0x05, 0x01, 0x10, 0x0C};
    size_t consistent = 0, refused = 0;
    for (int pass = 0; pass < 3000; ++pass)
    {
        dynamic_array<uint8_t> damaged(kMemTempAlloc);
        damaged.assign(bytes.begin(), bytes.end());
        // One to three writes, which may hit the same byte or store the value already there. The
        // range of 68 is 4 for the count, 4 for the number of records, 14 * 4 for the records and
        // 4 for the data size.
        const uint32_t changes = 1 + next() % 3;
        // The table and the counts: the first 68 bytes.
        for (uint32_t c = 0; c < changes; ++c)
            damaged[next() % 68] = values[next() % 8];
        LogCapture capture;
        VertexData read;
        if (!ReadValueFromMemory(read, damaged))
            continue;
        if (!read.IsConsistent())
        {
            ++refused;
            // Required by the call but not looked at; the null pointers are what count for a
            // refused block.
            uint32_t stride = 0;
            for (size_t c = 0; c < kVertexChannelCount; ++c)
                ASSERT_EQ(read.GetChannelPointer(VertexChannel(c), stride), nullptr) << pass;
            continue;
        }
        // From here on the layout counts as usable whatever the damage was, so the operations run
        // without further checks on the input.
        ++consistent;
        // Everything a consistent layout allows stays inside the block (the sanitizer checks).
        read.SwapEndianness();
        FillDefaultVertexValues(0, read.GetVertexCount(), kAllVertexChannelsMask, read);
        VertexData copy;
        ASSERT_TRUE(
            copy.CopyWithLayout(0, read, read.GetChannelMask(), kStreamsSplit, kDefaultChannelFormats))
            << pass;
        // Works on a copy, so the resize starts from a block of its own with the damaged layout
        // and has to bring it into a new one.
        VertexData resized(read);
        ASSERT_TRUE(resized.Resize(read.GetVertexCount() + 1, kPosition, 0)) << pass;
        ASSERT_TRUE(resized.IsConsistent()) << pass;
    }
    // Both outcomes must have occurred; otherwise the loop could pass without having entered one
    // of its branches.
    EXPECT_GT(consistent, 0u);
    EXPECT_GT(refused, 0u);
}
// Writes each child as name, type and the lowest flag bit, with a space after it. The expected
// strings therefore end in a space, and the order of the children is checked too.
std::string ChildList(const TypeTreeIterator& node)
{
    std::string names;
    for (TypeTreeIterator it = node.FirstChild(); !it.IsNull(); it = it.Next())
        names += std::string(it.Name()) + ":" + it.Type() + ":" +
                 std::to_string(it.GetNode().m_MetaFlag & 0x1u) + " ";
    return names;
}

// Pins the shape of the serialized type: names, types, order, version and flags. A change here
// means that stored data no longer has the form the other tests describe.
TEST(VertexDataTest, TypeTreeLayout)
{
    VertexData data;
    TypeTree tree;
    BuildTypeTreeOf(data, "Base", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "VertexData");
    EXPECT_EQ(root.GetNode().m_Version, 2);
    // The three fields are hidden (flag 1); the channel record's bytes set none of their own and take
    // their parent's.
    EXPECT_EQ(ChildList(root), "m_VertexCount:unsigned int:1 m_Channels:vector:1 m_DataSize:TypelessData:1 ");
    // A vector's elements lie two levels down, under "Array" and then "data", and the record's own
    // fields are children of that node.
    TypeTreeIterator element = root.FindChild("m_Channels").FindChild("Array").FindChild("data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "ChannelInfo");
    EXPECT_EQ(ChildList(element), "stream:UInt8:1 offset:UInt8:1 format:UInt8:1 dimension:UInt8:1 ");
}
} // namespace
