// Transposer and OffsetSpace (see Transposer.h).

#include "Managed/Vevazuraduz/Components/Transposer.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Utilities/Damper.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
// Holds the camera at an offset from its follow target, damping both the turning of the offset's
// frame and the target's movement. ApplyStage leads the work: RefreshHistory brings the stored
// target data up to date, DampTargetMotion moves the stored frame and position toward the target,
// and the offset turned by that frame is added to give the camera position. The damped frame and
// position live in fields between frames, so the refresh must come before the damping.
const Vector3 kUpAxis{0.0f, 1.0f, 0.0f};
const Vector3 kForwardAxis{0.0f, 0.0f, 1.0f};

// Each Euler angle (0..360) above 180 taken as its negative turn.
Vector3 SignedAngles(Vector3 angles)
{
    // 350 becomes −10 while 180 stays, so a small turn backwards is damped as 10 degrees and not
    // as almost a full circle.
    for (float* angle : {&angles.x, &angles.y, &angles.z})
        if (*angle > 180.0f)
            *angle -= 360.0f;
    return angles;
}
} // namespace

void Transposer::Construct()
{
    m_OffsetSpace = OffsetSpace::TargetWithWorldUp;
    m_OffsetFromTarget = Vector3{0.0f, 0.0f, -10.0f};
    m_DampingX = 1.0f;
    m_DampingY = 1.0f;
    m_DampingZ = 1.0f;
    // Identity has to be set explicitly: a zero-filled quaternion is not a rotation, and
    // DampTargetMotion inverts this one.
    m_PreviousReferenceOrientation = Quaternion::get_identity();
    m_TargetOrientationOnAssign = Quaternion::get_identity();
}
bool Transposer::get_IsValid()
{
    return RazezAraruz::Object::IsAlive(this) && get_enabled() && get_FollowTarget() != nullptr;
}
PipelineStage Transposer::get_Stage()
{
    return PipelineStage::Body;
}
void Transposer::OnValidate()
{
    // The adjusted offset is written back, so in FollowWorldUp an entered (3, 2, 10) is stored as
    // (0, 2, −10) and the 3 does not return when the mode changes.
    m_OffsetFromTarget = GetEffectiveOffset();
}

Vector3 Transposer::GetEffectiveOffset()
{
    if (m_OffsetSpace != OffsetSpace::FollowWorldUp)
        return m_OffsetFromTarget;
    // In this mode the frame's forward points from the camera to the target, so z must not be
    // positive or the offset would put the camera on the far side.
    const float z = m_OffsetFromTarget.z < 0.0f ? m_OffsetFromTarget.z : -m_OffsetFromTarget.z;
    return Vector3{0.0f, m_OffsetFromTarget.y, z};
}
Vector3 Transposer::GetPositionDamping()
{
    const float x = m_OffsetSpace == OffsetSpace::FollowWorldUp ? 0.0f : m_DampingX;
    return Vector3{x, m_DampingY, m_DampingZ};
}
Vector3 Transposer::GetAngleDamping()
{
    // Damping is given only for the turns a mode's frame is meant to follow: heading alone,
    // heading and pitch, or all three.
    switch (m_OffsetSpace)
    {
        case OffsetSpace::TargetWithWorldUp:
            return Vector3{0.0f, m_AngleDampingY, 0.0f};
        case OffsetSpace::TargetNoRoll:
            return Vector3{m_AngleDampingX, m_AngleDampingY, 0.0f};
        case OffsetSpace::TargetFull:
            return Vector3{m_AngleDampingX, m_AngleDampingY, m_AngleDampingZ};
        case OffsetSpace::TargetOnAssign:
        case OffsetSpace::World:
        case OffsetSpace::FollowWorldUp:
            break;
    }
    return Vector3{0.0f, 0.0f, 0.0f};
}
Quaternion Transposer::AlignUpWith(Quaternion rotation, Vector3 up)
{
    // Applies the smallest world-space turn that brings the rotated up axis onto the given one.
    // With world up, a target pitched 30 degrees comes back level with its heading kept.
    return Quaternion::FromToRotation(rotation * kUpAxis, up) * rotation;
}
Quaternion Transposer::GetOffsetFrameRotation(Vector3 up)
{
    RazezAraruz::Transform* target = get_FollowTarget();
    if (target == nullptr)
        return Quaternion::get_identity();
    const Quaternion r = target->get_rotation();
    switch (m_OffsetSpace)
    {
        case OffsetSpace::TargetOnAssign:
            return m_TargetOrientationOnAssign;
        case OffsetSpace::TargetWithWorldUp:
            return AlignUpWith(r, up);
        case OffsetSpace::TargetNoRoll:
            // Rebuilding from the forward direction keeps heading and pitch and drops the roll.
            return Quaternion::LookRotation(r * kForwardAxis, up);
        case OffsetSpace::TargetFull:
            return r;
        case OffsetSpace::World:
            return Quaternion::get_identity();
        case OffsetSpace::FollowWorldUp:
        {
            // Measured from the position in the owner's state, not from the state being built, so
            // the frame depends on where the camera already stands.
            Vector3 d = get_FollowTargetPosition() - get_OwnerState().BasePosition;
            d = VectorHelpers::ProjectOntoPlane(d, up);
            // A camera straight above its target leaves almost nothing after flattening, and so no
            // direction to look along.
            if (d.get_sqrMagnitude() < kTransposerZeroSquared)
                return Quaternion::get_identity();
            return Quaternion::LookRotation(Vector3::Normalize(d), up);
        }
    }
    return Quaternion::get_identity();
}

