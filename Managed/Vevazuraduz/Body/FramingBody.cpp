// FramingBody, FramingMode and AdjustmentMode (see FramingBody.h).

#include "Managed/Vevazuraduz/Body/FramingBody.h"

#include <cmath>
#include <memory>
#include <unordered_map>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/Vevazuraduz/Components/ScreenZones.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.h"
#include "Managed/Vevazuraduz/Utilities/Damper.h"
#include "Managed/Vevazuraduz/Utilities/MotionPredictor.h"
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
// The share of a move below which a soft-zone ratio has no denominator.
constexpr float kSoftZoneRatioEpsilon = 0.0001f;
// Depths at or below this give the widest field of view.
constexpr float kZoomMinDepth = 0.0001f;
constexpr float kWidestFieldOfView = 179.0f;
// The near face is measured at least this far in front of the box's half-depth.
constexpr float kNearFaceMargin = 0.1f;

// The table is built on the first call and lives until the program ends. Each predictor sits
// behind its own pointer, so a reference to one stays good while other components add or drop
// entries.
std::unordered_map<std::int32_t, std::unique_ptr<MotionPredictor>>& Predictors()
{
    static std::unordered_map<std::int32_t, std::unique_ptr<MotionPredictor>> predictors;
    return predictors;
}

Rect MakeRect(float x, float y, float width, float height)
{
    Rect rect{};
    rect.Construct(x, y, width, height);
    return rect;
}
Bounds MakeBox(Vector3 centre, Vector3 size)
{
    Bounds box{};
    box.Construct(centre, size);
    return box;
}
// With unit scale the matrix only rotates and moves, so lengths measured in view axes are also
// world lengths, and MultiplyPoint3x4 takes a view-space point to the world.
Matrix4x4 View(Vector3 position, Quaternion orientation)
{
    return Matrix4x4::TRS(position, orientation, Vector3{1.0f, 1.0f, 1.0f});
}
// Half the visible height at depth 1. A 90 degree field gives 1, so at depth 10 the view reaches
// 10 above and below its axis. GetDollyAmount divides by this and ApplyStage multiplies by it.
float HalfTan(float fieldOfViewDegrees)
{
    return static_cast<float>(std::tan(static_cast<double>(fieldOfViewDegrees) * kDegreesToRadians / 2.0));
}
} // namespace

// Widths are turned into the height that would show them, so one number can drive both dolly and
// zoom. A 6 by 2 box at aspect 1.5 needs 6 / 1.5 = 4 for its width and 2 for its height, so the
// combined mode returns 4.
float GroupFramingHeightFor(FramingMode mode, Bounds box, float aspect)
{
    const Vector3 size = box.get_size();
    // A lens without a usable aspect cannot turn a width into a height: only the height counts.
    const bool hasAspect = aspect > 0.0f && std::isfinite(aspect);
    const float fromWidth = hasAspect ? size.x / aspect : 0.0f;
    switch (mode)
    {
        case FramingMode::Vertical:
            return size.y;
        case FramingMode::Horizontal:
            return hasAspect ? fromWidth : size.y;
        case FramingMode::HorizontalAndVertical:
        // None shares the combined result here. ApplyStage tests for None itself before it asks
        // for any group framing.
        case FramingMode::None:
            break;
    }
    // Without a usable aspect fromWidth is 0, so the maximum falls back to the height.
    return Mathf::Max(fromWidth, size.y);
}

// The lookahead time, the dead zone's depth, the ignore-vertical switch and the
// unlimited-soft-zone switch are not assigned here, so they keep the value the object's storage
// starts with.
void FramingBody::Construct()
{
    m_LookaheadSmoothing = 10.0f;
    m_DampingX = 1.0f;
    m_DampingY = 1.0f;
    m_DampingZ = 1.0f;
    m_ScreenX = 0.5f;
    m_ScreenY = 0.5f;
    m_CameraDistance = 10.0f;
    m_DeadZoneWidth = 0.1f;
    m_DeadZoneHeight = 0.1f;
    m_SoftZoneWidth = 0.8f;
    m_SoftZoneHeight = 0.8f;
    m_GroupFramingMode = FramingMode::HorizontalAndVertical;
    m_AdjustmentMode = AdjustmentMode::DollyThenZoom;
    m_GroupFramingSize = 0.8f;
    m_MaxDollyIn = 5000.0f;
    m_MaxDollyOut = 5000.0f;
    m_MinimumDistance = 1.0f;
    m_MaximumDistance = 5000.0f;
    m_MinimumFOV = 3.0f;
    m_MaximumFOV = 60.0f;
    m_MinimumOrthoSize = 1.0f;
    m_MaximumOrthoSize = 100.0f;
}

