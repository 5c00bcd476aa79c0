/*
 * Owns a block of vertex streams together with the channel table that describes it, and converts
 * vertices between layouts. BuildLayout fills the table and UpdateStreams derives strides, offsets
 * and sizes from it; neither touches the block, so callers allocate or fill it and then refresh
 * m_Consistent through ComputeConsistent. Resize and the layout copies read old vertices only
 * while that flag is set, and use ConvertVertexChannels when the layout changes. Stored tables
 * enter through ApplyStoredChannels, and FinishLegacyRead reorders old data afterwards. The
 * remaining functions build channel tables and choose formats a device accepts.
 */
#include "Runtime/Graphics/Mesh/VertexData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"

namespace
{
// Formats also arrive as raw bytes from stored tables, so values past the enumerators can reach
// this test; lookups indexed by format depend on it.
bool IsKnownFormat(uint8_t format)
{
    return format < kVertexFormatCount;
}

// A channel whose table entry describes something this layout can hold.
bool IsChannelInRange(const ChannelInfo& info)
{
    // The stream indexes arrays of kMaxVertexStreams entries during conversion, and four
    // components are the most the conversion code has room for.
    return IsKnownFormat(uint8_t(info.format)) && info.Dimension() <= 4 && info.stream < kMaxVertexStreams;
}

uint32_t RoundUpToStream(uint64_t value)
{
    // Adding the alignment less one and masking works only for a power of two. With an alignment
    // of 16, 20 would give 35 & ~15 = 32, and 32 would stay 32.
    return uint32_t((value + (kVertexStreamAlignment - 1)) & ~uint64_t(kVertexStreamAlignment - 1));
}

// The block is longer than dataSize by kVertexDataPadding, and the size test keeps that addition
// from wrapping. Failure returns null and leaves the message to the caller. A caller that passes
// cleared = false has to write the whole block itself, padding included, as operator= does.
uint8_t* AllocateBlock(size_t dataSize, MemLabelId label, bool cleared = true)
{
    if (dataSize > SIZE_MAX - kVertexDataPadding)
        return nullptr;
    uint8_t* block =
        static_cast<uint8_t*>(MALLOC_ALIGNED(label, dataSize + kVertexDataPadding, kVertexDataAlignment));
    if (block != nullptr && cleared)
        std::memset(block, 0, dataSize + kVertexDataPadding);
    return block;
}

void FreeBlock(uint8_t* block, MemLabelId label)
{
    if (block != nullptr)
        FREE_WITH_LABEL(label, block);
}
} // namespace

VertexData::VertexData(MemLabelId label, uint32_t ownerTag) : m_Label(label), m_OwnerTag(ownerTag) {}

// The label is taken over here because operator= leaves the destination's own label in place.
VertexData::VertexData(const VertexData& other) : m_Label(other.m_Label), m_OwnerTag(other.m_OwnerTag)
{
    *this = other;
}

// Deep copy: table, sizes and m_Consistent come across as they are, then the block is duplicated
// under this object's label. Without the self test, Deallocate would free the very bytes about to
// be copied. If the allocation fails, the object ends up empty.
VertexData& VertexData::operator=(const VertexData& other)
{
    if (this == &other)
        return *this;
    Deallocate();
    m_Layout = other.m_Layout;
    std::memcpy(m_Streams, other.m_Streams, sizeof(m_Streams));
    m_VertexSize = other.m_VertexSize;
    m_VertexCount = other.m_VertexCount;
    m_DataSize = other.m_DataSize;
    m_StreamsSize = other.m_StreamsSize;
    m_StandardLayout = other.m_StandardLayout;
    m_Consistent = other.m_Consistent;
    m_OwnerTag = other.m_OwnerTag;
    if (other.m_Data != nullptr)
    {
        // Every byte but the padding is copied over: only the padding is cleared.
        m_Data = AllocateBlock(m_DataSize, m_Label, false);
        if (m_Data == nullptr)
        {
            ErrorString("VertexData: cannot allocate the vertices of a copy");
            // The sizes already describe the source by now; without a block they would promise
            // vertices that do not exist.
            Clear();
            return *this;
        }
        std::memcpy(m_Data, other.m_Data, m_DataSize);
        std::memset(m_Data + m_DataSize, 0, kVertexDataPadding);
    }
    return *this;
}

VertexData::~VertexData()
{
    Deallocate();
}

// Frees the block alone. Table, count and sizes stay, so m_Consistent may be stale until the
// caller recomputes it.
void VertexData::Deallocate()
{
    FreeBlock(m_Data, m_Label);
    m_Data = nullptr;
}

void VertexData::Clear()
{
    Deallocate();
    m_Layout = VertexLayoutInfo();
    for (StreamInfo& stream : m_Streams)
        stream = StreamInfo();
    m_VertexSize = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
    m_StreamsSize = 0;
    m_StandardLayout = true;
    // An empty layout without vertices is consistent by the rules of ComputeConsistent too: no
    // channel, no count and both sizes 0.
    m_Consistent = true;
}

// The old block goes first, so vertices that must survive need another route, as in Resize.
// m_DataSize and m_Consistent are not updated here; callers pass the size they have computed and
// refresh the flag after filling the block.
bool VertexData::Allocate(size_t dataSize)
{
    Deallocate();
    m_Data = AllocateBlock(dataSize, m_Label);
    if (m_Data == nullptr)
    {
        ErrorString("VertexData: cannot allocate the vertices");
        return false;
    }
    return true;
}

// Derives masks, strides, stream offsets and sizes from the channel entries and m_VertexCount, so
// both have to be final before the call. Position and normal as three floats each in stream 0,
// with 10 vertices, give a stride of 24 and 240 bytes. Channel offsets are taken as they stand,
// and the closing check runs against the current block.
void VertexData::UpdateStreams()
{
    for (StreamInfo& stream : m_Streams)
        stream = StreamInfo();
    m_VertexSize = 0;
    m_Layout.channelMask = 0;
    uint32_t strides[kMaxVertexStreams] = {};
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& info = m_Layout.channels[i];
        if (info.Dimension() == 0)
            continue;
        // Out-of-range entries (stored tables) count as present, so the consistency check refuses them.
        m_Layout.channelMask |= 1u << i;
        // Such a stream number would index past m_Streams, so the channel adds to no stride.
        if (info.stream >= kMaxVertexStreams)
            continue;
        const uint32_t size = info.Size();
        m_VertexSize += size;
        m_Streams[info.stream].channelMask |= 1u << i;
        strides[info.stream] += size;
    }
    uint64_t position = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        // At most 14 channels of 16 bytes each: a stride always fits its byte.
        m_Streams[s].stride = uint8_t(std::min<uint32_t>(strides[s], 255u));
        if (strides[s] == 0)
            continue;
        // Streams lie one after another, each starting at an aligned position; an empty one takes
        // no room and keeps offset 0. A change of vertex count can therefore move the streams
        // behind the first.
        position = RoundUpToStream(position);
        m_Streams[s].offset = uint32_t(std::min<uint64_t>(position, UINT32_MAX));
        position += uint64_t(strides[s]) * m_VertexCount;
    }
    m_StreamsSize = position;
    // When the clamp takes effect the two sizes differ, and ComputeConsistent refuses the layout
    // on that difference.
    m_DataSize = uint32_t(std::min<uint64_t>(position, UINT32_MAX));
    m_StandardLayout = IsStandardVertexLayout(m_Layout);
    m_Consistent = ComputeConsistent();
}

