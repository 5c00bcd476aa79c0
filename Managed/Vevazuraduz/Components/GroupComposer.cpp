// GroupComposer (see GroupComposer.h).

#include "Managed/Vevazuraduz/Components/GroupComposer.h"

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.h"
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
using RazezAraruz::Bounds;
using RazezAraruz::Mathf;
using RazezAraruz::Matrix4x4;

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
constexpr double kRadiansToDegrees = 180.0 / 3.14159265358979323846;
// ApplyGroupStage divides by the distance to the group's centre, so below this it returns before
// the division.
constexpr float kMinGroupDistance = 0.0001f;
constexpr float kMinNearFaceDistance = 0.001f;
constexpr float kZoomMinDistance = 0.0001f;
constexpr float kWidestFieldOfView = 179.0f;
// A squared length, about that of 0.0001, so the test before normalizing needs no square root.
constexpr float kZeroSquared = 9.999999e-9f;

// Camera-to-world matrix with unit scale. MultiplyPoint3x4 takes a point of the view's own axes (z
// ahead) to the world, and MultiplyVector does the same for a direction.
Matrix4x4 View(Vector3 position, Vector3 forward, Vector3 up)
{
    return Matrix4x4::TRS(position, Quaternion::LookRotation(forward, up), Vector3{1.0f, 1.0f, 1.0f});
}
// Half the view's height at distance 1, so a height h fills the view at h / (2 * HalfTan). With 90
// degrees HalfTan is 1 and a height of 10 fills the view from 5 away.
double HalfTan(float fieldOfViewDegrees)
{
    return std::tan(static_cast<double>(fieldOfViewDegrees) * kDegreesToRadians / 2.0);
}
} // namespace

void GroupComposer::Construct()
{
    Composer::Construct();
    m_GroupFramingSize = 0.8f;
    m_FramingMode = FramingMode::HorizontalAndVertical;
    m_FrameDamping = 2.0f;
    m_AdjustmentMode = AdjustmentMode::DollyThenZoom;
    m_MaxDollyIn = 5000.0f;
    m_MaxDollyOut = 5000.0f;
    m_MinimumDistance = 1.0f;
    m_MaximumDistance = 5000.0f;
    m_MinimumFOV = 3.0f;
    m_MaximumFOV = 60.0f;
    m_MinimumOrthoSize = 1.0f;
    m_MaximumOrthoSize = 100.0f;
}

Bounds GroupComposer::get_LastGroupBounds()
{
    return m_LastGroupBounds;
}
Matrix4x4 GroupComposer::get_LastGroupBoundsMatrix()
{
    return m_LastGroupBoundsMatrix;
}

// Each minimum is settled before the maximum that is clamped against it, so a range can't end up
// inverted: fields of view of 0.5 and 0.7 become 1 and 1. The 0.001 floor on m_GroupFramingSize
// keeps the divisions in ApplyGroupStage away from zero.
void GroupComposer::OnValidate()
{
    m_GroupFramingSize = Mathf::Max(0.001f, m_GroupFramingSize);
    m_MaxDollyIn = Mathf::Max(0.0f, m_MaxDollyIn);
    m_MaxDollyOut = Mathf::Max(0.0f, m_MaxDollyOut);
    m_MinimumDistance = Mathf::Max(0.0f, m_MinimumDistance);
    m_MaximumDistance = Mathf::Max(m_MinimumDistance, m_MaximumDistance);
    m_MinimumFOV = Mathf::Max(m_MinimumFOV, 1.0f);
    m_MaximumFOV = Mathf::Clamp(m_MaximumFOV, m_MinimumFOV, 179.0f);
    m_MinimumOrthoSize = Mathf::Max(m_MinimumOrthoSize, 0.01f);
    m_MaximumOrthoSize = Mathf::Max(m_MinimumOrthoSize, m_MaximumOrthoSize);
}

// The aspect comes from the owner's state, not from the state that ApplyGroupStage is working on.
float GroupComposer::GetGroupFramingHeight(Bounds box)
{
    return GroupFramingHeightFor(m_FramingMode, box, get_OwnerState().Lens.get_Aspect());
}