void Transposer::RefreshHistory(CameraState& state, float deltaTime)
{
    RazezAraruz::Transform* target = get_FollowTarget();
    // A new target refreshes the assigned orientation but not the position history. If the old
    // target stood at x = 0 and the new one at x = 10, the move of 10 is therefore damped; only a
    // negative deltaTime makes it a jump.
    if (target != m_PreviousTarget || deltaTime < 0.0f)
    {
        m_PreviousTarget = target;
        m_TargetOrientationOnAssign =
            target == nullptr ? Quaternion::get_identity() : get_FollowTargetRotation();
    }
    if (deltaTime < 0.0f)
    {
        m_PreviousTargetPosition = get_FollowTargetPosition();
        // Must follow the assignment of m_TargetOrientationOnAssign above, which this call returns
        // in TargetOnAssign mode.
        m_PreviousReferenceOrientation = GetOffsetFrameRotation(state.UpVector);
    }
}
// Returns the damped target position, not the camera's, and hands out the damped frame. Both are
// also stored as the next start, so a second call in the same frame would advance the damping
// twice.
Vector3 Transposer::DampTargetMotion(float deltaTime, Vector3 up, Vector3 desiredOffset, Quaternion& frame)
{
    const Quaternion goal = GetOffsetFrameRotation(up);
    Quaternion damped = goal;
    if (deltaTime >= 0.0f)
    {
        // The turn still to make, in the previous frame's own axes: previous * change equals goal.
        // From heading 350 to 10 it is 20 degrees.
        const Quaternion change = Quaternion::Inverse(m_PreviousReferenceOrientation) * goal;
        // A frame that has not turned since the last one (a target that only moves) has no Euler
        // change to damp: the damped frame is last frame's, exactly as the general path gives it.
        if (change.x == 0.0f && change.y == 0.0f && change.z == 0.0f)
            damped = m_PreviousReferenceOrientation;
        else
        {
            const Vector3 relative = SignedAngles(change.get_eulerAngles());
            damped = m_PreviousReferenceOrientation *
                     Quaternion::Euler(Damper::Damp(relative, GetAngleDamping(), deltaTime));
        }
    }
    // Storing the damped frame and not the goal carries the rest over: if 5 of 20 degrees are
    // taken now, 15 remain for the next frame.
    m_PreviousReferenceOrientation = damped;

    Vector3 move = get_FollowTargetPosition() - m_PreviousTargetPosition;
    if (deltaTime >= 0.0f)
    {
        // Damping works along the line of the offset (z), across it (x) and upward (y). A zero
        // offset gives no such line, so the camera's own orientation supplies the axes.
        const Quaternion axes =
            desiredOffset.get_sqrMagnitude() < kTransposerZeroSquared
                ? get_OwnerState().BaseOrientation
                : Quaternion::LookRotation(Vector3::Normalize(damped * desiredOffset), up);
        Vector3 local = Quaternion::Inverse(axes) * move;
        local = Damper::Damp(local, GetPositionDamping(), deltaTime);
        move = axes * local;
    }
    // With the stored position at 4, the target at 10 and 2 of the 6 let through, the result is 6.
    // Undamped, it lands on the target.
    m_PreviousTargetPosition = m_PreviousTargetPosition + move;
    frame = damped;
    return m_PreviousTargetPosition;
}
// The place the camera would reach with all damping finished. It writes no field, so calling it
// does not disturb the damping.
Vector3 Transposer::GetUndampedCameraPosition(Vector3 up)
{
    if (!get_IsValid())
        return Vector3{0.0f, 0.0f, 0.0f};
    return get_FollowTargetPosition() + GetOffsetFrameRotation(up) * GetEffectiveOffset();
}

void Transposer::ApplyStage(CameraState& state, float deltaTime)
{
    // Runs before the validity check, so target changes and resets are recorded even while the
    // component is disabled.
    RefreshHistory(state, deltaTime);
    if (!get_IsValid())
        return;
    const Vector3 offset = GetEffectiveOffset();
    Quaternion frame = Quaternion::get_identity();
    const Vector3 position = DampTargetMotion(deltaTime, state.UpVector, offset, frame);
    // For a target at (5, 0, 0), an identity frame and offset (0, 0, −10), the camera stands at
    // (5, 0, −10).
    state.BasePosition = position + frame * offset;
    // Set last because the damping above needs the incoming up. In TargetFull a rolling target
    // tilts the up vector passed on.
    state.UpVector = frame * kUpAxis;
}
void Transposer::OnTargetWarped(RazezAraruz::Transform* target, Vector3 positionDelta)
{
    OnTargetWarpedBody(target, positionDelta);
    // Shifting the history by the same amount keeps the remaining move unchanged, so a warp of 100
    // units causes no damped glide. The null test keeps a null argument from matching an unset
    // follow target.
    if (target != nullptr && target == get_FollowTarget())
        m_PreviousTargetPosition = m_PreviousTargetPosition + positionDelta;
}

#define SCRIPTING_MEMBERS_DEFINE Transposer
#include "Managed/Vevazuraduz/Components/Transposer.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::OffsetSpace, Vevazuraduz::kVevazuraduzNamespace, "OffsetSpace",
                     Vevazuraduz::kVevazuraduzFileName)
{
    builder.Value("TargetOnAssign", 0);
    builder.Value("TargetWithWorldUp", 1);
    builder.Value("TargetNoRoll", 2);
    builder.Value("TargetFull", 3);
    builder.Value("World", 4);
    builder.Value("FollowWorldUp", 5);
}
SCRIPTING_CLASS(Vevazuraduz::Transposer, Vevazuraduz::kVevazuraduzNamespace, "Transposer",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Components/Transposer.members.inc"
}
