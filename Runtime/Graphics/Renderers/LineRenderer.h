#pragma once
// LineRenderer: the renderer kind (type 7) that draws a polyline through its positions, in world
// space or relative to its transform, optionally closed into a loop, with the width, colour, corner,
// cap, alignment, texture and lighting choices of its LineParameters (Runtime/Graphics/LineBuilder.h).
//
// Sharing: the positions (LinePoints) and the parameters are reference-counted records that a
// frame's geometry jobs hold while they build; the renderer never writes a record it shares: every
// writer first takes a private copy (LinePointsMakeUnique, MakeLineParametersUnique) and stores it
// back, so a job keeps reading the values it was scheduled with.
//
// Bounds: the positions' box widened by half the width multiplier on every axis; for world-space
// positions that box is the world box and the local box is its transform back through the world
// matrix (LineRendererComputeBounds).
//
// Stored form: the renderer's fields, then "m_Positions" (aligned after), "m_Parameters",
// "m_UseWorldSpace" (older data names it "m_WorldSpace") and "m_Loop".
//
// Threads: main thread; geometry jobs read only the records they hold.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

class GfxDevice;
struct RendererUpdateJobData;
struct TransformAccess;

inline constexpr int32_t kLineRendererClassID = 120;
inline constexpr char kLineRendererNegativeCountMessage[] =
    "LineRenderer.SetPositionsCount: Vertex count can't be set to negative value!";
inline constexpr char kLineRendererShortArrayMessage[] = "LineRenderer.GetPositions array is too small!";

// A line's positions, shared with the geometry jobs that build from them.
struct LinePoints final : ThreadSharedObject<LinePoints, SharedObjectDeleteReleaseOp<LinePoints>>
{
    explicit LinePoints(MemLabelId label) : ThreadSharedObject(label), positions(label) {}
    LinePoints(MemLabelId label, const LinePoints& source)
        : ThreadSharedObject(label), positions(source.positions)
    {
    }

    dynamic_array<Vector3f> positions;
};

// Copy-on-write: a shared record (count not 1) is replaced by a copy of its positions (capacity equal
// to their count) with a count of 1, and the caller's reference to the old one is released.
LinePoints* LinePointsMakeUnique(LinePoints*& points);

// What the frame's geometry pass leaves for the renderer's node: the job that writes the vertices,
// where they start (bytes) in the chunk they were written to, their layout and their number (0:
// nothing drawn this frame), and that chunk.
struct LineGeometryState
{
    JobFence geometryFence;
    uint32_t vertexOffset = 0;
    uint8_t lit = 0;
    uint32_t vertexCount = 0;
    DynamicVBOChunkHandle chunk;
};

// The channels of the two vertex layouts in the default stream-0 packing: position, colour and
// texture coordinates (24 bytes), and with the normal and tangent between them (52 bytes).
inline constexpr uint32_t kLineVertexChannels = (1u << 0) | (1u << 3) | (1u << 4);
inline constexpr uint32_t kLitLineVertexChannels = kLineVertexChannels | (1u << 1) | (1u << 2);

// The draw routines of line and trail nodes (custom data: a LineGeometryState): vertices are in
// world space, so the world matrix is the identity; each node's strip is drawn from its chunk by
// handle, which waits for the chunk's jobs first. A node without vertices draws nothing.
void LineTrailDrawNode(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t flags);
void LineTrailDrawNodes(GfxDevice& device, const RenderNode* nodes, const RenderNodeRunItem* run,
                        size_t count, uint32_t channelMask, const RenderNodeRunOptions& options);
// The node of a line or trail renderer: none (-1) without vertices this frame; else the renderer's
// node with a copy of the state as its custom data, the two draw routines and the custom flags
// or'ed with the lighting flag.
int32_t LineTrailBuildRenderNode(Renderer& renderer, const LineGeometryState& state, uint32_t customFlags,
                                 RenderNodeQueue& queue, const RenderNodeSetup& setup);

// The worker job of one line renderer of a scheduled group (its strip into the job's vertices, then
// its references dropped) and the group's release after the last job (every reference still held,
// then the block).
void LineGeometryJob(void* jobGroup, unsigned index);
void LineGeometryJobRelease(void* jobGroup);

