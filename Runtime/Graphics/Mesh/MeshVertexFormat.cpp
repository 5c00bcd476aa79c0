/*
 * Turns mesh vertex layouts and shader channel requests into the streams and vertex declaration of
 * a draw. A layout is interned as one format in a shared manager, and a request is compared with
 * the format's channels to copy, alias or default each one. Filling the draw buffers binds the
 * mesh's streams first, then an additional or previous-frame stream, then the default stream.
 * Building the declaration numbers its streams in that same order, so a change to one side needs
 * the matching change to the other. Draw records hold the references that feed this step, and a
 * table of statically registered layouts receives its formats from the same manager.
 */
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// Channel masks use bit n for VertexChannel n, so 0xE covers bits 1 to 3 (normal, tangent, colour)
// and TexCoord0 starts at bit 4.
constexpr uint32_t kNormalTangentColor = 0xEu;
constexpr uint32_t kTexCoords = 0xFF0u;
constexpr uint32_t kTexCoords2Up = 0xFC0u; // any of TexCoord2 to 7
constexpr uint32_t kTexCoords4Up = 0xF00u; // any of TexCoord4 to 7
constexpr uint32_t kSkin = 0x3000u;
// Indexed by the texture coordinate part of a channel class: nothing, TexCoord0 to 1, 0 to 3, or 0
// to 7. Each entry must cover every coordinate that GetVertexChannelClass lets into that class, or
// a cached declaration would lack a requested channel.
constexpr uint32_t kTexCoordClassMasks[4] = {0u, 0x30u, 0xF0u, 0xFF0u};
constexpr int kFirstTexCoord = int(VertexChannel::kTexCoord0);
constexpr int kLastTexCoord = int(VertexChannel::kTexCoord7);

// The default stream holds colour bytes x 4: normal at 0, tangent at 4, colour at 8, the rest at 12.
// The colour format is unsigned normalised bytes, format code 2.
constexpr uint8_t kDefaultStreamFormat = 2;
constexpr uint8_t kDefaultStreamDimension = 4;
uint8_t DefaultStreamOffset(size_t channel)
{
    switch (VertexChannel(channel))
    {
        case VertexChannel::kNormal:
            return 0;
        case VertexChannel::kTangent:
            return 4;
        case VertexChannel::kColor:
            return 8;
        default:
            return 12;
    }
}

// Byte 3 of a channel entry is its dimension. Only the low three bits decide presence, so a zeroed
// entry counts as absent.
bool IsPresent(const VertexChannelsInfo& info, size_t channel)
{
    return (info.channels[channel][3] & 7u) != 0;
}

void CopyChannel(VertexChannelsInfo& to, size_t toChannel, const VertexChannelsInfo& from, size_t fromChannel)
{
    std::memcpy(to.channels[toChannel], from.channels[fromChannel], 4);
}

RuntimeStatic<MeshVertexFormatManager> s_FormatManager(kMemGeometry, "Managers", "MeshVertexFormatManager",
                                                       true, 16);

// The registered static layouts, in registration order. Registration runs from static initialisers,
// so the table is plain zero-initialised storage.
constexpr size_t kMaxMeshStaticVertexLayouts = 64;
// Holds pointers, not copies, so a registered layout has to stay alive and in place for as long as
// the table is walked.
MeshStaticVertexLayout* s_StaticLayouts[kMaxMeshStaticVertexLayouts];
size_t s_StaticLayoutCount;

// This unit's own layout: the previous-frame position stream, read as TexCoord4.
MeshStaticVertexLayout s_PreviousPositionLayout;
// The initialiser's side effect does the registration. It follows the layout's own definition
// because objects in one unit are initialised in order of definition.
const bool s_PreviousPositionRegistered = []
{
    // Registration resets the whole record, so the explicit channel settings have to come after
    // it; set earlier, they would be wiped.
    if (!RegisterMeshStaticVertexLayout(s_PreviousPositionLayout, 0))
        return false;
    s_PreviousPositionLayout.explicitChannels = 1;
    const size_t channel = size_t(VertexChannel::kTexCoord4);
    s_PreviousPositionLayout.channels.channels[channel][2] = uint8_t(VertexFormat::kFloat);
    s_PreviousPositionLayout.channels.channels[channel][3] = 3;
    return true;
}();
} // namespace

