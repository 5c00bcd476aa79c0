// CameraCollider and its per-camera record (see CameraCollider.h).

#include "Managed/Vevazuraduz/Physics/CameraCollider.h"

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Physics/Confiner.h"
#include "Managed/Vevazuraduz/Utilities/Damper.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
namespace RA = RazezAraruz;
using RA::Bounds;
using RA::Collider;
using RA::Physics;
using RA::Plane;
using RA::QueryTriggerInteraction;
using RA::Ray;
using RA::RaycastHit;

// Serves as a length, a time and a dot-product threshold. Against a squared length it stands for
// its root, so 0.0001 there means a displacement of 0.01.
constexpr float kColliderEpsilon = 0.0001f;
// The gap kept between the camera and a surface it was stopped by, so that the next ray does not
// start on that surface.
constexpr float kPrecisionSlush = 0.001f;
constexpr int kCornerBufferSize = 4;
constexpr int kColliderBufferSize = 5;

// Asks the engine's own conversion instead of testing the pointer, which lets CameraRadiusProbe
// treat a held probe that is no longer live as absent.
bool Alive(RA::Object* object)
{
    return RA::Object::op_Implicit(object);
}
CameraColliderStatics* Statics()
{
    return scripting::StaticsOf<CameraCollider, CameraColliderStatics>();
}
Ray MakeRay(Vector3 origin, Vector3 direction)
{
    Ray ray{};
    ray.Construct(origin, direction);
    return ray;
}
float Now()
{
    return RA::Time::get_timeSinceLevelLoad();
}
// A zero-length tag matches nothing, and the order of the tests keeps CompareTag from being called
// with one or on a component that is not alive.
bool HasTag(RA::Component* component, scripting::String* tag)
{
    return scripting::StringLength(tag) > 0 && Alive(component) && component->CompareTag(tag);
}
// WalkDirection filters with this before it calls ClosestPoint, so colliders of other shapes take
// no part in finding corners.
bool IsPrimitive(Collider* collider)
{
    return scripting::ObjectIsInstance(collider, RA::BoxCollider::ManagedClass()) != nullptr ||
           scripting::ObjectIsInstance(collider, RA::SphereCollider::ManagedClass()) != nullptr ||
           scripting::ObjectIsInstance(collider, RA::CapsuleCollider::ManagedClass()) != nullptr;
}
// The shared radius probe, made on first need. A probe that cannot be made (its components refused)
// is destroyed again and not tried again until DestroyCameraRadiusProbe: every radius step would
// otherwise leave another half-made object behind.
RA::SphereCollider* CameraRadiusProbe()
{
    CameraColliderStatics* statics = Statics();
    if (Alive(statics->s_CameraRadiusProbe))
        return statics->s_CameraRadiusProbe;
    statics->s_CameraRadiusProbe = nullptr;
    if (statics->s_ProbeFailed)
        return nullptr;
    auto* object = static_cast<RA::GameObject*>(scripting::ObjectNew(RA::GameObject::ManagedClass()));
    if (object == nullptr)
        return nullptr;
    object->ConstructWithName(scripting::StringNew(kCameraProbeName));
    object->set_hideFlags(static_cast<RA::HideFlags>(kCameraProbeHideFlags));
    object->get_transform()->set_position(Vector3{0.0f, 0.0f, 0.0f});
    object->SetActive(true);
    auto* sphere = object->AddComponent<RA::SphereCollider>();
    // The body is only added once the sphere exists, so one test of both covers either failure.
    auto* body = Alive(sphere) ? object->AddComponent<RA::Rigidbody>() : nullptr;
    if (!Alive(sphere) || !Alive(body))
    {
        RA::Debug::LogError(scripting::StringNew(kCameraProbeFailedText));
        RA::Object::DestroyImmediate(object);
        statics->s_ProbeFailed = true;
        return nullptr;
    }
    // A trigger on a kinematic body without collision detection stays out of the simulation; only
    // its shape is wanted, for ComputePenetration.
    sphere->set_isTrigger(true);
    body->set_detectCollisions(false);
    body->set_isKinematic(true);
    // Stored only after full set-up, so a later caller that finds a live probe can use it at once.
    statics->s_CameraRadiusProbe = sphere;
    return sphere;
}
} // namespace

// Attaches the former name as well as the tooltip, so that data serialized under that name still
// finds the field.
scripting::FieldRecord& RenamedTooltipField(scripting::FieldRecord& field, const char* formerName,
                                            const char* help)
{
    scripting::AddAttribute<RA::FormerlySerializedAsAttribute>(field, formerName);
    return scripting::AddAttribute<RA::FieldTooltipAttribute>(field, help);
}
scripting::FieldRecord& RenamedRangedTooltipField(scripting::FieldRecord& field, const char* formerName,
                                                  float min, float max, const char* help)
{
    scripting::AddAttribute<RA::FormerlySerializedAsAttribute>(field, formerName);
    return RangedTooltipField(field, min, max, help);
}