// Returns the box in the axes of a view that stands at the observer but looks along newForward,
// the world direction to the group's angular centre. The caller must build that view before it
// takes the box to the world. A null group gives a box of no size and the observer's own forward.
Bounds GroupComposer::GetGroupBoundsFromView(VevazuraduzTargetGroup* group, Matrix4x4 observer,
                                             Vector3& newForward)
{
    newForward = observer.MultiplyVector(Vector3{0.0f, 0.0f, 1.0f});
    Bounds box{};
    box.Construct(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f});
    if (group == nullptr)
        return box;
    Vector2 minAngles{};
    Vector2 maxAngles{};
    Vector2 depthRange{};
    group->GetViewAngularBounds(observer, minAngles, maxAngles, depthRange);
    // In these angles x is pitch and y is yaw. A pitch range of -10 to 20 gives a middle of 5 and
    // a half angle of 15.
    const Vector2 mid = (minAngles + maxAngles) / 2.0f;
    const Quaternion q =
        VectorHelpers::ApplyPitchYaw(Quaternion::get_identity(), mid, Vector3{0.0f, 1.0f, 0.0f});
    newForward = observer.MultiplyVector(q * Vector3{0.0f, 0.0f, 1.0f});
    // The half angles are capped before the tangent, which grows without bound towards 90 degrees.
    const double halfPitch = Mathf::Min(maxAngles.x - mid.x, kFramingMaxHalfAngle) * kDegreesToRadians;
    const double halfYaw = Mathf::Min(maxAngles.y - mid.y, kFramingMaxHalfAngle) * kDegreesToRadians;
    // The box is sized at its middle depth s / 2, where the full width is 2 * (s / 2) *
    // tan(halfYaw), or s * tan(halfYaw). Depths of 4 and 6 with a half yaw of 45 degrees give a
    // centre at 5, a width of 10 and a depth of 2.
    const double s = static_cast<double>(depthRange.x) + depthRange.y;
    box.Construct(Vector3{0.0f, 0.0f, static_cast<float>(s / 2.0)},
                  Vector3{static_cast<float>(s * std::tan(halfYaw)),
                          static_cast<float>(s * std::tan(halfPitch)), depthRange.y - depthRange.x});
    return box;
}