// Decides whether the table may be used to address the block. m_Consistent only caches the answer,
// so this has to run again after a change to the table, count, size or block.
bool VertexData::ComputeConsistent() const
{
    uint32_t present = 0;
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& info = m_Layout.channels[i];
        if (info.Dimension() == 0)
            continue;
        if (!IsChannelInRange(info) || VertexFormatSize(info.format) == 0)
            return false;
        // Offsets past the stride would reach into the next vertex or past the block.
        if (uint32_t(info.offset) + info.Size() > m_Streams[info.stream].stride)
            return false;
        present |= 1u << i;
    }
    // Vertices without a channel would let a stored count size later allocations unchecked.
    if (present == 0 && m_VertexCount != 0)
        return false;
    // AllocateForRead can set m_DataSize from stored data, while m_StreamsSize follows from the
    // table; the block is readable only when the two agree.
    if (present != m_Layout.channelMask || m_StreamsSize != m_DataSize)
        return false;
    return m_DataSize == 0 || m_Data != nullptr;
}

// Rewrites the table in channel index order, with offsets starting from 0 in each stream. Added
// channels take the requested format and kept ones their own. The old offsets are lost in the
// process, so a caller that still wants to read the old vertices has to save table and streams
// first, as Resize does.
void VertexData::BuildLayout(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                             const VertexStreamsLayout& streams, const VertexChannelFormats& formats)
{
    m_VertexCount = vertexCount;
    // Removal applies only to channels already present, so a channel in both masks stays. With
    // 0b0011 present, adding 0b0100 and removing 0b0101 gives 0b0100 | 0b0010 = 0b0110.
    const uint32_t mask = (addChannels | (m_Layout.channelMask & ~removeChannels)) & kAllVertexChannelsMask;
    uint32_t running[kMaxVertexStreams] = {};
    for (size_t n = 0; n < kVertexChannelCount; ++n)
    {
        const uint32_t bit = 1u << n;
        ChannelInfo& info = m_Layout.channels[n];
        if ((mask & bit) == 0)
        {
            info = ChannelInfo();
            continue;
        }
        // The first stream whose mask names the channel wins; ending at kMaxVertexStreams means
        // none does, and the channel is dropped with an error.
        int stream = 0;
        while (stream < kMaxVertexStreams && (streams.channelMasks[stream] & bit) == 0)
            ++stream;
        if (stream == kMaxVertexStreams)
        {
            ErrorString("Channel missing from vertex stream layout");
            info = ChannelInfo();
            continue;
        }
        ChannelFormat format = formats[n];
        // A kept channel keeps its format, unless a stored table gave it one this layout cannot hold.
        const bool kept = (addChannels & bit) == 0 && info.Dimension() != 0 && info.Dimension() <= 4 &&
                          IsKnownFormat(uint8_t(info.format));
        if ((addChannels & bit) == 0)
            format = kept ? ChannelFormat{info.format, uint8_t(info.Dimension())} : kDefaultChannelFormats[n];
        // Requested formats are checked here as well: an unknown format or more than four
        // components falls back to the channel's default.
        if (!IsKnownFormat(uint8_t(format.format)) || format.dimension > 4)
            format = kDefaultChannelFormats[n];
        info.stream = uint8_t(stream);
        info.offset = uint8_t(running[stream]);
        info.format = format.format;
        info.SetDimension(format.dimension);
        running[stream] += info.Size();
    }
    UpdateStreams();
}

// Changes count and channels while preserving what the old and new layouts share. Table, streams
// and block pointer are saved before BuildLayout overwrites the description. An unchanged layout
// is reallocated; a different one gets a zeroed block into which the surviving vertices are
// converted. After a return of false the object holds no block.
bool VertexData::Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                        const VertexStreamsLayout& streams, const VertexChannelFormats& formats)
{
    const VertexLayoutInfo oldLayout = m_Layout;
    StreamInfo oldStreams[kMaxVertexStreams];
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const uint32_t oldCount = m_VertexCount;
    const uint32_t oldSize = m_DataSize;
    // Stored data that does not agree with its table is never read from.
    const bool oldUsable = m_Consistent && m_Data != nullptr;
    uint8_t* const oldData = m_Data;

    BuildLayout(vertexCount, addChannels, removeChannels, streams, formats);
    if (m_StreamsSize > UINT32_MAX)
    {
        ErrorString("VertexData: the vertices do not fit 4 GB");
        m_Data = oldData;
        Clear();
        return false;
    }
    if (vertexCount == 0)
    {
        // With no vertices the block goes but the channel table stays, so a later Resize still
        // finds the formats of kept channels.
        FreeBlock(oldData, m_Label);
        m_Data = nullptr;
        m_Consistent = ComputeConsistent();
        return true;
    }
    // Stream offsets have to match too, since reallocation does not move bytes within the block.
    // If the first stream has a stride of 64, going from 10 to 20 vertices moves the second from
    // 640 to 1280 (for an alignment dividing both), so its vertices must be converted across.
    const bool sameLayout = VertexChannelsEqual(oldLayout.channels, m_Layout.channels) &&
                            std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0;
    if (oldUsable && sameLayout)
    {
        void* grown =
            REALLOC_ALIGNED(m_Label, oldData, size_t(m_DataSize) + kVertexDataPadding, kVertexDataAlignment);
        if (grown == nullptr)
        {
            ErrorString("VertexData: cannot allocate the vertices");
            m_Data = oldData;
            Clear();
            return false;
        }
        m_Data = static_cast<uint8_t*>(grown);
        // Reallocation leaves an added tail undefined, and after shrinking the padding lies over
        // old vertex bytes. Clearing from the smaller size covers both: 240 to 480 bytes clears
        // the last 240 and the padding, 480 to 240 clears the padding alone.
        const size_t keep = std::min<size_t>(oldSize, m_DataSize);
        std::memset(m_Data + keep, 0, size_t(m_DataSize) + kVertexDataPadding - keep);
        m_Consistent = ComputeConsistent();
        return true;
    }
    m_Data = AllocateBlock(m_DataSize, m_Label);
    if (m_Data == nullptr)
    {
        ErrorString("VertexData: cannot allocate the vertices");
        FreeBlock(oldData, m_Label);
        m_Consistent = ComputeConsistent();
        return false;
    }
    // Only channels present before and after are converted. Added channels keep the zeros from
    // AllocateBlock, and so does the whole block when the old data was unusable.
    if (oldUsable)
        ConvertVertexChannels(std::min(oldCount, vertexCount), oldLayout.channelMask & m_Layout.channelMask,
                              oldStreams, oldLayout.channels, oldData, m_Streams, m_Layout.channels, m_Data);
    FreeBlock(oldData, m_Label);
    m_Consistent = ComputeConsistent();
    return true;
}