// ---- ColliderExtraState

void ColliderExtraState::Construct()
{
    m_PreviousDisplacement = Vector3{0.0f, 0.0f, 0.0f};
    m_PreviousDisplacementCorrection = Vector3{0.0f, 0.0f, 0.0f};
    m_ColliderDisplacement = 0.0f;
    m_TargetObscured = false;
    // Zero stands for "not occluded"; the Body stage writes the start time when an occlusion
    // begins.
    m_OcclusionStartTime = 0.0f;
    m_DebugResolutionPath = nullptr;
    m_SmoothedDistance = 0.0f;
    // Zero stands for "no distance held", which ApplyDistanceSmoothing checks before it compares
    // times.
    m_SmoothedTime = 0.0f;
}
// Drops the held distance only once it has aged by smoothingTime, so a brief gap between obstacles
// keeps it. With a time of 2 and a sample taken at 10, a call at 11 changes nothing and a call at
// 12 clears both fields.
void ColliderExtraState::ResetDistanceSmoothing(float smoothingTime)
{
    if (Now() - m_SmoothedTime >= smoothingTime)
    {
        m_SmoothedDistance = 0.0f;
        m_SmoothedTime = 0.0f;
    }
}
// Keeps the shortest distance seen and restarts its clock when an equal or shorter one arrives.
// Distances 5, 3 and 4 at times 10, 11 and 12 leave 3 held with time 11, because the longer 4 must
// not prolong the hold.
void ColliderExtraState::UpdateDistanceSmoothing(float distance)
{
    if (m_SmoothedDistance == 0.0f || distance <= m_SmoothedDistance)
    {
        m_SmoothedDistance = distance;
        m_SmoothedTime = Now();
    }
}
// Within the window the camera may come closer than the held distance but not go farther. With 3
// held since time 11 and a window of 2, a distance of 4 gives 3 at 12.5 and 4 at 13.
float ColliderExtraState::ApplyDistanceSmoothing(float distance, float smoothingTime)
{
    if (smoothingTime > kColliderEpsilon && m_SmoothedTime != 0.0f && Now() - m_SmoothedTime < smoothingTime)
        return RA::Mathf::Min(distance, m_SmoothedDistance);
    return distance;
}

// ---- CameraCollider

void CameraCollider::Construct()
{
    // Masks carry one bit per layer: 1 selects layer 0 alone, and the 0 given to the transparent
    // layers selects none.
    m_CollideAgainst = RA::LayerMask::FromInt(1);
    m_IgnoreTag = scripting::StringNew("");
    m_TransparentLayers = RA::LayerMask::FromInt(0);
    m_MinimumDistanceFromTarget = 0.1f;
    m_AvoidObstacles = true;
    m_DistanceLimit = 0.0f;
    m_MinimumOcclusionTime = 0.0f;
    m_CameraRadius = 0.1f;
    m_Strategy = ObstacleStrategy::KeepHeight;
    m_MaximumEffort = 4;
    m_SmoothingTime = 0.0f;
    m_Damping = 0.0f;
    m_DampingWhenOccluded = 0.0f;
    m_OptimalTargetDistance = 0.0f;
    // Both buffers are made once and refilled by each query, so what they hold is only meaningful
    // right after the query that filled them.
    m_CornerBuffer =
        scripting::ArrayNew(scripting::ManagedClassOf<RaycastHit>::Get(), kCornerBufferSize, nullptr);
    m_ColliderBuffer = scripting::ArrayNew(Collider::ManagedClass(), kColliderBufferSize, nullptr);
}

// The probe is shared through the statics, so this removes it for every CameraCollider. Clearing
// the failure flag also lets the next radius step try again after a failed creation.
void CameraCollider::DestroyCameraRadiusProbe()
{
    CameraColliderStatics* statics = Statics();
    RA::SphereCollider* probe = statics->s_CameraRadiusProbe;
    statics->s_CameraRadiusProbe = nullptr;
    statics->s_ProbeFailed = false;
    // The whole game object goes, since it was created only to carry the sphere and its body.
    if (Alive(probe))
        RA::Object::DestroyImmediate(probe->get_gameObject());
}

void CameraCollider::OnValidate()
{
    const auto atLeast = [](float value, float floor) { return value > floor ? value : floor; }; // NaN: floor
    m_DistanceLimit = atLeast(m_DistanceLimit, 0.0f);
    m_MinimumOcclusionTime = atLeast(m_MinimumOcclusionTime, 0.0f);
    m_CameraRadius = atLeast(m_CameraRadius, 0.0f);
    // The floor here is above zero, unlike the others, so the sight rays keep starting a little
    // way from the look-at point.
    m_MinimumDistanceFromTarget = atLeast(m_MinimumDistanceFromTarget, 0.01f);
    m_OptimalTargetDistance = atLeast(m_OptimalTargetDistance, 0.0f);
}

