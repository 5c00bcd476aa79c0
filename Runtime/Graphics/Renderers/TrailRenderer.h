#pragma once
// TrailRenderer: the renderer kind (type 6) that leaves a ribbon behind its moving transform. While
// the transform moves it records world-space points (TrailPoint), each living "m_Time" seconds, and
// every frame draws the live points, with the transform's position as the head, as one open strip
// through the line builder, with the width curve and colour gradient of its LineParameters running
// from the head (0) to the tail (1).
//
// Points: a ring in a reference-counted record (TrailPoints) that the frame's geometry jobs hold
// while they build. The ring is described by the renderer: S = the array's size, the oldest and the
// newest index and the live count c (the c entries from oldest on, mod S, the newest last). Expiry
// only moves the oldest index; the ring is linearised only when it is full and must grow. Every
// writer of the points or the parameters takes a private copy first (TrailPointsMakeUnique,
// MakeLineParametersUnique), so a job keeps reading what it was scheduled with.
//
// Recording: the transform change system "gTrailRendererAddPointSystem" watches the trail's
// transform while it is in the scene; its changes reach the kind's transform update
// (TrailRendererTransformJob), which records a point when the transform is farther than
// "m_MinVertexDistance" from the newest, expires old points and keeps the points' box.
//
// Stored form (version 2): the renderer's fields, "m_Time", "m_Parameters", "m_MinVertexDistance",
// "m_Autodestruct", "m_Emitting". Version-1 data keeps widths ("m_StartWidth", "m_EndWidth") and
// five colours ("m_Colors", fields "m_Color0".."m_Color4") that become the parameters' width curve
// and gradient; a missing width reads 1, a missing colour white.
//
// Threads: main thread, and the kind's transform update (one renderer an entry); geometry jobs
// read only the records they hold.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GeometryJobTypes.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/Renderers/LineRenderer.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Graphics/Renderers/RendererUpdateTable.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

class GfxDevice;
struct RendererGeometryContext;

inline constexpr int32_t kTrailRendererClassID = 96;
inline constexpr char kTrailRendererPointSystemName[] = "gTrailRendererAddPointSystem";
// Custom node flags of a trail node; bit 0 is or'ed in for lit vertices.
inline constexpr uint32_t kTrailNodeFlags = 12;

struct TrailPoint
{
    Vector3f position;
    float time = 0.0f;
    uint8_t emitting = 0;
};

// A trail's point ring, shared with the geometry jobs that build from it.
struct TrailPoints final : ThreadSharedObject<TrailPoints, SharedObjectDeleteReleaseOp<TrailPoints>>
{
    explicit TrailPoints(MemLabelId label) : ThreadSharedObject(label), points(label) {}
    TrailPoints(MemLabelId label, const TrailPoints& source)
        : ThreadSharedObject(label), points(source.points)
    {
    }

    dynamic_array<TrailPoint> points;
};

// Copy-on-write: a shared record is replaced by a copy of its whole array (every ring slot, so the
// indices stay valid) with a count of 1, and the caller's reference to the old one is released.
TrailPoints* TrailPointsMakeUnique(TrailPoints*& points);

// The ring of one trail: its shared points, the newest and oldest index, the live count, whether a
// pass left points since the flag was cleared, and the live points' box (+inf to -inf when empty),
// with whether it must be recomputed.
struct TrailPointRing
{
    TrailPoints* points = nullptr;
    int32_t newest = 0;
    int32_t oldest = 0;
    int32_t count = 0;
    bool boundsDirty = true;
    bool hasHadPoints = false;
    Vector3f boxMin;
    Vector3f boxMax;