// Entries are written in the byte order stream, offset, format, dimension, which the rest of this
// code indexes directly. A channel is taken only if the vertices have it and its layout entry is
// valid.
VertexChannelsInfo GetVertexChannelsInfo(const VertexData& vertices)
{
    VertexChannelsInfo channels;
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& info = vertices.GetLayout().channels[i];
        if (!vertices.HasChannel(VertexChannel(i)) || !info.IsValid())
            continue;
        channels.channels[i][0] = info.stream;
        channels.channels[i][1] = info.offset;
        channels.channels[i][2] = uint8_t(info.format);
        channels.channels[i][3] = info.dimension;
    }
    return channels;
}

// Reduces a request to one of 16 values, used as the index into the declaration cache. For
// example, requested 0xF3 with available 0x11 misses 0xE2: normal is missing (1), and the highest
// missing coordinate is TexCoord3, giving coordinate class 2 (shifted to 4), so the class is 5.
// Skin sets bit 3 by being requested, whether or not the mesh has it.
uint32_t GetVertexChannelClass(uint32_t requested, uint32_t available)
{
    const uint32_t missing = requested & ~available;
    uint32_t texCoordClass = 3;
    if ((missing & kTexCoords) == 0)
        texCoordClass = 0;
    else if ((missing & kTexCoords2Up) == 0)
        texCoordClass = 1;
    else if ((missing & kTexCoords4Up) == 0)
        texCoordClass = 2;
    return ((missing & kNormalTangentColor) != 0 ? 1u : 0u) | (texCoordClass << 1) |
           ((requested & kSkin) != 0 ? 8u : 0u);
}

// Widens a class back to a mask that serves its requests. Class 5 with available 0x11 gives 0x11 |
// 0xE | 0xF0 = 0xFF, which contains the 0xF3 that led to it. Without bit 3 the skin channels are
// removed even when the mesh has them.
uint32_t GetVertexChannelClassMask(uint32_t channelClass, uint32_t available)
{
    uint32_t mask = available | ((channelClass & 1u) != 0 ? kNormalTangentColor : 0u) |
                    kTexCoordClassMasks[(channelClass >> 1) & 3u];
    if ((channelClass & 8u) == 0)
        mask &= ~kSkin;
    return mask;
}

MeshVertexFormat::MeshVertexFormat(const VertexChannelsInfo& channels) : m_Channels(channels)
{
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        if (!IsPresent(channels, i))
            continue;
        m_AvailableChannels |= 1u << i;
        m_StreamCount = std::max(m_StreamCount, int(channels.channels[i][0]) + 1);
    }
}

// This is a slot count, not a tally of streams used: requested channels in streams 0 and 2 give 3,
// because stream 1 keeps its place.
int MeshVertexFormat::GetStreamCount(uint32_t requested) const
{
    int count = 0;
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        if ((requested & (1u << i)) != 0 && IsPresent(m_Channels, i))
            count = std::max(count, int(m_Channels.channels[i][0]) + 1);
    }
    return count;
}