// Gives the result of the last Aim stage. The Body stage sets the flag to false first, so a call
// between the two stages returns false, as does a null camera.
bool CameraCollider::IsTargetHidden(VirtualCameraBase* camera)
{
    ColliderExtraState* extra =
        camera != nullptr ? GetPerCameraState<ColliderExtraState>(camera->AsInterface()) : nullptr;
    return extra != nullptr && extra->m_TargetObscured;
}
// True when the last Body stage shifted the camera by any amount, damped remainders included.
bool CameraCollider::WasCameraMoved(VirtualCameraBase* camera)
{
    ColliderExtraState* extra =
        camera != nullptr ? GetPerCameraState<ColliderExtraState>(camera->AsInterface()) : nullptr;
    return extra != nullptr && extra->m_ColliderDisplacement > 0.0f;
}
// The outer list is new, but its elements are the records' own lists, which the next Body stage
// clears. A caller that wants to keep the points must copy them.
scripting::List<Vector3List*>* CameraCollider::get_LastWalkPaths()
{
    auto* paths = scripting::List<Vector3List*>::New();
    ExtraStateList* states = GetAllPerCameraStates<ColliderExtraState>();
    const std::int32_t count = states != nullptr ? states->GetCount() : 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        auto* extra = static_cast<ColliderExtraState*>(states->GetItem(i));
        if (extra != nullptr && extra->m_DebugResolutionPath != nullptr &&
            extra->m_DebugResolutionPath->GetCount() > 0)
            paths->Add(extra->m_DebugResolutionPath);
    }
    return paths;
}

// Body moves the camera and Aim rates the result. Aim reads the displacement that Body stored in
// the same record, so Body has to run first for a camera in each update. Other stages pass through
// untouched.
void CameraCollider::PostStageCallback(VirtualCameraBase* camera, PipelineStage stage, CameraState& state,
                                       float deltaTime)
{
    if (stage != PipelineStage::Body && stage != PipelineStage::Aim)
        return;
    ColliderExtraState* extra =
        camera != nullptr ? GetPerCameraState<ColliderExtraState>(camera->AsInterface()) : nullptr;
    if (extra == nullptr)
        return;
    if (stage == PipelineStage::Body)
    {
        // Reset ahead of the m_AvoidObstacles test, so that switching avoidance off does not leave
        // the last displacement and flag standing.
        extra->m_ColliderDisplacement = 0.0f;
        extra->m_TargetObscured = false;
        if (extra->m_DebugResolutionPath != nullptr)
            extra->m_DebugResolutionPath->Clear();
        if (!m_AvoidObstacles)
            return;
        Vector3 displacement = KeepLineOfSight(state, extra);
        if (m_MinimumOcclusionTime > kColliderEpsilon)
        {
            const float now = Now();
            // The squared length is compared, so displacements shorter than 0.01 count as
            // unobstructed and stop the occlusion clock.
            if (displacement.get_sqrMagnitude() < kColliderEpsilon)
            {
                extra->m_OcclusionStartTime = 0.0f;
            }
            else
            {
                if (extra->m_OcclusionStartTime <= 0.0f)
                    extra->m_OcclusionStartTime = now;
                // Until the occlusion has lasted long enough, the previous displacement is kept
                // rather than zero, so the camera holds its offset. With a minimum of 0.5 and a
                // start at 10, time 10.3 still holds and 10.5 lets the new displacement through.
                if (now - extra->m_OcclusionStartTime < m_MinimumOcclusionTime)
                    displacement = extra->m_PreviousDisplacement;
            }
        }
        float damping = m_Damping;
        // Chosen after the occlusion delay, so an occlusion still being waited out from a clear
        // view is damped as a clear view.
        if (VectorHelpers::AlmostZero(displacement))
            extra->ResetDistanceSmoothing(m_SmoothingTime);
        else
            damping = m_DampingWhenOccluded;
        // A negative deltaTime turns damping off, and the camera takes the solved position at
        // once.
        const bool damped = deltaTime >= 0.0f && damping > 0.0f;
        if (damped)
        {
            const Vector3 previous = extra->m_PreviousDisplacement;
            displacement = previous + Damper::Damp(displacement - previous, damping, deltaTime);
        }
        // Stored after damping but without the radius correction. The two are damped from separate
        // histories, so a correction never feeds back into the line-of-sight displacement.
        extra->m_PreviousDisplacement = displacement;
        // Worked out from the damped position, because that is where the camera will be and may
        // still overlap something.
        Vector3 correction = ApplyCameraRadius(state.get_AdjustedPosition() + displacement, state);
        if (damped)
        {
            const Vector3 previous = extra->m_PreviousDisplacementCorrection;
            correction = previous + Damper::Damp(correction - previous, damping, deltaTime);
        }
        extra->m_PreviousDisplacementCorrection = correction;
        const Vector3 total = displacement + correction;
        // Added to the present adjustment, not assigned, so that adjustments already made to the
        // state survive.
        state.PositionAdjustment = state.PositionAdjustment + total;
        extra->m_ColliderDisplacement += total.get_magnitude();
        return;
    }
    // After the aim stage: rate the shot.
    extra->m_TargetObscured = IsTargetOffscreen(state) || TestTargetObstruction(state);
    // The penalties multiply: a shot that is both obscured and displaced keeps 0.2 × 0.8 = 0.16 of
    // its score.
    if (extra->m_TargetObscured)
        state.ShotScore *= 0.2f;
    if (extra->m_ColliderDisplacement > 0.0f)
        state.ShotScore *= 0.8f;
    // The boost rises from half the optimal distance to 0.2 at the optimum, then falls to zero at
    // four times it. For an optimum of 10, distance 5 gives 0, 7.5 gives 0.1, 10 gives 0.2, 25
    // gives 0.1 and 40 gives 0. A value of 0 switches the boost off.
    const float d0 = m_OptimalTargetDistance;
    if (d0 > 0.0f && state.get_HasLookAtPoint())
    {
        const float distance = (state.LookAtPoint - state.get_OutputPosition()).get_magnitude();
        const float nearLimit = d0 * 0.5f;
        float boost = 0.0f;
        if (distance >= nearLimit && distance <= d0)
            boost = 0.2f * (distance - nearLimit) / (d0 - nearLimit);
        else if (distance > d0 && distance < 4.0f * d0)
            boost = 0.2f * (1.0f - (distance - d0) / (3.0f * d0));
        state.ShotScore *= 1.0f + boost;
    }
}

