/*
 * Supplies vertex channels that a shader requests and the geometry lacks. One path builds the
 * declaration, another appends the buffers; they share no state and agree because both walk the
 * channels in ascending order and take the stream from SubstituteFor. Both therefore need the same
 * requested mask and float-normal choice, an available mask matching the source's channels, and a
 * firstFreeStream equal to the stream count before appending.
 */
#include "Runtime/Graphics/Mesh/MeshSubstituteStreams.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

namespace
{
constexpr uint8_t kFormatFloat = uint8_t(VertexFormat::kFloat);
constexpr uint8_t kFormatColor = uint8_t(VertexFormat::kColor);
constexpr int kSubstituteStreamCount = 2;
// The default vertex buffer kind behind each substitute stream.
constexpr int kSubstituteKinds[kSubstituteStreamCount] = {0, 1};
// Declarations of sprite-style geometry go through the device's cache for sprite, canvas and dynamic
// geometry drawing.
constexpr int kSpriteDeclarationCache = 2;

bool IsPresent(const VertexChannelsInfo& info, size_t channel)
{
    // The low three bits of the fourth byte decide presence; higher bits are ignored.
    return (info.channels[channel][3] & 7u) != 0;
}

// Which substitute stream a missing channel reads from, and how.
struct Substitute
{
    int stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension;
};

Substitute SubstituteFor(size_t channel, bool separateFloatNormals)
{
    switch (VertexChannel(channel))
    {
        case VertexChannel::kNormal:
            return separateFloatNormals ? Substitute{1, 0, kFormatFloat, 3}
                                        : Substitute{0, 0, kFormatColor, 4};
        case VertexChannel::kTangent:
            return separateFloatNormals ? Substitute{1, 12, kFormatFloat, 4}
                                        : Substitute{0, 4, kFormatColor, 4};
        case VertexChannel::kColor:
            return Substitute{0, 8, kFormatColor, 4};
        default:
            return Substitute{0, 12, kFormatColor, 4};
    }
}
} // namespace

VertexChannelsInfo BuildSubstitutedChannels(const VertexChannelsInfo& source, uint32_t requested,
                                            int firstFreeStream, bool separateFloatNormals)
{
    VertexChannelsInfo out;
    // -1 means not numbered yet. With firstFreeStream 1, separate float normals, and normal and
    // colour missing, the normal comes first and puts substitute 1 on stream 1; colour then puts
    // substitute 0 on stream 2.
    int assigned[kSubstituteStreamCount] = {-1, -1};
    int nextStream = firstFreeStream < 0 ? 0 : firstFreeStream;
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        if ((requested & (1u << i)) == 0)
            continue;
        if (IsPresent(source, i))
        {
            // A present channel keeps its own stream number, and nothing here checks for clashes,
            // so firstFreeStream must lie above the streams the source uses.
            std::memcpy(out.channels[i], source.channels[i], 4);
            continue;
        }
        const Substitute substitute = SubstituteFor(i, separateFloatNormals);
        // Held by reference so that later channels of the same substitute reuse the number. A
        // number past the limit is kept too, which skips those channels as well.
        int& stream = assigned[substitute.stream];
        if (stream < 0)
            stream = nextStream++;
        if (stream >= kMaxVertexStreams)
            continue; // no stream left to read it from
        out.channels[i][0] = uint8_t(stream);
        out.channels[i][1] = substitute.offset;
        out.channels[i][2] = substitute.format;
        out.channels[i][3] = substitute.dimension;
    }
    return out;
}

VertexDeclaration* GetSubstitutedVertexDeclaration(GfxDevice& device, const VertexChannelsInfo& source,
                                                   uint32_t requested, int firstFreeStream,
                                                   bool separateFloatNormals)
{
    return device.GetCachedVertexDeclaration(
        BuildSubstitutedChannels(source, requested, firstFreeStream, separateFloatNormals),
        kSpriteDeclarationCache);
}

void AddSubstituteStreams(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount, uint32_t requested,
                          uint32_t available, bool separateFloatNormals)
{
    // A negative count would make the append below write before the array.
    if (buffers.streamCount < 0 || buffers.streamCount > kMaxVertexStreams)
        return;
    const uint32_t missing = requested & ~available;
    bool added[kSubstituteStreamCount] = {false, false};
    for (size_t i = 0; i < kVertexChannelCount && buffers.streamCount < kMaxVertexStreams; ++i)
    {
        if ((missing & (1u << i)) == 0)
            continue;
        const int substitute = SubstituteFor(i, separateFloatNormals).stream;
        // Several missing channels can read one buffer: tangent and colour without separate float
        // normals append it once.
        if (added[substitute])
            continue;
        added[substitute] = true;
        buffers.streams[buffers.streamCount++] =
            device.GetDefaultVertexBuffer(kSubstituteKinds[substitute], vertexCount);
    }
}

uint32_t GetSubstituteClass(uint32_t requested, uint32_t available)
{
    constexpr uint32_t kNormalTangentColor = 0xEu;
    constexpr uint32_t kTexCoords = 0xFF0u;
    const uint32_t missing = requested & ~available;
    const bool unaliased =
        (available & VertexChannelBit(VertexChannel::kTexCoord0)) == 0 && (missing & kTexCoords) != 0;
    // The mask reaches only 8, so 16 cannot collide with it. Requested 0x1B with available 0x1
    // gives 0xA | 16 = 26.
    return (missing & kNormalTangentColor) | (unaliased ? 16u : 0u);
}