VertexChannelsInfo MeshVertexFormat::BuildChannels(uint32_t requested, const MeshVertexFormat* extra) const
{
    // The extra format's channels, moved past this format's requested streams.
    VertexChannelsInfo extraChannels;
    // Without an extra format the default stream follows all of this format's streams, whatever
    // was requested, since the resulting declaration is shared by a whole class of requests.
    int firstFree = m_StreamCount;
    if (extra != nullptr)
    {
        // Extra streams start right after the last stream the request uses, which is where
        // FillMeshBuffers binds the additional buffers. With base 2, extra stream 0 becomes 2 and
        // extra stream 2 would become 4, which is out of range and skipped.
        const int base = GetStreamCount(requested);
        for (size_t i = 0; i < kVertexChannelCount; ++i)
        {
            if (!IsPresent(extra->m_Channels, i))
                continue;
            const int stream = int(extra->m_Channels.channels[i][0]) + base;
            if (stream >= kMaxVertexStreams)
                continue;
            CopyChannel(extraChannels, i, extra->m_Channels, i);
            extraChannels.channels[i][0] = uint8_t(stream);
        }
        firstFree = base + extra->m_StreamCount;
    }
    // The extra format is asked first, so its channel hides one of the same index in this format.
    // That is how a previous-frame position replaces a mesh's own TexCoord4.
    auto sourceOf = [&](size_t channel) -> const VertexChannelsInfo*
    {
        if (IsPresent(extraChannels, channel))
            return &extraChannels;
        if (IsPresent(m_Channels, channel))
            return &m_Channels;
        return nullptr;
    };

    VertexChannelsInfo out;
    int defaultStream = -1;
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        if ((requested & (1u << i)) == 0)
            continue;
        if (const VertexChannelsInfo* source = sourceOf(i))
        {
            CopyChannel(out, i, *source, i);
            continue;
        }
        // TexCoord0 is left out because there is no lower coordinate to alias; when missing it
        // goes to the default stream.
        if (int(i) > kFirstTexCoord && int(i) <= kLastTexCoord)
        {
            const VertexChannelsInfo* alias = nullptr;
            size_t lower = i;
            // Walks down one coordinate at a time. If TexCoord3 is missing and only 0 and 1 are
            // present, it tries 2, then stops at 1. The search reads the source formats, not the
            // output, so the lower coordinate need not be requested itself.
            while (alias == nullptr && int(lower) > kFirstTexCoord)
                alias = sourceOf(--lower);
            if (alias != nullptr)
            {
                CopyChannel(out, i, *alias, lower);
                continue;
            }
        }
        // The stream is chosen once, so all defaulted channels share it and differ only by offset.
        if (defaultStream < 0)
            defaultStream = firstFree;
        out.channels[i][0] = uint8_t(defaultStream);
        out.channels[i][1] = DefaultStreamOffset(i);
        out.channels[i][2] = kDefaultStreamFormat;
        out.channels[i][3] = kDefaultStreamDimension;
    }
    return out;
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(GfxDevice& device, uint32_t requested,
                                                          const MeshVertexFormat* extra)
{
    // The cache key describes only what this format lacks. An extra format changes the result
    // without changing the key, so such a declaration must not be stored in the cache.
    if (extra != nullptr)
        return device.GetVertexDeclaration(BuildChannels(requested, extra));
    const uint32_t channelClass = GetVertexChannelClass(requested, m_AvailableChannels);
    // A reference to the cache slot, so the assignment below fills the cache. A null slot means
    // not built yet.
    VertexDeclaration*& cached = m_Declarations[channelClass];
    if (cached == nullptr)
        cached = device.GetVertexDeclaration(
            BuildChannels(GetVertexChannelClassMask(channelClass, m_AvailableChannels), nullptr));
    return cached;
}

// Equal layouts yield the same pointer. Map nodes do not move when others are inserted, so
// pointers handed out earlier stay valid, and so do the declaration caches inside them.
MeshVertexFormat* MeshVertexFormatManager::GetVertexFormat(const VertexChannelsInfo& channels)
{
    auto found = m_Formats.find(channels);
    if (found == m_Formats.end())
        found = m_Formats.emplace(channels, MeshVertexFormat(channels)).first;
    return &found->second;
}

MeshVertexFormatManager* GetMeshVertexFormatManager()
{
    return s_FormatManager.Get();
}

// ---- Static vertex layouts ----