// Finds the first hit whose collider does not carry the ignored tag. The reported distance is
// counted from the original origin even after skips. When it returns false, hit may still describe
// a skipped collider, so callers must go by the return value.
bool CameraCollider::RaycastIgnoreTag(Ray ray, RaycastHit& hit, float length, std::int32_t layerMask)
{
    if (!Physics::Raycast(ray, &hit, length, layerMask, QueryTriggerInteraction::Ignore))
        return false;
    float extraDistance = 0.0f;
    // Each pass moves the ray past one tagged collider, so the loop ends once the ray runs out.
    while (HasTag(hit.get_collider(), m_IgnoreTag))
    {
        Collider* collider = hit.get_collider();
        RaycastHit back{};
        // Casts back from the far end to find where the ray leaves the tagged collider. If the
        // reverse ray misses it, for example because the ray ends inside, nothing beyond is left
        // to test.
        if (!collider->Raycast(MakeRay(ray.GetPoint(length), -ray.get_direction()), &back, length))
            return false;
        const float h = back.get_distance() - kPrecisionSlush;
        if (h < kColliderEpsilon)
            return false;
        // With length 10 and a tagged collider from 2 to 3, the reverse hit is at 7, h becomes
        // 6.999 and 3.001 is added up. The next ray starts at 3 with length 6.999.
        extraDistance += length - h;
        length = h;
        ray = MakeRay(back.get_point(), ray.get_direction());
        if (!Physics::Raycast(ray, &hit, length, layerMask, QueryTriggerInteraction::Ignore))
            return false;
    }
    hit.set_distance(hit.get_distance() + extraDistance);
    return true;
}

// Returns an offset from the camera position, not a position: first the pull in front of the
// obstacle, then the walk around it, then the distance smoothing. It is zero without a look-at
// point or a layer to test.
Vector3 CameraCollider::KeepLineOfSight(CameraState& state, ColliderExtraState* extra)
{
    Vector3 result{0.0f, 0.0f, 0.0f};
    const std::int32_t collide = m_CollideAgainst.get_value();
    const std::int32_t transparent = m_TransparentLayers.get_value();
    if (!state.get_HasLookAtPoint() || collide == 0 || collide == transparent)
        return result;
    const Vector3 cameraPos = state.get_AdjustedPosition();
    const Vector3 lookAt = state.LookAtPoint;
    // Layers in both masks drop out: collide 0111 with transparent 0010 leaves 0101.
    const std::int32_t mask = collide & ~transparent;
    RaycastHit hit{};
    Vector3 pos = cameraPos + MoveInFrontOfObstacle(cameraPos, lookAt, mask, hit);
    // A live collider in hit is the sign that an obstacle was met; MoveInFrontOfObstacle empties
    // hit in its other cases. PullForward stops here, while the other strategies try to win back
    // height or distance.
    if (Alive(hit.get_collider()) && m_Strategy != ObstacleStrategy::PullForward)
    {
        Plane plane{};
        // The plane passes through the unobstructed camera position at right angles to up, which
        // is the height the walk tries to regain.
        plane.Construct(state.UpVector, cameraPos);
        pos = PushBack(pos, cameraPos - lookAt, hit, lookAt, plane, (cameraPos - lookAt).get_magnitude(),
                       m_MaximumEffort, extra);
    }
    result = pos - cameraPos;
    if (m_SmoothingTime > kColliderEpsilon)
    {
        Vector3 dir = pos - lookAt;
        float distance = dir.get_magnitude();
        if (distance > kColliderEpsilon)
        {
            dir = dir * (1.0f / distance);
            // Only a displaced camera feeds the held distance, but the hold is applied either way.
            // That keeps the camera close for the rest of the window after the view clears.
            if (!VectorHelpers::AlmostZero(result))
                extra->UpdateDistanceSmoothing(distance);
            distance = extra->ApplyDistanceSmoothing(distance, m_SmoothingTime);
            // Slides the point along its line to the target. If pos is 5 from the target and 3 is
            // held, this adds a move of 2 towards the target; with an unchanged distance it adds
            // nothing.
            result = result + ((lookAt + dir * distance) - pos);
        }
    }
    return result;
}

