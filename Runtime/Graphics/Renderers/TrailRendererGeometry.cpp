// The per-camera geometry pass of trail renderers (declared in TrailRenderer.h): the strip points of
// each trail, its job and its registration in the camera's trail geometry list.
#include <algorithm>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/Renderers/LineTrailGeometry.h"
#include "Runtime/Graphics/Renderers/TrailRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// A count equal to the array size already goes to the heap, so the stack array serves strips of up
// to 166 positions.
constexpr int32_t kOnStackPositions = 167;
// Separate from the position limit: a strip of 300 points keeps its widths on the stack while its
// positions are on the heap.
constexpr int32_t kOnStackWidths = 500;
constexpr float kMinimumSpan = 1e-9f;

// Half of the box's longest side. A box from (0, 0, 0) to (4, 2, 10) gives halves 2, 1 and 5, so
// the answer is 5.
float LargestHalfSize(const Vector3f& minimum, const Vector3f& maximum)
{
    const Vector3f half = (maximum - minimum) * 0.5f;
    const float largest = std::max(half.x, std::max(half.y, half.z));
    // An empty box (+inf to -inf) gives no extent.
    return std::isfinite(largest) ? largest : 0.0f;
}

// Entry point for the global callback list. It narrows a mixed renderer list to the trails,
// because dynamic_cast answers null for other renderer types and for null entries. The time falls
// back to 0 when there is no time manager.
void TrailRendererPrepareGeometryCallback(BaseRenderer* const* renderers, size_t count,
                                          const RendererGeometryContext* context)
{
    if (renderers == nullptr || count == 0 || context == nullptr)
        return;
    dynamic_array<TrailRenderer*> trails(kMemTempAlloc);
    trails.reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (auto* trail = dynamic_cast<TrailRenderer*>(renderers[i]))
            trails.push_back(trail);
    TimeManager* time = GetTimeManagerPtr();
    TrailRendererPrepareGeometry(trails.data(), trails.size(),
                                 time != nullptr ? float(time->GetCurTime()) : 0.0f, context->worldToCamera,
                                 GetGfxDevice());
}

bool s_TrailGeometryRegistered = false;
} // namespace

// Lays the strip out from the moving head to the oldest point, so both arrays need room for
// job.positionCount entries. The ring is read backwards from its newest live point: with 4 stored
// points, oldest = 2 and n = 5, position 1 reads ring[(2 + 3) % 4] = ring[1] and position 4 reads
// ring[2], the oldest.
void TrailFillStripPoints(Vector3f* positions, float* widths, const TrailGeometryJobData& job)
{
    const int32_t n = job.positionCount;
    if (n <= 0 || job.points == nullptr)
        return;
    const dynamic_array<TrailPoint>& ring = job.points->points;
    const int32_t size = int32_t(ring.size());
    positions[0] = job.head;
    widths[0] = job.emitting ? 1.0f : 0.0f;
    // An empty ring has to leave here, since its size is the divisor of every index below.
    if (size == 0)
        return;
    // Position n - 1 is the oldest point, position 1 the newest.
    for (int32_t k = 1; k < n; ++k)
    {
        const TrailPoint& point = ring[size_t((job.oldest + (n - 1 - k)) % size)];
        positions[k] = point.position;
        widths[k] = point.emitting ? 1.0f : 0.0f;
    }
    // The tail cut needs two stored points. With n = 2 there is only one, and positions[n - 2]
    // would be the head.
    if (n < 3)
        return;
    const float t0 = ring[size_t(job.oldest % size)].time;
    const float t1 = ring[size_t((job.oldest + 1) % size)].time;
    // Two points with the same time would give a zero divisor; the floor keeps the division
    // defined and the clamp keeps the result in 0..1.
    const float span = t1 - t0 > kMinimumSpan ? t1 - t0 : kMinimumSpan;
    // How far the expiry time has moved from the oldest point towards the next one. With time 10,
    // lifetime 5, t0 = 4 and t1 = 6, the expiry time is 5 and f = 0.5, so the tail end sits
    // halfway. This lets the tail shrink smoothly instead of jumping a whole segment when a point
    // expires.
    const float f = std::clamp(((job.time - job.lifetime) - t0) / span, 0.0f, 1.0f);
    positions[n - 1] = positions[n - 1] + (positions[n - 2] - positions[n - 1]) * f;
}

// Writes the vertices of one trail into the memory given by the entry. It works from the job's own
// copies and its two retained references and does not touch the trail. Fewer than two positions
// make no segment, so nothing is written.
void TrailGeometryJobData::Build(const DynamicVBOGeometryJobEntry& entry)
{
    if (entry.vertexData == nullptr || parameters == nullptr || points == nullptr || positionCount < 2)
        return;
    // Short strips avoid an allocation. The two pointers below start at the stack arrays and move
    // to the heap arrays only for longer strips.
    Vector3f positionsOnStack[kOnStackPositions];
    float widthsOnStack[kOnStackWidths];
    dynamic_array<Vector3f> positionsOnHeap(kMemTempAlloc);
    dynamic_array<float> widthsOnHeap(kMemTempAlloc);
    Vector3f* positions = positionsOnStack;
    float* widths = widthsOnStack;
    if (positionCount >= kOnStackPositions)
    {
        if (!positionsOnHeap.resize_uninitialized(size_t(positionCount)))
            return;
        positions = positionsOnHeap.data();
    }
    if (positionCount >= kOnStackWidths)
    {
        if (!widthsOnHeap.resize_uninitialized(size_t(positionCount)))
            return;
        widths = widthsOnHeap.data();
    }
    TrailFillStripPoints(positions, widths, *this);
    uint8_t* cursor = static_cast<uint8_t*>(entry.vertexData);
    // The vertex count is widened before the multiplication, so the byte size is formed as a
    // size_t.
    BuildLineGeometry(cursor, size_t(entry.vertexCount) * entry.vertexStride, *parameters, toLine, fromLine,
                      positions, widths, positionCount, false);
}

