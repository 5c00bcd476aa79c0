#include "Runtime/GfxDevice/Formats/VertexLayout.h"

uint32_t VertexFormatSize(VertexFormat format)
{
    switch (format)
    {
        case VertexFormat::kFloat:
        case VertexFormat::kUInt32:
        case VertexFormat::kSInt32:
            return 4;
        case VertexFormat::kFloat16:
        case VertexFormat::kUNorm16:
        case VertexFormat::kSNorm16:
        case VertexFormat::kUInt16:
        case VertexFormat::kSInt16:
            return 2;
        case VertexFormat::kUNorm8:
        case VertexFormat::kSNorm8:
        case VertexFormat::kUInt8:
        case VertexFormat::kSInt8:
            return 1;
    }
    return 0;
}

bool IsPackedDefaultVertexLayout(const VertexLayoutInfo& layout)
{
    constexpr uint32_t kLeadingDimensions[3] = {3, 3, 4};
    uint32_t offset = 0;
    for (size_t i = 0; i < 3; ++i)
    {
        const ChannelInfo& channel = layout.channels[i];
        if (!channel.IsValid())
            continue;
        if (channel.format != VertexFormat::kFloat || channel.Dimension() != kLeadingDimensions[i] ||
            channel.stream != 0 || channel.offset != offset)
            return false;
        offset += channel.Dimension() * 4;
    }

    // Channels 3 to 11 within the mask: bits 8 to 2048.
    const uint32_t mask = layout.channelMask & 0xFF8u;
    uint32_t groupSize = 0;
    bool first = true;
    uint32_t end = 0;
    for (uint32_t i = 3, bit = 8; i <= 11 && bit <= mask; ++i, bit <<= 1)
    {
        const ChannelInfo& channel = layout.channels[i];
        if (!channel.IsValid())
            continue;
        if (channel.stream != 0 || (!first && channel.offset != end))
            return false;
        const uint32_t size = channel.Dimension() * VertexFormatSize(channel.format);
        end = channel.offset + size;
        groupSize += size;
        first = false;
    }
    return groupSize % 4 == 0;
}
