// Confiner and its per-camera record (see Confiner.h).

#include "Managed/Vevazuraduz/Physics/Confiner.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Utilities/Damper.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
namespace RA = RazezAraruz;

// The screen rectangle's corners are pushed inside at most this many times.
constexpr int kMaxScreenEdgePasses = 12;

bool Alive(RA::Object* object)
{
    return RA::Object::op_Implicit(object);
}
// The fraction is not clamped: 0 gives a, 1 gives b, and values outside that range run past the
// ends.
Vector2 Lerp(Vector2 a, Vector2 b, float t)
{
    return Vector2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
// A path of `count` points copied from `points`.
ConfinerPath* CopyPath(const Vector2* points, std::int32_t count)
{
    // The points are not read when the count is 0, so callers may pass null with it.
    ConfinerPath* path = ConfinerPath::New(count);
    for (std::int32_t i = 0; i < count; ++i)
        path->Add(points[i]);
    return path;
}
} // namespace

scripting::FieldRecord& RangedTooltipField(scripting::FieldRecord& field, float min, float max,
                                           const char* help)
{
    scripting::AddAttribute<RA::FieldRangeAttribute>(field, min, max);
    return scripting::AddAttribute<RA::FieldTooltipAttribute>(field, help);
}

void ConfinerExtraState::Construct()
{
    m_PreviousDisplacement = Vector3{0.0f, 0.0f, 0.0f};
    m_ConfinerDisplacement = 0.0f;
}

void Confiner::Construct()
{
    m_ConfineMode = ConfineMode::Confine2D;
    m_BoundingVolume = nullptr;
    m_BoundingShape2D = nullptr;
    m_ConfineScreenEdges = true;
    m_Damping = 0.0f;
    m_PathCache = nullptr;
}

// Only the bounding object of the chosen mode counts; a live one belonging to the other mode does
// not make the confiner valid.
bool Confiner::get_IsValid() const
{
    return (m_ConfineMode == ConfineMode::Confine3D && Alive(m_BoundingVolume)) ||
           (m_ConfineMode == ConfineMode::Confine2D && Alive(m_BoundingShape2D));
}

// Answers from the length stored by PostStageCallback. With damping it can stay true for a while
// after the camera's own position is back inside, as the correction dies away.
bool Confiner::WasCameraMoved(VirtualCameraBase* camera)
{
    ConfinerExtraState* extra =
        camera != nullptr ? GetPerCameraState<ConfinerExtraState>(camera->AsInterface()) : nullptr;
    return extra != nullptr && extra->m_ConfinerDisplacement > 0.0f;
}

void Confiner::ClearShapeCache()
{
    // The next ClampPoint that needs the outline builds the cache again.
    m_PathCache = nullptr;
}

void Confiner::OnValidate()
{
    m_Damping = m_Damping > 0.0f ? m_Damping : 0.0f; // NaN counts as 0 too
}

void Confiner::PostStageCallback(VirtualCameraBase* camera, PipelineStage stage, CameraState& state,
                                 float deltaTime)
{
    if (stage != PipelineStage::Body || !get_IsValid())
        return;
    // Screen corners are considered for an orthographic lens only; otherwise the camera's position
    // alone is confined.
    Vector3 displacement = m_ConfineScreenEdges && state.Lens.Orthographic
                               ? ClampScreenEdges(state)
                               : ClampPoint(state.get_AdjustedPosition());
    // Without a camera there is no record to damp against, and the full correction is applied at
    // once.
    ConfinerExtraState* extra =
        camera != nullptr ? GetPerCameraState<ConfinerExtraState>(camera->AsInterface()) : nullptr;
    if (extra != nullptr)
    {
        // What is damped is the change since the last frame, not the whole correction. With
        // (1,0,0) applied before and (5,0,0) wanted now, Damp gets the gap (4,0,0), and the part
        // it returns is added to the earlier (1,0,0).
        if (deltaTime >= 0.0f && m_Damping > 0.0f)
        {
            const Vector3 previous = extra->m_PreviousDisplacement;
            displacement = previous + Damper::Damp(displacement - previous, m_Damping, deltaTime);
        }
        // The damped value is stored, not the goal, so the next frame goes on from where the
        // camera really was put.
        extra->m_PreviousDisplacement = displacement;
        extra->m_ConfinerDisplacement = displacement.get_magnitude();
    }
    // Added rather than assigned, to keep adjustments already made to the state.
    state.PositionAdjustment = state.PositionAdjustment + displacement;
}