// Builds the copy in a local object and swaps it in at the end, so a return of false leaves this
// object as it was, and source may be this object itself. Channels the source lacks stay zero; if
// the source is inconsistent, the whole result does.
bool VertexData::CopyWithLayout(uint32_t ownerTag, const VertexData& source, uint32_t channelMask,
                                const VertexStreamsLayout& streams, const VertexChannelFormats& formats)
{
    VertexData result(m_Label, ownerTag);
    result.BuildLayout(source.m_VertexCount, channelMask, 0, streams, formats);
    if (result.m_StreamsSize > UINT32_MAX || !result.Allocate(result.m_DataSize))
        return false;
    if (source.m_Consistent && source.m_Data != nullptr)
    {
        const bool identical = result.m_DataSize == source.m_DataSize &&
                               result.m_Layout.channelMask == source.m_Layout.channelMask &&
                               VertexChannelsEqual(result.m_Layout.channels, source.m_Layout.channels) &&
                               std::memcmp(result.m_Streams, source.m_Streams, sizeof(m_Streams)) == 0;
        if (identical)
            std::memcpy(result.m_Data, source.m_Data, source.m_DataSize);
        else
            ConvertVertexChannels(source.m_VertexCount,
                                  result.m_Layout.channelMask & source.m_Layout.channelMask, source.m_Streams,
                                  source.m_Layout.channels, source.m_Data, result.m_Streams,
                                  result.m_Layout.channels, result.m_Data);
    }
    result.m_Consistent = result.ComputeConsistent();
    Swap(result);
    return true;
}

// Reduces source to the requested channels while each keeps its format and stream. Channels the
// source lacks are dropped from the mask instead of being added as zeros. As in CopyWithLayout,
// the result replaces this object only on success.
bool VertexData::CopyChannels(uint32_t ownerTag, const VertexData& source, uint32_t channelMask)
{
    VertexChannelFormats formats;
    GetChannelFormats(source, formats);
    const VertexStreamsLayout streams = GetStreamChannelMasks(source);
    VertexData result(m_Label, ownerTag);
    result.BuildLayout(source.m_VertexCount, channelMask & source.m_Layout.channelMask, 0, streams, formats);
    if (!result.Allocate(result.m_DataSize))
        return false;
    if (source.m_Consistent && source.m_Data != nullptr)
    {
        if (result.m_DataSize == source.m_DataSize)
            std::memcpy(result.m_Data, source.m_Data, source.m_DataSize);
        else
            ConvertVertexChannels(source.m_VertexCount, result.m_Layout.channelMask, source.m_Streams,
                                  source.m_Layout.channels, source.m_Data, result.m_Streams,
                                  result.m_Layout.channels, result.m_Data);
    }
    result.m_Consistent = result.ComputeConsistent();
    Swap(result);
    return true;
}

// Describes vertices without allocating them, so a vertex count above 0 leaves m_Consistent false
// on return. An unknown format becomes Float and the dimension is capped at 4.
void VertexData::SetSingleChannel(uint32_t vertexCount, VertexChannel channel, VertexFormat format,
                                  uint32_t dimension)
{
    Clear();
    ChannelInfo& info = m_Layout.channels[size_t(channel)];
    info.format = IsKnownFormat(uint8_t(format)) ? format : VertexFormat::kFloat;
    info.SetDimension(std::min(dimension, 4u));
    m_VertexCount = vertexCount;
    UpdateStreams();
}

void VertexData::Swap(VertexData& other)
{
    // The label has to travel with the block, because Deallocate frees the block under m_Label.
    std::swap(m_Label, other.m_Label);
    std::swap(m_Layout, other.m_Layout);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_StreamsSize, other.m_StreamsSize);
    std::swap(m_StandardLayout, other.m_StandardLayout);
    std::swap(m_Consistent, other.m_Consistent);
    std::swap(m_OwnerTag, other.m_OwnerTag);
    std::swap(m_Data, other.m_Data);
}

// Reverses the bytes of each Float and Float16 component in place, so 3F 80 00 00 becomes 00 00 80
// 3F; a second call restores the data. The consistency test comes first because the loops address
// the block straight from the table, without checking bounds.
void VertexData::SwapEndianness()
{
    if (m_Data == nullptr || !m_Consistent)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.stride == 0)
            continue;
        for (size_t n = 0; n < kVertexChannelCount; ++n)
        {
            const ChannelInfo& info = m_Layout.channels[n];
            if (info.Dimension() == 0 || info.stream != s ||
                (info.format != VertexFormat::kFloat && info.format != VertexFormat::kFloat16))
                continue;
            const uint32_t width = VertexFormatSize(info.format);
            uint8_t* at = m_Data + stream.offset + info.offset;
            for (uint32_t v = 0; v < m_VertexCount; ++v, at += stream.stride)
                for (uint32_t c = 0; c < info.Dimension(); ++c)
                    std::reverse(at + c * width, at + (c + 1) * width);
        }
    }
}

bool VertexData::AllocateForRead(uint32_t dataSize)
{
    Deallocate();
    // m_DataSize takes the stored size while m_StreamsSize keeps the one derived from the table,
    // so that a later ComputeConsistent can compare them. m_Consistent is not refreshed here.
    m_DataSize = dataSize;
    m_Data = AllocateBlock(dataSize, m_Label);
    if (m_Data == nullptr)
    {
        ErrorString("VertexData: cannot allocate the stored vertices");
        return false;
    }
    return true;
}

