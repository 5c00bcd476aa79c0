#pragma once
// Canvas batching: the records a canvas keeps for its renderers' draws and the batch build that turns
// them into draw batches.
//
// Every draw a renderer makes on a canvas owns one CanvasSourceRecord in the canvas's source-record list
// (CanvasData::sourceRecords holds CanvasSourceRecord pointers). The renderer's change application writes
// the record's fields directly (materials, sub-meshes, mesh data, textures, matrix and bounds, colour,
// clipping, culling) on the main thread, after waiting for the canvas's build fence. A build reads every
// record, makes up to eight instructions of each (one per sub-mesh), gives each instruction a depth from
// a coarse overlap grid, sorts them by depth, material and texture, and merges neighbours that share a
// material, texture and clipping into sub-batches of at most 65,535 vertices (16-bit indices). The
// geometry job then writes the vertices and indices of all instructions into the canvas buffers in the
// order the build decided.
//
// The renderer component itself lives elsewhere: the renderer-list rebuild and the per-frame change steps
// reach it through CanvasRendererHooks. Without them a canvas rebuilds an empty renderer list, but the
// records already in its list are still batched.
//
// Threads: records, the renderer list and the batch data are written on the main thread only, after the
// build fence; the build's jobs read the records and write only the batch data and their own arrays.

#include <atomic>
#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GeometryJobTypes.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"

class GameObject;
class GfxDevice;
class ShaderPropertySheet;
struct GfxBuffer;

