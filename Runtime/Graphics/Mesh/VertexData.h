#pragma once
// VertexData: the vertices of a mesh (or of sprite geometry, or a skinned-mesh buffer) in one block of
// up to four interleaved streams, described by a table of 14 channels (stream, byte offset, format,
// dimension) and four StreamInfo records.
//
// Layout rules: inside a stream the channels lie in channel order, packed without padding, so a
// stream's stride is the sum of its channels' sizes (never padded). The streams follow one another
// in the block, stream 0 first, each starting at a multiple of 16 bytes and stride x vertex count
// bytes long; the end of the last one is the data size. The block is allocated with 16 spare bytes
// past the data size (never counted in it), 32-byte aligned and zero-filled, so vector loads may read
// past the last vertex.
//
// Stored form ("VertexData", version 2): "m_VertexCount" (unsigned int), "m_Channels" (vector of
// "ChannelInfo": "stream", "offset", "format", "dimension", one byte each, 14 of them) and "m_DataSize"
// (typeless bytes). Streams are derived from the stored channels, never stored. Stored data is not
// trusted: IsConsistent tells whether the table and the block agree (formats and dimensions in range,
// every channel inside its stream's stride, the block as long as its streams), and owners that read
// stored meshes check it before using the vertices. Version 1 (type-checked reads only) had six
// channels in another order, or only a channel mask; it is renumbered on read.
//
// Threads: plain data, one thread at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/VertexLayout.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Utilities/DynamicArray.h"

struct GraphicsCaps;

inline constexpr int kMaxVertexStreams = 4;
inline constexpr uint32_t kAllVertexChannelsMask = (1u << kVertexChannelCount) - 1u;
// Spare bytes past the data size, and the block's alignment.
inline constexpr size_t kVertexDataPadding = 16;
inline constexpr size_t kVertexDataAlignment = 32;
// Streams start at multiples of this many bytes inside the block.
inline constexpr uint32_t kVertexStreamAlignment = 16;

inline constexpr uint32_t VertexChannelBit(VertexChannel channel)
{
    return 1u << uint32_t(channel);
}

struct StreamInfo
{
    uint32_t channelMask = 0; // the channels stored in this stream
    uint32_t offset = 0;      // byte offset of the stream's first vertex in the block
    uint8_t stride = 0;       // bytes per vertex in this stream
};

// Which channels go to which stream: a channel goes to the first stream whose mask holds it.
struct VertexStreamsLayout
{
    uint32_t channelMasks[kMaxVertexStreams] = {};
};
// Everything in stream 0.
inline constexpr VertexStreamsLayout kStreamsSingle = {{kAllVertexChannelsMask, 0, 0, 0}};
// Position, normal and tangent in stream 0; colour and the eight coordinates in stream 1; blend weights
// and indices in none.
inline constexpr VertexStreamsLayout kStreamsSplit = {{0x7u, 0xFF8u, 0, 0}};

using VertexChannelFormats = ChannelFormat[kVertexChannelCount];