namespace
{
// Old data without a channel table: the six legacy slots (position, normal, colour, two coordinates,
// tangent) of the mask in their default formats, packed in slot order. Returns the slots used (6).
size_t BuildLegacyChannels(StoredChannelInfo (&table)[kVertexChannelCount], uint32_t legacyMask)
{
    constexpr VertexChannel kSlotChannels[6] = {VertexChannel::kPosition,  VertexChannel::kNormal,
                                                VertexChannel::kColor,     VertexChannel::kTexCoord0,
                                                VertexChannel::kTexCoord1, VertexChannel::kTangent};
    // Only slots in the mask advance the offset: with bits 0 and 5 set, the tangent starts right
    // where the position ends. The other slots stay blank.
    uint32_t offset = 0;
    for (size_t slot = 0; slot < 6; ++slot)
    {
        table[slot] = StoredChannelInfo();
        if ((legacyMask & (1u << slot)) == 0)
            continue;
        const ChannelFormat& format = kDefaultChannelFormats[size_t(kSlotChannels[slot])];
        table[slot] = StoredChannelInfo{0, uint8_t(offset), uint8_t(format.format), format.dimension};
        offset += VertexFormatSize(format.format) * format.dimension;
    }
    return 6;
}

// An old table of `stored` (at least 6) entries renumbered: 0 and 1 stay, the last slot becomes the
// tangent, the others move up by one; a colour in the colour format gets four components.
void RemapLegacyChannels(StoredChannelInfo (&table)[kVertexChannelCount], size_t stored)
{
    // Entries move onto places that are still to be read, hence the copy. With six stored entries
    // the new table holds old entries 0, 1, 5, 2, 3, 4.
    StoredChannelInfo old[kVertexChannelCount];
    std::memcpy(old, table, sizeof(old));
    for (StoredChannelInfo& entry : table)
        entry = StoredChannelInfo();
    table[0] = old[0];
    table[1] = old[1];
    table[2] = old[stored - 1];
    // The bound leaves out the last stored entry, which has already become the tangent.
    for (size_t k = 0; 3 + k < stored; ++k)
        table[3 + k] = old[2 + k];
    StoredChannelInfo& color = table[size_t(VertexChannel::kColor)];
    // The component count sits in the low four bits; the upper bits are carried over.
    if ((color.dimension & 15u) != 0 && color.format == uint8_t(VertexFormat::kColor))
        color.dimension = uint8_t((color.dimension & ~15u) | 4u);
}
} // namespace

// Replaces the layout with a stored table. m_VertexCount has to be set beforehand, because both
// branches compute stream sizes from it. Surplus entries are ignored and missing ones count as
// absent. If the table describes no channel at all, the channel mask held before the call is laid
// out in the default formats instead.
void VertexData::ApplyStoredChannels(const StoredChannelInfo* channels, size_t count, bool legacy,
                                     bool missing, uint32_t legacyMask)
{
    StoredChannelInfo table[kVertexChannelCount] = {};
    size_t stored = std::min(count, kVertexChannelCount);
    for (size_t i = 0; i < stored; ++i)
        table[i] = channels[i];
    if (legacy && missing)
        stored = BuildLegacyChannels(table, legacyMask);
    // A table built from the legacy mask is in the old slot order too, so it goes through the same
    // renumbering as a stored one.
    if (legacy && stored >= 6)
        RemapLegacyChannels(table, stored);
    // Saved before the reset below, as the fallback branch needs it.
    const uint32_t previousMask = m_Layout.channelMask;
    m_Layout = VertexLayoutInfo();
    bool any = false;
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        ChannelInfo& info = m_Layout.channels[i];
        info.stream = table[i].stream;
        info.offset = table[i].offset;
        info.format = VertexFormat(table[i].format);
        info.dimension = uint8_t(table[i].dimension & 15u);
        // The raw field is tested as well, so an entry with a non-zero raw dimension keeps the
        // table in use even if Dimension() reports 0; the fallback is for tables that are blank
        // throughout.
        any = any || info.Dimension() != 0 || info.dimension != 0;
    }
    if (any)
    {
        UpdateStreams();
    }
    else
    {
        m_Layout.channelMask = previousMask;
        VertexChannelFormats defaults;
        std::copy(std::begin(kDefaultChannelFormats), std::end(kDefaultChannelFormats), std::begin(defaults));
        // Every channel absent: the current mask laid out from scratch in the default formats.
        for (ChannelInfo& info : m_Layout.channels)
            info = ChannelInfo();
        BuildLayout(m_VertexCount, previousMask, 0, kStreamsSingle, defaults);
    }
}

// Call this once the vertex bytes are in the block, since it refreshes m_Consistent and may then
// move data. BuildLayout places channels in index order and the renumbered tangent has index 2, so
// laying out the same channels again puts it behind the normal. If the copy fails, the old order
// remains, still matching its table.
void VertexData::FinishLegacyRead()
{
    m_Consistent = ComputeConsistent();
    if (!HasChannel(VertexChannel::kTangent) || !m_Consistent)
        return;
    // Old data kept the tangent last: lay it out again so it follows the normal.
    VertexChannelFormats formats;
    GetChannelFormats(*this, formats);
    const VertexStreamsLayout streams = GetStreamChannelMasks(*this);
    VertexData copy(m_Label, m_OwnerTag);
    if (copy.CopyWithLayout(m_OwnerTag, *this, m_Layout.channelMask, streams, formats))
        Swap(copy);
}

// Absent channels come out with dimension 0, which GetDeviceVertexFormats uses to skip them.
void GetChannelFormats(const VertexData& data, VertexChannelFormats& out)
{
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& info = data.GetChannels()[i];
        out[i] = ChannelFormat{info.format, uint8_t(info.Dimension())};
    }
}

// Yields the stream masks in the form BuildLayout searches, so a new layout can keep each channel
// in its present stream.
VertexStreamsLayout GetStreamChannelMasks(const VertexData& data)
{
    VertexStreamsLayout layout;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        layout.channelMasks[s] = data.GetStream(s).channelMask;
    return layout;
}

// ---- Conversion ----

