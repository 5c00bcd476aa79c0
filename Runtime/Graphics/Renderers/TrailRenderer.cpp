/*
 * Records, ages and bounds the points of a moving trail, and connects the trail class to the
 * engine's transform updates, stored data and rendering. Class set-up registers a transform change
 * system and keeps its index in s_PointSystem; entering a scene subscribes the trail's transform
 * to it, and the update table passes changed transforms to TrailRendererTransformJob. The
 * TrailRing functions work on a bare TrailPointRing, while the TrailRenderer functions around them
 * supply the renderer's settings. Points and parameters sit in reference-counted records, so code
 * here that changes them first takes a private copy.
 */
#include "Runtime/Graphics/Renderers/TrailRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Renderers/LineWidthBinding.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"

IMPLEMENT_OBJECT_CLASS(TrailRenderer, kTrailRendererClassID, "", kObjectClassNone)

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Position, rotation and scale changes.
constexpr TransformChangeMask kPointChangeTypes = static_cast<TransformChangeMask>(7u);
// Rings with fewer live points than this are linearised through a stack buffer; from 100 points
// on, a temporary heap array is used.
constexpr int32_t kOnStackPoints = 100;

// Index of the point-recording change system, -1 while there is none. Each use tests for a
// negative value first, because the index is also used as a shift count.
int32_t s_PointSystem = -1;

// Five 32-bit colours, the gradient of version-1 data.
struct StoredTrailColors
{
    LineStoredColor32 colors[5];

    static const char* GetTypeString() { return "DeprecatedColors"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(colors[0], "m_Color0");
        transfer.Transfer(colors[1], "m_Color1");
        transfer.Transfer(colors[2], "m_Color2");
        transfer.Transfer(colors[3], "m_Color3");
        transfer.Transfer(colors[4], "m_Color4");
    }
};

// Returns the pointer itself by reference, so that a caller can swap in a private copy of the
// parameters. The cast is unchecked: the component must be a TrailRenderer.
LineParameters*& TrailRendererParametersOf(Component& component)
{
    return static_cast<TrailRenderer&>(component).ParametersReference();
}

RendererUpdateJobData* MakeTransformJobData(MemLabelId label)
{
    auto* data = NEW_WITH_LABEL(TrailTransformJobData, label)();
    // Index 3 gives the mask 8. Without a registered system the mask is 0, so the job's bit test
    // fails and no points are recorded.
    data->pointSystemMask = s_PointSystem >= 0 ? uint64_t(1) << s_PointSystem : 0;
    return data;
}

RendererUpdateJobData* TrailRendererCreateJobData(RendererRegistry&, MemLabelId label)
{
    return MakeTransformJobData(label);
}

RendererUpdateJobData* TrailRendererCreateJobData(RendererRegistry*, Renderer&, MemLabelId label)
{
    return MakeTransformJobData(label);
}

void TrailRendererFreeJobData(RendererUpdateJobData* data, MemLabelId label)
{
    DeleteWithLabel(static_cast<TrailTransformJobData*>(data), label);
}

// The animation binding of "m_Parameters.widthMultiplier" for trail renderers.
void TrailRendererRegisterWidthBinding()
{
    RegisterLineWidthBinding(LineWidthBindingOwner::kTrailRenderer, TrailRenderer::GetClassRuntimeType(),
                             &TrailRendererParametersOf);
}

// Must run before PostInitializeTrailRendererClass, which builds the bit of s_PointSystem into the
// table entry. The test for a negative index keeps a repeated call from registering a second
// system.
void InitializeTrailRendererClass()
{
    if (s_PointSystem < 0)
        s_PointSystem =
            GetTransformChangeDispatch().RegisterSystem(kTrailRendererPointSystemName, kPointChangeTypes);
    TrailRendererRegisterWidthBinding();
    RegisterTrailGeometryCallback();
}

void PostInitializeTrailRendererClass()
{
    RendererTypeUpdateTable* table = GetRendererUpdateTable();
    // A type that is already registered keeps its entry and callbacks.
    if (table == nullptr || table->IsRegistered(RendererType::kTrailRenderer))
        return;
    RendererJobDataCallbacks jobData;
    // Both assignments name the same overloaded function; the type of each callback field selects
    // the overload.
    jobData.create = &TrailRendererCreateJobData;
    jobData.createForOne = &TrailRendererCreateJobData;
    jobData.destroy = &TrailRendererFreeJobData;
    const uint64_t pointBit = s_PointSystem >= 0 ? uint64_t(1) << s_PointSystem : 0;
    table->RegisterType(RendererType::kTrailRenderer, &TrailRendererTransformJob, pointBit, &jobData);
}

