#pragma once
// Vevazuraduz.CameraCollider: a camera extension that keeps the line of sight from its camera to the
// look-at target clear of the scene's colliders and rates the shot. After the body stage it pulls
// the camera in front of the nearest obstacle (PullForward), or walks it round the obstacle within
// the plane through the camera across its up vector (KeepHeight) or until it regains its distance
// from the target (KeepDistance), in at most m_MaximumEffort steps; keeps it m_CameraRadius away
// from obstacles; and holds (m_MinimumOcclusionTime, m_SmoothingTime) or damps (m_Damping,
// m_DampingWhenOccluded) the corrections per camera (ColliderExtraState). After the aim stage it
// marks a target that is obstructed or off-screen and scales the state's ShotScore: ×0.2 when
// obscured, ×0.8 when the camera was moved, ×(1 + up to 0.2) near m_OptimalTargetDistance.
//
// Obstacles tagged m_IgnoreTag are looked through; m_TransparentLayers never obstruct. The queries
// reuse a buffer of 4 hits and one of 5 colliders made with the extension. The camera-radius probe
// is one hidden object shared by every collider extension ("Vevazuraduz Camera Probe": a trigger
// sphere on a kinematic body that detects no collisions), made on first need. A probe that cannot
// be made is logged once and not tried again until DestroyCameraRadiusProbe; the radius is then not
// kept, the rest of the collider works.
//
// Threads: main thread.

#include <cstdint>

#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/Vevazuraduz/Core/CameraExtension.h"
#include "ScriptingRuntime/List.h"

namespace Vevazuraduz
{
inline constexpr const char* kCameraProbeName = "Vevazuraduz Camera Probe";
// Hidden and not saved.
inline constexpr std::int32_t kCameraProbeHideFlags = 61;
inline constexpr const char* kCameraProbeFailedText =
    "The camera radius probe could not be made: camera colliders keep no radius from obstacles";

enum class ObstacleStrategy : std::int32_t
{
    PullForward = 0,
    KeepHeight = 1,
    KeepDistance = 2,
};

using Vector3List = scripting::List<RazezAraruz::Vector3>;

// One camera's record of the extension.
struct ColliderExtraState : scripting::Object
{
    SCRIPTING_OBJECT(ColliderExtraState, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Physics/ColliderExtraState.members.inc"
};

// Stored field builders: a field that old data may carry under a former name, with its help text
// (and its range).
scripting::FieldRecord& RenamedTooltipField(scripting::FieldRecord& field, const char* formerName,
                                            const char* help);
scripting::FieldRecord& RenamedRangedTooltipField(scripting::FieldRecord& field, const char* formerName,
                                                  float min, float max, const char* help);

struct CameraColliderStatics
{
    RazezAraruz::SphereCollider* s_CameraRadiusProbe;
    // Set when the probe could not be made; cleared by DestroyCameraRadiusProbe.
    bool s_ProbeFailed;
};

struct CameraCollider : CameraExtension
{
    SCRIPTING_OBJECT(CameraCollider, CameraExtension)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Physics/CameraCollider.members.inc"
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::ObstacleStrategy)