class VertexData
{
public:
    explicit VertexData(MemLabelId label = kMemVertexData, uint32_t ownerTag = 0);
    // Copies allocate their own block; a copy whose block cannot be allocated is left empty.
    VertexData(const VertexData& other);
    VertexData& operator=(const VertexData& other);
    ~VertexData();

    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetChannelMask() const { return m_Layout.channelMask; }
    bool HasChannel(VertexChannel channel) const
    {
        return (m_Layout.channelMask & VertexChannelBit(channel)) != 0;
    }
    const VertexLayoutInfo& GetLayout() const { return m_Layout; }
    const ChannelInfo (&GetChannels() const)[kVertexChannelCount] { return m_Layout.channels; }
    const ChannelInfo& GetChannel(VertexChannel channel) const { return m_Layout.channels[size_t(channel)]; }
    const StreamInfo (&GetStreams() const)[kMaxVertexStreams] { return m_Streams; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    // Stride of a stream (0 when no channel uses it) and where its vertices start in the block.
    uint32_t GetStreamStride(int stream) const;
    size_t GetStreamOffset(int stream) const;
    bool IsStreamUsed(int stream) const { return GetStreamStride(stream) != 0; }
    // Sum of the sizes of all present channels.
    uint32_t GetVertexSize() const { return m_VertexSize; }
    // The packed single-stream layout (see IsStandardVertexLayout); true when empty.
    bool IsStandardLayout() const { return m_StandardLayout; }
    uint32_t GetOwnerTag() const { return m_OwnerTag; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    size_t GetDataSize() const { return m_DataSize; }

    // The layout alone (the data is not touched): the vertex count, then the channels
    // add | (current & ~remove), each in the first stream of `streams` holding it (logged and dropped
    // when none does), with its format from `formats` when added and its own otherwise (a kept channel
    // whose stored format or dimension is out of range takes the default one). Then UpdateStreams.
    void BuildLayout(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                     const VertexStreamsLayout& streams, const VertexChannelFormats& formats);
    // Streams, vertex size, channel mask, data size and the standard-layout flag from the channel table.
    void UpdateStreams();

    // Changes the vertex count and layout keeping the values of the vertices and channels that remain
    // (converted when a channel's format changed); the rest is zero. Reallocates in place when only
    // the count changes. False (logged, the data left null) when the block cannot be allocated.
    bool Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                const VertexStreamsLayout& streams, const VertexChannelFormats& formats);
    // Everything in stream 0, added channels in their default format.
    bool Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels)
    {
        return Resize(vertexCount, addChannels, removeChannels, kStreamsSingle, kDefaultChannelFormats);
    }
    // Replaces this with the source's vertices in the given layout (channels converted from the
    // source). False when the block cannot be allocated.
    bool CopyWithLayout(uint32_t ownerTag, const VertexData& source, uint32_t channelMask,
                        const VertexStreamsLayout& streams, const VertexChannelFormats& formats);
    // Replaces this with the mask's channels of the source in the source's own formats and streams.
    bool CopyChannels(uint32_t ownerTag, const VertexData& source, uint32_t channelMask);
    // A description of a caller's plain array: one channel in stream 0 at offset 0; stride = size of
    // the channel; no data is allocated (an existing block is freed).
    void SetSingleChannel(uint32_t vertexCount, VertexChannel channel, VertexFormat format,
                          uint32_t dimension);
    // Exchanges everything, the block and the owner tag included.
    void Swap(VertexData& other);
    // Reverses the bytes of every Float and Float16 component (data written with the other byte order).
    void SwapEndianness();
    // Frees the block and clears the pointer (the layout stays).
    void Deallocate();
    // Back to the empty state (no channels, no vertices, no block).
    void Clear();

    // Write access to a channel: its first element and the distance between elements; null (stride
    // 0) when the channel is absent or the data does not hold it.
    uint8_t* GetChannelPointer(VertexChannel channel, uint32_t& stride);
    const uint8_t* GetChannelPointer(VertexChannel channel, uint32_t& stride) const;
    // The same, but only when the channel holds at least minDimension components of format: what
    // code that reads or writes the elements as that type asks for (stored layouts may differ).
    uint8_t* GetChannelPointer(VertexChannel channel, VertexFormat format, uint32_t minDimension,
                               uint32_t& stride);
    const uint8_t* GetChannelPointer(VertexChannel channel, VertexFormat format, uint32_t minDimension,
                                     uint32_t& stride) const;

    // The layout and the block agree: every present channel has a known format, a dimension of 1 to
    // 4, a stream below kMaxVertexStreams and lies inside its stream's stride; the mask names exactly
    // the present channels; there is a channel when there are vertices; the data size is exactly the
    // streams' total and the block is allocated when it is not empty.
    bool IsConsistent() const { return m_Consistent; }

