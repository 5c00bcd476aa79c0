/*
 * Checks how a mesh that lacks some requested vertex channels is given them from the device's
 * default streams: which stream and offset a missing channel reads, which default streams get
 * bound, and how a set of missing channels is classed. The sprite layout stands in for the source
 * mesh wherever one is needed. Appending streams and numbering channels are separate calls that
 * have to agree on the stream indices, so one test gives both the same arguments and compares the
 * results. MeshRecordingDevice logs the stream and declaration requests that the tests then read
 * back.
 */
#include "Runtime/Graphics/Mesh/MeshSubstituteStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"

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
constexpr uint32_t kUV1 = Bit(VertexChannel::kTexCoord1);
constexpr uint8_t kF = uint8_t(VertexFormat::kFloat);
constexpr uint8_t kC = uint8_t(VertexFormat::kColor);

struct Entry
{
    VertexChannel channel;
    uint8_t stream, offset, format, dimension;
};

// Each entry lands in the slot of its own channel, so the order of the list does not matter. The
// four bytes are stream, offset, format and dimension, the same order in which Describe prints
// them.
VertexChannelsInfo Channels(std::initializer_list<Entry> entries)
{
    VertexChannelsInfo info;
    for (const Entry& e : entries)
    {
        uint8_t* c = info.channels[size_t(e.channel)];
        c[0] = e.stream;
        c[1] = e.offset;
        c[2] = e.format;
        c[3] = e.dimension;
    }
    return info;
}

// Turns a layout into text so that a failed comparison shows the channels. Position in stream 0 at
// offset 0 as three floats prints as channel number, colon, then 0/0/ followed by the format
// number and x3.
std::string Describe(const VertexChannelsInfo& info)
{
    std::string out;
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        // The low three bits of the fourth byte hold the dimension, and zero there means the
        // channel is absent. Such a channel is left out of the text, whatever its other bytes
        // hold.
        if ((info.channels[i][3] & 7) == 0)
            continue;
        out += std::to_string(i) + ":" + std::to_string(info.channels[i][0]) + "/" +
               std::to_string(info.channels[i][1]) + "/" + std::to_string(info.channels[i][2]) + "x" +
               std::to_string(info.channels[i][3]) + " ";
    }
    return out;
}

// Sprite-style geometry: position and colour in stream 0, texture coordinate 0 in stream 1.
const VertexChannelsInfo kSprite = Channels({{VertexChannel::kPosition, 0, 0, kF, 3},
                                             {VertexChannel::kColor, 0, 12, kC, 4},
                                             {VertexChannel::kTexCoord0, 1, 0, kF, 2}});

// The source is kSprite throughout, so normals, tangents and texture coordinate 1 are the missing
// channels. A source channel that is not requested, such as the colour in the second case, does
// not appear in the result.
TEST(MeshSubstituteStreams, MissingChannelsReadFromTheSubstituteStreams)
{
    struct Case
    {
        const char* what;
        uint32_t requested;
        int firstFree;
        bool separate;
        VertexChannelsInfo expected;
    };
    // In the shared byte stream the normal sits at offset 0, the tangent at 4 and texture
    // coordinate 1 at 12. With separate set, a float normal of 12 bytes and a float tangent at
    // offset 12 take the first free stream and the byte stream moves to the next one. With
    // firstFree 3 the float normal uses stream 3, so texture coordinate 1 would need stream 4 and
    // is dropped.
    const Case cases[] = {
        {"nothing missing", kPosition | kColor | kUV0, 2, false,
         Channels({{VertexChannel::kPosition, 0, 0, kF, 3},
                   {VertexChannel::kColor, 0, 12, kC, 4},
                   {VertexChannel::kTexCoord0, 1, 0, kF, 2}})},
        {"one substitute stream", kPosition | kNormal | kTangent | kUV0 | kUV1, 2, false,
         Channels({{VertexChannel::kPosition, 0, 0, kF, 3},
                   {VertexChannel::kNormal, 2, 0, kC, 4},
                   {VertexChannel::kTangent, 2, 4, kC, 4},
                   {VertexChannel::kTexCoord0, 1, 0, kF, 2},
                   {VertexChannel::kTexCoord1, 2, 12, kC, 4}})},
        {"separate float normals", kPosition | kNormal | kTangent | kUV1, 2, true,
         Channels({{VertexChannel::kPosition, 0, 0, kF, 3},
                   {VertexChannel::kNormal, 2, 0, kF, 3},
                   {VertexChannel::kTangent, 2, 12, kF, 4},
                   {VertexChannel::kTexCoord1, 3, 12, kC, 4}})},
        {"float normals alone", kNormal, 1, true, Channels({{VertexChannel::kNormal, 1, 0, kF, 3}})},
        {"no fifth stream", kNormal | kUV1, 3, true, Channels({{VertexChannel::kNormal, 3, 0, kF, 3}})},
        {"no stream at all", kNormal | kPosition, 4, false,
         Channels({{VertexChannel::kPosition, 0, 0, kF, 3}})},
    };
    for (const Case& c : cases)
    {
        const VertexChannelsInfo built =
            BuildSubstitutedChannels(kSprite, c.requested, c.firstFree, c.separate);
        EXPECT_EQ(Describe(built), Describe(c.expected)) << c.what;
        // The text skips absent channels, so whole layouts are compared as well.
        EXPECT_TRUE(built == c.expected) << c.what;
    }
}