void CleanupTrailRendererClass()
{
    // The table entry carries the point system's bit, so it is removed before the system itself is
    // unregistered.
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        table->UnregisterType(RendererType::kTrailRenderer);
    UnregisterTrailGeometryCallback();
    UnregisterLineWidthBinding(LineWidthBindingOwner::kTrailRenderer);
    GetTransformChangeDispatch().UnregisterSystem(&s_PointSystem);
}

bool RegisterTrailRendererEngineClass()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeTrailRendererClass;
    extras.postInitialize = &PostInitializeTrailRendererClass;
    extras.cleanup = &CleanupTrailRendererClass;
    return TrailRenderer::RegisterClass("Core", extras);
}

// True only for a transform that occupies a valid hierarchy slot. On false, access may be
// untouched or hold an invalid slot, so callers must not use it.
bool TransformSlot(Renderer& renderer, TransformAccess& access)
{
    Transform* transform = renderer.GetTransformToDrawWith();
    if (transform == nullptr)
        return false;
    access = TransformGetTransformAccess(*transform);
    return TransformHierarchyIsValidSlot(access.hierarchy, access.index);
}

// The translation is the fourth column of the first three rows.
Vector3f MatrixPosition(const Matrix4x4f& m)
{
    return Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
}

float CurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? float(time->GetCurTime()) : 0.0f;
}
} // namespace

REGISTER_ENGINE_CLASS("TrailRenderer", kEngineClassOrderBehaviours + 27, &RegisterTrailRendererEngineClass);

int32_t GetTrailRendererPointSystem()
{
    return s_PointSystem;
}

// With a count of 1 this trail is the sole holder, so writing in place disturbs no job. Otherwise
// the copy is made before the old record is released, because that release may drop the last
// reference and free the source. Null is passed through.
TrailPoints* TrailPointsMakeUnique(TrailPoints*& points)
{
    if (points == nullptr || points->GetRefCount() == 1)
        return points;
    TrailPoints* old = points;
    const MemLabelId label = old->GetMemoryLabel();
    points = NEW_WITH_LABEL(TrailPoints, label)(label, *old);
    old->Release();
    return points;
}

TrailRenderer::TrailRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, RendererType::kTrailRenderer)
{
    // An inverted infinite box is the neutral start for min and max: the first point merged into
    // it becomes both corners.
    m_Ring.boxMin = Vector3f(kInfinity, kInfinity, kInfinity);
    m_Ring.boxMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);
    m_Parameters = CreateLineParameters(label);
    m_Ring.points = NEW_WITH_LABEL(TrailPoints, label)(label);
    SetLightProbeUsage(0);
    SetReflectionProbeUsage(0);
}

// Gives up only this renderer's references; a geometry job that still holds the records keeps them
// alive.
TrailRenderer::~TrailRenderer()
{
    m_Parameters->Release();
    m_Ring.points->Release();
    m_Parameters = nullptr;
    m_Ring.points = nullptr;
}

template <class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Time, "m_Time");
    // Reading overwrites the parameters in place, so a record shared with a job must be replaced
    // by a private copy first.
    if constexpr (TransferFunction::IsReading())
        MakeLineParametersUnique(m_Parameters);
    transfer.Transfer(*m_Parameters, "m_Parameters");
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    transfer.Transfer(m_Emitting, "m_Emitting");
    // With autodestruct off, loading forgets earlier points. If autodestruct is switched on later,
    // the trail must hold points again before it can destroy its object.
    if constexpr (TransferFunction::IsReading())
        if (!m_Autodestruct)
            m_Ring.hasHadPoints = false;
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        // Runs after the current fields are read, so the converted curve and gradient replace
        // whatever that read left in the parameters.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            float startWidth = 1.0f;
            float endWidth = 1.0f;
            StoredTrailColors colors;
            transfer.Transfer(startWidth, "m_StartWidth");
            transfer.Transfer(endWidth, "m_EndWidth");
            transfer.Transfer(colors, "m_Colors");
            LineParameters& params = *m_Parameters;
            const float larger = startWidth >= endWidth ? startWidth : endWidth;
            // The multiplier is the larger width but at least 1, which also keeps the divisions
            // below away from zero. Widths 4 and 2 give multiplier 4 with keys 1 and 0.5; widths
            // 0.5 and 0.2 give multiplier 1 with keys 0.5 and 0.2. Multiplier times key is the
            // stored width again.
            params.widthMultiplier = larger > 1.0f ? larger : 1.0f;
            params.widthCurve.m_Curve.clear();
            AnimationCurveAddKey(params.widthCurve, CurveKeyInit(0.0f, startWidth / params.widthMultiplier));
            AnimationCurveAddKey(params.widthCurve, CurveKeyInit(1.0f, endWidth / params.widthMultiplier));
            params.widthCurve.InvalidateCaches();
            GradientColorKey colorKeys[5];
            GradientAlphaKey alphaKeys[5];
            for (int i = 0; i < 5; ++i)
            {
                const uint32_t word = colors.colors[i].rgba;
                // Red is the lowest byte and alpha the highest: 0x80FF0000 reads as red 0, green
                // 0, blue 1 and alpha 128/255, about 0.5. Alpha goes to its own key list, so the
                // colour keys carry 1.
                auto channel = [word](int c) { return float((word >> (8 * c)) & 0xFFu) / 255.0f; };
                colorKeys[i].color = ColorRGBAf(channel(0), channel(1), channel(2), 1.0f);
                // Five keys spread evenly over the trail: 0, 0.25, 0.5, 0.75 and 1.
                colorKeys[i].time = float(i) * 0.25f;
                alphaKeys[i].alpha = channel(3);
                alphaKeys[i].time = float(i) * 0.25f;
            }
            GradientSetKeys(params.colorGradient, colorKeys, 5, alphaKeys, 5);
        }
    }
}