bool RegisterMeshStaticVertexLayout(MeshStaticVertexLayout& layout, uint32_t channelMask)
{
    // The reset happens before the capacity check, so a layout refused by a full table still
    // carries its mask but is never given a format by InitStaticVertexLayouts.
    layout = MeshStaticVertexLayout();
    layout.channelMask = channelMask;
    if (s_StaticLayoutCount == kMaxMeshStaticVertexLayouts)
    {
        ErrorString("Too many static mesh vertex layouts registered");
        return false;
    }
    s_StaticLayouts[s_StaticLayoutCount++] = &layout;
    return true;
}

void InitStaticVertexLayouts()
{
    MeshVertexFormatManager* manager = GetMeshVertexFormatManager();
    if (manager == nullptr)
        return;
    for (size_t i = 0; i < s_StaticLayoutCount; ++i)
    {
        MeshStaticVertexLayout& layout = *s_StaticLayouts[i];
        // Works on a copy, so a layout described by its mask keeps its own channels field
        // unchanged.
        VertexChannelsInfo channels = layout.channels;
        if (layout.explicitChannels == 0)
            BuildDefaultVertexChannelsInfo(layout.channelMask, channels);
        layout.format = manager->GetVertexFormat(channels);
    }
}

// Only the pointers are dropped. The formats belong to the manager, and the layouts stay
// registered, so a later InitStaticVertexLayouts can fill them again.
void ClearStaticVertexLayouts()
{
    for (size_t i = 0; i < s_StaticLayoutCount; ++i)
        s_StaticLayouts[i]->format = nullptr;
}

const MeshStaticVertexLayout& GetPreviousPositionVertexLayout()
{
    (void)s_PreviousPositionRegistered;
    return s_PreviousPositionLayout;
}

// ---- Draw buffers ----

MeshDrawRange GetSubMeshDrawRange(const SubMesh& subMesh, bool stripsConverted)
{
    MeshDrawRange range;
    range.topology = subMesh.topology;
    range.firstByte = subMesh.firstByte;
    range.indexCount = subMesh.indexCount;
    range.baseVertex = subMesh.baseVertex;
    range.firstVertex = subMesh.firstVertex;
    range.vertexCount = subMesh.vertexCount;
    // Exactly one topology is swapped per call. With stripsConverted set, a quad list passes
    // through with its own topology and indices, and without it a strip does. The vertex range is
    // the same either way.
    const MeshTopology converted = stripsConverted ? MeshTopology::kTriangleStrip : MeshTopology::kQuads;
    if (subMesh.topology == converted)
    {
        range.topology = MeshTopology::kTriangles;
        range.firstByte = subMesh.convertedFirstByte;
        range.indexCount = subMesh.convertedIndexCount;
    }
    return range;
}

// Follows the aliasing rule of BuildChannels: normal, tangent and colour have no substitute, while
// a coordinate needs the default stream only if none below it is present. With only TexCoord2
// available, a request for TexCoord1 returns true (bit 5 < 6) and one for TexCoord3 returns false.
bool NeedsDefaultStream(uint32_t requested, uint32_t available)
{
    const uint32_t missing = requested & ~available;
    if (missing == 0)
        return false;
    if ((missing & kNormalTangentColor) != 0)
        return true;
    if ((missing & kTexCoords) == 0)
        return false;
    if ((available & VertexChannelBit(VertexChannel::kTexCoord0)) != 0)
        return false;
    if ((available & kTexCoords) == 0)
        return true;
    // A missing coordinate below every present one has nothing to alias.
    const int lowestMissing = __builtin_ctz(missing & kTexCoords);
    const int lowestPresent = __builtin_ctz(available & kTexCoords);
    return lowestMissing < lowestPresent;
}

// Appends at the current end, so it has to run after every other stream is bound. With all slots
// taken it adds nothing.
void AddDefaultStream(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount, uint32_t requested,
                      uint32_t available)
{
    if (!NeedsDefaultStream(requested, available) || buffers.streamCount >= kMaxVertexStreams)
        return;
    buffers.streams[buffers.streamCount++] = device.GetDefaultVertexBuffer(0, vertexCount);
}

