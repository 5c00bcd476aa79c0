// PathDolly, PathDollyUpMode and AutoDollyOptions (see PathDolly.h).

#include "Managed/Vevazuraduz/Paths/PathDolly.h"

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Utilities/Damper.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
// Holds the camera on a path. ApplyStage chooses a path position, damps it, turns it into a world
// point with an offset, damps that point against the last one, and finally picks an orientation by
// up mode and damps it too. What carries over between calls is the previous path position, camera
// position and orientation; the damped steps start from these values, so they must be stored again
// before the call ends. A negative deltaTime skips the damping and so reseeds all three when the
// path is valid.
const Vector3 kRightAxis{1.0f, 0.0f, 0.0f};
const Vector3 kUpAxis{0.0f, 1.0f, 0.0f};
const Vector3 kForwardAxis{0.0f, 0.0f, 1.0f};

// Each Euler angle (0..360) above 180 taken as its negative turn.
Vector3 SignedAngles(Vector3 angles)
{
    // A change of 350 becomes -10, so damping works on the short turn and not on most of a full
    // circle. Exactly 180 stays as it is. The loop holds pointers so that the writes reach the
    // copy being returned.
    for (float* angle : {&angles.x, &angles.y, &angles.z})
        if (*angle > 180.0f)
            *angle -= 360.0f;
    return angles;
}
float Dot(Vector3 a, Vector3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
} // namespace

void AutoDollyOptions::Construct(bool enabled, float closestPointOffset, std::int32_t searchRange,
                                 std::int32_t searchPiecesPerSegment)
{
    m_Enabled = enabled;
    m_ClosestPointOffset = closestPointOffset;
    m_SearchRange = searchRange;
    m_SearchPiecesPerSegment = searchPiecesPerSegment;
}

void PathDolly::Construct()
{
    m_PositionUnits = PositionUnits::PathUnits;
    m_DampingZ = 1.0f;
    m_UpMode = PathDollyUpMode::UseReferenceUp;
    // Off at first; once enabled, it looks two segments either side of the last position with five
    // steps per segment.
    m_AutoDolly.Construct(false, 0.0f, 2, 5);
    // The first damped call inverts this value, so it has to be a real rotation from the start.
    m_PreviousOrientation = Quaternion::get_identity();
}
bool PathDolly::get_IsValid()
{
    // A path reference can be set while its object is no longer alive, so both are tested. False
    // makes ApplyStage return before it writes the camera state.
    return RazezAraruz::Object::IsAlive(this) && get_enabled() && m_Path != nullptr &&
           RazezAraruz::Object::IsAlive(m_Path);
}
PipelineStage PathDolly::get_Stage()
{
    return PipelineStage::Body;
}
Vector3 PathDolly::get_AngularDamping()
{
    switch (m_UpMode)
    {
        case PathDollyUpMode::UseReferenceUp:
            return Vector3{0.0f, 0.0f, 0.0f};
        case PathDollyUpMode::UsePathNoRoll:
        case PathDollyUpMode::UseTargetNoRoll:
            return Vector3{m_AngleDampingX, m_AngleDampingY, 0.0f};
        case PathDollyUpMode::UsePathUp:
        case PathDollyUpMode::UseTargetUp:
            break;
    }
    // Reached by the two full-up modes, and also by a mode number outside the enum.
    return Vector3{m_AngleDampingX, m_AngleDampingY, m_AngleDampingZ};
}
Quaternion PathDolly::GetTargetOrientationAtPathPoint(Quaternion pathOrientation, Vector3 up)
{
    switch (m_UpMode)
    {
        case PathDollyUpMode::UsePathUp:
            return pathOrientation;
        case PathDollyUpMode::UsePathNoRoll:
            // Only the path's forward direction is kept; roll is rebuilt from the given up vector,
            // which is how the path's own roll drops out.
            return RazezAraruz::math::LookRotation(pathOrientation * kForwardAxis, up);
        case PathDollyUpMode::UseTargetUp:
            if (get_FollowTarget() != nullptr)
                return get_FollowTargetRotation();
            break;
        case PathDollyUpMode::UseTargetNoRoll:
            if (get_FollowTarget() != nullptr)
                return RazezAraruz::math::LookRotation(get_FollowTargetRotation() * kForwardAxis, up);
            break;
        case PathDollyUpMode::UseReferenceUp:
            break;
    }
    // Also the fallback for both target modes when there is no follow target. The transform gives
    // just its forward direction, and roll comes from the given up vector.
    return RazezAraruz::math::LookRotation(get_transform()->get_rotation() * kForwardAxis, up);
}

