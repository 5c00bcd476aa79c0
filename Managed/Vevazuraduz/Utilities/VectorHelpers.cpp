// VectorHelpers (see VectorHelpers.h).

#include "Managed/Vevazuraduz/Utilities/VectorHelpers.h"

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Vevazuraduz
{
using RazezAraruz::Mathf;

namespace
{
constexpr Vector3 kForward{0.0f, 0.0f, 1.0f};
constexpr Vector3 kRight{1.0f, 0.0f, 0.0f};
} // namespace

bool VectorHelpers::AlmostZero(Vector3 v)
{
    // The comparison is strict and works on the squared length, which spares a square root: a
    // length of 9e-5 squares to 8.1e-9 and counts as zero, while 1e-4 does not.
    return v.get_sqrMagnitude() < kAlmostZeroSquared;
}

Vector3 VectorHelpers::ProjectOntoPlane(Vector3 v, Vector3 n)
{
    // Removes the part of v along n, so (1, 2, 3) with n (0, 1, 0) leaves (1, 0, 3). The result
    // lies in the plane just for a unit n: with (0, 2, 0) the same v would give y = 2 - 8 = -6.
    return v - Vector3::Dot(v, n) * n;
}

Quaternion VectorHelpers::UpRespectingSlerp(Quaternion a, Quaternion b, float t, Vector3 up)
{
    const Vector3 fa = ProjectOntoPlane(a * kForward, up);
    const Vector3 fb = ProjectOntoPlane(b * kForward, up);
    // Without a horizontal forward there is no heading, so neither the base frame nor a yaw inside
    // it could be built.
    if (AlmostZero(fa) || AlmostZero(fb))
        return RazezAraruz::math::Slerp(a, b, t);
    const Quaternion base = RazezAraruz::math::LookRotation(fa, up);
    // Taking a and b relative to base measures b's yaw from a's heading; multiplying by base at
    // the end undoes this.
    const Quaternion inverseBase = RazezAraruz::math::Inverse(base);
    const Vector3 ea = (inverseBase * a).get_eulerAngles();
    const Vector3 eb = (inverseBase * b).get_eulerAngles();
    const float w = Mathf::Clamp01(t);
    // DeltaAngle picks the shorter way round on each axis. Pitches read as 30 and 340 differ by
    // -50, so half way is 5 and not 185.
    const Vector3 e{ea.x + w * Mathf::DeltaAngle(ea.x, eb.x), ea.y + w * Mathf::DeltaAngle(ea.y, eb.y),
                    ea.z + w * Mathf::DeltaAngle(ea.z, eb.z)};
    return base * Quaternion::Euler(e);
}

Vector3 VectorHelpers::UpRespectingVectorSlerp(Vector3 a, Vector3 b, float t, Vector3 up)
{
    const float la = a.get_magnitude();
    const float lb = b.get_magnitude();
    if (la >= kEpsilon && lb >= kEpsilon)
    {
        // The length test above also guards these divisions. Only the blended forward is used,
        // scaled by the blended length: lengths 2 and 4 at t 0.5 give 3.
        const Quaternion q = UpRespectingSlerp(RazezAraruz::math::LookRotation(a / la, up),
                                               RazezAraruz::math::LookRotation(b / lb, up), t, up);
        return (q * kForward) * Mathf::Lerp(la, lb, t);
    }
    return Vector3::Lerp(a, b, t);
}

float VectorHelpers::AngleBetween(Vector3 first, Vector3 second)
{
    const Vector3 a = Vector3::Normalize(first);
    const Vector3 b = Vector3::Normalize(second);
    // For unit vectors at angle x, the two lengths are 2 sin(x/2) and 2 cos(x/2), so atan2 yields
    // half the angle. Perpendicular vectors give equal lengths, hence 45 degrees, doubled to 90.
    return 2.0f * std::atan2((a - b).get_magnitude(), (a + b).get_magnitude()) * Mathf::Rad2Deg;
}

float VectorHelpers::SignedAngle(Vector3 from, Vector3 to, Vector3 referenceNormal)
{
    const float angle = AngleBetween(from, to);
    // Parallel and opposite vectors have a zero cross product and keep the positive angle, so a
    // half turn reads as 180, not -180.
    if (Vector3::Dot(referenceNormal, Vector3::Cross(from, to)) < 0.0f)
        return -angle;
    return angle;
}

Quaternion VectorHelpers::ApplyPitchYaw(Quaternion orientation, Vector2 pitchYaw, Vector3 up)
{
    // The product acts from right to left: pitch turns in the camera's own frame, then orientation
    // applies, then yaw turns about up in the outer frame. GetPitchYawToTarget relies on this
    // order.
    return RazezAraruz::math::AngleAxis(pitchYaw.y, up) * orientation *
           RazezAraruz::math::AngleAxis(pitchYaw.x, kRight);
}

float VectorHelpers::ClosestPointOnSegment(Vector2 p, Vector2 s0, Vector2 s1)
{
    const Vector2 s = s1 - s0;
    const float lengthSquared = s.get_sqrMagnitude();
    // The limit applies to the squared length, and it keeps the division below away from zero.
    if (lengthSquared < kEpsilon)
        return 0.0f;
    // For p (5, 1) on the segment (0, 0) to (4, 0) this is 20 / 16 = 1.25, clamped to 1.
    return Mathf::Clamp01(Vector2::Dot(p - s0, s) / lengthSquared);
}

Vector3 VectorHelpers::AbsComponents(Vector3 v)
{
    return Vector3{std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

Vector2 VectorHelpers::GetPitchYawToTarget(Quaternion orientation, Vector3 direction, Vector3 worldUp)
{
    if (AlmostZero(direction))
        return Vector2{0.0f, 0.0f};
    // Everything below is measured in the camera's local frame, where its forward is simply
    // kForward; rotating all the vectors together leaves the angles unchanged.
    const Quaternion toLocal = RazezAraruz::math::Inverse(orientation);
    const Vector3 up = toLocal * worldUp;
    const Vector3 dir = toLocal * direction;
    float yaw = 0.0f;
    const Vector3 h = ProjectOntoPlane(dir, up);
    // A direction along up has no heading, so yaw stays 0 and the pitch carries the whole turn.
    if (!AlmostZero(h))
    {
        Vector3 f = ProjectOntoPlane(kForward, up);
        if (AlmostZero(f))
        {
            // The projected forward is zero here, so its direction along up is read from the
            // forward itself.
            if (Vector3::Dot(kForward, up) > 0.0f)
                f = ProjectOntoPlane(Vector3{0.0f, -1.0f, 0.0f}, up);
            else
                f = ProjectOntoPlane(Vector3{0.0f, 1.0f, 0.0f}, up);
        }
        yaw = SignedAngle(f, h, up);
    }
    const Quaternion q = RazezAraruz::math::AngleAxis(yaw, up);
    // Pitch is measured after the yaw, from the yawed forward about the yawed right axis, so that
    // ApplyPitchYaw with both angles looks along the direction again.
    const float pitch = SignedAngle(q * kForward, dir, q * kRight);
    return Vector2{pitch, yaw};
}

float VectorHelpers::ScalarBezierTangent(float t, float p0, float p1, float p2, float p3)
{
    t = Mathf::Clamp01(t);
    // The derivative is expanded in powers of t. It reduces to 3 (p1 - p0) at t = 0 and to 3 (p3 -
    // p2) at t = 1.
    return t * t * (-3.0f * p0 + 9.0f * p1 - 9.0f * p2 + 3.0f * p3) +
           t * (6.0f * p0 - 12.0f * p1 + 6.0f * p2) + 3.0f * p1 - 3.0f * p0;
}

Rect VectorHelpers::InflateRect(Rect rect, Vector2 delta)
{
    Rect result{};
    // The size grows by twice delta because the minimum corner has already moved out by one delta.
    // A negative delta shrinks the rectangle, with no stop at zero size.
    result.Construct(rect.get_xMin() - delta.x, rect.get_yMin() - delta.y, rect.get_width() + 2.0f * delta.x,
                     rect.get_height() + 2.0f * delta.y);
    return result;
}

#define SCRIPTING_MEMBERS_DEFINE VectorHelpers
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.members.inc"
} // namespace Vevazuraduz

SCRIPTING_IMAGE(Vevazuraduz::kVevazuraduzFileName)

SCRIPTING_CLASS(Vevazuraduz::VectorHelpers, Vevazuraduz::kVevazuraduzNamespace, "VectorHelpers",
                Vevazuraduz::kVevazuraduzFileName)
{
    // Abstract together with sealed is how .NET marks a static class: it can be neither
    // instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.members.inc"
}