TEST(MeshSubstituteStreams, TheStreamsAppendedMatchTheChannelsNumbering)
{
    struct Case
    {
        const char* what;
        int boundBefore;
        uint32_t requested;
        bool separate;
        std::vector<std::pair<int, uint32_t>> expectedRequests; // (kind, vertex count)
    };
    // Has to name the same channels as kSprite, because the append call sees this mask while the
    // numbering call sees the layout itself.
    const uint32_t available = kPosition | kColor | kUV0;
    // Kind 0 is the stream of colour bytes and kind 1 the one of float normals. The float stream
    // is requested first, so with three streams bound it takes the last place and the byte stream
    // is not requested.
    const Case cases[] = {
        {"nothing missing", 2, kPosition | kUV0, false, {}},
        {"colour bytes only", 2, kNormal | kTangent | kUV1, false, {{0, 6}}},
        {"float normals first", 2, kNormal | kUV1, true, {{1, 6}, {0, 6}}},
        {"room for one", 3, kNormal | kUV1, true, {{1, 6}}},
        {"no room", 4, kNormal, false, {}},
    };
    for (const Case& c : cases)
    {
        MeshRecordingDevice device;
        MeshBuffers buffers;
        buffers.streamCount = c.boundBefore;
        AddSubstituteStreams(device, buffers, 6, c.requested, available, c.separate);
        EXPECT_EQ(device.defaultStreamRequests, c.expectedRequests) << c.what;
        // Fatal on a mismatch, because the loops below use the count as the bound for indexing the
        // streams.
        ASSERT_EQ(buffers.streamCount, c.boundBefore + int(c.expectedRequests.size())) << c.what;
        // The streams line up with the indices the declaration gives the substitute channels.
        const VertexChannelsInfo channels =
            BuildSubstitutedChannels(kSprite, c.requested, c.boundBefore, c.separate);
        for (size_t i = 0; i < kVertexChannelCount; ++i)
            if ((channels.channels[i][3] & 7) != 0)
            {
                EXPECT_LT(int(channels.channels[i][0]), buffers.streamCount) << c.what << " channel " << i;
            }
        for (int s = c.boundBefore; s < buffers.streamCount; ++s)
            EXPECT_EQ(buffers.streams[s].buffer, device.defaultStream) << c.what;
    }
}

// The recording device appends an entry on each GetVertexDeclaration call it receives, repeats
// included. A count that stays at one therefore shows that the second lookup was answered before
// reaching that call.
TEST(MeshSubstituteStreams, TheDeclarationIsTheDevicesForTheSubstitutedChannels)
{
    MeshRecordingDevice device;
    const uint32_t requested = kPosition | kNormal | kUV0 | kUV1;
    GetSubstitutedVertexDeclaration(device, kSprite, requested, 2, true);
    ASSERT_EQ(device.declarations.size(), 1u);
    EXPECT_TRUE(device.declarations[0] == BuildSubstitutedChannels(kSprite, requested, 2, true));
    // The same channels again come from the device's cache.
    GetSubstitutedVertexDeclaration(device, kSprite, requested, 2, true);
    EXPECT_EQ(device.declarations.size(), 1u);
}

TEST(MeshSubstituteStreams, SubstituteClasses)
{
    struct Case
    {
        uint32_t requested, available, expected;
    };
    // A missing normal, tangent or colour contributes its own bit, 0xE for the three together.
    // Missing texture coordinates share the value 16, and texture coordinate 1 adds nothing when
    // coordinate 0 is available, as the third case shows.
    const Case cases[] = {
        {kPosition | kUV0, kPosition | kUV0, 0},        {kNormal | kTangent | kColor, kPosition, 0xE},
        {kNormal | kUV1, kPosition | kUV0, kNormal},    {kUV1, kPosition, 16},
        {kColor | kUV0, kPosition | kUV1, kColor | 16}, {kColor | kPosition, kPosition | kColor, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSubstituteClass(c.requested, c.available), c.expected)
            << std::hex << c.requested << " over " << c.available;
}
} // namespace