// Indexing the table adds an empty slot for an unknown ID, which is then filled, so every caller
// gets a usable predictor. The reference dies when OnDestroy erases the entry and must not be
// kept.
MotionPredictor& FramingBody::Predictor()
{
    std::unique_ptr<MotionPredictor>& slot = Predictors()[GetInstanceID()];
    if (slot == nullptr)
        slot = std::make_unique<MotionPredictor>();
    return *slot;
}
bool FramingBody::HasPredictor()
{
    // Counts instead of indexing, because indexing would create the very entry being asked about.
    return Predictors().count(GetInstanceID()) != 0;
}
void FramingBody::OnDestroy()
{
    // Erasing an ID that has no entry does nothing, so a component that never ran needs no special
    // case.
    Predictors().erase(GetInstanceID());
}

Vector3 FramingBody::get_TrackedPoint()
{
    return m_TrackedPoint;
}
Bounds FramingBody::get_LastGroupBounds()
{
    return m_LastGroupBounds;
}
Matrix4x4 FramingBody::get_LastGroupBoundsMatrix()
{
    return m_LastGroupBoundsMatrix;
}
bool FramingBody::get_IsValid()
{
    // The liveness test comes first and short-circuits, so the enabled flag and the target are not
    // read from a dead object.
    return RazezAraruz::Object::IsAlive(this) && get_enabled() && get_FollowTarget() != nullptr;
}
PipelineStage FramingBody::get_Stage()
{
    return PipelineStage::Body;
}
void FramingBody::OnTargetWarped(RazezAraruz::Transform* target, Vector3 positionDelta)
{
    // The base part runs for every warped target. The early return below skips only this class's
    // own history.
    OnTargetWarpedBody(target, positionDelta);
    if (target == nullptr || target != get_FollowTarget())
        return;
    // Camera and motion history move by the same delta, so their distance to the target is as
    // before the warp. Shifting only one would show up as a sudden move to damp or as a false
    // speed to predict from.
    m_PreviousCameraPosition = m_PreviousCameraPosition + positionDelta;
    Predictor().Shift(positionDelta);
}