// Returns the offset that brings the point into the region, not the new position. Zero means that
// no move is needed or that there is nothing to confine to.
Vector3 Confiner::ClampPoint(Vector3 camPos)
{
    const Vector3 zero{0.0f, 0.0f, 0.0f};
    if (m_ConfineMode == ConfineMode::Confine3D)
        return Alive(m_BoundingVolume) ? m_BoundingVolume->ClosestPoint(camPos) - camPos : zero;
    if (!Alive(m_BoundingShape2D))
        return zero;
    const Vector2 p{camPos.x, camPos.y};
    // The overlap test comes first, so the outline is fetched only once a point lies outside the
    // shape.
    if (m_BoundingShape2D->OverlapPoint(p) || !RefreshShapeCache())
        return zero;
    RA::Transform* transform = m_BoundingShape2D->get_transform();
    // The cache holds local points and the transform is applied at each call, so moving, turning
    // or scaling the shape does not make the cache stale.
    const auto world = [transform](Vector2 local)
    {
        const Vector3 w = transform->TransformPoint(Vector3{local.x, local.y, 0.0f});
        return Vector2{w.x, w.y};
    };
    bool found = false;
    Vector2 closest = p;
    float bestDistance = 0.0f;
    const std::int32_t pathCount = m_PathCache->GetCount();
    for (std::int32_t i = 0; i < pathCount; ++i)
    {
        auto* path = static_cast<ConfinerPath*>(m_PathCache->GetItem(i));
        const std::int32_t count = path != nullptr ? path->GetCount() : 0;
        if (count == 0)
            continue;
        // Starting from the last point closes the outline: for three points the segments run 2 to
        // 0, 0 to 1 and 1 to 2.
        Vector2 previous = world(path->GetItem(count - 1));
        for (std::int32_t j = 0; j < count; ++j)
        {
            const Vector2 current = world(path->GetItem(j));
            // For p (5,2) and a segment from (4,0) to (4,4) the fraction is 0.5 and the candidate
            // (4,2), at squared distance 1; if no other is nearer, the offset returned is
            // (-1,0,0).
            const Vector2 candidate =
                Lerp(previous, current, VectorHelpers::ClosestPointOnSegment(p, previous, current));
            const float distance = (candidate - p).get_sqrMagnitude();
            // The flag lets the first candidate in; bestDistance starts at 0, which no candidate
            // could beat. Of equally near candidates the first is kept.
            if (!found || distance < bestDistance)
            {
                found = true;
                bestDistance = distance;
                closest = candidate;
            }
            previous = current;
        }
    }
    // Reached without a candidate when every path is empty. On success z stays 0, so the camera
    // keeps its depth.
    if (!found)
        return zero;
    return Vector3{closest.x - p.x, closest.y - p.y, 0.0f};
}