class LineRenderer;
// The bounds callback of the line renderer type: for each changed transform, the line renderers of
// its game object refresh their world matrix and both boxes (UpdateTransformInfo).
void LineRendererUpdateBounds(const RendererUpdateJobData& data, RendererType type, const TransformAccess* transforms,
                              const uint64_t* changeBits, size_t count);
// A line renderer's node: LineTrailBuildRenderNode with the line's custom flags (14).
int32_t LineRendererBuildRenderNode(LineRenderer& renderer, RenderNodeQueue& queue, const RenderNodeSetup& setup);

class LineRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(LineRenderer, Renderer)
    DECLARE_OBJECT_TRANSFER(LineRenderer)
public:
    LineRenderer(MemLabelId label, ObjectCreationMode mode);
    ~LineRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The parameters' consistency rule (the width multiplier at least 0, corner and cap counts in
    // 0..90).
    void CheckConsistency() override;
    // World space, open, the two positions (0, 0, 0) and (0, 0, 1), default parameters.
    void Reset() override;

    // A negative count logs kLineRendererNegativeCountMessage and counts as 0; new positions are
    // (0, 0, 0), existing ones keep their values.
    void SetPositionCount(int64_t count);
    size_t GetPositionCount() const { return m_Points->positions.size(); }
    // Overwrites the first min(count, length) positions; the count does not change.
    void SetPositions(const Vector3f* positions, size_t length);
    // Copies up to length positions into out and returns how many; a shorter array than the count
    // logs kLineRendererShortArrayMessage.
    size_t GetPositions(Vector3f* out, size_t length) const;
    // The position at index; index must be below the count.
    Vector3f GetPosition(size_t index) const { return m_Points->positions[index]; }
    void SetPosition(size_t index, const Vector3f& position);

    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool value);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool value) { m_Loop = value; }

    const LineParameters& GetParameters() const { return *m_Parameters; }
    // The record to write into: made unique first (stored back into the renderer).
    LineParameters& GetWritableParameters() { return *MakeLineParametersUnique(m_Parameters); }
    LineParameters*& ParametersReference() { return m_Parameters; }
    const LinePoints& GetPoints() const { return *m_Points; }
    LineGeometryState& GetGeometryState() { return m_Geometry; }
    const LineGeometryState& GetGeometryState() const { return m_Geometry; }

    // The positions' bounds in the renderer's own space with the current world matrix.
    AABB GetLocalBounds() const override;
    // The world matrix, then both boxes from the positions (the world box directly for world-space
    // positions).
    void UpdateTransformInfo() override;
    // No node without geometry this frame; else the renderer's node drawn by the line and trail
    // routines (LineRendererBuildRenderNode).
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup) override;

    // Asks for a transform update of the bounds when the renderer is in the scene.
    void BoundsChanged();

private:
    bool m_UseWorldSpace = true;
    bool m_Loop = false;
    LineParameters* m_Parameters = nullptr;
    LinePoints* m_Points = nullptr;
    LineGeometryState m_Geometry;
};

// The per-camera geometry pass of the visible line renderers: each renderer's geometry state is
// cleared, then every renderer with at least two positions and vertex data within
// kLineRendererMaxVertexBytes (past it kLineRendererTooManyVerticesMessage is logged and only that
// renderer is skipped) is scheduled: one job a renderer builds its strip (BuildLineGeometry) into a
// chunk of the device's dynamic buffer. A chunk has one vertex stride, so the plain lines share one
// chunk and scheduling call and the lit ones another; a renderer's state receives its count, its
// byte offset in its chunk (the running offset of its layout), its layout, the chunk and the fence.
// The jobs hold a reference to the positions and parameters they build from. worldToCamera is the
// camera's, for view-facing lines. Answers the number of renderers scheduled.
size_t LineRendererPrepareGeometry(LineRenderer* const* renderers, size_t count,
                                   const Matrix4x4f& worldToCamera, GfxDevice& device);

// The form of that pass in the camera's line geometry list (kGlobalCallbackLineGeometry), on the
// current device; the class registers it when it starts and removes it when it stops.
void RegisterLineGeometryCallback();
void UnregisterLineGeometryCallback();

// The parameters reference of a line renderer, for the width binding.
LineParameters*& LineRendererParametersOf(Component& component);
