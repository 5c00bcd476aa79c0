#pragma once
// Vertex formats and draw buffers. A MeshVertexFormat stands for one vertex layout (the 14 channels'
// stream, offset, format and dimension) and caches the vertex declarations drawn from it: shaders
// may ask for channels the layout lacks, which are served by aliasing a lower texture coordinate or
// from the device's default vertex stream, and requests that miss the same class of channels share
// one cached declaration. The MeshVertexFormatManager keeps one format per layout for the life of
// the process ("Managers"/"MeshVertexFormatManager", created on first use from any thread).
//
// FillMeshBuffers assembles what a draw hands to the device: the index buffer, up to four vertex
// streams (the mesh's, then an additional-streams mesh's or a previous-frame position stream, then
// the default stream) and the declaration. A MeshDrawRecord is what a render node keeps of a mesh:
// references to its shared records, so the node draws a consistent snapshot while the mesh is edited.
//
// Static mesh vertex layouts: built-in geometry registers its layout from a static initialiser
// (RegisterMeshStaticVertexLayout); graphics start-up gives each its format
// (InitStaticVertexLayouts).
//
// Threads: lookups, inserts and the declaration caches are main-thread only; only the manager's
// creation is guarded.

#include <cstdint>
#include <map>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"

class GfxDevice;
class Mesh;
struct VertexDeclaration;

inline constexpr int kVertexChannelClassCount = 16;

// The channel layout of vertices as the device sees it (absent channels all zero).
VertexChannelsInfo GetVertexChannelsInfo(const VertexData& vertices);

// Which class of missing channels a request falls in (bit 0 normal, tangent or colour missing; bits
// 1-2 how far up the missing texture coordinates go; bit 3 skin requested), and the channel mask the
// declaration of that class is built for.
uint32_t GetVertexChannelClass(uint32_t requested, uint32_t available);
uint32_t GetVertexChannelClassMask(uint32_t channelClass, uint32_t available);

class MeshVertexFormat
{
public:
    explicit MeshVertexFormat(const VertexChannelsInfo& channels);

    const VertexChannelsInfo& GetChannels() const { return m_Channels; }
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    // 1 + the highest stream a present channel uses; 0 without channels.
    int GetStreamCount() const { return m_StreamCount; }
    // 1 + the highest stream of a requested channel this format has; 0 when it has none of them.
    int GetStreamCount(uint32_t requested) const;

    // The declaration for the requested channels. Without extra, the declaration of the request's
    // class, built once and cached; with extra (a format whose streams follow this one's), built for
    // the request itself and not cached.
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, uint32_t requested,
                                            const MeshVertexFormat* extra);
    // The channel table such a declaration is made from: requested channels present (in extra
    // first) copied, a missing texture coordinate aliased to the nearest present lower one, any other
    // missing channel read from the default stream (the first free stream: colour bytes x 4, normal at
    // 0, tangent at 4, colour at 8, the rest at 12). Extra channels that would land past stream 3 are
    // dropped.
    VertexChannelsInfo BuildChannels(uint32_t requested, const MeshVertexFormat* extra) const;

private:
    VertexChannelsInfo m_Channels;
    VertexDeclaration* m_Declarations[kVertexChannelClassCount] = {};
    uint32_t m_AvailableChannels = 0;
    int m_StreamCount = 0;
};

class MeshVertexFormatManager
{
public:
    // The format of the layout, made on first request; it lives as long as the manager.
    MeshVertexFormat* GetVertexFormat(const VertexChannelsInfo& channels);
    size_t GetFormatCount() const { return m_Formats.size(); }

private:
    using Entry = std::pair<const VertexChannelsInfo, MeshVertexFormat>;
    std::map<VertexChannelsInfo, MeshVertexFormat, VertexChannelsInfoLess,
             stl_allocator<Entry, kMemGeometryId>>
        m_Formats;
};

// Null only when the manager could not be created (logged).
MeshVertexFormatManager* GetMeshVertexFormatManager();