// Each minimum is settled before the maximum that is checked against it. With a minimum distance
// of 20 and a maximum of 10, the maximum becomes 20; the reverse order could leave a range whose
// ends are crossed.
void FramingBody::OnValidate()
{
    m_CameraDistance = Mathf::Max(m_CameraDistance, kFramingMinDepth);
    m_DeadZoneDepth = Mathf::Max(m_DeadZoneDepth, 0.0f);
    // AdjustForGroupFraming divides by this size, so it has to stay above zero. There is no upper
    // bound: a value over 1 lets the group spill past the screen.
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

Rect FramingBody::get_DeadZoneRect()
{
    return DeadZoneRectOf(*this);
}
void FramingBody::set_DeadZoneRect(Rect rect)
{
    SetDeadZoneRect(*this, rect);
}
Rect FramingBody::get_SoftGuideRect()
{
    return SoftGuideRectOf(*this);
}
void FramingBody::set_SoftGuideRect(Rect rect)
{
    SetSoftGuideRect(*this, rect);
}

// Turns a rectangle in screen fractions into lengths on the plane where the view is halfHeight
// tall above its centre, with (0, 0) on the view axis. Screen y runs down and view y runs up, so
// the edges swap: with halfHeight 5, y from 0.2 to 0.4 becomes 10 * (0.8 - 0.5) = 3 at the top and
// 10 * (0.6 - 0.5) = 1 at the bottom.
Rect FramingBody::ScreenRectToOrtho(Rect rect, float halfHeight, float aspect)
{
    Rect result = Rect::get_zero();
    result.set_yMax(2.0f * halfHeight * ((1.0f - rect.get_yMin()) - 0.5f));
    result.set_yMin(2.0f * halfHeight * ((1.0f - rect.get_yMax()) - 0.5f));
    result.set_xMin(2.0f * halfHeight * aspect * (rect.get_xMin() - 0.5f));
    result.set_xMax(2.0f * halfHeight * aspect * (rect.get_xMax() - 0.5f));
    return result;
}
// Returns how far p lies outside the rectangle, signed per axis, and 0 for an axis that is inside.
// For x limits of -1 and 1, x = 3 gives 2: moving the camera by 2 puts the target on the edge.
// Depth is never touched, and a rectangle of zero size yields the full distance to its point.
Vector3 FramingBody::OffsetIntoOrthoRect(Vector3 p, Rect rect)
{
    Vector3 delta{0.0f, 0.0f, 0.0f};
    if (p.x < rect.get_xMin())
        delta.x += p.x - rect.get_xMin();
    if (p.x > rect.get_xMax())
        delta.x += p.x - rect.get_xMax();
    if (p.y < rect.get_yMin())
        delta.y += p.y - rect.get_yMin();
    if (p.y > rect.get_yMax())
        delta.y += p.y - rect.get_yMax();
    return delta;
}

float FramingBody::GetGroupFramingHeight(Bounds box)
{
    // The aspect is read from the owner's state, not from the state that ApplyStage is working on.
    return GroupFramingHeightFor(m_GroupFramingMode, box, get_OwnerState().Lens.get_Aspect());
}
// Returns the signed move along the view axis, positive for forward, after which the given height
// just fills the field of view at the box's near face. With centre depth 20, half-depth 2, height
// 10 and a 90 degree field, the distance is 5 and the move is 20 - (2 + 5) = 13.
float FramingBody::GetDollyAmount(Bounds box, float height, float fieldOfView, bool measureAtNearFace)
{
    const float ez = box.get_extents().z;
    const float cz = box.get_center().z;
    if (measureAtNearFace)
    {
        // The height was measured at the centre's depth, and the same angle covers less at the
        // near face: 10 at depth 20 is 9 at depth 18. The floor keeps c - ez positive when the box
        // reaches the camera or lies behind it.
        const float c = Mathf::Max(cz, ez + kNearFaceMargin);
        height = (c - ez) * height / c;
    }
    // The limits apply to the gap between the camera and the near face, not to the distance to the
    // box's centre.
    const float distance =
        Mathf::Clamp(height / (2.0f * HalfTan(fieldOfView)), m_MinimumDistance, m_MaximumDistance);
    return cz - (ez + distance);
}
// Measures the group by the angles it covers, in two passes. The first finds the middle of those
// angles and slides the observer sideways to face it; the second measures again from there.
// Position comes back moved, shift holds the slide in the observer's axes, and the box is centred
// on the new view axis.
Bounds FramingBody::GetScreenSpaceGroupBounds(VevazuraduzTargetGroup* group, Vector3& position,
                                              Quaternion orientation, Vector3& shift)
{
    shift = Vector3{0.0f, 0.0f, 0.0f};
    if (group == nullptr)
        return MakeBox(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f});
    Matrix4x4 observer = View(position, orientation);
    Vector2 minAngles{};
    Vector2 maxAngles{};
    Vector2 depthRange{};
    group->GetViewAngularBounds(observer, minAngles, maxAngles, depthRange);
    // The x component is pitch and the y component is yaw, in degrees.
    const Vector2 mid = (minAngles + maxAngles) / 2.0f;
    const Quaternion q =
        VectorHelpers::ApplyPitchYaw(Quaternion::get_identity(), mid, Vector3{0.0f, 1.0f, 0.0f});
    shift = q * Vector3{0.0f, 0.0f, (depthRange.x + depthRange.y) / 2.0f};
    // Depth is dropped so that the observer slides only in its own plane. Moving along the axis is
    // left to the dolly step.
    shift.z = 0.0f;
    position = observer.MultiplyPoint3x4(shift);

    observer = View(position, orientation);
    // The slide changes every angle, so the first measurement no longer fits the new position.
    group->GetViewAngularBounds(observer, minAngles, maxAngles, depthRange);
    const float d = depthRange.x + (depthRange.y - depthRange.x) / 2.0f;
    // Angles are trusted only when the nearest depth is in front of the observer. Otherwise the
    // widest half-angle stands in and gives a very large but finite box.
    Vector2 half{kFramingMaxHalfAngle, kFramingMaxHalfAngle};
    if (depthRange.x > 0.0f)
    {
        // The larger side is used for both, which keeps the box symmetric about the axis: angles
        // of -10 and 14 give a half-angle of 14.
        half.x = Mathf::Min(Mathf::Max(maxAngles.x, std::fabs(minAngles.x)), kFramingMaxHalfAngle);
        half.y = Mathf::Min(Mathf::Max(maxAngles.y, std::fabs(minAngles.y)), kFramingMaxHalfAngle);
    }
    const double tanPitch = std::tan(half.x * kDegreesToRadians);
    const double tanYaw = std::tan(half.y * kDegreesToRadians);
    // Yaw sets the width and pitch the height, both at the middle depth. At depth 10, a 45 degree
    // half-angle gives a side of 20.
    return MakeBox(Vector3{0.0f, 0.0f, d},
                   Vector3{static_cast<float>(2.0 * d * tanYaw), static_cast<float>(2.0 * d * tanPitch),
                           depthRange.y - depthRange.x});
}