namespace
{
enum class FormatClass
{
    kFloat,
    kUnorm8,
    kSnorm8,
    kNorm16,
    kInteger,
};

// Groups formats by how their components convert; Color counts as unsigned normalised bytes. An
// unlisted value falls into kInteger, so a caller holding a raw format has to test IsKnownFormat
// first.
FormatClass ClassOf(VertexFormat format)
{
    switch (format)
    {
        case VertexFormat::kFloat:
        case VertexFormat::kFloat16:
            return FormatClass::kFloat;
        case VertexFormat::kColor:
        case VertexFormat::kUNorm8:
            return FormatClass::kUnorm8;
        case VertexFormat::kSNorm8:
            return FormatClass::kSnorm8;
        case VertexFormat::kUNorm16:
        case VertexFormat::kSNorm16:
            return FormatClass::kNorm16;
        default:
            return FormatClass::kInteger;
    }
}

// Half values nearest to i/255 and to s/127 for the signed byte s (index s & 0xFF).
struct ByteToHalfTables
{
    uint16_t unorm[256];
    uint16_t snorm[256];
};

const ByteToHalfTables& GetByteToHalfTables()
{
    // Built on first use; the language guarantees that concurrent first calls initialise a local
    // static once. In unorm, index 255 gives 1.0. In snorm, index 0x81 is the byte -127 and gives
    // -1.0, while 0x80 is -128 and gives about -1.008.
    static const ByteToHalfTables tables = []
    {
        ByteToHalfTables t{};
        for (int i = 0; i < 256; ++i)
        {
            t.unorm[i] = FloatToHalf(float(double(i) / 255.0));
            t.snorm[i] = FloatToHalf(float(double(int8_t(uint8_t(i))) / 127.0));
        }
        return t;
    }();
    return tables;
}

// Copied with memcpy because reading through a float pointer would break the language's aliasing
// rules, and its alignment rules wherever the offset is odd for a float.
float LoadFloat(const uint8_t* at)
{
    float value;
    std::memcpy(&value, at, 4);
    return value;
}

// Serves plain 16-bit integers too: ReadInteger uses it for UInt16 and SInt16.
uint16_t LoadHalf(const uint8_t* at)
{
    uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
}

// Component c of a float-like source (Float, Float16, Color, UNorm8, SNorm8) as a float.
float ReadAsFloat(const uint8_t* at, VertexFormat format, uint32_t c)
{
    switch (format)
    {
        case VertexFormat::kFloat:
            return LoadFloat(at + c * 4);
        case VertexFormat::kFloat16:
            return HalfToFloat(LoadHalf(at + c * 2));
        case VertexFormat::kColor:
        case VertexFormat::kUNorm8:
            return float(at[c]) / 255.0f;
        case VertexFormat::kSNorm8:
            // No clamp is applied, so the byte -128 reads as about -1.008.
            return float(int8_t(at[c])) * (1.0f / 127.0f);
        default:
            return 0.0f;
    }
}

uint8_t FloatToUnorm8(float v)
{
    v = v >= 0.0f ? std::min(v, 1.0f) : 0.0f; // NaN reads as 0
    // Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives
    // 255.5, cut to 255.
    return uint8_t(v * 255.0f + 0.5f);
}

int8_t FloatToSnorm8(float v)
{
    v = v >= -1.0f ? std::min(v, 1.0f) : -1.0f;
    if (std::isnan(v))
        v = 0.0f;
    // The cast cuts towards zero, so a negative t is first moved down by almost one: -1.0 gives
    // -126.5, then about -127.5, cut to -127. At the other end, 1.0 gives 127.5, cut to 127. The
    // value -128 is not produced.
    const float t = v * 127.0f + 0.5f;
    return int8_t(t >= 0.0f ? int(t) : int(t - 0.99999994f));
}

void WriteFromFloat(uint8_t* at, VertexFormat format, uint32_t c, float value)
{
    switch (format)
    {
        case VertexFormat::kFloat:
            std::memcpy(at + c * 4, &value, 4);
            break;
        case VertexFormat::kFloat16:
        {
            const uint16_t half = FloatToHalf(value);
            std::memcpy(at + c * 2, &half, 2);
            break;
        }
        case VertexFormat::kColor:
        case VertexFormat::kUNorm8:
            at[c] = FloatToUnorm8(value);
            break;
        case VertexFormat::kSNorm8:
            at[c] = uint8_t(FloatToSnorm8(value));
            break;
        default:
            // Other formats write nothing; ConvertOne handles integer destinations through
            // WriteInteger.
            break;
    }
}

// A 64-bit result holds the full ranges of UInt32 and SInt32, so signs and large values survive
// until WriteInteger selects the bytes.
int64_t ReadInteger(const uint8_t* at, VertexFormat format, uint32_t c)
{
    switch (format)
    {
        case VertexFormat::kUInt8:
            return at[c];
        case VertexFormat::kSInt8:
            return int8_t(at[c]);
        case VertexFormat::kUInt16:
            return LoadHalf(at + c * 2);
        case VertexFormat::kSInt16:
            return int16_t(LoadHalf(at + c * 2));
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
        default:
            return 0;
    }
}

void WriteInteger(uint8_t* at, VertexFormat format, uint32_t c, int64_t value)
{
    // Little-endian low bytes: narrowing keeps the low bytes, widening stored the extended value.
    const uint64_t bits = uint64_t(value);
    const uint32_t width = VertexFormatSize(format);
    // Values wrap here, unlike in FloatToInteger: 300 written as UInt8 stores 2C, which is 44.
    // Widening keeps the sign: -2 written as SInt16 stores FE FF.
    for (uint32_t b = 0; b < width; ++b)
        at[c * width + b] = uint8_t(bits >> (8 * b));
}

// A float read as an integer of the format: rounded to nearest, clamped to the format's range (NaN 0).
int64_t FloatToInteger(float value, VertexFormat format)
{
    int64_t low = 0, high = 0;
    switch (format)
    {
        case VertexFormat::kUInt8:
            high = 255;
            break;
        case VertexFormat::kSInt8:
            low = -128;
            high = 127;
            break;
        case VertexFormat::kUInt16:
            high = 65535;
            break;
        case VertexFormat::kSInt16:
            low = -32768;
            high = 32767;
            break;
        case VertexFormat::kUInt32:
            high = 4294967295ll;
            break;
        case VertexFormat::kSInt32:
            low = -2147483648ll;
            high = 2147483647ll;
            break;
        default:
            return 0;
    }
    if (std::isnan(value))
        return 0;
    // In double each bound is exact, including 4294967295, which a float cannot represent. Ties
    // follow the current rounding mode, by default to even, so 2.5 gives 2. The bounds are tested
    // before the cast because converting a double outside the range of int64_t is undefined.
    const double rounded = std::nearbyint(double(value));
    if (rounded <= double(low))
        return low;
    if (rounded >= double(high))
        return high;
    return int64_t(rounded);
}

// Bone indices alone cross between integer and float formats (the skinning inputs of some devices
// are floats): the index as an exact number either way.
bool IsBlendIndexConversion(size_t channel, VertexFormat source, VertexFormat destination)
{
    // Both formats are checked before ClassOf, which would file an unknown value under the
    // integers.
    if (channel != size_t(VertexChannel::kBlendIndices) || !IsKnownFormat(uint8_t(source)) ||
        !IsKnownFormat(uint8_t(destination)))
        return false;
    const FormatClass from = ClassOf(source), to = ClassOf(destination);
    return (from == FormatClass::kInteger && to == FormatClass::kFloat) ||
           (from == FormatClass::kFloat && to == FormatClass::kInteger);
}

// One vertex's channel converted component by component between two different formats.
void ConvertOne(const uint8_t* source, VertexFormat sourceFormat, uint32_t sourceDimension,
                uint8_t* destination, VertexFormat destinationFormat, uint32_t destinationDimension,
                bool isPosition)
{
    // Only the first k components have a source value; the remaining destination components are
    // filled in by each branch.
    const uint32_t k = std::min(sourceDimension, destinationDimension);
    // The order of the cases matters. Integer destinations come first and accept float sources
    // too, for blend indices; integer sources going to float formats follow. What remains below
    // has no integer format on either side.
    if (ClassOf(destinationFormat) == FormatClass::kInteger)
    {
        const bool fromFloat = ClassOf(sourceFormat) == FormatClass::kFloat;
        for (uint32_t c = 0; c < destinationDimension; ++c)
        {
            int64_t value = 0;
            if (c < k)
                value = fromFloat ? FloatToInteger(ReadAsFloat(source, sourceFormat, c), destinationFormat)
                                  : ReadInteger(source, sourceFormat, c);
            WriteInteger(destination, destinationFormat, c, value);
        }
        return;
    }
    if (ClassOf(sourceFormat) == FormatClass::kInteger)
    {
        for (uint32_t c = 0; c < destinationDimension; ++c)
            WriteFromFloat(destination, destinationFormat, c,
                           c < k ? float(ReadInteger(source, sourceFormat, c)) : 0.0f);
        return;
    }
    // The tables are filled by dividing by 127, while ReadAsFloat multiplies by a rounded 1/127,
    // so the two routes need not agree to the last bit for signed bytes.
    const bool byteToHalf =
        destinationFormat == VertexFormat::kFloat16 &&
        (ClassOf(sourceFormat) == FormatClass::kUnorm8 || sourceFormat == VertexFormat::kSNorm8);
    for (uint32_t c = 0; c < destinationDimension; ++c)
    {
        if (c < k && byteToHalf)
        {
            const ByteToHalfTables& tables = GetByteToHalfTables();
            const uint16_t half =
                sourceFormat == VertexFormat::kSNorm8 ? tables.snorm[source[c]] : tables.unorm[source[c]];
            std::memcpy(destination + c * 2, &half, 2);
            continue;
        }
        // A missing fourth component of a position becomes 1, so that it still behaves as a point
        // under a 4x4 matrix. Widening the Float16 position (1, 2, 3) to four floats gives (1, 2,
        // 3, 1); the same values in a normal end in 0.
        const float value =
            c < k ? ReadAsFloat(source, sourceFormat, c) : (c == 3 && isPosition ? 1.0f : 0.0f);
        WriteFromFloat(destination, destinationFormat, c, value);
    }
}

// The commonest conversion (positions and normals to half precision) without the per-component
// format dispatch of ConvertOne; the same values. Kept and written component counts are template
// arguments so the common shapes compile to straight-line code.
template <uint32_t Kept, uint32_t Written>
void ConvertFloatsToHalvesOf(const uint8_t* source, uint32_t sourceStride, uint8_t* destination,
                             uint32_t destinationStride, const uint16_t (&padding)[4], uint32_t vertexCount)
{
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        uint16_t halves[Written];
        for (uint32_t c = 0; c < Kept; ++c)
            halves[c] = FloatToHalfInline(LoadFloat(source + c * 4));
        // The padding is indexed by component, so its one possible non-zero entry, number 3, is
        // used only when four components are written from fewer.
        for (uint32_t c = Kept; c < Written; ++c)
            halves[c] = padding[c];
        std::memcpy(destination, halves, sizeof(halves));
        source += sourceStride;
        destination += destinationStride;
    }
}