// Casts from the target's side towards the camera, so the obstacle nearest the target within the
// tested stretch decides.
Vector3 CameraCollider::MoveInFrontOfObstacle(Vector3 cameraPos, Vector3 lookAt, std::int32_t mask,
                                              RaycastHit& hit)
{
    hit = RaycastHit{};
    Vector3 dir = cameraPos - lookAt;
    const float d = dir.get_magnitude();
    if (d <= kColliderEpsilon)
        return Vector3{0.0f, 0.0f, 0.0f};
    dir = dir * (1.0f / d);
    const float minD = RA::Mathf::Max(m_MinimumDistanceFromTarget, kColliderEpsilon);
    // A camera that is too near is pushed out to the minimum instead, with hit left empty so that
    // no walk follows. A minimum of 0.1 and a distance of 0.04 give an offset of 0.06 away from
    // the target.
    if (d < minD + kColliderEpsilon)
        return dir * (minD - d);
    float length = d - minD;
    // The limit counts back from the camera. With the camera at 10 and a limit of 3, the ray
    // covers 7 to 10, and obstacles nearer the target are ignored.
    if (m_DistanceLimit > kColliderEpsilon)
        length = RA::Mathf::Min(m_DistanceLimit, length);
    const Ray ray = MakeRay(cameraPos - dir * length, dir);
    // The ray reaches slightly past the camera, so a surface just behind it is found too. The Max
    // keeps the new position from falling before the ray's start.
    if (RaycastIgnoreTag(ray, hit, length + kPrecisionSlush, mask))
        return ray.GetPoint(RA::Mathf::Max(0.0f, hit.get_distance() - kPrecisionSlush)) - cameraPos;
    // A failed cast can leave a skipped collider in hit, which KeepLineOfSight would take for an
    // obstacle.
    hit = RaycastHit{};
    return Vector3{0.0f, 0.0f, 0.0f};
}

// Casts from the camera and stops the minimum distance short of the look-at point, so colliders
// starting within that distance of it do not count. A camera closer than the minimum is itself
// reported as obstructed.
bool CameraCollider::TestTargetObstruction(CameraState& state)
{
    if (!state.get_HasLookAtPoint())
        return false;
    const Vector3 dir = state.LookAtPoint - state.get_AdjustedPosition();
    const float d = dir.get_magnitude();
    if (d < RA::Mathf::Max(m_MinimumDistanceFromTarget, kColliderEpsilon))
        return true;
    RaycastHit hit{};
    const std::int32_t mask = m_CollideAgainst.get_value() & ~m_TransparentLayers.get_value();
    return RaycastIgnoreTag(MakeRay(state.get_AdjustedPosition(), dir), hit, d - m_MinimumDistanceFromTarget,
                            mask);
}

bool CameraCollider::IsTargetOffscreen(CameraState& state)
{
    if (!state.get_HasLookAtPoint())
        return false;
    // Brings the target direction into camera space, where z points ahead, so height and width can
    // be tested separately.
    const Vector3 dir = Quaternion::Inverse(state.get_AdjustedOrientation()) *
                        (state.LookAtPoint - state.get_AdjustedPosition());
    if (state.Lens.Orthographic)
    {
        // The orthographic size is half the view's height: a size of 5 with an aspect of 2 allows
        // 5 up or down and 10 to either side.
        return std::fabs(dir.y) > state.Lens.OrthographicSize ||
               std::fabs(dir.x) > state.Lens.OrthographicSize * state.Lens.get_Aspect();
    }
    const Vector3 forward{0.0f, 0.0f, 1.0f};
    float half = state.Lens.FieldOfView / 2.0f;
    if (Vector3::Angle(Vector3::ProjectOnPlane(dir, Vector3{1.0f, 0.0f, 0.0f}), forward) > half)
        return true;
    // The field of view is vertical, and its half-angle widens with the aspect through the
    // tangent, not in proportion. A field of 60 at 16:9 gives about 45.7 degrees to each side.
    half = static_cast<float>(std::atan(std::tan(half * RA::Mathf::Deg2Rad) * state.Lens.get_Aspect()) *
                              RA::Mathf::Rad2Deg);
    return Vector3::Angle(Vector3::ProjectOnPlane(dir, Vector3{0.0f, 1.0f, 0.0f}), forward) > half;
}

