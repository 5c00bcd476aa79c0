#pragma once
// Vevazuraduz.VevazuraduzTargetGroup: a scene component that turns a weighted list of transforms
// into one camera target. Each update (RefreshGroupTransform) moves its own transform to the
// group's centre (the bounding box's centre, GroupCenter, or the weighted average, GroupAverage)
// and, under the GroupAverage rotation rule, turns it to the members' weighted average rotation;
// framing stages ask it for its box, sphere, member spheres and view-space bounds.
//
// A member contributes to the averages when its target is set and its weight is above 0.0001; a
// group with none is empty and keeps its last transform, box, centre and mean weight. Members
// lighter than the mean weight are drawn towards the weighted centre and shrunk in proportion
// (ComputeMemberSphere); a member with a target and no weight is a point at the centre in the box.
// The average rotation starts from the identity (part of the sum) and is normalised as a
// four-component vector (NormalizedRotation).
//
// The update runs in "FixedUpdate", "Update" or "LateUpdate" by m_UpdateTiming; "Update" also runs
// it whenever the application is not playing. "OnValidate" clamps negative weights and radii to 0.
//
// Threads: main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/Vevazuraduz/Core/CameraState.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
enum class GroupPositionRule : std::int32_t
{
    GroupCenter = 0,
    GroupAverage = 1,
};
enum class GroupRotationRule : std::int32_t
{
    Manual = 0,
    GroupAverage = 1,
};
enum class GroupUpdateTiming : std::int32_t
{
    Update = 0,
    FixedUpdate = 1,
    LateUpdate = 2,
};

// One member (the group's nested Target record): its transform, averaging weight and radius.
struct VevazuraduzTargetGroupTarget
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroupTarget.members.inc"
};

inline constexpr float kGroupWeightEpsilon = 0.0001f;

struct VevazuraduzTargetGroup : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(VevazuraduzTargetGroup, RazezAraruz::MonoBehaviour)
    using Target = VevazuraduzTargetGroupTarget;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.members.inc"

    std::size_t MemberCount() const;
    const Target* Members() const;
    float MeanWeight() const
    {
        return m_MeanWeight;
    }
    Vector3 WeightedCenter() const
    {
        return m_WeightedCenter;
    }
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::GroupPositionRule)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::GroupRotationRule)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::GroupUpdateTiming)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::VevazuraduzTargetGroupTarget)