// Picks the instantiation for the two dimensions. A position going from three floats to four
// halves takes kConverters[3][2], which is ConvertFloatsToHalvesOf<3, 4>, and its last component
// becomes 1.0.
void ConvertFloatsToHalves(const uint8_t* source, uint32_t sourceStride, uint32_t sourceDimension,
                           uint8_t* destination, uint32_t destinationStride, uint32_t destinationDimension,
                           bool isPosition, uint32_t vertexCount)
{
    const uint32_t kept = std::min(sourceDimension, destinationDimension);
    uint16_t padding[4] = {0, 0, 0, 0};
    if (isPosition)
        padding[3] = FloatToHalf(1.0f);
    using Converter = void (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t, const uint16_t(&)[4], uint32_t);
    // [written - 1][kept - 1]; kept never exceeds written.
    static constexpr Converter kConverters[4][4] = {
        {ConvertFloatsToHalvesOf<1, 1>, nullptr, nullptr, nullptr},
        {ConvertFloatsToHalvesOf<1, 2>, ConvertFloatsToHalvesOf<2, 2>, nullptr, nullptr},
        {ConvertFloatsToHalvesOf<1, 3>, ConvertFloatsToHalvesOf<2, 3>, ConvertFloatsToHalvesOf<3, 3>,
         nullptr},
        {ConvertFloatsToHalvesOf<1, 4>, ConvertFloatsToHalvesOf<2, 4>, ConvertFloatsToHalvesOf<3, 4>,
         ConvertFloatsToHalvesOf<4, 4>},
    };
    // Keeps both indices inside the table: a kept count of 0 would wrap when 1 is subtracted, and
    // a dimension above 4 has no row.
    if (kept < 1 || destinationDimension > 4)
        return;
    kConverters[destinationDimension - 1][kept - 1](source, sourceStride, destination, destinationStride,
                                                    padding, vertexCount);
}

// Rounding can leave UNorm8 weights up to one step per weight off 255: walk them back to 255.
void FixBlendWeightSum(uint8_t* weights, uint32_t dimension)
{
    uint32_t sum = 0;
    for (uint32_t c = 0; c < dimension; ++c)
        sum += weights[c];
    const uint32_t n = dimension;
    // Rounding moves each weight by at most half a step, so weights that summed to 1 miss 255 by
    // less than n. Larger gaps are left as they are: with four weights, sums of 252 to 254 and 256
    // to 258 are corrected, while 251 is not.
    if (sum + n > 255u && sum < 255u)
    {
        // Raises non-zero weights from the front, one step each: (84, 84, 85, 0) sums to 253 and
        // becomes (85, 85, 85, 0). Zero weights are passed over so that an unused bone gains no
        // influence.
        for (uint32_t c = 0; c < n && sum < 255u; ++c)
            if (weights[c] != 0)
            {
                ++weights[c];
                ++sum;
            }
    }
    else if (sum >= 256u && sum < 255u + n)
    {
        // Lowers weights from the back: four weights of 0.25 are stored as 64 each, sum to 256,
        // and the last drops to 63. Skipping zeros also prevents a wrap to 255.
        for (uint32_t c = n; c-- > 0 && sum > 255u;)
            if (weights[c] != 0)
            {
                --weights[c];
                --sum;
            }
    }
}
} // namespace