// ---- The obstacle walk

Vector3 CameraCollider::PushBack(Vector3 currentPos, Vector3 pushDir, RaycastHit obstacleHit, Vector3 lookAt,
                                 Plane startPlane, float targetDistance, std::int32_t iterations,
                                 ColliderExtraState* extra)
{
    // Walks in two legs: along the obstacle's surface, then straight away from the target. A new
    // obstacle on either leg restarts the walk from there. Each call recurses at most once with
    // iterations lowered by one, so a maximum effort of 4 means at most four calls.
    Vector3 pos = currentPos;
    Vector3 dir{};
    if (!WalkDirection(pos, pushDir, obstacleHit, dir))
        return pos;
    Ray ray = MakeRay(pos, dir);
    float distance = PushBackDistance(ray, startPlane, targetDistance, lookAt);
    if (distance <= kColliderEpsilon)
        return pos;
    const std::int32_t mask = m_CollideAgainst.get_value() & ~m_TransparentLayers.get_value();
    // Ends the step just beyond the face of the obstacle's box that the ray leaves first, so the
    // camera does not slide on past the edge.
    if (Collider* obstacle = obstacleHit.get_collider(); Alive(obstacle))
        distance = RA::Mathf::Min(distance,
                                  ClipRayToBounds(ray, distance, obstacle->get_bounds()) + kPrecisionSlush);
    RaycastHit hit{};
    if (RaycastIgnoreTag(ray, hit, distance, mask))
    {
        pos = ray.GetPoint(hit.get_distance() - kPrecisionSlush);
        if (iterations > 1)
            pos = PushBack(pos, dir, hit, lookAt, startPlane, targetDistance, iterations - 1, extra);
        return pos;
    }
    pos = ray.GetPoint(distance);
    // Is the target still visible from there?
    const Vector3 d = pos - lookAt;
    const float dLength = d.get_magnitude();
    // If the target cannot be seen from the new point, the step is given up and the starting
    // position returned, since that one is in front of the obstacle.
    if (dLength < kColliderEpsilon ||
        RaycastIgnoreTag(MakeRay(lookAt, d), hit, dLength - kPrecisionSlush, mask))
        return currentPos;
    // The second leg extends the line from the target through pos, so only the new stretch needs
    // testing to keep the view clear.
    ray = MakeRay(pos, d);
    distance = PushBackDistance(ray, startPlane, targetDistance, lookAt);
    if (distance > kColliderEpsilon)
    {
        if (!RaycastIgnoreTag(ray, hit, distance, mask))
        {
            pos = ray.GetPoint(distance);
        }
        else
        {
            pos = ray.GetPoint(hit.get_distance() - kPrecisionSlush);
            if (iterations > 1)
                pos = PushBack(pos, d, hit, lookAt, startPlane, targetDistance, iterations - 1, extra);
        }
    }
    return pos;
}