IMPLEMENT_OBJECT_TRANSFER(TrailRenderer)

void TrailRenderer::CheckConsistency()
{
    CheckLineParametersConsistency(m_Parameters);
}

void TrailRenderer::Reset()
{
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    MakeLineParametersUnique(m_Parameters)->Reset();
    TrailPoints& points = *TrailPointsMakeUnique(m_Ring.points);
    points.points.clear();
    // The indices must be zeroed together with the array. With size and count both 0, the next
    // point takes the growing path in TrailRingAddPoint, which never takes a remainder by the zero
    // size.
    m_Ring.newest = m_Ring.oldest = m_Ring.count = 0;
    m_Ring.boxMin = Vector3f(kInfinity, kInfinity, kInfinity);
    m_Ring.boxMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);
}

void TrailRenderer::OnAddedToScene()
{
    TransformAccess access;
    // Interest belongs to a hierarchy slot, not to the renderer, so it is set on the transform the
    // trail draws with at this moment.
    if (s_PointSystem >= 0 && TransformSlot(*this, access))
        GetTransformChangeDispatch().SetSystemInterested(access.hierarchy, access.index, s_PointSystem, true);
}

void TrailRenderer::OnRemovedFromScene()
{
    TransformAccess access;
    if (s_PointSystem >= 0 && TransformSlot(*this, access))
        GetTransformChangeDispatch().SetSystemInterested(access.hierarchy, access.index, s_PointSystem,
                                                         false);
}

// Builds both boxes from three points: the two corners of the points' box and the transform's
// position, which is the ribbon's head and may lie outside the recorded points. One infinite
// component is enough to count the box as empty; its corners are then replaced so that no infinity
// reaches the bounds.
void TrailRenderer::ComputeBoxes(AABB& world, AABB& local) const
{
    const Vector3f& lo = m_Ring.boxMin;
    const Vector3f& hi = m_Ring.boxMax;
    const bool empty = lo.x == kInfinity || lo.y == kInfinity || lo.z == kInfinity || hi.x == -kInfinity ||
                       hi.y == -kInfinity || hi.z == -kInfinity;
    const Vector3f corners[3] = {empty ? Vector3f(0, 0, 0) : lo, empty ? Vector3f(0, 0, 0) : hi,
                                 MatrixPosition(m_TransformInfo.worldMatrix)};
    LineRendererComputeBounds(corners, 3, m_Parameters->widthMultiplier, m_TransformInfo.worldMatrix, true,
                              world, local);
}

// Computed anew on each call from the ring's box and the last stored world matrix, not read from
// the cached local box.
AABB TrailRenderer::GetLocalBounds() const
{
    AABB world, local;
    ComputeBoxes(world, local);
    return local;
}

void TrailRenderer::UpdateTransformInfo()
{
    // The base call comes first because ComputeBoxes reads the world matrix it refreshes.
    Renderer::UpdateTransformInfo();
    if (GetTransformToDrawWith() == nullptr)
        return;
    ComputeBoxes(m_TransformInfo.worldAABB, m_TransformInfo.localAABB);
    if (IsInScene())
        GetRendererRegistry().SetBounds(GetSceneHandle(), m_TransformInfo.worldAABB);
}

int32_t TrailRendererBuildRenderNode(TrailRenderer& trail, RenderNodeQueue& queue, const RenderNodeSetup& setup)
{
    return LineTrailBuildRenderNode(trail, trail.GetGeometryState(), kTrailNodeFlags, queue, setup);
}