namespace UI
{
class Canvas;
class CanvasRenderer;
struct CanvasData;
struct CanvasBatchRequest;

inline constexpr int kCanvasMaxSubMeshes = 8;
// A sub-batch never holds more vertices than 16-bit indices reach.
inline constexpr uint32_t kCanvasMaxSubBatchVertices = 65535;
// An instruction covering more grid cells than this is sorted like a barrier.
inline constexpr uint64_t kCanvasMaxGridCellsPerInstruction = 4096;

// Where one of a renderer's draws sits on a canvas. Each renderer has a main reference and a pop
// reference (the draw that follows everything below the renderer).
struct CanvasRendererReference
{
    CanvasData* canvasData = nullptr;
    int32_t recordIndex = -1;
    int32_t listSlot = -1;
    int32_t absoluteDepth = -1;
};

// One draw of a renderer on its canvas: its materials and sub-meshes, the mesh, textures, matrix,
// bounds, colour, clipping and culling state.
struct CanvasSourceRecord
{
    int32_t materials[kCanvasMaxSubMeshes] = {};
    SubMesh subMeshes[kCanvasMaxSubMeshes];
    // At most kCanvasMaxSubMeshes and at most the number of materials set.
    int32_t subMeshCount = 0;
    // Texture identifiers (TextureID values) of the main and alpha textures; 0 for none.
    uint32_t mainTexture = 0;
    uint32_t alphaTexture = 0;
    Vector4f texelSize{0.0f, 0.0f, 0.0f, 0.0f};
    // One reference held by the record (null: nothing to draw).
    SharedMeshData* mesh = nullptr;
    // The record's index in the list; the instruction's first sequence.
    int32_t sequence = 0;
    // Renderer to canvas: the root canvas's world-to-local times the renderer's local-to-world.
    Matrix4x4f matrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    MinMaxAABB localBounds;
    // Written by UpdateRecordBounds from localBounds and matrix.
    MinMaxAABB canvasBounds;
    Vector4f rectA{0.0f, 0.0f, 0.0f, 0.0f}; // (min x, min y, -max x, -max y)
    Vector4f rectB{0.0f, 0.0f, 0.0f, 0.0f}; // (max x, max y, -min x, -min y)
    ColorRGBAf colour{1.0f, 1.0f, 1.0f, 1.0f};
    // The renderer's inherited canvas-group alpha.
    float alphaMultiplier = 1.0f;
    // x, y, width, height.
    Vector4f clipRect{0.0f, 0.0f, 0.0f, 0.0f};
    bool alphaOnlyTexture = false;
    bool clipping = false;
    bool placeholder = false;
    bool inCanvasPlane = true;
    bool culled = false;
    bool cullTransparent = false;
    // Bit k: material k names a live object (written on the main thread when a build starts).
    uint8_t liveMaterials = 0;
};

// A new record with the defaults above and the given sequence; the caller appends it to the list.
CanvasSourceRecord* CreateCanvasSourceRecord(int32_t sequence);
// Drops the mesh reference and frees the record (null is ignored).
void DestroyCanvasSourceRecord(CanvasSourceRecord* record);
// Replaces the record's mesh, taking a reference on the new one and dropping the old one.
void SetCanvasRecordMesh(CanvasSourceRecord& record, SharedMeshData* mesh);
// Canvas bounds, both rectangles and the in-plane flag from the local bounds and the matrix.
void UpdateRecordBounds(CanvasSourceRecord& record);

// The share of a canvas's vertex and index totals one renderer contributes.
struct CanvasRendererTotals
{
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
};
// The renderer's share: the sums over the first eight sub-meshes of its mesh (0 when culled or without
// a mesh), doubled when it has a pop draw.
CanvasRendererTotals ComputeCanvasRendererTotals(const SharedMeshData* mesh, bool culled, bool hasPopDraw);
// Moves the canvas totals by the difference between the renderer's previous share and the new one
// (never below 0) and remembers the new share in previous.
void UpdateCanvasTotals(CanvasData& canvas, CanvasRendererTotals& previous,
                        const CanvasRendererTotals& current);

// Whether every vertex of the mesh is transparent (alpha 0 as bytes, at most 0.001 as floats). A mesh
// without a colour channel is not transparent; one with a colour channel and no vertices is.
bool IsCanvasMeshTransparent(const SharedMeshData& mesh);

// ---- Instructions and sorting ----

// Bits BatchBreakReasons returns: why "later" cannot share a batch with "earlier".
enum CanvasBatchBreakReason : uint32_t
{
    kCanvasBreakNotInPlane = 1,
    kCanvasBreakPlaceholder = 2,
    kCanvasBreakMaterial = 4,
    kCanvasBreakClipping = 8,
    kCanvasBreakTexture = 16,
    kCanvasBreakAlphaOnly = 32,
    kCanvasBreakClipRect = 64,
};

// The ranges of a sub-mesh an instruction draws (a byte offset into the mesh's indices).
struct CanvasSubMeshRange
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

// One sub-mesh of one record, ready for sorting and merging.
struct CanvasInstruction
{
    int32_t material = 0;
    uint32_t mainTexture = 0;
    uint32_t alphaTexture = 0;
    Vector4f texelSize{0.0f, 0.0f, 0.0f, 0.0f};
    // One reference held, except for placeholders.
    SharedMeshData* mesh = nullptr;
    CanvasSubMeshRange subMesh;
    int32_t sequence = 0;
    Matrix4x4f matrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    Vector4f rectA{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4f rectB{0.0f, 0.0f, 0.0f, 0.0f};
    MinMaxAABB bounds;
    ColorRGBAf colour{1.0f, 1.0f, 1.0f, 1.0f};
    float alphaMultiplier = 1.0f;
    Vector4f clipRect{0.0f, 0.0f, 0.0f, 0.0f};
    bool alphaOnlyTexture = false;
    bool clipping = false;
    bool placeholder = false;
    bool inCanvasPlane = true;
    bool visible = false;
};

// The key an instruction is sorted by (the texel size is carried along, not compared).
struct CanvasSortRecord
{
    int32_t sequence = 0;
    int32_t depth = 0;
    int32_t material = 0;
    uint32_t mainTexture = 0;
    Vector4f texelSize{0.0f, 0.0f, 0.0f, 0.0f};
};
// A build holds eight instructions per record and one sort record per instruction: both stay small.
static_assert(sizeof(CanvasInstruction) <= 256, "an instruction takes at most 256 bytes");
static_assert(sizeof(CanvasSortRecord) <= 32, "a sort record takes at most 32 bytes");

// 0 for the same instruction; else the first reason (in bit order) they cannot share a batch.
uint32_t BatchBreakReasons(const CanvasInstruction& earlier, const CanvasInstruction& later);
// Fills instruction from sub-mesh k of the record; false (the instruction not visible) when it draws
// nothing. On success a non-placeholder instruction holds one more reference on the record's mesh.
bool BuildInstruction(CanvasInstruction& instruction, const CanvasSourceRecord& record, int subMesh,
                      bool notWorldSpace);
// Drops the mesh reference an instruction holds (placeholders hold none).
void ReleaseInstruction(CanvasInstruction& instruction);
// Orders count instructions (in sequence order) for batching into sorted, by the overlap grid of the
// given cell size (at least 1). depths (optional, count entries) receives each sorted instruction's depth.
void SortForBatching(const CanvasInstruction* instructions, uint32_t count, CanvasInstruction* sorted,
                     int32_t cellSize, int32_t* depths = nullptr);

// The gamma-to-linear conversion of one colour component as the batches use it.
float CanvasGammaToLinear(float value);

// ---- Batch data ----

// The device buffers of a canvas, shared with the intermediate renderers that draw it.
struct CanvasBuffers
{
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
    GfxDevice* device = nullptr; // the device that made them
    std::atomic<int32_t> refCount{1};
};
void CanvasBuffersRetain(CanvasBuffers* buffers);
// The last release deletes both device buffers.
void CanvasBuffersRelease(CanvasBuffers* buffers);

// The draw range of one sub-batch (indices are relative to firstVertex).
struct CanvasDrawRange
{
    int32_t primitive = -1; // -1 in a new slot, 0 (triangles) once built
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t firstVertex = 0;
    uint32_t baseVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t reserved[2] = {};
};

struct CanvasSubBatch
{
    // One reference held; reused between builds unless somebody else holds it too.
    ShaderPropertySheet* properties = nullptr;
    CanvasDrawRange range;
};

struct CanvasBatch
{
    bool placeholder = false;
    int32_t material = 0;
    int32_t firstSubBatch = 0;
    int32_t subBatchCount = 0;
};

// One draw record of the geometry job: one sorted, visible instruction.
struct CanvasDrawRecord
{
    SharedMeshData* mesh = nullptr;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    Matrix4x4f matrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    ColorRGBAf colour{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t subBatchFirstVertex = 0;
    bool valid = false;
};

// Told when a canvas's batches go away (the canvas is cleaned up or discards its geometry): what
// still holds copies of its sub-batches releases them.
class CanvasBatchListener
{
public:
    virtual void OnCanvasBatchesGone() = 0;

protected:
    ~CanvasBatchListener() = default;
};

// The batching side of a canvas's batch data (CanvasBatchData::buffers points at it).
struct CanvasBatchBlock
{
    dynamic_array<CanvasBatch> batches;
    dynamic_array<CanvasSubBatch> subBatches; // allocated slots; the first usedSubBatches are this build's
    uint32_t usedSubBatches = 0;
    MinMaxAABB bounds;
    CanvasBuffers* buffers = nullptr;
    uint32_t channelMask = 0;
    uint32_t vertexStride = 0;
    GeometryJobFence geometryJob = kNoGeometryJobFence;
    // The device the buffers and the geometry job belong to.
    GfxDevice* device = nullptr;
    // Registered listeners (not owned); each removes itself when it goes first.
    dynamic_array<CanvasBatchListener*> listeners;
};
void AddCanvasBatchListener(CanvasBatchBlock& block, CanvasBatchListener* listener);
void RemoveCanvasBatchListener(CanvasBatchBlock& block, CanvasBatchListener* listener);

// The canvas's block, made on first use.
CanvasBatchBlock& GetCanvasBatchBlock(Canvas& canvas);
// The canvas's block, or null when it has none yet.
CanvasBatchBlock* FindCanvasBatchBlock(const Canvas& canvas);
// Waits for the canvas's build and its geometry job; afterwards the batches and buffers can be drawn.
void WaitForCanvasGeometry(Canvas& canvas);

// The vertex stride and the device channel mask of a canvas's vertices for its additional channels.
uint32_t CanvasVertexStride(int32_t shaderChannels);
uint32_t CanvasVertexChannelMask(int32_t shaderChannels);
// Keeps (when unshared and large enough) or replaces the canvas buffers for the totals.
void EnsureCanvasBuffers(CanvasBatchBlock& block, int32_t shaderChannels, uint32_t vertexCount,
                         uint32_t indexCount);

// The property name IDs the sub-batch sheets are written with (looked up on the main thread).
struct CanvasSheetNames
{
    int32_t mainTex = -1;
    int32_t mainTexTexelSize = -1;
    int32_t alphaTex = -1;
    int32_t textureSampleAdd = -1;
    int32_t useClipRect = -1;
    int32_t clipRect = -1;
};
CanvasSheetNames GetCanvasSheetNames();

// The merge of sorted instructions into batches and sub-batches (the batch-generation job's body):
// writes one draw record per instruction into drawRecords, fills block's batches and sub-batches and
// its bounds. colour is the canvas's colour (white with its inherited alpha); vertexCapacity and
// indexCapacity bound what the buffers hold (an instruction past them is not drawn).
void GenerateBatches(CanvasBatchBlock& block, const CanvasInstruction* sorted, uint32_t count,
                     CanvasDrawRecord* drawRecords, const ColorRGBAf& colour, bool linear,
                     uint32_t vertexCapacity, uint32_t indexCapacity, const CanvasSheetNames& names);
// Writes the draw records' vertices and indices (the geometry job's body) into vertices (stride bytes
// each, vertexCapacity of them) and indices (indexCapacity); records past either are skipped.
void WriteCanvasGeometry(const CanvasDrawRecord* records, uint32_t count, bool linear, int32_t shaderChannels,
                         uint8_t* vertices, uint32_t vertexCapacity, uint16_t* indices,
                         uint32_t indexCapacity);

// The whole batch build of a canvas: waits for the previous one, checks the buffers and schedules the
// prepare, sort, batch-generation and geometry jobs (the build fence guards the result).
void ScheduleCanvasBatchBuild(Canvas& canvas, const CanvasBatchRequest& request);
// The cell size of the canvas's overlap grid (from its rectangle and sorting bucket).
int32_t GetSortingGridCellSize(Canvas& canvas);

// ---- The renderer side ----

// Filled by the renderer component; any entry may be null.
struct CanvasRendererHooks
{
    // The active renderer component on the game object, or null.
    CanvasRenderer* (*rendererOf)(GameObject& gameObject) = nullptr;
    // The renderer's main or pop reference.
    CanvasRendererReference* (*reference)(CanvasRenderer& renderer, bool pop) = nullptr;
    bool (*hasPopDraw)(const CanvasRenderer& renderer) = nullptr;
    // The renderer moves on from the canvas data it was on (forget its pending changes there, reset its
    // totals).
    void (*leftCanvas)(CanvasRenderer& renderer, CanvasData& previous) = nullptr;
    // The renderer's draw was registered with the canvas: mark its change bits (0xbff) and report it to
    // the canvas manager.
    void (*registered)(CanvasRenderer& renderer, Canvas& canvas, bool pop) = nullptr;
    // A nested canvas is about to get its placeholder: it takes over its pending transform changes.
    void (*takeNestedTransformChanges)(Canvas& nested) = nullptr;
    // The frame's renderer steps of UpdateCanvas.
    void (*takeRendererTransformChanges)(Canvas& canvas) = nullptr;
    void (*applyRendererChanges)(Canvas& canvas) = nullptr;
};
// Installs the batching code's CanvasBatchHooks on the canvas, with the renderer side's steps from
// hooks (null: none). The table is copied.
void InstallCanvasBatching(const CanvasRendererHooks* hooks);
void UninstallCanvasBatching();

// The renderer-list rebuild (dirty flag 4): lists the renderers and placeholders of the canvas again.
void RebuildRendererList(Canvas& canvas);
// Registers one of the renderer's draws with the canvas (a new record and list slot).
void AddRendererToCanvas(CanvasRenderer& renderer, Canvas& canvas, bool pop);
// Releases the reference's record, clears its list slot and the reference, marks the canvas dirty.
void RemoveRendererRecord(CanvasRendererReference& reference);
// The record a reference points at, or null.
CanvasSourceRecord* GetCanvasRecord(const CanvasRendererReference& reference);

} // namespace UI
