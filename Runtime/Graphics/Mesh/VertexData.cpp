#include "Runtime/Graphics/Mesh/VertexData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
struct DefaultChannelFormat
{
    VertexFormat format;
    uint8_t dimension;
};

// Position, normal, tangent, colour, eight texture coordinates, blend weights, blend indices.
constexpr DefaultChannelFormat kDefaultFormats[kVertexChannelCount] = {
    {VertexFormat::kFloat, 3},  {VertexFormat::kFloat, 3},  {VertexFormat::kFloat, 4},
    {VertexFormat::kUNorm8, 4}, {VertexFormat::kFloat, 2},  {VertexFormat::kFloat, 2},
    {VertexFormat::kFloat, 2},  {VertexFormat::kFloat, 2},  {VertexFormat::kFloat, 2},
    {VertexFormat::kFloat, 2},  {VertexFormat::kFloat, 2},  {VertexFormat::kFloat, 2},
    {VertexFormat::kFloat, 4},  {VertexFormat::kSInt32, 4},
};

uint32_t ChannelSize(const ChannelInfo& info)
{
    return VertexFormatSize(info.format) * info.Dimension();
}

uint32_t RoundUp4(uint32_t value)
{
    return (value + 3u) & ~3u;
}
} // namespace

VertexData::VertexData(MemLabelId label) : m_Data(label) {}

void VertexData::UpdateLayoutCache()
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        m_Strides[s] = ComputeStreamStride(s);
    m_Consistent = ComputeConsistent();
}

uint32_t VertexData::ComputeStreamStride(int stream) const
{
    uint32_t end = 0;
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& info = m_Layout.channels[i];
        if (info.IsValid() && info.stream == stream)
            end = std::max(end, uint32_t(info.offset) + ChannelSize(info));
    }
    return RoundUp4(end);
}

bool VertexData::ComputeConsistent() const
{
    uint32_t present = 0;
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& info = m_Layout.channels[i];
        if (!info.IsValid())
            continue;
        if (VertexFormatSize(info.format) == 0 || info.dimension > 4 || info.stream >= kMaxVertexStreams)
            return false;
        present |= 1u << i;
    }
    // Vertices without a channel would let a stored count size later allocations unchecked.
    if (present == 0 && m_VertexCount != 0)
        return false;
    uint64_t total = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        total += uint64_t(m_Strides[s]) * m_VertexCount;
    return present == m_Layout.channelMask && total == m_Data.size();
}

void VertexData::Clear()
{
    m_Layout = VertexLayoutInfo();
    m_VertexCount = 0;
    m_Data.clear();
    UpdateLayoutCache();
}

bool VertexData::Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels)
{
    const uint32_t allChannels = (1u << kVertexChannelCount) - 1u;
    const uint32_t mask = ((m_Layout.channelMask | addChannels) & ~removeChannels) & allChannels;
    VertexLayoutInfo layout;
    uint32_t offset = 0;
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        if ((mask & (1u << i)) == 0)
            continue;
        ChannelInfo info;
        const ChannelInfo& old = m_Layout.channels[i];
        const bool keepFormat = (addChannels & (1u << i)) == 0 && (m_Layout.channelMask & (1u << i)) != 0 &&
                                old.IsValid() && VertexFormatSize(old.format) != 0 && old.dimension <= 4;
        if (keepFormat)
        {
            info.format = m_Layout.channels[i].format;
            info.dimension = uint8_t(m_Layout.channels[i].Dimension());
        }
        else
        {
            info.format = kDefaultFormats[i].format;
            info.dimension = kDefaultFormats[i].dimension;
        }
        info.stream = 0;
        info.offset = uint8_t(offset);
        offset += ChannelSize(info);
        layout.channels[i] = info;
    }
    layout.channelMask = mask;
    const uint32_t stride = RoundUp4(offset);
    const uint64_t bytes = uint64_t(stride) * vertexCount;
    if (IsConsistent() && std::memcmp(&layout, &m_Layout, sizeof(layout)) == 0)
    {
        // The same single-stream layout: the kept vertices stay where they are, new ones are zero.
        const size_t oldSize = m_Data.size();
        if (bytes > SIZE_MAX || !m_Data.resize_uninitialized(size_t(bytes)))
        {
            ErrorString("VertexData: cannot allocate the vertices");
            return false;
        }
        if (m_Data.size() > oldSize)
            std::memset(m_Data.data() + oldSize, 0, m_Data.size() - oldSize);
        m_VertexCount = vertexCount;
        UpdateLayoutCache();
        return true;
    }
    dynamic_array<uint8_t> data(m_Data.get_memory_label());
    if (bytes > SIZE_MAX || !data.resize_uninitialized(size_t(bytes)))
    {
        ErrorString("VertexData: cannot allocate the vertices");
        return false;
    }
    if (!data.empty())
        std::memset(data.data(), 0, data.size());
    const bool oldConsistent = IsConsistent();
    const uint32_t keep = std::min(vertexCount, m_VertexCount);
    for (size_t i = 0; oldConsistent && i < kVertexChannelCount; ++i)
    {
        if ((mask & m_Layout.channelMask & (1u << i)) == 0 ||
            layout.channels[i].format != m_Layout.channels[i].format ||
            layout.channels[i].Dimension() != m_Layout.channels[i].Dimension())
            continue;
        uint32_t oldStride = 0;
        const uint8_t* source = GetChannelPointer(VertexChannel(i), oldStride);
        if (source == nullptr)
            continue;
        const uint32_t size = ChannelSize(layout.channels[i]);
        uint8_t* target = data.data() + layout.channels[i].offset;
        for (uint32_t v = 0; v < keep; ++v)
            std::memcpy(target + size_t(v) * stride, source + size_t(v) * oldStride, size);
    }
    m_Layout = layout;
    m_VertexCount = vertexCount;
    m_Data.swap(data);
    UpdateLayoutCache();
    return true;
}