int32_t TrailRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup)
{
    return TrailRendererBuildRenderNode(*this, queue, setup);
}

namespace
{
void ExtendBox(TrailPointRing& ring, const Vector3f& p)
{
    ring.boxMin =
        Vector3f(std::min(ring.boxMin.x, p.x), std::min(ring.boxMin.y, p.y), std::min(ring.boxMin.z, p.z));
    ring.boxMax =
        Vector3f(std::max(ring.boxMax.x, p.x), std::max(ring.boxMax.y, p.y), std::max(ring.boxMax.z, p.z));
}
} // namespace

// Relies on the live points filling the slots from oldest to newest without a gap, so the slot
// after newest is free whenever count is below size. This also holds after every point has
// expired: oldest then stands one past newest, exactly where the next point goes.
bool TrailRingAddPoint(TrailPointRing& ring, const TrailPoint& point)
{
    dynamic_array<TrailPoint>& points = TrailPointsMakeUnique(ring.points)->points;
    const int32_t size = int32_t(points.size());
    const int32_t count = ring.count;
    if (count < size)
        ring.newest = (ring.newest + 1) % size;
    else
    {
        // Indices and counts are int32_t, so the array may not grow past that range.
        if (points.size() >= size_t(INT32_MAX))
            return false;
        // Full: the live points in order from index 0, then one slot more. A ring that starts at
        // index 0 is in order already, so a trail that only grows never copies its points.
        if (ring.oldest != 0)
        {
            // The points go through a buffer because moving them in place would overwrite slots
            // not yet read. With size 4 and oldest 2, slots 2, 3, 0, 1 become 0, 1, 2, 3, and the
            // new point lands in slot 4.
            TrailPoint onStack[kOnStackPoints];
            dynamic_array<TrailPoint> onHeap(kMemTempAlloc);
            TrailPoint* copy = onStack;
            if (count >= kOnStackPoints)
            {
                if (!onHeap.resize_uninitialized(size_t(count)))
                    return false;
                copy = onHeap.data();
            }
            for (int32_t i = 0; i < count; ++i)
                copy[i] = points[size_t((ring.oldest + i) % size)];
            for (int32_t i = 0; i < count; ++i)
                points[size_t(i)] = copy[i];
        }
        if (!points.push_back(TrailPoint()))
            return false;
        ring.oldest = 0;
        ring.newest = count;
    }
    ++ring.count;
    points[size_t(ring.newest)] = point;
    return true;
}

bool TrailRingAddPointIfFarEnough(TrailPointRing& ring, const TrailPoint& point, float minDistance)
{
    if (ring.count > 0)
    {
        const Vector3f d = point.position - ring.Live(ring.count - 1).position;
        // Compares squared lengths to avoid a square root. The negated test also rejects a NaN
        // distance, which would pass a plain "less or equal" check.
        if (!(d.x * d.x + d.y * d.y + d.z * d.z > minDistance * minDistance))
            return false;
    }
    return TrailRingAddPoint(ring, point);
}

// The oldest point stays until its successor expires, because the segment between them is still
// partly alive. With lifetime 5 and points at times 0 and 3, both remain at time 6; at 8.5 the
// second has expired, so the first is dropped and then the second, now judged by its own time.
// Array slots are kept for reuse.
void TrailRingRemoveExpired(TrailPointRing& ring, float now, float lifetime)
{
    const int32_t size = int32_t(ring.points->points.size());
    while (ring.count >= 1)
    {
        const TrailPoint& deciding = ring.Live(ring.count >= 2 ? 1 : 0);
        if (!(deciding.time + lifetime < now))
        {
            ring.hasHadPoints = true;
            return;
        }
        ring.oldest = (ring.oldest + 1) % size;
        --ring.count;
        // Removing a point can shrink the box, which merging cannot do, so the next
        // TrailRingUpdateBox must rebuild it.
        ring.boundsDirty = true;
    }
}

void TrailRingUpdateBox(TrailPointRing& ring, const Vector3f& position)
{
    if (ring.boundsDirty)
    {
        ring.boundsDirty = false;
        if (ring.count == 0)
        {
            // Leaves a finite box of zero size at the transform, so ComputeBoxes does not treat it
            // as empty and adds no corner at the origin.
            ring.boxMin = ring.boxMax = position;
            return;
        }
        ring.boxMin = Vector3f(kInfinity, kInfinity, kInfinity);
        ring.boxMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);
        for (int32_t i = 0; i < ring.count; ++i)
            ExtendBox(ring, ring.Live(i).position);
        return;
    }
    if (ring.count > 0)
        ExtendBox(ring, ring.Live(ring.count - 1).position);
}

