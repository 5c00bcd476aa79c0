#pragma once
// The least of a mesh's vertex layout: the 14 channels (position, normal, tangent, colour, eight
// texture coordinates, blend weights and blend indices), each with its stream, byte offset, format and
// dimension (the low 3 bits; 0 means the channel is absent), and the mask of channels present.
// Threads: any (plain data).

#include <cstddef>
#include <cstdint>

enum class VertexChannel : uint8_t
{
    kPosition = 0,
    kNormal,
    kTangent,
    kColor,
    kTexCoord0,
    kTexCoord1,
    kTexCoord2,
    kTexCoord3,
    kTexCoord4,
    kTexCoord5,
    kTexCoord6,
    kTexCoord7,
    kBlendWeight,
    kBlendIndices,
};
inline constexpr size_t kVertexChannelCount = 14;

// Component formats (one byte in stored layouts) and their byte sizes.
enum class VertexFormat : uint8_t
{
    kFloat = 0,
    kFloat16,
    kColor, // unsigned normalized byte, the colour format
    kUNorm8,
    kSNorm8,
    kUNorm16,
    kSNorm16,
    kUInt8,
    kSInt8,
    kUInt16,
    kSInt16,
    kUInt32,
    kSInt32,
};
inline constexpr size_t kVertexFormatCount = 13;
// Bytes of one component, by format code.
inline constexpr uint8_t kVertexFormatSize[kVertexFormatCount] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
// Bytes of one component; 0 for an unknown format.
uint32_t VertexFormatSize(VertexFormat format);

struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    VertexFormat format = VertexFormat::kFloat;
    uint8_t dimension = 0; // low 3 bits: component count, 0 when absent

    bool IsValid() const { return (dimension & 7) != 0; }
    uint32_t Dimension() const { return dimension & 7u; }
    // Sets the low 3 bits, keeping the others.
    void SetDimension(uint32_t value) { dimension = uint8_t((dimension & ~7u) | (value & 7u)); }
    // Bytes of the channel in one vertex.
    uint32_t Size() const { return VertexFormatSize(format) * Dimension(); }
};
static_assert(sizeof(ChannelInfo) == 4);

// A channel's format and dimension, as layouts are built from.
struct ChannelFormat
{
    VertexFormat format = VertexFormat::kFloat;
    uint8_t dimension = 0;
};
// Position, normal, tangent Float x3, x3, x4; colour Color x4; the eight coordinates Float x2; blend
// weights Float x4; blend indices UInt32 x4.
extern const ChannelFormat kDefaultChannelFormats[kVertexChannelCount];

struct VertexLayoutInfo
{
    ChannelInfo channels[kVertexChannelCount];
    uint32_t channelMask = 0; // bit i: channel i present
};

// Position, normal and tangent (when present) are 32-bit float of 3, 3 and 4 components in stream 0,
// packed from offset 0 in that order; the channels 3 to 11 present within the mask follow one another
// in stream 0 without gaps (the first may start anywhere), and their total size is a multiple of 4.
// Channels 12 and 13 are not examined.
bool IsPackedDefaultVertexLayout(const VertexLayoutInfo& layout);
// The same test under the name the vertex data's standard-layout flag is kept by.
inline bool IsStandardVertexLayout(const VertexLayoutInfo& layout)
{
    return IsPackedDefaultVertexLayout(layout);
}

// Layout tables compared as 14 unsigned 32-bit words: equal word by word, ordered from channel 13
// down to channel 0 (what vertex-declaration caches key on).
bool VertexChannelsEqual(const ChannelInfo (&a)[kVertexChannelCount],
                         const ChannelInfo (&b)[kVertexChannelCount]);
inline bool VertexChannelsDiffer(const ChannelInfo (&a)[kVertexChannelCount],
                                 const ChannelInfo (&b)[kVertexChannelCount])
{
    return !VertexChannelsEqual(a, b);
}
bool VertexChannelsLess(const ChannelInfo (&a)[kVertexChannelCount],
                        const ChannelInfo (&b)[kVertexChannelCount]);