// Makes m_PathCache fit the current shape and tells whether it can be used: true leaves a list,
// possibly with empty paths, and false leaves null. ClampPoint relies on this when it reads the
// cache without a test of its own.
bool Confiner::RefreshShapeCache()
{
    RA::Collider2D* shape = Alive(m_BoundingShape2D) ? m_BoundingShape2D : nullptr;
    // The instance test gives null for a shape of another class, which then falls through to the
    // composite case.
    if (auto* polygon = static_cast<RA::PolygonCollider2D*>(
            shape != nullptr ? scripting::ObjectIsInstance(shape, RA::PolygonCollider2D::ManagedClass())
                             : nullptr))
    {
        const std::int32_t pathCount = polygon->get_pathCount();
        if (m_PathCache != nullptr && m_PathCache->GetCount() == pathCount)
            return true;
        ConfinerPathList* cache = ConfinerPathList::New(pathCount > 0 ? pathCount : 0);
        for (std::int32_t i = 0; i < pathCount; ++i)
        {
            scripting::Array* points = polygon->GetPath(i);
            // A missing point array still adds an empty path. Were it skipped, the cache would
            // hold fewer paths than the shape and be rebuilt at every call.
            const auto count =
                static_cast<std::int32_t>(points != nullptr ? scripting::ArrayLength(points) : 0);
            cache->Add(CopyPath(count > 0 ? scripting::ArrayData<Vector2>(points) : nullptr, count));
        }
        m_PathCache = cache;
        return true;
    }
    if (auto* composite = static_cast<RA::CompositeCollider2D*>(
            shape != nullptr ? scripting::ObjectIsInstance(shape, RA::CompositeCollider2D::ManagedClass())
                             : nullptr))
    {
        const std::int32_t pathCount = composite->get_pathCount();
        if (m_PathCache != nullptr && m_PathCache->GetCount() == pathCount)
            return true;
        // One array of the composite's own total point count serves every path; a path never
        // copies more points than the array holds.
        const std::int32_t total = composite->get_pointCount();
        const std::int32_t capacity = total > 0 ? total : 0;
        scripting::Array* points =
            scripting::ArrayNew(scripting::ManagedClassOf<Vector2>::Get(), capacity, nullptr);
        // Without the buffer no outline can be read, so ClampPoint leaves the point where it is;
        // the next call tries again.
        if (points == nullptr)
        {
            m_PathCache = nullptr;
            return false;
        }
        ConfinerPathList* cache = ConfinerPathList::New(pathCount > 0 ? pathCount : 0);
        for (std::int32_t i = 0; i < pathCount; ++i)
        {
            std::int32_t count = composite->GetPath(i, points);
            // With a capacity of 10, a result of -1 becomes 0 and one of 12 becomes 10.
            count = count < 0 ? 0 : (count > capacity ? capacity : count);
            // The points must be copied out now, because the next GetPath writes into the same
            // array.
            cache->Add(CopyPath(count > 0 ? scripting::ArrayData<Vector2>(points) : nullptr, count));
        }
        m_PathCache = cache;
        return true;
    }
    // Drops paths left from an earlier shape when the present one is of neither kind.
    m_PathCache = nullptr;
    return false;
}

Vector3 Confiner::ClampScreenEdges(CameraState& state)
{
    const Quaternion rot = Quaternion::Inverse(state.get_AdjustedOrientation());
    // These are half extents: size 5 with aspect 2 gives dy 5 and dx 10, so the corners lie 10 and
    // 5 from the centre along the two axes.
    const float dy = state.Lens.OrthographicSize;
    const float dx = dy * state.Lens.get_Aspect();
    const Vector3 vx = (rot * Vector3{1.0f, 0.0f, 0.0f}) * dx;
    const Vector3 vy = (rot * Vector3{0.0f, 1.0f, 0.0f}) * dy;
    Vector3 displacement{0.0f, 0.0f, 0.0f};
    Vector3 pos = state.get_AdjustedPosition();
    // Each pass moves the whole rectangle by the offset of the first corner found outside, then
    // tests all four again, since that move may push another one out. With an unrotated view of
    // half width 10 at x 15, in a box reaching to x 20, the corner at 25 gives -5; at x 10 the
    // next pass finds nothing and ends the loop.
    for (int pass = 0; pass < kMaxScreenEdgePasses; ++pass)
    {
        Vector3 d = ClampPoint(pos - vy - vx);
        // Near zero counts as inside, so rounding left over on the outline does not use up passes.
        if (VectorHelpers::AlmostZero(d))
            d = ClampPoint(pos - vy + vx);
        if (VectorHelpers::AlmostZero(d))
            d = ClampPoint(pos + vy - vx);
        if (VectorHelpers::AlmostZero(d))
            d = ClampPoint(pos + vy + vx);
        if (VectorHelpers::AlmostZero(d))
            break;
        displacement = displacement + d;
        // The trial position must move along with the sum, or the next pass would find the same
        // corner outside again.
        pos = pos + d;
    }
    return displacement;
}

#define SCRIPTING_MEMBERS_DEFINE ConfinerExtraState
#include "Managed/Vevazuraduz/Physics/ConfinerExtraState.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Confiner
#include "Managed/Vevazuraduz/Physics/Confiner.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::ConfineMode, Vevazuraduz::kVevazuraduzNamespace, "ConfineMode",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // These numbers must match the values of the enum in the header.
    builder.Value("Confine2D", 0);
    builder.Value("Confine3D", 1);
}
SCRIPTING_CLASS(Vevazuraduz::ConfinerExtraState, Vevazuraduz::kVevazuraduzNamespace, "ConfinerExtraState",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Physics/ConfinerExtraState.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::Confiner, Vevazuraduz::kVevazuraduzNamespace, "Confiner",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Physics/Confiner.members.inc"
}