namespace
{
TrailPoint MakePoint(const TrailRenderer& trail, float time, const Vector3f& position)
{
    TrailPoint point;
    point.position = position;
    point.time = time;
    // The emitting state is fixed when the point is recorded, so a later SetEmitting changes only
    // later points. Points are recorded while emission is off as well, marked 0.
    point.emitting = trail.GetEmitting() ? 1 : 0;
    return point;
}
} // namespace

void TrailRendererAddPoint(TrailRenderer& trail, float time, const Vector3f& position)
{
    if (!TrailRingAddPoint(trail.GetRing(), MakePoint(trail, time, position)))
        ErrorStringObject(trail.GetInstanceID(), "TrailRenderer: no room for another point");
}

void TrailRendererAddPointIfFarEnough(TrailRenderer& trail, float time, const Vector3f& position)
{
    TrailRingAddPointIfFarEnough(trail.GetRing(), MakePoint(trail, time, position),
                                 trail.GetMinVertexDistance());
}

void TrailRendererRemoveExpiredPoints(TrailRenderer& trail, float now, bool allowDestroy)
{
    TrailPointRing& ring = trail.GetRing();
    TrailRingRemoveExpired(ring, now, trail.GetTime());
    // hasHadPoints keeps a trail that has not recorded anything yet from destroying its object
    // just because its ring is empty.
    if (ring.count != 0 || !allowDestroy || !trail.GetAutodestruct() || !ring.hasHadPoints || !IsPlaying())
        return;
    if (GameObject* gameObject = trail.GetGameObjectPtr())
    {
        DestroyObjectDelayed(gameObject, -100.0f);
        // Asked once: the flag is set again only by points.
        ring.hasHadPoints = false;
    }
}

// The order of steps matters. Points are added before expiry, and the box is refreshed after both
// so that it reflects the final ring. The renderer's transform data is updated last, because the
// seeding step still needs the world matrix of the previous update.
void TrailRendererTransformJob(const RendererUpdateJobData& data, RendererType type,
                               const TransformAccess* transforms, const uint64_t* changeBits, size_t count)
{
    const uint64_t pointBit = static_cast<const TrailTransformJobData&>(data).pointSystemMask;
    for (size_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = transforms[i];
        // Entries without a valid slot, game object or matching trail are skipped one by one; the
        // rest of the batch still runs.
        if (!TransformHierarchyIsValidSlot(access.hierarchy, access.index))
            continue;
        Transform* transform = access.hierarchy->transforms[access.index];
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
            continue;
        auto* trail = static_cast<TrailRenderer*>(
            GameObjectQueryComponent(*gameObject, TrailRenderer::GetClassRuntimeType()));
        if (trail == nullptr || trail->GetRendererType() != type)
            continue;
        // Without change bits every system counts as changed, so both parts below run, provided
        // their masks are not 0.
        const uint64_t bits = changeBits != nullptr ? changeBits[i] : ~uint64_t(0);
        if ((bits & pointBit) != 0)
        {
            const float now = CurrentTime();
            const Vector3f position = transform->GetPosition();
            // An empty trail starts where the transform was before this move, so the first stretch
            // is covered too. The frame test skips this for a renderer that was never updated,
            // whose matrix holds no earlier position. The current position is then added only if
            // it is far enough from this seed.
            if (trail->GetPointCount() == 0 && trail->GetPreviousMatrixFrame() != -1)
                TrailRendererAddPoint(*trail, now, MatrixPosition(trail->m_TransformInfo.worldMatrix));
            TrailRendererAddPointIfFarEnough(*trail, now, position);
            // Destruction is not allowed here, so a trail emptied by this call keeps hasHadPoints,
            // and a later call that allows it can still destroy the object.
            TrailRendererRemoveExpiredPoints(*trail, now, false);
            TrailRingUpdateBox(trail->GetRing(), position);
        }
        if ((bits & data.systemMask) != 0)
            RendererUpdateTransformData(*trail, data.currentFrame);
    }
}

TrailVertexCount TrailRendererGetVertexCount(const TrailRenderer& trail)
{
    TrailVertexCount out;
    if (trail.GetPointCount() <= 0)
        return out;
    // The head adds one position: a single live point already gives 2, and 3 points give 4.
    // Widening before the addition keeps it from overflowing int32_t.
    out.positionCount = uint64_t(trail.GetPointCount()) + 1;
    out.vertexCount = LineRendererGetVertexCount(trail.GetParameters(), out.positionCount, false).vertexCount;
    return out;
}