void PathDolly::ApplyStage(CameraState& state, float deltaTime)
{
    // Runs before the validity test, so a reset without a path still refreshes these two values.
    if (deltaTime < 0.0f)
    {
        m_PreviousPathPosition = m_PathPosition;
        m_PreviousCameraPosition = state.BasePosition;
    }
    if (!get_IsValid())
        return;
    PathBase* path = m_Path;

    if (m_AutoDolly.m_Enabled && get_FollowTarget() != nullptr)
    {
        // The search works in path units while the stored position is in the dolly's own units,
        // hence a conversion on the way in and another on the way out.
        const float previous = path->ToPathUnits(m_PreviousPathPosition, m_PositionUnits);
        // A segment index: positions are bounded by the waypoint count, and a non-number starts at 0.
        const float segment = std::floor(previous);
        // The range test must come before the cast, because converting a float that does not fit
        // an int32 is undefined in C++. A position of 3.7 gives segment 3.
        const std::int32_t start =
            std::isfinite(segment) && std::fabs(segment) < 1.0e9f ? static_cast<std::int32_t>(segment) : 0;
        std::int32_t radius = m_AutoDolly.m_SearchRange;
        if (deltaTime < 0.0f || radius < 1)
            radius = -1;
        const float closest = path->FindClosestPoint(get_FollowTargetPosition(), start, radius,
                                                     m_AutoDolly.m_SearchPiecesPerSegment);
        // The offset is added after the conversion, so it is in the dolly's units: a closest point
        // at distance 7 with offset 0.5 gives 7.5. This overwrites any position set by hand.
        m_PathPosition = path->FromPathUnits(closest, m_PositionUnits) + m_AutoDolly.m_ClosestPointOffset;
    }

    float position = m_PathPosition;
    if (deltaTime >= 0.0f)
    {
        const float maxUnit = path->MaxUnit(m_PositionUnits);
        if (maxUnit > 0.0f)
        {
            float previous = path->WrapUnit(m_PreviousPathPosition, m_PositionUnits);
            position = path->WrapUnit(position, m_PositionUnits);
            // Across a loop's seam the short way.
            if (path->IsLooped() && std::fabs(position - previous) > maxUnit * 0.5f)
                previous = position > previous ? previous + maxUnit : previous - maxUnit;
            // With maxUnit 4, previous 3.9 and target 0.1, the gap of 3.8 exceeds 2, so previous
            // becomes -0.1 and the move is 0.2 forward over the seam. The shifted value must be
            // stored, since the damping below reads the field and not the local.
            m_PreviousPathPosition = previous;
        }
        position =
            m_PreviousPathPosition - Damper::Damp(m_PreviousPathPosition - position, m_DampingZ, deltaTime);
    }
    // The damped position is the next call's starting point; m_PathPosition stays the undamped
    // goal.
    m_PreviousPathPosition = position;

    const Quaternion pathRotation = path->OrientationAtUnit(position, m_PositionUnits);
    Vector3 camera = path->PositionAtUnit(position, m_PositionUnits);
    const Vector3 right = pathRotation * kRightAxis;
    const Vector3 up = pathRotation * kUpAxis;
    const Vector3 forward = pathRotation * kForwardAxis;
    camera = camera + m_OffsetFromPath.x * right + m_OffsetFromPath.y * up + m_OffsetFromPath.z * forward;

    if (deltaTime >= 0.0f)
    {
        const Vector3 delta = m_PreviousCameraPosition - camera;
        // Splits the lag by the path's up axis: a delta of (3, 4, 0) with up (0, 1, 0) gives (0,
        // 4, 0) for m_DampingY and (3, 0, 0) for m_DampingX. The second part is all that is not
        // up, so it includes any lag along the path.
        const Vector3 deltaUp = up * Dot(delta, up);
        const Vector3 deltaSide = delta - deltaUp;
        camera = m_PreviousCameraPosition - (Damper::Damp(deltaSide, m_DampingX, deltaTime) +
                                             Damper::Damp(deltaUp, m_DampingY, deltaTime));
    }
    m_PreviousCameraPosition = camera;
    state.BasePosition = camera;

    // Reads the incoming up vector, so it must run before the end of this method replaces it.
    Quaternion rotation = GetTargetOrientationAtPathPoint(pathRotation, state.UpVector);
    if (deltaTime >= 0.0f)
    {
        // The turn is measured in the previous orientation's own frame, so it has to be multiplied
        // back on the right of that orientation.
        const Quaternion change = Quaternion::Inverse(m_PreviousOrientation) * rotation;
        // No turn since the last frame: nothing to damp, and no Euler round trip to blur it.
        if (change.x == 0.0f && change.y == 0.0f && change.z == 0.0f)
        {
            rotation = m_PreviousOrientation;
        }
        else
        {
            const Vector3 relative = SignedAngles(change.get_eulerAngles());
            rotation = m_PreviousOrientation *
                       Quaternion::Euler(Damper::Damp(relative, get_AngularDamping(), deltaTime));
        }
    }
    m_PreviousOrientation = rotation;
    state.BaseOrientation = rotation;
    // UseReferenceUp leaves the incoming up vector alone; the other modes make it match the final,
    // damped roll.
    if (m_UpMode != PathDollyUpMode::UseReferenceUp)
        state.UpVector = rotation * kUpAxis;
}

// The same member list is expanded as declarations in the header, as definitions here and as
// registrations below, so the three uses share one source.
#define SCRIPTING_MEMBERS_DEFINE AutoDollyOptions
#include "Managed/Vevazuraduz/Paths/AutoDollyOptions.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PathDolly
#include "Managed/Vevazuraduz/Paths/PathDolly.members.inc"
} // namespace Vevazuraduz

// These names and numbers are written by hand and must match the enum in the header when either
// changes.
SCRIPTING_VALUE_TYPE(Vevazuraduz::PathDollyUpMode, Vevazuraduz::kVevazuraduzNamespace, "PathDollyUpMode",
                     Vevazuraduz::kVevazuraduzFileName)
{
    builder.Value("UseReferenceUp", 0);
    builder.Value("UsePathUp", 1);
    builder.Value("UsePathNoRoll", 2);
    builder.Value("UseTargetUp", 3);
    builder.Value("UseTargetNoRoll", 4);
}
SCRIPTING_VALUE_TYPE(Vevazuraduz::AutoDollyOptions, Vevazuraduz::kVevazuraduzNamespace, "AutoDollyOptions",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // Stored inside the dolly: the serializer steps into its fields.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Paths/AutoDollyOptions.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::PathDolly, Vevazuraduz::kVevazuraduzNamespace, "PathDolly",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::PathDolly;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Paths/PathDolly.members.inc"
}