// Returns the camera move in view axes and may replace state.Lens, so the caller has to read the
// lens afterwards. targetZ is the tracked point's depth once the distance correction has been
// applied. A first dolly brings the group to roughly the right size, the box is measured again
// from there, and a second dolly and the zoom settle the damped height.
Vector3 FramingBody::AdjustForGroupFraming(VevazuraduzTargetGroup* group, float targetZ, CameraState& state,
                                           float deltaTime)
{
    if (group == nullptr)
        return Vector3{0.0f, 0.0f, 0.0f};
    LensProperties lens = state.Lens;
    // An orthographic view does not change size with distance, so only its lens can be adjusted.
    const bool canDolly = !lens.Orthographic && m_AdjustmentMode != AdjustmentMode::ZoomOnly;
    const Quaternion orientation = state.BaseOrientation;
    const Vector3 forward = orientation * Vector3{0.0f, 0.0f, 1.0f};
    // An observer with the tracked point straight ahead at targetZ, so the offsets below are
    // relative to a centred target.
    const Vector3 observer = m_TrackedPoint - forward * targetZ;
    m_LastGroupBoundsMatrix = View(observer, orientation);

    Bounds box = group->GetViewBoundingBox(m_LastGroupBoundsMatrix);
    m_LastGroupBounds = box;
    const Vector3 firstCentre = box.get_center();
    Vector3 offset{firstCentre.x, firstCentre.y, 0.0f};
    float dolly = 0.0f;
    if (canDolly)
    {
        const float h = GetGroupFramingHeight(box);
        // Negative dolly moves the camera back, hence the outward limit as the lower bound.
        dolly = Mathf::Clamp(GetDollyAmount(box, h, lens.FieldOfView, false), -m_MaxDollyOut, m_MaxDollyIn);
        Vector3 moved =
            m_LastGroupBoundsMatrix.MultiplyPoint3x4(Vector3{firstCentre.x, firstCentre.y, dolly});
        Vector3 shift{};
        box = GetScreenSpaceGroupBounds(group, moved, orientation, shift);
        offset = Vector3{firstCentre.x + shift.x, firstCentre.y + shift.y, dolly};
        m_LastGroupBoundsMatrix = View(moved, orientation);
        m_LastGroupBounds = box;
    }
    // The second box was measured from the moved observer. Adding the offset puts its depth back
    // in the first observer's axes, where dolly is counted from.
    box.set_center(box.get_center() + offset);
    const Vector3 extents = box.get_extents();
    // Dividing enlarges the box so that the group takes only its share: a half-height of 4 at size
    // 0.8 becomes 5. The half-depth may shrink for sizes above 1 but never grows, as that would
    // push the near face towards the camera.
    box.set_extents(Vector3{extents.x / m_GroupFramingSize, extents.y / m_GroupFramingSize,
                            Mathf::Min(extents.z, extents.z / m_GroupFramingSize)});

    float h = GetGroupFramingHeight(box);
    // A reset frame skips the damping and so never reads the height of an earlier run. The damped
    // value is what gets stored, so the next frame goes on from what was shown.
    if (deltaTime >= 0.0f)
        h = m_PreviousGroupHeight + Damper::Damp(h - m_PreviousGroupHeight, m_DampingZ, deltaTime);
    m_PreviousGroupHeight = h;

    if (canDolly)
    {
        Bounds nearBox = box;
        // Takes the depth back to the dollied camera, so the second call returns only what is
        // still to be moved. The sum is clamped, which holds both passes together within the dolly
        // limits.
        nearBox.set_center(box.get_center() - Vector3{0.0f, 0.0f, dolly});
        dolly = Mathf::Clamp(dolly + GetDollyAmount(nearBox, h, lens.FieldOfView, true), -m_MaxDollyOut,
                             m_MaxDollyIn);
    }
    else
        dolly = 0.0f;

    // An orthographic lens is resized even in DollyOnly, since it has no other way to frame the
    // group.
    if (lens.Orthographic || m_AdjustmentMode != AdjustmentMode::DollyOnly)
    {
        // The zoom covers what the dolly left over. For a height of 10 at a remaining depth of 5
        // the field is 2 * atan(1) = 90 degrees, which the default maximum cuts to 60.
        const float depth = box.get_center().z - dolly;
        float fov = kWidestFieldOfView;
        if (depth > kZoomMinDepth)
            fov = static_cast<float>(2.0 * std::atan(static_cast<double>(h) / (2.0 * depth)) *
                                     kRadiansToDegrees);
        lens.FieldOfView = Mathf::Clamp(fov, m_MinimumFOV, m_MaximumFOV);
        // The orthographic size is half the visible height.
        lens.OrthographicSize = Mathf::Clamp(h / 2.0f, m_MinimumOrthoSize, m_MaximumOrthoSize);
        state.Lens = lens;
    }
    return Vector3{offset.x, offset.y, dolly};
}