bool FillMeshBuffers(MeshBuffers& buffers, const SharedMeshData& data, const SharedMeshData* additionalData,
                     const SharedMeshRenderingData& rendering,
                     const SharedMeshRenderingData* additionalRendering, uint32_t requested,
                     GfxBuffer* previousFrame, MeshBuffersMode mode)
{
    (void)additionalData;
    MeshVertexFormat* format = rendering.vertexFormat;
    // A mesh that is not readable dropped its vertices after the upload: its buffers still hold them.
    uint32_t vertexCount = data.vertexData.GetVertexCount();
    // The count is derived from the first buffer's size, for example 2400 bytes at stride 24 give
    // 100 vertices. The stride test also prevents a division by zero.
    if (vertexCount == 0 && rendering.vertexBuffers[0] != nullptr && rendering.vertexStrides[0] != 0)
        vertexCount = rendering.vertexBuffers[0]->desc.size / rendering.vertexStrides[0];
    if (format == nullptr || vertexCount == 0)
    {
        // Clears everything in every mode, so with kStreamsOnly the streams gathered by earlier
        // calls are lost too.
        buffers = MeshBuffers();
        return false;
    }
    if (mode != MeshBuffersMode::kStreamsOnly)
    {
        buffers.indexBuffer = rendering.indexBuffer;
        buffers.streamCount = 0;
    }
    // With kStreamsOnly the count comes from the caller, and it is about to index the stream
    // array.
    buffers.streamCount = std::clamp(buffers.streamCount, 0, int(kMaxVertexStreams));
    // Stops at the first empty slot, so a buffer behind a gap is not bound.
    for (int s = 0; s < kMaxVertexStreams && rendering.vertexBuffers[s] != nullptr &&
                    buffers.streamCount < kMaxVertexStreams;
         ++s)
        buffers.streams[buffers.streamCount++] =
            VertexStreamSource{rendering.vertexBuffers[s], rendering.vertexStrides[s]};

    uint32_t available = format->GetAvailableChannels();
    const MeshVertexFormat* extra = nullptr;
    if (additionalRendering != nullptr)
    {
        // Rewinds over mesh streams the request does not use. With three mesh streams of which the
        // request needs 0 and 1, the first additional buffer overwrites slot 2, matching the base
        // in BuildChannels.
        buffers.streamCount = format->GetStreamCount(requested);
        bool appended = false;
        for (int s = 0; buffers.streamCount < kMaxVertexStreams && s < kMaxVertexStreams &&
                        additionalRendering->vertexBuffers[s] != nullptr;
             ++s)
        {
            buffers.streams[buffers.streamCount++] = VertexStreamSource{
                additionalRendering->vertexBuffers[s], additionalRendering->vertexStrides[s]};
            appended = true;
        }
        // The extra format is used only if at least one of its buffers was bound; otherwise the
        // declaration would refer to streams that are not there.
        if (appended && additionalRendering->vertexFormat != nullptr)
        {
            extra = additionalRendering->vertexFormat;
            available |= extra->GetAvailableChannels();
        }
    }
    if (previousFrame != nullptr)
    {
        // Takes the place of any additional stream.
        buffers.streamCount = format->GetStreamCount(requested);
        if (buffers.streamCount < kMaxVertexStreams)
        {
            // The buffer is read with the stride of the mesh's stream 0, and the position layout
            // takes three floats from offset 0 of each vertex.
            buffers.streams[buffers.streamCount++] =
                VertexStreamSource{previousFrame, rendering.vertexStrides[0]};
            const uint32_t position = VertexChannelBit(VertexChannel::kTexCoord4);
            // TexCoord4 is added to the request even if the caller did not ask for it, as only
            // requested channels enter the declaration. Marking it available keeps it from
            // counting as missing.
            requested |= position;
            available |= position;
            const MeshStaticVertexLayout& layout = GetPreviousPositionVertexLayout();
            extra = layout.format;
            // The format is null before InitStaticVertexLayouts has run and after
            // ClearStaticVertexLayouts. Looking it up by its channels gives the same format.
            if (extra == nullptr)
            {
                MeshVertexFormatManager* manager = GetMeshVertexFormatManager();
                extra = manager != nullptr ? manager->GetVertexFormat(layout.channels) : nullptr;
            }
        }
    }
    // The declaration is written only here; in the other modes, or without a device, a successful
    // fill leaves the previous value in buffers.
    if (mode == MeshBuffersMode::kFull && IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        AddDefaultStream(device, buffers, vertexCount, requested, available);
        buffers.vertexDeclaration = format->GetVertexDeclaration(device, requested, extra);
    }
    return buffers.indexBuffer != nullptr || buffers.streamCount > 0;
}