    // The live point i (0 the oldest); i must be below the count.
    const TrailPoint& Live(int32_t i) const
    {
        return points->points[size_t((oldest + i) % int32_t(points->points.size()))];
    }
};
// The point as the newest: the next free slot, or, with the ring full (the first point included),
// the ring linearised into an array one longer (a ring starting at index 0 is in order already).
// The points are made unique first. False (nothing recorded) when the ring cannot grow.
bool TrailRingAddPoint(TrailPointRing& ring, const TrailPoint& point);
// Records the point when the ring is empty or the point is farther than minDistance from the newest
// (exactly that far records nothing). True when it was recorded.
bool TrailRingAddPointIfFarEnough(TrailPointRing& ring, const TrailPoint& point, float minDistance);
// Drops the oldest point while the point after it (the last point: itself) is older than lifetime
// at now; a pass that leaves a point sets hasHadPoints.
void TrailRingRemoveExpired(TrailPointRing& ring, float now, float lifetime);
// The box after a move to position: recomputed from the live points when dirty (both corners at
// position without points), else grown by the newest point.
void TrailRingUpdateBox(TrailPointRing& ring, const Vector3f& position);

class TrailRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TrailRenderer, Renderer)
    DECLARE_OBJECT_TRANSFER(TrailRenderer)
public:
    TrailRenderer(MemLabelId label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    // The parameters' consistency rule (the width multiplier at least 0, corner and cap counts in
    // 0..90); the renderer's own check is not run.
    void CheckConsistency() override;
    // "m_Time" 5, "m_MinVertexDistance" 0.1, default parameters, no points (the ring freed) and an
    // empty points box; "m_Autodestruct", "m_Emitting" and the renderer's fields are kept.
    void Reset() override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;

    float GetTime() const { return m_Time; }
    void SetTime(float seconds) { m_Time = seconds; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool value) { m_Autodestruct = value; }
    bool GetEmitting() const { return m_Emitting; }
    void SetEmitting(bool value) { m_Emitting = value; }
    bool GetHasHadPoints() const { return m_Ring.hasHadPoints; }
    void SetHasHadPoints(bool value) { m_Ring.hasHadPoints = value; }

    const LineParameters& GetParameters() const { return *m_Parameters; }
    LineParameters& GetWritableParameters() { return *MakeLineParametersUnique(m_Parameters); }
    LineParameters*& ParametersReference() { return m_Parameters; }
    const TrailPoints& GetPoints() const { return *m_Ring.points; }
    TrailPoints*& PointsReference() { return m_Ring.points; }

    // The ring: live count, oldest and newest index.
    TrailPointRing& GetRing() { return m_Ring; }
    int32_t GetPointCount() const { return m_Ring.count; }
    int32_t GetOldestIndex() const { return m_Ring.oldest; }
    int32_t GetNewestIndex() const { return m_Ring.newest; }
    // The live point i (0 the oldest); i must be below the count.
    const TrailPoint& GetLivePoint(int32_t i) const { return m_Ring.Live(i); }
    const Vector3f& GetPointsBoxMin() const { return m_Ring.boxMin; }
    const Vector3f& GetPointsBoxMax() const { return m_Ring.boxMax; }

    LineGeometryState& GetGeometryState() { return m_Geometry; }
    const LineGeometryState& GetGeometryState() const { return m_Geometry; }

    AABB GetLocalBounds() const override;
    // The world matrix, then both boxes: the points box (an empty one as the zero box at the origin)
    // grown to the transform's position and widened by half the width multiplier on every axis.
    void UpdateTransformInfo() override;
    // No node without geometry this frame; else TrailRendererBuildRenderNode.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup) override;

private:
    void ComputeBoxes(AABB& world, AABB& local) const;

    TrailPointRing m_Ring;
    LineParameters* m_Parameters = nullptr;
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;
    bool m_Emitting = true;
    LineGeometryState m_Geometry;
};

// Records (position, time, "m_Emitting") as the newest point: the next free ring slot, or, with the
// ring full (the first point included), the ring linearised into an array one longer.
void TrailRendererAddPoint(TrailRenderer& trail, float time, const Vector3f& position);
// Records the point when the trail has none, or when it is farther than "m_MinVertexDistance" from
// the newest (exactly that far records nothing).
void TrailRendererAddPointIfFarEnough(TrailRenderer& trail, float time, const Vector3f& position);
// Drops the oldest point while the point after it (the last point: itself) is older than "m_Time"
// at now; a pass that leaves a point sets the has-had-points flag. An empty trail that had points
// destroys its game object (delayed) during play when allowDestroy and "m_Autodestruct" are set;
// the flag is then cleared, so it is asked once.
void TrailRendererRemoveExpiredPoints(TrailRenderer& trail, float now, bool allowDestroy);