// ---- Static mesh vertex layouts ----
// The mesh formats of built-in geometry (the device's own StaticVertexLayout registry keeps only
// declarations).
struct MeshStaticVertexLayout
{
    uint8_t explicitChannels = 0; // channels below are used as they stand
    uint32_t channelMask = 0;
    MeshVertexFormat* format = nullptr; // set at graphics start-up
    VertexChannelsInfo channels;
};
// Clears the record (flag 0, the mask, no format) and appends it to the table. False when the table
// is full (logged).
bool RegisterMeshStaticVertexLayout(MeshStaticVertexLayout& layout, uint32_t channelMask);
// Gives every registered layout its format: its explicit channels, or its mask laid out in stream 0
// with the channels' default formats (BuildDefaultVertexChannelsInfo). Graphics start-up and shutdown.
void InitStaticVertexLayouts();
void ClearStaticVertexLayouts();
// The previous-frame position stream: TexCoord4, Float x 3, stream 0, offset 0.
const MeshStaticVertexLayout& GetPreviousPositionVertexLayout();

// ---- Draw buffers ----
// What a draw hands to the device.
struct MeshBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    int streamCount = 0;
    VertexStreamSource streams[kMaxVertexStreams] = {};
    VertexDeclaration* vertexDeclaration = nullptr;
};

// One sub-mesh as the device draws it.
struct MeshDrawRange
{
    MeshTopology topology = MeshTopology::kTriangles;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t reserved[2] = {};
};
// The draw range of a sub-mesh. With stripsConverted a strip, else a quad list, is drawn from the
// triangle list the upload wrote for it.
MeshDrawRange GetSubMeshDrawRange(const SubMesh& subMesh, bool stripsConverted);

// How FillMeshBuffers fills.
enum class MeshBuffersMode : int32_t
{
    kFull = 0,         // with the default stream and the declaration
    kStreamsOnly = 1,  // appends the vertex streams to what buffers hold; no declaration
    kNoDeclaration = 2 // index buffer and streams, no default stream, no declaration
};

// Fills buffers from a mesh's records and those of an additional-streams mesh (both null for none)
// and, when given, a previous-frame position buffer (drawn as TexCoord4). False (buffers cleared) when
// the mesh has no vertex format yet or no vertices (neither in its data nor, once the data was
// dropped after the upload, in its first vertex buffer); otherwise whether there is anything to draw.
bool FillMeshBuffers(MeshBuffers& buffers, const SharedMeshData& data, const SharedMeshData* additionalData,
                     const SharedMeshRenderingData& rendering,
                     const SharedMeshRenderingData* additionalRendering, uint32_t requested,
                     GfxBuffer* previousFrame, MeshBuffersMode mode);

// Whether a request needs the default stream, and appending it (the device's default buffer of kind
// 0 for vertexCount vertices) when it does.
bool NeedsDefaultStream(uint32_t requested, uint32_t available);
void AddDefaultStream(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount, uint32_t requested,
                      uint32_t available);

// What a render node keeps of a mesh: a reference to each shared record (and to those of the
// additional-streams mesh), the renderer's own pointer, a replacement for stream 0 (skinned vertices)
// and the previous-frame position buffer.
struct MeshDrawRecord
{
    SharedMeshData* data = nullptr;
    SharedMeshRenderingData* rendering = nullptr;
    SharedMeshData* additionalData = nullptr;
    SharedMeshRenderingData* additionalRendering = nullptr;
    void* renderer = nullptr;
    GfxBuffer* stream0Replacement = nullptr;
    GfxBuffer* previousFrame = nullptr;
};
void MeshDrawRecordInit(MeshDrawRecord& record, const Mesh& mesh, const Mesh* additionalStreams,
                        void* renderer, GfxBuffer* stream0Replacement, GfxBuffer* previousFrame);
// Drops the references (the last release of a record destroys it) and clears the record.
void MeshDrawRecordRelease(MeshDrawRecord& record);
bool FillMeshBuffersFromRecord(MeshBuffers& buffers, const MeshDrawRecord& record, uint32_t requested,
                               MeshBuffersMode mode, bool withPreviousFrame);
// The buffers and the range of sub-mesh min(subMesh, count - 1); false without sub-meshes.
bool FillMeshBuffersAndRange(MeshBuffers& buffers, MeshDrawRange& range, const MeshDrawRecord& record,
                             uint32_t requested, uint32_t subMesh, MeshBuffersMode mode,
                             bool stripsConverted);