// Gives one answer for all channels; ConvertVertexChannels separately admits blend indices between
// integer and float. Float formats convert to each other and to the byte formats, byte formats to
// floats but not to one another, and integers among themselves. The 16-bit normalised formats
// convert only to themselves.
bool IsVertexFormatConversionSupported(VertexFormat source, VertexFormat destination)
{
    if (!IsKnownFormat(uint8_t(source)) || !IsKnownFormat(uint8_t(destination)))
        return false;
    if (source == destination)
        return true;
    const FormatClass from = ClassOf(source), to = ClassOf(destination);
    switch (from)
    {
        case FormatClass::kFloat:
            return to == FormatClass::kFloat || to == FormatClass::kUnorm8 || to == FormatClass::kSnorm8;
        case FormatClass::kUnorm8:
        case FormatClass::kSnorm8:
            return to == FormatClass::kFloat;
        case FormatClass::kNorm16:
            return false;
        case FormatClass::kInteger:
            return to == FormatClass::kInteger;
    }
    return false;
}

// Handles one channel at a time in a strided pass over the vertices. The two blocks must not
// overlap and both have to hold vertexCount vertices, as nothing here checks their sizes. A
// channel that is absent or out of range on either side is skipped without a message, leaving its
// destination bytes alone.
void ConvertVertexChannels(uint32_t vertexCount, uint32_t channelMask,
                           const StreamInfo (&sourceStreams)[kMaxVertexStreams],
                           const ChannelInfo (&sourceChannels)[kVertexChannelCount],
                           const uint8_t* sourceData,
                           const StreamInfo (&destinationStreams)[kMaxVertexStreams],
                           const ChannelInfo (&destinationChannels)[kVertexChannelCount],
                           uint8_t* destinationData)
{
    if (sourceData == nullptr || destinationData == nullptr)
        return;
    for (size_t n = 0; n < kVertexChannelCount; ++n)
    {
        if ((channelMask & (1u << n)) == 0)
            continue;
        const ChannelInfo& from = sourceChannels[n];
        const ChannelInfo& to = destinationChannels[n];
        if (from.Dimension() == 0 || to.Dimension() == 0 || !IsChannelInRange(from) || !IsChannelInRange(to))
            continue;
        const StreamInfo& fromStream = sourceStreams[from.stream];
        const StreamInfo& toStream = destinationStreams[to.stream];
        const uint8_t* source = sourceData + fromStream.offset + from.offset;
        uint8_t* destination = destinationData + toStream.offset + to.offset;
        const uint32_t fromSize = from.Size(), toSize = to.Size();
        if (from.format == to.format)
        {
            // Equal formats need no decoding: four floats to three copies 12 bytes per vertex, and
            // two floats to three copies 8 and clears 4.
            const uint32_t copied = std::min(fromSize, toSize);
            for (uint32_t v = 0; v < vertexCount; ++v)
            {
                std::memcpy(destination, source, copied);
                std::memset(destination + copied, 0, toSize - copied);
                source += fromStream.stride;
                destination += toStream.stride;
            }
        }
        else if (!IsVertexFormatConversionSupported(from.format, to.format) &&
                 !IsBlendIndexConversion(n, from.format, to.format))
        {
            ErrorStringMsg("Unsupported conversion of vertex data (format %d to %d, dimensions %d to %d)",
                           int(from.format), int(to.format), int(from.Dimension()), int(to.Dimension()));
            // The destination of a refused channel keeps its earlier bytes, and the channels after
            // it are still converted.
            continue;
        }
        else if (from.format == VertexFormat::kFloat && to.format == VertexFormat::kFloat16)
        {
            ConvertFloatsToHalves(source, fromStream.stride, from.Dimension(), destination, toStream.stride,
                                  to.Dimension(), n == size_t(VertexChannel::kPosition), vertexCount);
        }
        else
        {
            const bool isPosition = n == size_t(VertexChannel::kPosition);
            for (uint32_t v = 0; v < vertexCount; ++v)
            {
                ConvertOne(source, from.format, from.Dimension(), destination, to.format, to.Dimension(),
                           isPosition);
                source += fromStream.stride;
                destination += toStream.stride;
            }
        }
        // Runs after a plain copy as well as after a conversion. Some of the branches above have
        // advanced destination past the last vertex, so the start is computed again.
        if (n == size_t(VertexChannel::kBlendWeight) && to.format == VertexFormat::kUNorm8)
        {
            uint8_t* weights = destinationData + toStream.offset + to.offset;
            for (uint32_t v = 0; v < vertexCount; ++v, weights += toStream.stride)
                FixBlendWeightSum(weights, to.Dimension());
        }
    }
}

// Writes only channels that are both requested and present, and does nothing when the block is
// missing, the table is inconsistent or the first vertex lies past the end.
void FillDefaultVertexValues(uint32_t firstVertex, uint32_t count, uint32_t channelMask, VertexData& data)
{
    if (data.GetData() == nullptr || !data.IsConsistent() || firstVertex >= data.GetVertexCount())
        return;
    // The sum is formed in 64 bits, so a count of UINT32_MAX means everything up to the last
    // vertex instead of wrapping round.
    const uint32_t last = uint32_t(std::min<uint64_t>(uint64_t(firstVertex) + count, data.GetVertexCount()));
    for (size_t n = 0; n < kVertexChannelCount; ++n)
    {
        if ((channelMask & data.GetChannelMask() & (1u << n)) == 0)
            continue;
        uint32_t stride = 0;
        uint8_t* at = data.GetChannelPointer(VertexChannel(n), stride);
        if (at == nullptr)
            continue;
        // With bytes of 0xFF, an 8-bit colour reads as 1.0 in each component.
        const uint8_t value = n == size_t(VertexChannel::kColor) ? 0xFF : 0x00;
        const uint32_t size = data.GetChannels()[n].Size();
        for (uint32_t v = firstVertex; v < last; ++v)
            std::memset(at + size_t(v) * stride, value, size);
    }
}

namespace
{
// Packs the placed channels into stream 0 in index order and returns the resulting stride.
// Channels in channelMask take their format from formats, those only in defaultMask from the
// default table. Aliased channels add nothing to the stride.
uint32_t BuildStreamZeroChannels(ChannelInfo (&out)[kVertexChannelCount], const VertexChannelFormats& formats,
                                 uint32_t channelMask, uint32_t defaultMask, uint32_t aliasMask)
{
    const uint32_t placed = (channelMask | defaultMask) & kAllVertexChannelsMask;
    const uint32_t touched = (placed | aliasMask) & kAllVertexChannelsMask;
    uint32_t offset = 0;
    ChannelInfo last;
    // The loop ends after the highest channel named in a mask; entries of out above it keep what
    // the caller had there.
    for (size_t n = 0; n < kVertexChannelCount && (touched >> n) != 0; ++n)
    {
        const uint32_t bit = 1u << n;
        if ((placed & bit) != 0)
        {
            const ChannelFormat& format = (channelMask & bit) != 0 ? formats[n] : kDefaultChannelFormats[n];
            ChannelInfo& info = out[n];
            info.stream = 0;
            info.offset = uint8_t(offset);
            info.format = format.format;
            info.dimension = format.dimension;
            offset += info.Size();
            last = info;
        }
        else if ((aliasMask & bit) != 0)
        {
            // An alias repeats the entry of the nearest placed channel below it, so both read the
            // same bytes: with 0 and 3 placed and 4 aliased, entry 4 equals entry 3. With nothing
            // placed below, it gets a blank entry.
            out[n] = last;
        }
        else
        {
            out[n] = ChannelInfo();
        }
    }
    return offset;
}
} // namespace