// Picks the direction to slide in: along the crease where two surfaces meet, or along the surface
// itself where there is one. False means no useful direction, and PushBack then stays where it is.
bool CameraCollider::WalkDirection(Vector3 pos, Vector3 pushDir, RaycastHit obstacleHit, Vector3& dir)
{
    const Vector3 normal = obstacleHit.get_normal();
    Vector3 normal2 = normal;
    const std::int32_t mask = m_CollideAgainst.get_value() & ~m_TransparentLayers.get_value();
    // Probe for a corner.
    const std::int32_t hits =
        m_CornerBuffer != nullptr
            ? Physics::SweepSphereNonAlloc(pos, 0.005f, pushDir.get_normalized(), m_CornerBuffer, 0.0f, mask,
                                           QueryTriggerInteraction::Ignore)
            : 0;
    // A corner takes at least two colliders; a single hit is the obstacle already known.
    if (hits > 1)
    {
        const RaycastHit* buffer = scripting::ArrayData<RaycastHit>(m_CornerBuffer);
        const std::int32_t count = RA::Mathf::Min(hits, kCornerBufferSize);
        for (std::int32_t i = 0; i < count; ++i)
        {
            Collider* collider = buffer[i].get_collider();
            if (!Alive(collider) || HasTag(collider, m_IgnoreTag) || !IsPrimitive(collider))
                continue;
            const Vector3 p = collider->ClosestPoint(pos);
            const Vector3 toP = p - pos;
            // With the closest point at pos itself there is no direction to cast in, so the next
            // collider is tried.
            if (toP.get_magnitude() > 0.00001f)
            {
                RaycastHit hit{};
                if (collider->Raycast(MakeRay(pos, toP), &hit, 0.005f))
                {
                    if (!VectorHelpers::AlmostZero(hit.get_normal() - normal))
                        normal2 = hit.get_normal();
                    // The first collider whose surface is hit settles the matter, even when its
                    // normal equals the obstacle's and normal2 stays unchanged.
                    break;
                }
            }
        }
    }
    // The cross product of two normals runs along their shared edge: (0, 0, 1) and (1, 0, 0) give
    // (0, 1, 0), straight up a vertical corner. Equal normals give zero, which selects the
    // single-surface case.
    dir = Vector3::Cross(normal, normal2);
    if (VectorHelpers::AlmostZero(dir))
    {
        dir = Vector3::ProjectOnPlane(pushDir, normal);
    }
    else
    {
        const float dot = Vector3::Dot(dir, pushDir);
        // A crease at right angles to the push gains nothing in the wanted direction.
        if (std::fabs(dot) < kColliderEpsilon)
            return false;
        // The sign of the cross product depends only on the order of the normals, so it is turned
        // to agree with the push.
        if (dot < 0.0f)
            dir = -dir;
    }
    if (VectorHelpers::AlmostZero(dir))
        return false;
    dir = dir.get_normalized();
    return true;
}

// Limits a step so that the camera does not end farther from the target than it began. With a
// target distance of 10 and a ray starting 6 away, the step is at most 4. KeepDistance uses all of
// it, while KeepHeight also stops at the starting plane.
float CameraCollider::PushBackDistance(Ray ray, Plane startPlane, float targetDistance, Vector3 lookAt)
{
    const float maxDistance = targetDistance - (ray.get_origin() - lookAt).get_magnitude();
    if (maxDistance < kColliderEpsilon)
        return 0.0f;
    if (m_Strategy == ObstacleStrategy::KeepDistance)
        return maxDistance;
    float distance = 0.0f;
    // A ray that runs parallel to the plane or away from it cannot regain the height, so the step
    // becomes zero.
    if (!startPlane.Raycast(ray, distance))
        distance = 0.0f;
    distance = RA::Mathf::Min(maxDistance, distance);
    if (distance < kColliderEpsilon)
        return 0.0f;
    // Almost parallel to the plane: step less.
    const float angle = std::fabs(Vector3::Angle(startPlane.get_normal(), ray.get_direction()) - 90.0f);
    // A nearly parallel ray meets the plane very far off, so the step fades out with the angle: at
    // 0.05 degrees from parallel, half the distance remains.
    if (angle < 0.1f)
        distance = RA::Mathf::Lerp(0.0f, distance, angle / 0.1f);
    return distance;
}

