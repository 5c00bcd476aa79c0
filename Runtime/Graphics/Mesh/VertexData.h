#pragma once
// VertexData: the vertices of a mesh as one byte block of up to four streams, described by a
// VertexLayoutInfo (each channel's stream, byte offset, format and dimension). A stream's stride is
// the end of its last channel rounded up to 4 bytes; the streams follow one another in the block,
// stream 0 first, each stride x vertex count bytes long. Resize lays every channel out in stream 0,
// in channel order, with the default format of each channel it adds.
//
// Stored form ("VertexData"): "m_VertexCount" (unsigned int), "m_Channels" (vector of "ChannelInfo":
// "stream", "offset", "format", "dimension", one byte each, one per channel) and "m_DataSize"
// (typeless bytes). Reading takes the stored values as they are; IsConsistent tells whether they
// describe the block, and owners that read stored meshes check it before using the vertices.
//
// Threads: plain data, one thread at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/VertexLayout.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int kMaxVertexStreams = 4;

inline constexpr uint32_t VertexChannelBit(VertexChannel channel)
{
    return 1u << uint32_t(channel);
}

class VertexData
{
public:
    explicit VertexData(MemLabelId label = kMemVertexData);

    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetChannelMask() const { return m_Layout.channelMask; }
    bool HasChannel(VertexChannel channel) const
    {
        return (m_Layout.channelMask & VertexChannelBit(channel)) != 0;
    }
    const VertexLayoutInfo& GetLayout() const { return m_Layout; }
    const ChannelInfo& GetChannel(VertexChannel channel) const { return m_Layout.channels[size_t(channel)]; }
    // Stride of a stream (0 when no channel uses it) and where its vertices start in the block.
    uint32_t GetStreamStride(int stream) const;
    size_t GetStreamOffset(int stream) const;
    bool IsStreamUsed(int stream) const { return GetStreamStride(stream) != 0; }

    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetDataSize() const { return m_Data.size(); }

    // Sets the vertex count and the channel set ((current | add) & ~remove). The added channels take
    // their default format (position float x3, coordinates float x2, blend weights float x4, blend
    // indices int32 x4, ...); other kept channels keep a valid format. Values of the vertices that
    // remain are kept where a channel's format did not change; everything else is zero. False (logged,
    // unchanged) when the block cannot be allocated.
    bool Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels);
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
    // 4, a stream below kMaxVertexStreams, the mask names exactly the present channels, there is a
    // channel when there are vertices, and the block is exactly the streams' total size.
    bool IsConsistent() const;

    static const char* GetTypeString() { return "VertexData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    uint32_t ComputeStreamStride(int stream) const;
    bool ComputeConsistent() const;
    // Strides and consistency follow the layout, the count and the block size, which change only in
    // Resize, Clear and a read: each of them refreshes these.
    void UpdateLayoutCache();

    uint32_t m_Strides[kMaxVertexStreams] = {};
    bool m_Consistent = true;

    VertexLayoutInfo m_Layout;
    uint32_t m_VertexCount = 0;
    dynamic_array<uint8_t> m_Data;
};

// The accessors below are inline: per-vertex writers (sprite coordinates, tiled meshes) look their
// channels up once per mesh, and a call per look-up cost more than the writes of a small mesh.
inline uint32_t VertexData::GetStreamStride(int stream) const
{
    return stream >= 0 && stream < kMaxVertexStreams ? m_Strides[stream] : 0u;
}

inline size_t VertexData::GetStreamOffset(int stream) const
{
    size_t offset = 0;
    for (int s = 0; s < stream && s < kMaxVertexStreams; ++s)
        offset += size_t(GetStreamStride(s)) * m_VertexCount;
    return offset;
}

inline bool VertexData::IsConsistent() const
{
    return m_Consistent;
}

inline const uint8_t* VertexData::GetChannelPointer(VertexChannel channel, uint32_t& stride) const
{
    stride = 0;
    const ChannelInfo& info = m_Layout.channels[size_t(channel)];
    if (!HasChannel(channel) || !info.IsValid() || m_VertexCount == 0 || !IsConsistent())
        return nullptr;
    stride = GetStreamStride(info.stream);
    return m_Data.data() + GetStreamOffset(info.stream) + info.offset;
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
    transfer.Transfer(m_VertexCount, "m_VertexCount");
    dynamic_array<StoredChannelInfo> channels(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        channels.resize(kVertexChannelCount);
        for (size_t i = 0; i < kVertexChannelCount; ++i)
        {
            const ChannelInfo& info = m_Layout.channels[i];
            channels[i] = StoredChannelInfo{info.stream, info.offset, uint8_t(info.format), info.dimension};
        }
    }
    transfer.Transfer(channels, "m_Channels");
    if constexpr (TransferFunction::IsReading())
    {
        m_Layout = VertexLayoutInfo();
        for (size_t i = 0; i < channels.size() && i < kVertexChannelCount; ++i)
        {
            ChannelInfo& info = m_Layout.channels[i];
            info.stream = channels[i].stream;
            info.offset = channels[i].offset;
            info.format = VertexFormat(channels[i].format);
            info.dimension = channels[i].dimension;
            if (info.IsValid())
                m_Layout.channelMask |= 1u << i;
        }
        // More stored channels than this layout has cannot be described: leave the block empty so the
        // data reads as inconsistent.
        if (channels.size() > kVertexChannelCount)
            m_Layout.channelMask |= 1u << kVertexChannelCount;
    }
    uint32_t size = uint32_t(m_Data.size());
    transfer.TransferTypeless(&size, "m_DataSize");
    if constexpr (TransferFunction::IsReading())
    {
        if (!m_Data.resize_uninitialized(size))
        {
            m_Data.clear();
            size = 0;
        }
    }
    transfer.TransferTypelessData(size, m_Data.data());
    if constexpr (TransferFunction::IsReading())
        UpdateLayoutCache();
}