uint32_t BuildVertexChannelsInfo(ChannelInfo (&out)[kVertexChannelCount], const VertexChannelFormats& formats,
                                 uint32_t channelMask, uint32_t aliasMask)
{
    return BuildStreamZeroChannels(out, formats, channelMask, 0, aliasMask);
}

uint32_t BuildVertexChannelsInfo(ChannelInfo (&out)[kVertexChannelCount], uint32_t channelMask,
                                 uint32_t aliasMask)
{
    return BuildStreamZeroChannels(out, kDefaultChannelFormats, channelMask, 0, aliasMask);
}

uint32_t BuildVertexChannelsInfoWithDefaults(ChannelInfo (&out)[kVertexChannelCount],
                                             const VertexChannelFormats& formats, uint32_t channelMask,
                                             uint32_t defaultMask, uint32_t aliasMask)
{
    // A channel in both masks counts as requested and takes its format from formats.
    return BuildStreamZeroChannels(out, formats, channelMask, defaultMask & ~channelMask, aliasMask);
}

// Packs channels as BuildVertexChannelsInfo does but yields only offsets and the total. Three
// channels of 3, 3 and 2 floats start at 0, 12 and 24 and total 32. Pass null for offsets when
// just the size is wanted; entries outside the mask are not written.
uint32_t ComputeChannelOffsets(uint32_t channelMask, const VertexChannelFormats& formats,
                               uint32_t (*offsets)[kVertexChannelCount])
{
    uint32_t offset = 0;
    for (size_t n = 0; n < kVertexChannelCount; ++n)
    {
        if ((channelMask & (1u << n)) == 0)
            continue;
        if (offsets != nullptr)
            (*offsets)[n] = offset;
        offset += VertexFormatSize(formats[n].format) * (formats[n].dimension & 7u);
    }
    return offset;
}

// ---- Device formats ----

VertexFormatSupport GetVertexFormatSupport(const GraphicsCaps& caps)
{
    VertexFormatSupport support;
    // Each mask is loaded atomically by itself; relaxed order does not promise that all of them
    // come from the same moment.
    for (size_t f = 0; f < kVertexFormatCount; ++f)
        support.dimensionMasks[f] = __atomic_load_n(&caps.vertexFormatDimensionMasks[f], __ATOMIC_RELAXED);
    // With this value, GetDeviceVertexFormats puts the first three channels of data with blend
    // indices into Float.
    support.nonFloatSkinningInput = false;
    return support;
}

// Starts from the formats the data has and adjusts those the device lacks. changedMask names the
// channels whose format or dimension ended up different and which therefore need converting. A
// channel already in Float skips the support test.
void GetDeviceVertexFormats(const VertexFormatSupport& support, const VertexData& data,
                            VertexChannelFormats& out, uint32_t& changedMask)
{
    GetChannelFormats(data, out);
    changedMask = 0;
    auto supported = [&](const ChannelFormat& f)
    {
        // Bit d - 1 of a format's mask stands for d components, so three components test 1 << 2 =
        // 4.
        return IsKnownFormat(uint8_t(f.format)) && f.dimension >= 1 && f.dimension <= 4 &&
               (support.dimensionMasks[size_t(f.format)] & (1u << (f.dimension - 1))) != 0;
    };
    for (size_t n = 0; n < kVertexChannelCount; ++n)
    {
        ChannelFormat& f = out[n];
        if (f.dimension == 0 || f.format == VertexFormat::kFloat || !IsKnownFormat(uint8_t(f.format)))
            continue;
        const ChannelFormat original = f;
        // Each step widens the dimension or moves towards Float, so the walk ends in a few steps.
        while (!supported(f))
        {
            // One more component in the same format is tried before another format, as it keeps
            // the stored values exact: UNorm8 with three components becomes four where only four
            // are supported.
            if (f.dimension <= 3 && supported(ChannelFormat{f.format, uint8_t(f.dimension + 1)}))
            {
                ++f.dimension;
                break;
            }
            // In these cases continue returns to the while test with the new format, whereas break
            // only leaves the switch and reaches the break that ends the walk. On a device with
            // none of the smaller formats, SNorm8 x3 tries SNorm8 x4, Float16 x3 and Float16 x4,
            // then ends as Float x3.
            switch (f.format)
            {
                case VertexFormat::kUNorm8:
                case VertexFormat::kSNorm8:
                    f.format = VertexFormat::kFloat16;
                    continue;
                case VertexFormat::kUInt8:
                    f.format = VertexFormat::kUInt16;
                    continue;
                case VertexFormat::kUInt16:
                    f.format = VertexFormat::kUInt32;
                    continue;
                case VertexFormat::kSInt8:
                    f.format = VertexFormat::kSInt16;
                    continue;
                case VertexFormat::kSInt16:
                    f.format = VertexFormat::kSInt32;
                    continue;
                case VertexFormat::kUInt32:
                case VertexFormat::kSInt32:
                    // There is no wider integer format to move to, so the channel keeps its format
                    // even though the device does not list it.
                    break;
                default:
                    // The walk ends at Float without a further support test, and a normal with
                    // four components drops to three.
                    f.format = VertexFormat::kFloat;
                    if (n == size_t(VertexChannel::kNormal) && f.dimension == 4)
                        f.dimension = 3;
                    break;
            }
            break;
        }
        if (f.format != original.format || f.dimension != original.dimension)
            changedMask |= 1u << n;
    }
    if (data.HasChannel(VertexChannel::kBlendIndices) && !support.nonFloatSkinningInput)
    {
        constexpr uint8_t kSkinDimensions[3] = {3, 3, 4};
        for (size_t n = 0; n < 3; ++n)
        {
            if (out[n].dimension == 0)
                continue;
            // Compared before the overwrite, since afterwards no difference would show. Bits set
            // by the walk above stay set. A Float16 x4 position, for example, becomes Float x3 and
            // is marked as changed.
            if (out[n].format != VertexFormat::kFloat || out[n].dimension != kSkinDimensions[n])
                changedMask |= 1u << n;
            out[n] = ChannelFormat{VertexFormat::kFloat, kSkinDimensions[n]};
        }
    }
}