// Overwrites the record without releasing it, so one that still holds references must go through
// MeshDrawRecordRelease first. The renderer and the two buffers are stored as plain pointers with
// no reference taken.
void MeshDrawRecordInit(MeshDrawRecord& record, const Mesh& mesh, const Mesh* additionalStreams,
                        void* renderer, GfxBuffer* stream0Replacement, GfxBuffer* previousFrame)
{
    record.data = MeshAcquireSharedData(mesh);
    record.rendering = MeshAcquireSharedRenderingData(mesh);
    record.additionalData =
        additionalStreams != nullptr ? MeshAcquireSharedData(*additionalStreams) : nullptr;
    record.additionalRendering =
        additionalStreams != nullptr ? MeshAcquireSharedRenderingData(*additionalStreams) : nullptr;
    record.renderer = renderer;
    record.stream0Replacement = stream0Replacement;
    record.previousFrame = previousFrame;
}

void MeshDrawRecordRelease(MeshDrawRecord& record)
{
    SharedMeshDataRelease(record.data);
    SharedMeshRenderingDataRelease(record.rendering);
    SharedMeshDataRelease(record.additionalData);
    SharedMeshRenderingDataRelease(record.additionalRendering);
    // Resetting the record leaves no pointer to shared data this record no longer holds a
    // reference to.
    record = MeshDrawRecord();
}

bool FillMeshBuffersFromRecord(MeshBuffers& buffers, const MeshDrawRecord& record, uint32_t requested,
                               MeshBuffersMode mode, bool withPreviousFrame)
{
    if (record.data == nullptr || record.rendering == nullptr)
    {
        buffers = MeshBuffers();
        return false;
    }
    const bool filled = FillMeshBuffers(buffers, *record.data, record.additionalData, *record.rendering,
                                        record.additionalRendering, requested,
                                        withPreviousFrame ? record.previousFrame : nullptr, mode);
    if (filled && record.stream0Replacement != nullptr)
    {
        // Only the buffer is swapped and the stride stays, so the replacement must have the same
        // vertex stride as the stream it stands in for. This must follow the fill, which writes
        // the slots.
        buffers.streams[0].buffer = record.stream0Replacement;
        buffers.streamCount = std::max(buffers.streamCount, 1);
    }
    return filled;
}

bool FillMeshBuffersAndRange(MeshBuffers& buffers, MeshDrawRange& range, const MeshDrawRecord& record,
                             uint32_t requested, uint32_t subMesh, MeshBuffersMode mode, bool stripsConverted)
{
    // The empty check also protects size() - 1 below from wrapping around. On this path buffers
    // and range are left untouched.
    if (record.data == nullptr || record.data->subMeshes.empty())
        return false;
    const SubMeshList& subMeshes = record.data->subMeshes;
    // An index past the end selects the last sub-mesh: 7 of 3 becomes 2. The range is written even
    // if filling the buffers then fails.
    range = GetSubMeshDrawRange(subMeshes[std::min<size_t>(subMesh, subMeshes.size() - 1)], stripsConverted);
    // Passing false means a previous-frame buffer in the record is ignored on this path.
    return FillMeshBuffersFromRecord(buffers, record, requested, mode, false);
}