// Gives back the references taken in TrailRendererFillJobData. Clearing the pointers makes a
// second call do nothing and makes a later Build return early.
void TrailGeometryJobData::Release()
{
    if (points != nullptr)
        points->Release();
    if (parameters != nullptr)
        parameters->Release();
    points = nullptr;
    parameters = nullptr;
}

// Copies what the job needs from the trail. Expired points must be removed before this, because
// positionCount and the oldest index have to describe the same state of the ring.
void TrailRendererFillJobData(TrailGeometryJobData& job, TrailRenderer& trail, const Matrix4x4f& world,
                              const Matrix4x4f& worldToCamera, int32_t positionCount, float time)
{
    const LineParameters& params = trail.GetParameters();
    LineRendererLineSpace(params.alignment, worldToCamera, world,
                          LargestHalfSize(trail.GetPointsBoxMin(), trail.GetPointsBoxMax()), true, job.toLine,
                          job.fromLine);
    job.positionCount = positionCount;
    job.oldest = trail.GetOldestIndex();
    // The fourth column of the world matrix is its translation, so the strip starts at the
    // transform's present position.
    job.head = Vector3f(world.Get(0, 3), world.Get(1, 3), world.Get(2, 3));
    job.time = time;
    job.lifetime = trail.GetTime();
    job.emitting = trail.GetEmitting() ? 1 : 0;
    job.parameters = trail.ParametersReference();
    job.points = trail.PointsReference();
    // The points and parameters are shared, not copied. Each Retain is paired with a Release in
    // TrailGeometryJobData::Release.
    job.parameters->Retain();
    job.points->Retain();
}

void TrailGeometryJob(void* jobGroup, unsigned index)
{
    linetrail::RunJob<TrailGeometryJobData>(jobGroup, index);
}

void TrailGeometryJobRelease(void* jobGroup)
{
    linetrail::ReleaseGroup<TrailGeometryJobData>(jobGroup);
}

size_t TrailRendererPrepareGeometry(TrailRenderer* const* trails, size_t count, float time,
                                    const Matrix4x4f& worldToCamera, GfxDevice& device)
{
    if (trails == nullptr || count == 0)
        return 0;
    // Expiry once a trail, before either layout is scheduled.
    for (size_t i = 0; i < count; ++i)
        if (TrailRenderer* trail = trails[i])
        {
            // The state is reset for each trail first, so one that take turns down below keeps an
            // empty state instead of that of an earlier pass.
            trail->GetGeometryState() = LineGeometryState();
            TrailRendererRemoveExpiredPoints(*trail, time, true);
        }
    // Offers trail i to the scheduler for one vertex layout. False means no job, and the lit test
    // lets a trail through only for the layout that matches its own lighting setting.
    auto take =
        [&](size_t i, bool lit, TrailGeometryJobData& job, uint32_t& vertexCount, LineGeometryState*& state)
    {
        TrailRenderer* trail = trails[i];
        if (trail == nullptr)
            return false;
        const LineParameters& params = trail->GetParameters();
        if (params.generateLightingData != lit)
            return false;
        const TrailVertexCount vertices = TrailRendererGetVertexCount(*trail);
        if (vertices.positionCount == 0 || vertices.vertexCount == 0)
            return false;
        // One trail cannot take the frame's chunk: the line renderer's budget holds.
        if (!LineVertexDataWithinBudget(vertices.vertexCount, LineVertexStride(params)))
        {
            LogStringWithMode(kLogModeWarning, __LINE__, trail->GetInstanceID(), "%s",
                              kLineRendererTooManyVerticesMessage);
            return false;
        }
        // Comes after the last rejection because it retains references; returning false after it
        // would leave them without a job to release them.
        TrailRendererFillJobData(job, *trail, trail->m_TransformInfo.worldMatrix, worldToCamera,
                                 int32_t(vertices.positionCount), time);
        vertexCount = uint32_t(vertices.vertexCount);
        state = &trail->GetGeometryState();
        return true;
    };
    return linetrail::ScheduleStrips<TrailGeometryJobData>(
        count, take, linetrail::JobFunctions{&TrailGeometryJob, &TrailGeometryJobRelease}, device);
}

// The flag keeps the answer of RegisterWith, so a repeated call does not register twice, and one
// that follows a false answer tries again.
void RegisterTrailGeometryCallback()
{
    if (!s_TrailGeometryRegistered)
        s_TrailGeometryRegistered = GlobalCallbacksGet()[kGlobalCallbackTrailGeometry].RegisterWith(
            &TrailRendererPrepareGeometryCallback);
}

void UnregisterTrailGeometryCallback()
{
    if (s_TrailGeometryRegistered)
        GlobalCallbacksGet()[kGlobalCallbackTrailGeometry].UnregisterWith(
            &TrailRendererPrepareGeometryCallback);
    s_TrailGeometryRegistered = false;
}
