/*
 * Holds the default channel formats and the checks on vertex layouts: component sizes, equality
 * and ordering of channel tables, and the test for the packed default layout. The comparisons
 * treat a channel as its raw four bytes, while the layout test reads its fields.
 */
#include "Runtime/GfxDevice/Formats/VertexLayout.h"

#include <cstring>

const ChannelFormat kDefaultChannelFormats[kVertexChannelCount] = {
    {VertexFormat::kFloat, 3}, {VertexFormat::kFloat, 3},  {VertexFormat::kFloat, 4},
    {VertexFormat::kColor, 4}, {VertexFormat::kFloat, 2},  {VertexFormat::kFloat, 2},
    {VertexFormat::kFloat, 2}, {VertexFormat::kFloat, 2},  {VertexFormat::kFloat, 2},
    {VertexFormat::kFloat, 2}, {VertexFormat::kFloat, 2},  {VertexFormat::kFloat, 2},
    {VertexFormat::kFloat, 4}, {VertexFormat::kUInt32, 4},
};

uint32_t VertexFormatSize(VertexFormat format)
{
    return size_t(format) < kVertexFormatCount ? kVertexFormatSize[size_t(format)] : 0u;
}

namespace
{
// Copying the bytes avoids an aliasing or alignment problem. All four bytes count, including the
// upper bits of dimension.
uint32_t ChannelWord(const ChannelInfo& channel)
{
    uint32_t word;
    std::memcpy(&word, &channel, sizeof(word));
    return word;
}
} // namespace

bool VertexChannelsEqual(const ChannelInfo (&a)[kVertexChannelCount],
                         const ChannelInfo (&b)[kVertexChannelCount])
{
    // ChannelInfo is four single-byte fields with no padding, so a byte comparison is exact and
    // agrees with VertexChannelsLess.
    return std::memcmp(a, b, sizeof(a)) == 0;
}

bool VertexChannelsLess(const ChannelInfo (&a)[kVertexChannelCount],
                        const ChannelInfo (&b)[kVertexChannelCount])
{
    for (size_t i = kVertexChannelCount; i-- > 0;)
    {
        const uint32_t x = ChannelWord(a[i]), y = ChannelWord(b[i]);
        if (x != y)
            return x < y;
    }
    return false;
}

bool IsPackedDefaultVertexLayout(const VertexLayoutInfo& layout)
{
    constexpr uint32_t kLeadingDimensions[3] = {3, 3, 4};
    uint32_t offset = 0;
    for (size_t i = 0; i < 3; ++i)
    {
        const ChannelInfo& channel = layout.channels[i];
        // An absent channel takes no space: without a normal, the tangent must start at offset 12.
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
    // Stops beyond the highest mask bit; an empty mask skips the loop and leaves groupSize 0,
    // which passes.
    for (uint32_t i = 3, bit = 8; i <= 11 && bit <= mask; ++i, bit <<= 1)
    {
        const ChannelInfo& channel = layout.channels[i];
        if (!channel.IsValid())
            continue;
        // The first channel found sets the start. A four-byte colour at offset 40 makes end 44,
        // where the next channel must begin.
        if (channel.stream != 0 || (!first && channel.offset != end))
            return false;
        const uint32_t size = channel.Dimension() * VertexFormatSize(channel.format);
        end = channel.offset + size;
        groupSize += size;
        first = false;
    }
    return groupSize % 4 == 0;
}
