// CameraState, WeightedObject and BlendHintFlags (see CameraState.h).

#include "Managed/Vevazuraduz/Core/CameraState.h"

#include <cmath>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Vevazuraduz
{
using RazezAraruz::Mathf;
using RazezAraruz::Vector2;

namespace
{
// Builds camera states, blends two of them and keeps their weighted custom objects. A missing
// look-at point is stored as NaN, and tests for it rely on NaN not being equal to itself.
// CameraState::Lerp fills its result step by step, and later steps read earlier ones: flags and up
// vector before position, look-at point before orientation. Custom entries fill four inline slots
// first and then an overflow list, under one running index.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr Vector3 kZero{0.0f, 0.0f, 0.0f};
// Not the identity rotation, whose w is 1; it marks a rotation that has not been set.
constexpr Quaternion kZeroQuaternion{0.0f, 0.0f, 0.0f, 0.0f};

bool IsPoint(Vector3 v)
{
    // False as soon as a component is NaN, which is how get_NoPoint marks a missing pivot.
    return v == v;
}

// The flag rule: the candidate when neither state ignores the value, the other state's value when
// one does, the blended state's current value when both do.
template <class T>
T ByFlagRule(bool aIgnores, bool bIgnores, T a, T b, T current, T candidate)
{
    if (!aIgnores && !bIgnores)
        return candidate;
    if (aIgnores && bIgnores)
        return current;
    // The side that does not ignore the value wins whole, whatever t is: with only a ignoring and
    // t at 0.1, the result is already b's value.
    return aIgnores ? b : a;
}

// Moves the position along an arc around the look-at points instead of a straight line, when the
// blended flags ask for it. Both pivots must be real points; otherwise only the plain Lerp at the
// end applies.
Vector3 BlendPosition(const CameraState& blended, Vector3 posA, Vector3 pivotA, Vector3 posB, Vector3 pivotB,
                      float t)
{
    if (IsPoint(pivotA) && IsPoint(pivotB))
    {
        if (HasFlag(blended.BlendFlags, BlendHintFlags::CylindricalPosition))
        {
            // Only the part of the offset across the up vector is swung; height blends linearly.
            // With both pivots at the origin, up (0,1,0), posA (2,1,0), posB (0,3,2) and t 0.5,
            // the offsets (2,0,0) and (0,0,2) swing to about (1.41,0,1.41) and the result is
            // (1.41,2,1.41). A straight Lerp would cut in to (1,2,1). This branch wins when both
            // shape flags are set.
            const Vector3 offA = VectorHelpers::ProjectOntoPlane(posA - pivotA, blended.UpVector);
            const Vector3 offB = VectorHelpers::ProjectOntoPlane(posB - pivotB, blended.UpVector);
            const Vector3 off = RazezAraruz::math::Slerp(offA, offB, t);
            posA = posA - offA + off;
            posB = posB - offB + off;
        }
        else if (HasFlag(blended.BlendFlags, BlendHintFlags::SphericalPosition))
        {
            // Both positions receive the same swung offset, so the final Lerp only moves the
            // pivot: the result is the blended pivot plus this offset.
            const Vector3 off = RazezAraruz::math::Slerp(posA - pivotA, posB - pivotB, t);
            posA = pivotA + off;
            posB = pivotB + off;
        }
    }
    return Vector3::Lerp(posA, posB, t);
}

// Aims at the blended look-at point and then turns away by a blended framing offset, so the target
// glides across the view between its two places. It reads the result's look-at point, position and
// up vector, which must be set beforehand.
Quaternion BlendOrientation(const CameraState& a, const CameraState& b, const CameraState& result, float t,
                            float tl)
{
    // A zero direction means there is nothing to aim at, either for want of a point or because
    // both rotations nearly agree; it leads to the plain slerp below.
    Vector3 dir = kZero;
    if (result.get_HasLookAtPoint() && Quaternion::Angle(a.BaseOrientation, b.BaseOrientation) > kEpsilon)
        dir = result.LookAtPoint - result.get_AdjustedPosition();
    // One side with the flag is enough to turn aiming off for the whole blend.
    const bool ignoreLookAt = HasFlag(a.BlendFlags, BlendHintFlags::IgnoreLookAt) ||
                              HasFlag(b.BlendFlags, BlendHintFlags::IgnoreLookAt);
    if (VectorHelpers::AlmostZero(dir) || ignoreLookAt)
        return VectorHelpers::UpRespectingSlerp(a.BaseOrientation, b.BaseOrientation, t, result.UpVector);
    dir = Vector3::Normalize(dir);
    // Looking straight along the up vector, either way, leaves the roll of a look rotation
    // undefined, so these directions also take the slerp.
    if (VectorHelpers::AlmostZero(dir - result.UpVector) || VectorHelpers::AlmostZero(dir + result.UpVector))
        return VectorHelpers::UpRespectingSlerp(a.BaseOrientation, b.BaseOrientation, t, result.UpVector);
    const Quaternion q = RazezAraruz::math::LookRotation(dir, result.UpVector);
    // Measures how far each camera's aim stands from its own look-at point. The sign is flipped
    // because q already faces the point, and the offset has to lead from there back to the
    // camera's aim.
    const Vector2 offA = -VectorHelpers::GetPitchYawToTarget(
        a.BaseOrientation, a.LookAtPoint - a.get_AdjustedPosition(), a.UpVector);
    const Vector2 offB = -VectorHelpers::GetPitchYawToTarget(
        b.BaseOrientation, b.LookAtPoint - b.get_AdjustedPosition(), b.UpVector);
    // Uses tl, the weight that placed the look-at point, so the framing and the point move in
    // step.
    const Vector2 off = Vector2::Lerp(offA, offB, tl);
    return VectorHelpers::ApplyPitchYaw(q, off, result.UpVector);
}
} // namespace

// Gives Lerp and new objects a fully set start value. Its look-at point is the origin, which
// counts as a real point; a state without one needs get_NoPoint.
CameraState ZeroCameraState()
{
    CameraState state{};
    state.Lens = LensProperties{};
    state.UpVector = kZero;
    state.LookAtPoint = kZero;
    state.BasePosition = kZero;
    state.BaseOrientation = kZeroQuaternion;
    state.DampingBypass = kZero;
    state.ShotScore = 0.0f;
    state.PositionAdjustment = kZero;
    state.OrientationAdjustment = kZeroQuaternion;
    state.BlendFlags = BlendHintFlags::None;
    state.m_Custom0 = state.m_Custom1 = state.m_Custom2 = state.m_Custom3 = WeightedObject{nullptr, 0.0f};
    state.CustomCount = 0;
    state.m_CustomOverflow = nullptr;
    return state;
}

namespace
{
// The frustum-height blend in double precision: the look-at weight is derived from this value
// divided by the difference of the two field-of-view values, which magnifies any rounding when the
// two are close, so the weight is taken from the unrounded result.
double BlendFieldOfViewPrecise(float fovA, float fovB, double distA, double distB, float t)
{
    // The visible height at a distance is 2 * distance * tan(fov / 2), and this height is what
    // blends evenly. For 60 degrees at distance 10 and 30 degrees at 20, the heights are about
    // 11.55 and 10.72; at t 0.5 height 11.13 and distance 15 give about 40.7 degrees, not the
    // linear 45.
    const double hA = 2.0 * distA * std::tan(static_cast<double>(fovA) * 0.017453292519943295 * 0.5);
    const double hB = 2.0 * distB * std::tan(static_cast<double>(fovB) * 0.017453292519943295 * 0.5);
    const double h = hA + (hB - hA) * t;
    const double d = distA + (distB - distA) * t;
    // Stands when the blended distance is too small to divide by; the limits below then cut it to
    // the larger of the two angles.
    double fov = 179.0;
    if (d > kEpsilon)
        fov = 2.0 * std::atan(h / (2.0 * d)) * 57.295779513082323;
    // Holding the angle between the two inputs also holds the weight that Lerp derives from it
    // within 0 to 1.
    const double low = fovA < fovB ? fovA : fovB;
    const double high = fovA < fovB ? fovB : fovA;
    if (fov < low)
        return low;
    if (fov > high)
        return high;
    return fov;
}

// max(|look-at point - adjusted position|, near clip plane), in double precision.
double LookAtDistance(const CameraState& s)
{
    const Vector3 p = s.get_AdjustedPosition();
    const double dx = static_cast<double>(s.LookAtPoint.x) - p.x;
    const double dy = static_cast<double>(s.LookAtPoint.y) - p.y;
    const double dz = static_cast<double>(s.LookAtPoint.z) - p.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A positive near plane keeps the distance above zero when the camera stands on its target,
    // where the visible height would vanish.
    return distance > s.Lens.NearClipPlane ? distance : s.Lens.NearClipPlane;
}
} // namespace

float BlendFieldOfView(float fovA, float fovB, float distA, float distB, float t)
{
    return static_cast<float>(BlendFieldOfViewPrecise(fovA, fovB, distA, distB, t));
}

Vector3 CameraState::get_NoPoint()
{
    return Vector3{kNaN, kNaN, kNaN};
}

namespace
{
CameraState BuildDefaultState()
{
    // Fields not set below keep their zero values: position, adjustment, flags and custom entries.
    CameraState state = ZeroCameraState();
    state.Lens = LensProperties::get_Default();
    state.UpVector = Vector3{0.0f, 1.0f, 0.0f};
    state.LookAtPoint = CameraState::get_NoPoint();
    state.BaseOrientation = Quaternion::get_identity();
    state.ShotScore = 1.0f;
    // Identity is needed because get_AdjustedOrientation multiplies by this value; a zero
    // quaternion would wipe out the base rotation.
    state.OrientationAdjustment = Quaternion::get_identity();
    return state;
}
} // namespace

CameraState CameraState::get_Default()
{
    // Asked for by every camera every frame; it holds only constants (no custom entries, no
    // overflow list), so it is built once and copied.
    static const CameraState kDefault = BuildDefaultState();
    return kDefault;
}

bool CameraState::get_HasLookAtPoint() const
{
    // False when the point holds NaN, so this self-comparison must not be simplified away.
    return LookAtPoint == LookAtPoint;
}

Vector3 CameraState::get_AdjustedPosition() const
{
    return BasePosition + PositionAdjustment;
}

Quaternion CameraState::get_AdjustedOrientation() const
{
    // The adjustment stands on the right, so it turns about the base rotation's own axes. The
    // position adjustment, in contrast, is simply added.
    return BaseOrientation * OrientationAdjustment;
}

Vector3 CameraState::get_OutputPosition() const
{
    return BasePosition + PositionAdjustment;
}

Quaternion CameraState::get_OutputOrientation() const
{
    Quaternion q = get_AdjustedOrientation();
    // Roll is applied last, about the camera's own z axis, so it tilts the picture without moving
    // the aim. A roll within kEpsilon is skipped.
    if (std::fabs(Lens.RollAngle) > kEpsilon)
        q = q * RazezAraruz::math::AngleAxis(Lens.RollAngle, Vector3{0.0f, 0.0f, 1.0f});
    return q;
}

WeightedObject CameraState::GetCustom(std::int32_t index) const
{
    switch (index)
    {
        case 0:
            return m_Custom0;
        case 1:
            return m_Custom1;
        case 2:
            return m_Custom2;
        case 3:
            return m_Custom3;
        default:
            break;
    }
    const std::int32_t overflow = index - 4;
    // Index 4 is overflow item 0. Negative indexes also reach this point and are stopped by the
    // first test, giving an empty entry like any index past the end.
    if (index >= 4 && m_CustomOverflow != nullptr && overflow < m_CustomOverflow->GetCount())
        return m_CustomOverflow->GetItem(overflow);
    return WeightedObject{nullptr, 0.0f};
}

std::int32_t CameraState::FindCustom(RazezAraruz::Object* object) const
{
    // The order here must match the slot numbers in GetCustom and AddCustom, because the position
    // found is returned as the index for both.
    const WeightedObject* inline_[4] = {&m_Custom0, &m_Custom1, &m_Custom2, &m_Custom3};
    // Only held entries are compared: an unused slot holds none, which a destroyed object equals.
    const std::int32_t held = CustomCount < 4 ? CustomCount : 4;
    for (std::int32_t i = 0; i < held; ++i)
        if (RazezAraruz::Object::op_Equality(inline_[i]->m_Object, object))
            return i;
    if (m_CustomOverflow != nullptr)
        for (std::int32_t i = 0; i < m_CustomOverflow->GetCount(); ++i)
            if (RazezAraruz::Object::op_Equality(m_CustomOverflow->GetItem(i).m_Object, object))
                return 4 + i;
    return -1;
}

void CameraState::AddCustom(WeightedObject entry)
{
    std::int32_t i = FindCustom(entry.m_Object);
    // An object already present keeps its slot and sums its weight: 0.3 and then 0.2 leave one
    // entry of 0.5. CustomCount grows only for a new object.
    if (i >= 0)
        entry.m_Weight += GetCustom(i).m_Weight;
    else
        i = CustomCount++;
    switch (i)
    {
        case 0:
            m_Custom0 = entry;
            return;
        case 1:
            m_Custom1 = entry;
            return;
        case 2:
            m_Custom2 = entry;
            return;
        case 3:
            m_Custom3 = entry;
            return;
        default:
            break;
    }
    if (m_CustomOverflow == nullptr)
        m_CustomOverflow = WeightedObjectList::New();
    const std::int32_t position = i - 4;
    // An existing overflow entry is replaced and a new one appended. The fifth object gets index
    // 4, so position 0 of an empty list, and is added.
    if (position < m_CustomOverflow->GetCount())
        m_CustomOverflow->SetItem(position, entry);
    else
        m_CustomOverflow->Add(entry);
}

CameraState CameraState::Lerp(CameraState a, CameraState b, float t)
{
    t = Mathf::Clamp(t, 0.0f, 1.0f);
    // Starting without an overflow list means that entries past the fourth go into a list of the
    // result's own, not into one held by a or b.
    CameraState result = ZeroCameraState();
    result.Lens = LensProperties::Lerp(a.Lens, b.Lens, t);
    result.UpVector = RazezAraruz::math::Slerp(a.UpVector, b.UpVector, t);
    result.ShotScore = Mathf::Lerp(a.ShotScore, b.ShotScore, t);

    const bool aPos = HasFlag(a.BlendFlags, BlendHintFlags::IgnorePosition);
    const bool bPos = HasFlag(b.BlendFlags, BlendHintFlags::IgnorePosition);
    const bool aRot = HasFlag(a.BlendFlags, BlendHintFlags::IgnoreOrientation);
    const bool bRot = HasFlag(b.BlendFlags, BlendHintFlags::IgnoreOrientation);
    BlendHintFlags flags = BlendHintFlags::None;
    // The result ignores position or orientation only if both inputs do, since one usable side is
    // enough to supply a value.
    if (aPos && bPos)
        flags = flags | BlendHintFlags::IgnorePosition;
    if (aRot && bRot)
        flags = flags | BlendHintFlags::IgnoreOrientation;
    // Either input can ask for a curved path. These flags must be stored before BlendPosition,
    // which reads them from the result; ScreenSpaceAim and IgnoreLookAt are read from a and b
    // directly and are not carried over.
    for (BlendHintFlags carried : {BlendHintFlags::SphericalPosition, BlendHintFlags::CylindricalPosition})
        if (HasFlag(a.BlendFlags, carried) || HasFlag(b.BlendFlags, carried))
            flags = flags | carried;
    result.BlendFlags = flags;

    // Set ahead of the orientation step, which uses the result's adjusted position to find the
    // direction to the look-at point.
    result.PositionAdjustment =
        ByFlagRule(aPos, bPos, a.PositionAdjustment, b.PositionAdjustment, result.PositionAdjustment,
                   Vector3::Lerp(a.PositionAdjustment, b.PositionAdjustment, t));
    result.OrientationAdjustment =
        ByFlagRule(aRot, bRot, a.OrientationAdjustment, b.OrientationAdjustment, result.OrientationAdjustment,
                   RazezAraruz::math::Slerp(a.OrientationAdjustment, b.OrientationAdjustment, t));

    float tl = t;
    if (a.get_HasLookAtPoint() && b.get_HasLookAtPoint())
    {
        // Nearly equal angles skip this step, as the weight below divides by their difference; tl
        // then stays equal to t.
        if (!result.Lens.Orthographic && !Mathf::Approximately(a.Lens.FieldOfView, b.Lens.FieldOfView))
        {
            const double fov = BlendFieldOfViewPrecise(a.Lens.FieldOfView, b.Lens.FieldOfView,
                                                       LookAtDistance(a), LookAtDistance(b), t);
            result.Lens.FieldOfView = static_cast<float>(fov);
            // Turns the blended angle back into a weight. With angles 60 and 30 and a blended
            // 40.7, |40.7 - 60| / 30 is about 0.64, so the look-at point moves ahead of t 0.5 and
            // keeps pace with the zoom.
            tl = static_cast<float>(std::fabs(
                (fov - a.Lens.FieldOfView) / (static_cast<double>(b.Lens.FieldOfView) - a.Lens.FieldOfView)));
        }
        result.LookAtPoint = Vector3::Lerp(a.LookAtPoint, b.LookAtPoint, tl);
    }
    else
    {
        // A point on one side only is not blended with nothing; the result has none, and its
        // orientation falls back to the plain slerp.
        result.LookAtPoint = get_NoPoint();
    }

    result.BasePosition =
        ByFlagRule(aPos, bPos, a.BasePosition, b.BasePosition, result.BasePosition,
                   BlendPosition(result, a.BasePosition, a.LookAtPoint, b.BasePosition, b.LookAtPoint, t));

    // Replaces the straight-line look-at point by one swung around the blended camera position, so
    // the view turns evenly. It therefore has to follow the position step and precede the
    // orientation step.
    if (result.get_HasLookAtPoint() && (HasFlag(a.BlendFlags, BlendHintFlags::ScreenSpaceAim) ||
                                        HasFlag(b.BlendFlags, BlendHintFlags::ScreenSpaceAim)))
        result.LookAtPoint =
            result.BasePosition + RazezAraruz::math::Slerp(a.LookAtPoint - result.BasePosition,
                                                           b.LookAtPoint - result.BasePosition, tl);

    // At least one side ignores orientation here, so the rule never picks its candidate and the
    // result's own value merely fills the argument. Aiming at the look-at point is skipped in this
    // case.
    if (aRot || bRot)
        result.BaseOrientation = ByFlagRule(aRot, bRot, a.BaseOrientation, b.BaseOrientation,
                                            result.BaseOrientation, result.BaseOrientation);
    else
        result.BaseOrientation = BlendOrientation(a, b, result, t, tl);

    // Entries of a fade out by 1 - t and those of b fade in by t, and AddCustom joins an object
    // found in both. With weight 1 in a, 0.5 in b and t 0.5, it ends at 0.5 + 0.25 = 0.75. Weights
    // at or below kEpsilon are dropped, so at t 0 nothing of b takes a slot.
    for (std::int32_t i = 0; i < a.CustomCount; ++i)
    {
        const WeightedObject e = a.GetCustom(i);
        const float w = (1.0f - t) * e.m_Weight;
        if (w > kEpsilon)
            result.AddCustom(WeightedObject{e.m_Object, w});
    }
    for (std::int32_t i = 0; i < b.CustomCount; ++i)
    {
        const WeightedObject e = b.GetCustom(i);
        const float w = t * e.m_Weight;
        if (w > kEpsilon)
            result.AddCustom(WeightedObject{e.m_Object, w});
    }
    return result;
}

// Expands the shared member list into definitions for WeightedObject; CameraState follows in the
// same way.
#define SCRIPTING_MEMBERS_DEFINE WeightedObject
#include "Managed/Vevazuraduz/Core/WeightedObject.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CameraState
#include "Managed/Vevazuraduz/Core/CameraState.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::BlendHintFlags, Vevazuraduz::kVevazuraduzNamespace, "BlendHintFlags",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // The order is significant: a name's position is its bit, so inserting or moving one changes
    // the values that managed code sees.
    const char* const names[] = {"IgnorePosition",      "IgnoreOrientation", "SphericalPosition",
                                 "CylindricalPosition", "ScreenSpaceAim",    "IgnoreLookAt"};
    // Position 0 becomes 1, position 3 becomes 8 and position 5 becomes 32, which lets the flags
    // be combined freely.
    for (std::int64_t i = 0; i < 6; ++i)
        builder.Value(names[i], std::int64_t{1} << i);
}

SCRIPTING_VALUE_TYPE(Vevazuraduz::WeightedObject, Vevazuraduz::kVevazuraduzNamespace, "WeightedObject",
                     Vevazuraduz::kVevazuraduzFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/WeightedObject.members.inc"
}

SCRIPTING_VALUE_TYPE(Vevazuraduz::CameraState, Vevazuraduz::kVevazuraduzNamespace, "CameraState",
                     Vevazuraduz::kVevazuraduzFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/CameraState.members.inc"
}