// The steps depend on their order: measure the group, scale and damp the height, move, zoom, then
// aim. The zoom reads the position the move has just adjusted, and the aim uses the position, lens
// and look-at point left by both.
void GroupComposer::ApplyGroupStage(CameraState& state, float deltaTime)
{
    VevazuraduzTargetGroup* group = get_LookAtTargetGroup();
    if (group == nullptr)
    {
        ApplyStage(state, deltaTime);
        return;
    }
    if (!get_IsValid() || !state.get_HasLookAtPoint())
    {
        m_PreviousFramingHeight = 0.0f;
        m_PreviousCameraCorrection = Vector3{0.0f, 0.0f, 0.0f};
        return;
    }
    LensProperties lens = state.Lens;
    // Moving an orthographic camera doesn't change how large the group appears, so such a lens is
    // only ever resized.
    const bool canMove = !lens.Orthographic && m_AdjustmentMode != AdjustmentMode::ZoomOnly;
    const Vector3 up = state.UpVector;
    Vector3 cameraPos = state.BasePosition;

    Vector3 groupCenter = group->GetBoundingSphere().position;
    Vector3 fwd = groupCenter - cameraPos;
    const float d = fwd.get_magnitude();
    // Written as a negated comparison so that a NaN distance also leaves here, with the state and
    // the last bounds untouched.
    if (!(d >= kMinGroupDistance))
        return;
    fwd = fwd / d;
    m_LastGroupBoundsMatrix = View(cameraPos, fwd, up);

    Bounds b{};
    Vector3 fwd2 = fwd;
    float d0 = 0.0f;
    if (lens.Orthographic)
    {
        b = group->GetViewBoundingBox(m_LastGroupBoundsMatrix);
        const Vector3 centre = b.get_center();
        const Vector3 offset{centre.x, centre.y, 0.0f};
        // The box is put back on the view axis and grown by twice its offset, so it still covers
        // the whole group. A box centred at x = 2 with half width 3 spans -1 to 5; its width goes
        // from 6 to 10, and it then spans -5 to 5.
        b.set_size(b.get_size() + 2.0f * VectorHelpers::AbsComponents(offset));
        b.set_center(Vector3{0.0f, 0.0f, centre.z});
        m_LastGroupBounds = b;
    }
    else
    {
        if (canMove)
        {
            const Bounds b0 = group->GetViewBoundingBox(m_LastGroupBoundsMatrix);
            const Vector3 c0 = m_LastGroupBoundsMatrix.MultiplyPoint3x4(b0.get_center());
            const float h0 = GetGroupFramingHeight(b0);
            const Vector3 bc = b0.get_center();
            // The view looks along +z, so the face nearest the camera is at the centre's z less
            // the depth extent.
            const Vector3 nearFace =
                m_LastGroupBoundsMatrix.MultiplyPoint3x4(Vector3{bc.x, bc.y, bc.z - b0.get_extents().z});
            const Vector3 toCentre = c0 - nearFace;
            // A box without depth gives no direction from near face to centre, so the earlier
            // direction is kept.
            if (toCentre.get_sqrMagnitude() >= kZeroSquared)
                fwd = Vector3::Normalize(toCentre);
            // A trial position for measuring only; the state isn't moved here. For h0 = 10 and a
            // 90 degree lens it is 5 in front of the near face.
            cameraPos = nearFace - fwd * static_cast<float>(h0 / (2.0 * HalfTan(lens.FieldOfView)));
            m_LastGroupBoundsMatrix = View(cameraPos, fwd, up);
        }
        b = GetGroupBoundsFromView(group, m_LastGroupBoundsMatrix, fwd2);
        // The box is in the axes of the view turned to fwd2, so the matrix is rebuilt with that
        // direction before the centre is taken to the world.
        m_LastGroupBoundsMatrix = View(cameraPos, fwd2, up);
        m_LastGroupBounds = b;
        groupCenter = m_LastGroupBoundsMatrix.MultiplyPoint3x4(b.get_center());
        // Measured from where the camera really stands, not from the trial position, because the
        // dolly limits count from there.
        d0 = (groupCenter - state.BasePosition).get_magnitude();
    }

    const Vector3 extents = b.get_extents();
    // Dividing by the framing size makes the group fill that share of the screen: at 0.8 a half
    // width of 4 becomes 5. The depth may shrink but never grows, so a small framing size doesn't
    // push the near face towards the camera.
    b.set_extents(Vector3{extents.x / m_GroupFramingSize, extents.y / m_GroupFramingSize,
                          Mathf::Min(extents.z, extents.z / m_GroupFramingSize)});
    float h = GetGroupFramingHeight(b);
    if (deltaTime >= 0.0f)
        h = m_PreviousFramingHeight + Damper::Damp(h - m_PreviousFramingHeight, m_FrameDamping, deltaTime);
    m_PreviousFramingHeight = h;

    if (canMove)
    {
        const float ez = b.get_extents().z;
        const float dc = (groupCenter - cameraPos).get_magnitude();
        if (dc > kMinNearFaceDistance)
        {
            // The height holds at the centre's depth and is scaled down to the near face. With h =
            // 10, dc = 10 and ez = 2 it becomes 8, which a 90 degree lens fits from 4 away.
            const float hn = h * (dc - ez) / dc;
            const float target = static_cast<float>(hn / (2.0 * HalfTan(lens.FieldOfView)));
            float a = Mathf::Clamp(target, d0 - m_MaxDollyIn, d0 + m_MaxDollyOut);
            // The distance limits are applied after the dolly limits, so they win where the two
            // disagree.
            a = ez + Mathf::Clamp(a - ez, m_MinimumDistance, m_MaximumDistance);
            // The correction is an offset from BasePosition, which itself stays as it was. It is
            // damped as an offset, so the group framing's lag is kept apart from the body's own
            // motion.
            Vector3 correction = (groupCenter - fwd2 * (ez + a)) - state.BasePosition;
            if (deltaTime >= 0.0f)
                correction = m_PreviousCameraCorrection +
                             Damper::Damp(correction - m_PreviousCameraCorrection, m_FrameDamping, deltaTime);
            m_PreviousCameraCorrection = correction;
            state.PositionAdjustment = state.PositionAdjustment + correction;
        }
    }

    if (lens.Orthographic || m_AdjustmentMode != AdjustmentMode::DollyOnly)
    {
        // Taken after the move, damping included, so the field of view makes up whatever the dolly
        // didn't reach. With h = 10 at distance 5 the angle is 2 * atan(1) = 90 degrees, which the
        // default maximum cuts to 60.
        const float dist = (groupCenter - state.get_AdjustedPosition()).get_magnitude();
        float fov = kWidestFieldOfView;
        if (dist > kZoomMinDistance)
            fov = static_cast<float>(2.0 * std::atan(static_cast<double>(h) / (2.0 * dist)) *
                                     kRadiansToDegrees);
        lens.FieldOfView = Mathf::Clamp(fov, m_MinimumFOV, m_MaximumFOV);
        // The orthographic size is half the framed height, so h = 10 gives 5 before clamping.
        lens.OrthographicSize = Mathf::Clamp(h / 2.0f, m_MinimumOrthoSize, m_MaximumOrthoSize);
        state.Lens = lens;
    }
    // Must precede ApplyStage, which then aims at the group's centre instead of the look-at point
    // the state came in with.
    state.LookAtPoint = ComputeTrackedPoint(groupCenter);
    ApplyStage(state, deltaTime);
}

#define SCRIPTING_MEMBERS_DEFINE GroupComposer
#include "Managed/Vevazuraduz/Components/GroupComposer.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::GroupComposer, Vevazuraduz::kVevazuraduzNamespace, "GroupComposer",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    // Hidden from the add-component menu.
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("");
    builder.Attribute<RazezAraruz::RequiresComponents>(PipelineHost::ManagedClass());
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Components/GroupComposer.members.inc"
}