// What the kind's transform update is given: the table's record and the point system's bit.
struct TrailTransformJobData : RendererUpdateJobData
{
    uint64_t pointSystemMask = 0;
};
// The kind's transform update: for each changed transform, its first trail renderer; with the point
// system's bit the point rules at the time manager's time (a trail whose ring is empty and that was
// updated before first records its previous position), without destruction; with the kind's own bit
// the renderer's transform data and boxes.
void TrailRendererTransformJob(const RendererUpdateJobData& data, RendererType type,
                               const TransformAccess* transforms, const uint64_t* changeBits, size_t count);
// The point system's index (-1 while the class is not set up).
int32_t GetTrailRendererPointSystem();

struct TrailVertexCount
{
    uint64_t positionCount = 0; // n: the live points and the head
    uint64_t vertexCount = 0;
};
// No points: 0 and 0. Else n = c + 1 and the vertices of an open line of n positions.
TrailVertexCount TrailRendererGetVertexCount(const TrailRenderer& trail);

// What one geometry job builds from.
struct alignas(16) TrailGeometryJobData
{
    Matrix4x4f toLine;
    Matrix4x4f fromLine;
    LineParameters* parameters = nullptr;
    TrailPoints* points = nullptr;
    int32_t positionCount = 0;
    int32_t oldest = 0;
    Vector3f head;
    float time = 0.0f;
    float lifetime = 0.0f;
    uint8_t emitting = 0;

    void Build(const DynamicVBOGeometryJobEntry& entry);
    void Release();
};
// The job's strip points (positionCount of them in positions and widths): the head, then the live
// points newest first; the width factor 1 for emitting points, else 0. With at least three, the
// tail slides towards the point before it by how far the oldest's successor is through its life.
void TrailFillStripPoints(Vector3f* positions, float* widths, const TrailGeometryJobData& job);
// The job's line spaces (from the world matrix, the camera's world-to-camera matrix and the points'
// box), its positionCount, oldest index, head (the world matrix's translation), time, the trail's
// lifetime and emitting flag, and one counted reference each on the parameters and the points.
void TrailRendererFillJobData(TrailGeometryJobData& job, TrailRenderer& trail, const Matrix4x4f& world,
                              const Matrix4x4f& worldToCamera, int32_t positionCount, float time);
// The worker job of one trail of a scheduled group and the group's release (as the line renderer's).
void TrailGeometryJob(void* jobGroup, unsigned index);
void TrailGeometryJobRelease(void* jobGroup);
// A trail renderer's node: LineTrailBuildRenderNode with the trail's custom flags (12).
int32_t TrailRendererBuildRenderNode(TrailRenderer& trail, RenderNodeQueue& queue, const RenderNodeSetup& setup);

// The per-camera geometry pass of the visible trail renderers, at the time manager's time: expired
// points are dropped (destruction allowed), then each trail with points whose vertex data stays
// within kLineRendererMaxVertexBytes (past it kLineRendererTooManyVerticesMessage is logged and
// only that trail skipped) is scheduled as lines are (one chunk and call a layout). time is the
// current time; worldToCamera the camera's. Answers the number of trails scheduled.
size_t TrailRendererPrepareGeometry(TrailRenderer* const* trails, size_t count, float time,
                                    const Matrix4x4f& worldToCamera, GfxDevice& device);
// The form of that pass in the camera's trail geometry list (kGlobalCallbackTrailGeometry), at the
// time manager's time on the current device; the class registers it when it starts and removes it
// when it stops.
void RegisterTrailGeometryCallback();
void UnregisterTrailGeometryCallback();