// Finds where the ray leaves the box by testing, for each axis, only the face it is heading for:
// the max side for a positive component, the min side for a negative one. The nearest crossing
// wins, and the result never exceeds the distance passed in.
float CameraCollider::ClipRayToBounds(Ray ray, float distance, Bounds bounds)
{
    const Vector3 axes[] = {{0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (const Vector3& axis : axes)
    {
        const float along = Vector3::Dot(ray.get_direction(), axis);
        float hitDistance = 0.0f;
        bool met = false;
        if (along > 0.0f)
        {
            Plane plane{};
            plane.Construct(-axis, bounds.get_max());
            met = plane.Raycast(ray, hitDistance);
        }
        else if (along < 0.0f)
        {
            Plane plane{};
            plane.Construct(axis, bounds.get_min());
            met = plane.Raycast(ray, hitDistance);
        }
        if (met && hitDistance > kColliderEpsilon)
            distance = RA::Mathf::Min(distance, hitDistance);
    }
    return distance;
}

// Returns the offset that frees a sphere of m_CameraRadius at cameraPos from the colliders it
// overlaps, then enforces the minimum distance to the target.
Vector3 CameraCollider::ApplyCameraRadius(Vector3 cameraPos, CameraState& state)
{
    Vector3 result{0.0f, 0.0f, 0.0f};
    // The transparent layers are not removed here: sight may pass through them, but the camera
    // itself must still stay out.
    const std::int32_t collide = m_CollideAgainst.get_value();
    if (m_CameraRadius < kColliderEpsilon || collide == 0)
        return result;
    // Without a look-at point the direction is zero and so is the distance, which switches off the
    // steps below that need the target.
    Vector3 dir = state.get_HasLookAtPoint() ? cameraPos - state.LookAtPoint : Vector3{0.0f, 0.0f, 0.0f};
    const float distance = dir.get_magnitude();
    Ray ray{};
    if (distance > kColliderEpsilon)
    {
        dir = dir * (1.0f / distance);
        ray = MakeRay(state.LookAtPoint, dir);
    }
    if (m_ColliderBuffer == nullptr)
        return result;
    std::int32_t n = Physics::OverlapSphereNonAlloc(cameraPos, m_CameraRadius, m_ColliderBuffer, collide,
                                                    QueryTriggerInteraction::Ignore);
    n = RA::Mathf::Clamp(n, 0, kColliderBufferSize);
    Collider** colliders = scripting::ArrayData<Collider*>(m_ColliderBuffer);
    if (n == 0 && m_TransparentLayers.get_value() != 0 &&
        distance > m_MinimumDistanceFromTarget + kColliderEpsilon)
    {
        // The camera may be wholly inside an obstacle, which the overlap misses: the ray from the
        // target enters a collider that the ray back from the camera never leaves.
        const float d = distance - m_MinimumDistanceFromTarget;
        const Vector3 start = state.LookAtPoint + dir * m_MinimumDistanceFromTarget;
        RaycastHit hit{};
        if (RaycastIgnoreTag(MakeRay(start, dir), hit, d, collide))
        {
            Collider* c = hit.get_collider();
            RaycastHit back{};
            if (Alive(c) && !c->Raycast(MakeRay(cameraPos, -dir), &back, d))
            {
                scripting::ArraySetReference(m_ColliderBuffer, 0, c);
                n = 1;
            }
        }
    }
    // Overlaps are resolved when there is no target distance to respect or when the camera is
    // beyond the minimum; in between, only the minimum distance step applies.
    if ((n > 0 && distance == 0.0f) || distance > m_MinimumDistanceFromTarget)
    {
        RA::SphereCollider* probe = CameraRadiusProbe();
        if (probe != nullptr && n > 0)
        {
            // Resizing rebuilds the probe's shape: only when it is used and its size changes.
            if (probe->get_radius() != m_CameraRadius)
                probe->set_radius(m_CameraRadius);
            for (std::int32_t i = 0; i < n; ++i)
            {
                Collider* c = colliders[i];
                if (!Alive(c) || HasTag(c, m_IgnoreTag))
                    continue;
                Vector3 offset{0.0f, 0.0f, 0.0f};
                RaycastHit hit{};
                // Moves the probe back to where the ray from the target enters the collider, so
                // the separation pushes the camera out on the target's side and not through to the
                // far one.
                if (distance > m_MinimumDistanceFromTarget &&
                    c->Raycast(ray, &hit, distance + m_CameraRadius))
                    offset = ray.GetPoint(hit.get_distance()) - cameraPos - dir * kPrecisionSlush;
                Vector3 separation{};
                float separationDistance = 0.0f;
                RA::Transform* transform = c->get_transform();
                // The probe's own transform is not used; the position passed in places its shape,
                // so the shared object never has to move.
                if (Physics::ComputePenetration(probe, cameraPos + offset, Quaternion::get_identity(), c,
                                                transform->get_position(), transform->get_rotation(),
                                                &separation, &separationDistance))
                    result = result + offset + separation * separationDistance;
            }
        }
    }
    // Respect the minimum distance.
    if (distance > kColliderEpsilon)
    {
        // Replaces the offset instead of adding to it, which puts the camera exactly minD from the
        // target along the original direction. With both settings at 0.1, that is 0.101.
        const float minD = RA::Mathf::Max(m_MinimumDistanceFromTarget, m_CameraRadius) + kPrecisionSlush;
        if ((cameraPos + result - state.LookAtPoint).get_magnitude() < minD)
            result = state.LookAtPoint - cameraPos + dir * minD;
    }
    return result;
}

// One member list serves both definition and registration, depending on the macro set before the
// include, so a member is added or changed in the .inc file alone.
#define SCRIPTING_MEMBERS_DEFINE ColliderExtraState
#include "Managed/Vevazuraduz/Physics/ColliderExtraState.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CameraCollider
#include "Managed/Vevazuraduz/Physics/CameraCollider.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::ObstacleStrategy, Vevazuraduz::kVevazuraduzNamespace, "ObstacleStrategy",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // These numbers have to agree with the ObstacleStrategy enumerators, since the registered
    // names stand for the values that the obstacle walk compares.
    builder.Value("PullForward", 0);
    builder.Value("KeepHeight", 1);
    builder.Value("KeepDistance", 2);
}
SCRIPTING_CLASS(Vevazuraduz::ColliderExtraState, Vevazuraduz::kVevazuraduzNamespace, "ColliderExtraState",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Physics/ColliderExtraState.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::CameraCollider, Vevazuraduz::kVevazuraduzNamespace, "CameraCollider",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Physics/CameraCollider.members.inc"
}