void FramingBody::ApplyStage(CameraState& state, float deltaTime)
{
    if (deltaTime < 0.0f)
    {
        Predictor().Clear();
        m_PreviousCameraPosition = get_FollowTargetPosition() +
                                   (state.BaseOrientation * Vector3{0.0f, 0.0f, -1.0f}) * m_CameraDistance;
    }
    if (!get_IsValid())
        return;

    const Vector3 camPosWorld = m_PreviousCameraPosition;
    const Vector3 followPos = get_FollowTargetPosition();
    // Gives later stages a point to look at. It is the plain target position, without the
    // lookahead.
    if (!state.get_HasLookAtPoint())
        state.LookAtPoint = followPos;

    MotionPredictor& predictor = Predictor();
    predictor.SetIgnoreVertical(m_LookaheadIgnoreY);
    predictor.SetSmoothing(m_LookaheadSmoothing);
    // A sample is added even with no lookahead time, so the history is already there if lookahead
    // is switched on.
    predictor.AddSample(followPos);
    m_TrackedPoint = m_LookaheadTime > 0.0f ? predictor.Predict(m_LookaheadTime) : followPos;

    const Quaternion localToWorld = state.BaseOrientation;
    const Quaternion worldToLocal = Quaternion::Inverse(localToWorld);
    const Vector3 cameraPos = worldToLocal * camPosWorld;
    // From here on the target is relative to the camera in its own axes, with z as depth. A camera
    // offset of d lowers the target's coordinate by d.
    const Vector3 targetPos = worldToLocal * m_TrackedPoint - cameraPos;

    // The depth band is centred on the wanted distance: 10 with a dead depth of 2 gives 9 to 11,
    // so a target at 12 moves the camera forward by 1 and one at 8 moves it back by 1.
    const float cameraMin = Mathf::Max(kFramingMinDepth, m_CameraDistance - m_DeadZoneDepth / 2.0f);
    const float cameraMax = Mathf::Max(cameraMin, m_CameraDistance + m_DeadZoneDepth / 2.0f);
    Vector3 cameraOffset{0.0f, 0.0f, 0.0f};
    if (targetPos.z < cameraMin)
        cameraOffset.z = targetPos.z - cameraMin;
    else if (targetPos.z > cameraMax)
        cameraOffset.z = targetPos.z - cameraMax;

    VevazuraduzTargetGroup* group = get_FollowTargetGroup();
    if (group != nullptr && m_GroupFramingMode != FramingMode::None)
        cameraOffset =
            cameraOffset + AdjustForGroupFraming(group, targetPos.z - cameraOffset.z, state, deltaTime);

    const LensProperties& lens = state.Lens;
    // Half the visible height at the depth the target will have after the z move, read after group
    // framing because that may have changed the lens.
    const float screenSize = lens.Orthographic ? lens.OrthographicSize
                                               : HalfTan(lens.FieldOfView) * (targetPos.z - cameraOffset.z);
    const Rect deadOrtho = ScreenRectToOrtho(get_DeadZoneRect(), screenSize, lens.get_Aspect());
    if (deltaTime < 0.0f)
    {
        const Vector2 centre = deadOrtho.get_center();
        // A rectangle of zero size leaves no room to wander, so the target lands exactly on the
        // dead zone's centre.
        cameraOffset =
            cameraOffset + OffsetIntoOrthoRect(targetPos, MakeRect(centre.x, centre.y, 0.0f, 0.0f));
    }
    else
    {
        cameraOffset = cameraOffset + OffsetIntoOrthoRect(targetPos, deadOrtho);
        Vector3 hard{0.0f, 0.0f, 0.0f};
        if (!m_UnlimitedSoftZone)
        {
            const Rect softOrtho = ScreenRectToOrtho(get_SoftGuideRect(), screenSize, lens.get_Aspect());
            hard = OffsetIntoOrthoRect(targetPos, softOrtho);
            // The share of the whole move that the soft zone demands, taken from the axis that
            // needs more. With the target at 5, the dead edge at 1 and the soft edge at 4, the
            // move is 4, the demanded part 1 and t about 0.25. The small addend keeps an axis with
            // no move from dividing 0 by 0.
            float t = Mathf::Max(hard.x / (cameraOffset.x + kSoftZoneRatioEpsilon),
                                 hard.y / (cameraOffset.y + kSoftZoneRatioEpsilon));
            // A move that cancels the ratio's margin exactly has no share: take it all at once.
            if (!std::isfinite(t))
                t = 1.0f;
            // One share scales all axes, depth included, so the part taken at once points along
            // the whole move.
            hard = cameraOffset * t;
        }
        cameraOffset =
            hard + Damper::Damp(cameraOffset - hard, Vector3{m_DampingX, m_DampingY, m_DampingZ}, deltaTime);
    }
    // Kept in world space as the starting point of the next frame's move. A rotation of
    // BaseOrientation alone therefore does not move the stored point.
    const Vector3 result = localToWorld * (cameraPos + cameraOffset);
    m_PreviousCameraPosition = result;
    state.BasePosition = result;
}

#define SCRIPTING_MEMBERS_DEFINE FramingBody
#include "Managed/Vevazuraduz/Body/FramingBody.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::FramingMode, Vevazuraduz::kVevazuraduzNamespace, "FramingMode",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // The numbers repeat the enumerators in the header, so the two lists have to change together.
    builder.Value("Horizontal", 0);
    builder.Value("Vertical", 1);
    builder.Value("HorizontalAndVertical", 2);
    builder.Value("None", 3);
}
SCRIPTING_VALUE_TYPE(Vevazuraduz::AdjustmentMode, Vevazuraduz::kVevazuraduzNamespace, "AdjustmentMode",
                     Vevazuraduz::kVevazuraduzFileName)
{
    builder.Value("ZoomOnly", 0);
    builder.Value("DollyOnly", 1);
    builder.Value("DollyThenZoom", 2);
}
SCRIPTING_CLASS(Vevazuraduz::FramingBody, Vevazuraduz::kVevazuraduzNamespace, "FramingBody",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    // Hidden from the add-component menu.
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("");
    builder.Attribute<RazezAraruz::RequiresComponents>(PipelineHost::ManagedClass());
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Body/FramingBody.members.inc"
}