    static const char* GetTypeString() { return "VertexData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool Allocate(size_t dataSize);
    bool ComputeConsistent() const;
    // Reads the stored channel table: the first 14 records (missing ones absent), the streams derived.
    void ApplyStoredChannels(const struct StoredChannelInfo* channels, size_t count, bool legacy,
                             bool missing, uint32_t legacyMask);
    bool AllocateForRead(uint32_t dataSize);
    void FinishLegacyRead();

    MemLabelId m_Label;
    VertexLayoutInfo m_Layout;
    StreamInfo m_Streams[kMaxVertexStreams];
    uint32_t m_VertexSize = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_DataSize = 0;
    // The streams' total as derived from the table; a read keeps the stored data size beside it.
    uint64_t m_StreamsSize = 0;
    bool m_StandardLayout = true;
    bool m_Consistent = true;
    uint32_t m_OwnerTag = 0;
    uint8_t* m_Data = nullptr;
};

inline uint32_t VertexData::GetStreamStride(int stream) const
{
    return stream >= 0 && stream < kMaxVertexStreams ? m_Streams[stream].stride : 0u;
}

inline size_t VertexData::GetStreamOffset(int stream) const
{
    return stream >= 0 && stream < kMaxVertexStreams ? m_Streams[stream].offset : 0u;
}

// The accessors below are inline: per-vertex writers (sprite coordinates, tiled meshes) look their
// channels up once per mesh, and a call per look-up cost more than the writes of a small mesh.
inline const uint8_t* VertexData::GetChannelPointer(VertexChannel channel, uint32_t& stride) const
{
    stride = 0;
    const ChannelInfo& info = m_Layout.channels[size_t(channel)];
    if (!HasChannel(channel) || !info.IsValid() || m_VertexCount == 0 || m_Data == nullptr || !IsConsistent())
        return nullptr;
    stride = m_Streams[info.stream].stride;
    return m_Data + m_Streams[info.stream].offset + info.offset;
}

inline uint8_t* VertexData::GetChannelPointer(VertexChannel channel, uint32_t& stride)
{
    return const_cast<uint8_t*>(static_cast<const VertexData&>(*this).GetChannelPointer(channel, stride));
}

inline const uint8_t* VertexData::GetChannelPointer(VertexChannel channel, VertexFormat format,
                                                    uint32_t minDimension, uint32_t& stride) const
{
    const ChannelInfo& info = m_Layout.channels[size_t(channel)];
    const uint8_t* pointer = GetChannelPointer(channel, stride);
    if (pointer == nullptr || info.format != format || info.Dimension() < minDimension)
    {
        stride = 0;
        return nullptr;
    }
    return pointer;
}

inline uint8_t* VertexData::GetChannelPointer(VertexChannel channel, VertexFormat format,
                                              uint32_t minDimension, uint32_t& stride)
{
    return const_cast<uint8_t*>(
        static_cast<const VertexData&>(*this).GetChannelPointer(channel, format, minDimension, stride));
}

// The 14 (format, dimension) pairs of a layout, and its four stream masks.
void GetChannelFormats(const VertexData& data, VertexChannelFormats& out);
VertexStreamsLayout GetStreamChannelMasks(const VertexData& data);

// Converts every channel of the mask for vertices 0 .. vertexCount-1 from the source layout into the
// destination layout. Same formats copy the bytes (extra destination bytes 0); different formats
// convert min(dimensions) components and pad the rest (component 3 of a position is 1). Unsupported
// pairs are logged and leave that destination channel as it was. Blend indices also convert between
// the integer formats and Float or Float16 (as exact numbers; a float is rounded to the nearest
// integer and clamped to the format's range, NaN giving 0). After blend weights are written as
// UNorm8, each vertex's weights are nudged to sum to 255 when rounding left them 1 per weight off.
void ConvertVertexChannels(uint32_t vertexCount, uint32_t channelMask,
                           const StreamInfo (&sourceStreams)[kMaxVertexStreams],
                           const ChannelInfo (&sourceChannels)[kVertexChannelCount],
                           const uint8_t* sourceData,
                           const StreamInfo (&destinationStreams)[kMaxVertexStreams],
                           const ChannelInfo (&destinationChannels)[kVertexChannelCount],
                           uint8_t* destinationData);
// Whether ConvertVertexChannels converts from one format into the other in any channel.
bool IsVertexFormatConversionSupported(VertexFormat source, VertexFormat destination);

// Sets every byte of the mask's channels of vertices [firstVertex, firstVertex + count) to 0xFF for the
// colour and to 0 for every other channel. Vertices past the data's count are not touched.
void FillDefaultVertexValues(uint32_t firstVertex, uint32_t count, uint32_t channelMask, VertexData& data);

// A stream-0 layout: the mask's channels in channel order at running offsets with their formats from
// the table; a channel of the alias mask that is not in the mask copies the last one placed (all zero
// before any). Only channels up to the highest bit of the two masks are touched. Returns the stride.
uint32_t BuildVertexChannelsInfo(ChannelInfo (&out)[kVertexChannelCount], const VertexChannelFormats& formats,
                                 uint32_t channelMask, uint32_t aliasMask);
uint32_t BuildVertexChannelsInfo(ChannelInfo (&out)[kVertexChannelCount], uint32_t channelMask,
                                 uint32_t aliasMask);
// The same for channelMask | defaultMask: channels of channelMask take the given formats, the others
// the defaults.
uint32_t BuildVertexChannelsInfoWithDefaults(ChannelInfo (&out)[kVertexChannelCount],
                                             const VertexChannelFormats& formats, uint32_t channelMask,
                                             uint32_t defaultMask, uint32_t aliasMask);
// Packed offsets of the mask's channels in channel order (offsets may be null); returns the stride.
uint32_t ComputeChannelOffsets(uint32_t channelMask, const VertexChannelFormats& formats,
                               uint32_t (*offsets)[kVertexChannelCount]);

// What a device accepts per vertex format: bit d-1 of a format's mask for d components; and whether
// skinning may read positions, normals and tangents in formats other than Float.
struct VertexFormatSupport
{
    uint32_t dimensionMasks[kVertexFormatCount] = {};
    bool nonFloatSkinningInput = false;
};
// The capabilities' masks, read with atomic loads (other threads may read caps while they are filled).
VertexFormatSupport GetVertexFormatSupport(const GraphicsCaps& caps);
// The formats a device draws the data in: each present non-Float channel the device does not take
// is widened (one more component, else a wider or float format) until it does. changedMask gets the
// channels whose format or dimension changed.
void GetDeviceVertexFormats(const VertexFormatSupport& support, const VertexData& data,
                            VertexChannelFormats& out, uint32_t& changedMask);

// A channel's elements as (pointer, step): pointer = data + stream offset + vertex x stride + channel
// offset, step = the stream's stride. Absent channels, channel -1 or no data give (null, 1).
template <class T>
struct VertexChannelIterator
{
    T* pointer = nullptr;
    size_t step = 1;

    bool IsValid() const { return pointer != nullptr; }
    T& operator*() const { return *pointer; }
    VertexChannelIterator& operator++()
    {
        pointer = reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(pointer) + step);
        return *this;
    }
    bool operator==(const VertexChannelIterator& other) const { return pointer == other.pointer; }
};

template <class T>
VertexChannelIterator<T> VertexChannelIteratorAt(const StreamInfo (&streams)[kMaxVertexStreams],
                                                 const ChannelInfo (&channels)[kVertexChannelCount],
                                                 void* data, int channel, uint32_t vertex)
{
    VertexChannelIterator<T> it;
    if (data == nullptr || channel < 0 || channel >= int(kVertexChannelCount) ||
        !channels[channel].IsValid() || channels[channel].stream >= kMaxVertexStreams)
        return it;
    const ChannelInfo& info = channels[channel];
    const StreamInfo& stream = streams[info.stream];
    it.pointer = reinterpret_cast<T*>(static_cast<uint8_t*>(data) + stream.offset +
                                      size_t(vertex) * stream.stride + info.offset);
    it.step = stream.stride;
    return it;
}

// The iterator at vertex 0 (begin) or at the vertex count (end) when the channel is stored in exactly
// that format with at least that dimension in consistent data; (null, 1) otherwise.
template <class T>
VertexChannelIterator<T> VertexChannelBegin(const VertexData& data, VertexChannel channel,
                                            VertexFormat format, uint32_t minDimension, uint32_t vertex = 0)
{
    uint32_t stride = 0;
    const uint8_t* at = data.GetChannelPointer(channel, format, minDimension, stride);
    VertexChannelIterator<T> it;
    if (at == nullptr)
        return it;
    it.pointer = reinterpret_cast<T*>(const_cast<uint8_t*>(at) + size_t(vertex) * stride);
    it.step = stride;
    return it;
}

template <class T>
VertexChannelIterator<T> VertexChannelEnd(const VertexData& data, VertexChannel channel, VertexFormat format,
                                          uint32_t minDimension)
{
    return VertexChannelBegin<T>(data, channel, format, minDimension, data.GetVertexCount());
}

// The stored form of one channel descriptor.
struct StoredChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;

    static const char* GetTypeString() { return "ChannelInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(stream, "stream");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(format, "format");
        transfer.Transfer(dimension, "dimension");
    }
};

template <class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    // The three fields are hidden from inspectors.
    constexpr TransferMetaFlags kHidden = TransferMetaFlags(1);
    transfer.SetVersion(2);
    transfer.Transfer(m_VertexCount, "m_VertexCount", kHidden);
    dynamic_array<StoredChannelInfo> channels(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        channels.resize(kVertexChannelCount);
        for (size_t i = 0; i < kVertexChannelCount; ++i)
        {
            const ChannelInfo& info = m_Layout.channels[i];
            channels[i] = StoredChannelInfo{info.stream, info.offset, uint8_t(info.format),
                                            uint8_t(info.dimension & 15u)};
        }
    }
    // Reading: a marker no writer stores tells a missing field from a stored one.
    constexpr StoredChannelInfo kMissing{0xFF, 0xFF, 0xFF, 0xFF};
    if constexpr (TransferFunction::IsReading())
        channels.push_back(kMissing);
    transfer.Transfer(channels, "m_Channels", kHidden);
    transfer.Align();
    bool legacy = false;
    if constexpr (TransferFunction::IsReading())
    {
        const bool missing = channels.size() == 1 && channels[0].stream == 0xFF &&
                             channels[0].offset == 0xFF && channels[0].format == 0xFF &&
                             channels[0].dimension == 0xFF;
        if (missing)
            channels.clear();
        legacy = transfer.IsVersionSmallerOrEqual(1);
        uint32_t legacyMask = 0;
        if (legacy && missing)
            transfer.Transfer(legacyMask, "m_CurrentChannels");
        ApplyStoredChannels(channels.data(), channels.size(), legacy, missing, legacyMask);
    }
    uint32_t size = m_DataSize;
    transfer.TransferTypeless(&size, "m_DataSize", kHidden);
    // A block that cannot be had leaves the data null (inconsistent) and the bytes skipped.
    if constexpr (TransferFunction::IsReading())
        AllocateForRead(size);
    transfer.TransferTypelessData(size, m_Data);
    if constexpr (TransferFunction::IsReading())
    {
        if (legacy)
            FinishLegacyRead();
        m_Consistent = ComputeConsistent();
    }
}
