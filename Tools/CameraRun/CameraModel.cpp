// The camera-state blend model (see CameraModel.h).

#include "Tools/CameraRun/CameraModel.h"

#include <algorithm>
#include <cmath>

namespace cameramodel
{
namespace
{
// Blends two camera states and models three stateful camera stages in double precision. Lerp
// settles the lens, up vector and flags first, then the position, then the look-at point and
// lastly the orientation, since each step reads the ones before it. The stages keep their history
// in their own public fields: a Step with a negative deltaTime starts that history afresh, and
// later steps damp from it. Angles pass between functions in degrees, and a pitch/yaw pair is a
// dvec2 with the pitch in x.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = 180.0 / kPi;

// fmod leaves a value strictly between -360 and 360, so one correction is enough: 350 becomes -10
// and -270 becomes 90. Both 180 and -180 stay as they are.
double Wrap180(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    if (d > 180.0)
        d -= 360.0;
    else if (d < -180.0)
        d += 360.0;
    return d;
}

bool AlmostZero(glm::dvec3 v)
{
    // Compares the squared length, so the limit is a length of about 1e-4.
    return glm::dot(v, v) < 9.999999e-9;
}

// The part of v perpendicular to n. This holds only for an n of unit length.
glm::dvec3 Project(glm::dvec3 v, glm::dvec3 n)
{
    return v - glm::dot(v, n) * n;
}

double UnsignedAngle(glm::dvec3 a, glm::dvec3 b)
{
    const double la = glm::length(a), lb = glm::length(b);
    if (la < 1e-5 || lb < 1e-5)
        return 0.0;
    a /= la;
    b /= lb;
    // For unit vectors the two lengths are twice the sine and twice the cosine of half the angle,
    // which stays accurate near 0 and 180 degrees, where an arc cosine loses digits. Perpendicular
    // vectors give equal lengths, so 45 degrees, doubled to 90.
    return 2.0 * std::atan2(glm::length(a - b), glm::length(a + b)) * kDeg;
}

// Positive when the turn is counted about normal by the cross product: from +z to +x about +y is
// +90.
double SignedAngle(glm::dvec3 from, glm::dvec3 to, glm::dvec3 normal)
{
    const double angle = UnsignedAngle(from, to);
    return glm::dot(normal, glm::cross(from, to)) < 0 ? -angle : angle;
}

// Euler angles (degrees) of a rotation built as Ry * Rx * Rz.
glm::dvec3 ToEuler(const glm::dquat& q)
{
    const glm::dmat3 m = glm::mat3_cast(q);
    // glm matrices are column-major: m[column][row].
    const double m12 = m[2][1], m02 = m[2][0], m22 = m[2][2], m10 = m[0][1], m11 = m[1][1];
    // In this product m12 is minus the sine of x. The clamp stops rounding from taking it past 1,
    // where asin would return NaN.
    const double x = std::asin(std::clamp(-m12, -1.0, 1.0));
    const double y = std::atan2(m02, m22);
    const double z = std::atan2(m10, m11);
    return glm::dvec3(x, y, z) * kDeg;
}

// The inverse of ToEuler: the factors must keep this order, or angles taken apart there would not
// go back to the same rotation.
glm::dquat FromEuler(glm::dvec3 e)
{
    return AngleAxis(e.y, {0, 1, 0}) * AngleAxis(e.x, {1, 0, 0}) * AngleAxis(e.z, {0, 0, 1});
}

// Blends pitch, yaw and roll separately in a frame that has a's heading and the given up, so the
// horizon does not tilt on the way as it can in a plain slerp. From heading 170 to -170 the
// relative yaws are 0 and 20, so halfway is 180. A view along up has no heading and falls back to
// Slerp.
glm::dquat UpRespectingSlerp(glm::dquat a, glm::dquat b, double t, glm::dvec3 up)
{
    const glm::dvec3 fa = Project(a * glm::dvec3(0, 0, 1), up);
    const glm::dvec3 fb = Project(b * glm::dvec3(0, 0, 1), up);
    if (AlmostZero(fa) || AlmostZero(fb))
        return Slerp(a, b, t);
    const glm::dquat base = LookRotation(fa, up);
    const glm::dvec3 ea = ToEuler(glm::inverse(base) * a);
    const glm::dvec3 eb = ToEuler(glm::inverse(base) * b);
    t = std::clamp(t, 0.0, 1.0);
    const glm::dvec3 e(ea.x + t * Wrap180(eb.x - ea.x), ea.y + t * Wrap180(eb.y - ea.y),
                       ea.z + t * Wrap180(eb.z - ea.z));
    return base * FromEuler(e);
}

// The turn that brings the view axis onto direction: yaw about worldUp, then pitch about the yawed
// right axis. Positive pitch is downwards: with no rotation and +y up, (1, 0, 1) gives pitch 0 and
// yaw 45, and (0, -1, 1) gives pitch 45 and yaw 0. A target straight above or below leaves the yaw
// at 0.
glm::dvec2 PitchYawToTarget(glm::dquat orientation, glm::dvec3 direction, glm::dvec3 worldUp)
{
    if (AlmostZero(direction))
        return {0, 0};
    const glm::dquat toLocal = glm::inverse(orientation);
    const glm::dvec3 up = toLocal * worldUp;
    const glm::dvec3 dir = toLocal * direction;
    double yaw = 0;
    const glm::dvec3 h = Project(dir, up);
    if (!AlmostZero(h))
    {
        glm::dvec3 f = Project({0, 0, 1}, up);
        // Looking straight along up, the forward axis has no horizontal part; the camera's own
        // down axis (looking up) or up axis (looking down) then shows its heading.
        if (AlmostZero(f))
            f = glm::dot(glm::dvec3(0, 0, 1), up) > 0 ? Project({0, -1, 0}, up) : Project({0, 1, 0}, up);
        yaw = SignedAngle(f, h, up);
    }
    const glm::dquat q = AngleAxis(yaw, up);
    return {SignedAngle(q * glm::dvec3(0, 0, 1), dir, q * glm::dvec3(1, 0, 0)), yaw};
}

glm::dquat ApplyPitchYaw(glm::dquat orientation, glm::dvec2 pitchYaw, glm::dvec3 up)
{
    // Yaw multiplies from the left, so it turns about up in the outer space; pitch multiplies from
    // the right, so it turns about the camera's own right axis.
    return AngleAxis(pitchYaw.y, up) * orientation * AngleAxis(pitchYaw.x, {1, 0, 0});
}

// Compares as floats with a tolerance of a millionth of the larger magnitude, about 4e-5 at 40.
// The tiny floor lets two zeros count as equal.
bool Approximately(double a, double b)
{
    const float fa = static_cast<float>(a), fb = static_cast<float>(b);
    return std::fabs(fb - fa) <
           std::max(1e-6f * std::max(std::fabs(fa), std::fabs(fb)), 1.17549435e-38f * 8.0f);
}

// Blends the height visible at the look-at distance instead of the angle. From 40 degrees at
// distance 10 to 60 at 5, the heights are 7.28 and 5.77; halfway is 6.53 at 7.5, about 47 degrees
// rather than 50. The final clamp keeps the result between the two angles, also when the distance
// is too small to divide by.
double BlendFov(double fovA, double fovB, double distA, double distB, double t)
{
    const double hA = 2 * distA * std::tan(fovA / kDeg * 0.5);
    const double hB = 2 * distB * std::tan(fovB / kDeg * 0.5);
    const double h = hA + (hB - hA) * t;
    const double d = distA + (distB - distA) * t;
    double fov = 179;
    if (d > 0.0001)
        fov = 2 * std::atan(h / (2 * d)) * kDeg;
    return std::clamp(fov, std::min(fovA, fovB), std::max(fovA, fovB));
}

// ia and ib say that a side is to be ignored: with neither, the blended candidate counts; with
// one, the other side's value; with both, current.
template <class T>
T ByRule(bool ia, bool ib, T a, T b, T current, T candidate)
{
    if (!ia && !ib)
        return candidate;
    if (ia && ib)
        return current;
    return ia ? b : a;
}

glm::dvec3 BlendPosition(int flags, glm::dvec3 up, glm::dvec3 pa, bool hasA, glm::dvec3 pivotA, glm::dvec3 pb,
                         bool hasB, glm::dvec3 pivotB, double t)
{
    if (hasA && hasB)
    {
        // Swings just the part of the offsets perpendicular to up. Both ends then share that part
        // while keeping their own pivot and height, which the straight blend at the end mixes.
        // This case wins when both shape flags are set.
        if (flags & kCylindricalPosition)
        {
            const glm::dvec3 offA = Project(pa - pivotA, up), offB = Project(pb - pivotB, up);
            const glm::dvec3 off = SlerpVector(offA, offB, t);
            pa = pa - offA + off;
            pb = pb - offB + off;
        }
        else if (flags & kSphericalPosition)
        {
            // With a shared pivot at the origin, (10, 0, 0) and (0, 0, 10) meet halfway at (7.07,
            // 0, 7.07), still 10 away, where a straight blend would cut in to (5, 0, 5).
            const glm::dvec3 off = SlerpVector(pa - pivotA, pb - pivotB, t);
            pa = pivotA + off;
            pb = pivotB + off;
        }
    }
    return pa + (pb - pa) * t;
}
} // namespace

glm::dquat LookRotation(glm::dvec3 forward, glm::dvec3 up)
{
    const glm::dvec3 z = glm::normalize(forward);
    glm::dvec3 x = glm::cross(up, z);
    if (glm::dot(x, x) < 1e-20)
        x = glm::cross(glm::dvec3(0, 1, 0), z);
    x = glm::normalize(x);
    // Rebuilding y keeps forward exact and the axes perpendicular; up is followed only as far as
    // forward allows.
    const glm::dvec3 y = glm::cross(z, x);
    return glm::quat_cast(glm::dmat3(x, y, z));
}

glm::dquat AngleAxis(double degrees, glm::dvec3 axis)
{
    return glm::angleAxis(degrees / kDeg, glm::normalize(axis));
}

glm::dvec3 SlerpVector(glm::dvec3 a, glm::dvec3 b, double t)
{
    // The engine's vector slerp: linear below 0.00001 of length or for directions closer than a dot
    // of 0.99999; nearly opposite directions turn about the direction's fixed perpendicular.
    const double la = glm::length(a), lb = glm::length(b);
    const glm::dvec3 linear = a * (1 - t) + b * t;
    if (la < 0.00001 || lb < 0.00001)
        return linear;
    const double d = glm::dot(a, b) / (la * lb);
    if (d > 0.99999)
        return linear;
    const glm::dvec3 direction = a / la;
    // Direction and length are blended apart: lengths 2 and 4 give 3 halfway, whatever the angle
    // between them. t is not clamped here.
    const double length = (1 - t) * la + t * lb;
    glm::dvec3 axis;
    double angle;
    if (d < -0.99999)
    {
        const glm::dvec3 n = direction;
        // Opposite vectors have no usable cross product. The test picks the two components whose
        // combined length is at least about 0.707, so the axis can be normalised.
        if (std::fabs(n.z) > 0.70710677)
            axis = glm::normalize(glm::dvec3(0, -n.z, n.y));
        else
            axis = glm::normalize(glm::dvec3(-n.y, n.x, 0));
        angle = kPi * t;
    }
    else
    {
        axis = glm::normalize(glm::cross(a, b));
        angle = std::acos(std::clamp(d, -1.0, 1.0)) * t;
    }
    return (glm::angleAxis(angle, axis) * direction) * length;
}

glm::dquat Slerp(glm::dquat a, glm::dquat b, double t)
{
    if (glm::dot(a, b) < 0)
        b = -b;
    return glm::slerp(a, b, std::clamp(t, 0.0, 1.0));
}

double AngleBetween(const glm::dquat& a, const glm::dquat& b)
{
    // The dot product is the cosine of half the angle, hence the doubling below; the minimum keeps
    // rounding from giving acos a value above 1.
    const double d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0);
    return 2.0 * std::acos(d) * kDeg;
}

State Lerp(const State& a, const State& b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    State r;
    r.lens.fov = a.lens.fov + (b.lens.fov - a.lens.fov) * t;
    r.lens.orthoSize = a.lens.orthoSize + (b.lens.orthoSize - a.lens.orthoSize) * t;
    r.lens.nearPlane = a.lens.nearPlane + (b.lens.nearPlane - a.lens.nearPlane) * t;
    r.lens.farPlane = a.lens.farPlane + (b.lens.farPlane - a.lens.farPlane) * t;
    r.lens.roll = a.lens.roll + (b.lens.roll - a.lens.roll) * t;
    r.lens.orthographic = a.lens.orthographic && b.lens.orthographic;
    r.lens.physical = a.lens.physical || b.lens.physical;
    r.lens.sensor = a.lens.sensor + (b.lens.sensor - a.lens.sensor) * t;
    r.lens.shift = a.lens.shift + (b.lens.shift - a.lens.shift) * t;
    r.up = SlerpVector(a.up, b.up, t);
    r.score = a.score + (b.score - a.score) * t;
    const bool ap = a.flags & kIgnorePosition, bp = b.flags & kIgnorePosition;
    const bool ar = a.flags & kIgnoreOrientation, br = b.flags & kIgnoreOrientation;
    // An ignore flag survives only when both sides have it, but a path shape set on either side
    // applies. The aim flags are not carried over, so the tests below read them from a and b.
    r.flags = ((ap && bp) ? kIgnorePosition : 0) | ((ar && br) ? kIgnoreOrientation : 0) |
              ((a.flags | b.flags) & (kSphericalPosition | kCylindricalPosition));
    r.positionAdjustment = ByRule(ap, bp, a.positionAdjustment, b.positionAdjustment, glm::dvec3(0),
                                  a.positionAdjustment + (b.positionAdjustment - a.positionAdjustment) * t);
    // When both sides ignore orientation the result is the all-zero quaternion, which is not a
    // rotation and must not be used as one.
    r.orientationAdjustment =
        ByRule(ar, br, a.orientationAdjustment, b.orientationAdjustment, glm::dquat(0, 0, 0, 0),
               Slerp(a.orientationAdjustment, b.orientationAdjustment, t));
    double tl = t;
    if (a.hasLookAt && b.hasLookAt)
    {
        if (!r.lens.orthographic && !Approximately(a.lens.fov, b.lens.fov))
        {
            const double distA =
                std::max(glm::length(a.lookAt - (a.position + a.positionAdjustment)), a.lens.nearPlane);
            const double distB =
                std::max(glm::length(b.lookAt - (b.position + b.positionAdjustment)), b.lens.nearPlane);
            r.lens.fov = BlendFov(a.lens.fov, b.lens.fov, distA, distB, t);
            // How far the field of view has really moved, used as the pace of the look-at point
            // and the aim offsets: 47 between 40 and 60 gives 0.35 even at t 0.5. The
            // Approximately test above keeps the divisor from being zero.
            tl = std::fabs((r.lens.fov - a.lens.fov) / (b.lens.fov - a.lens.fov));
        }
        r.hasLookAt = true;
        r.lookAt = a.lookAt + (b.lookAt - a.lookAt) * tl;
    }
    r.position = ByRule(ap, bp, a.position, b.position, glm::dvec3(0),
                        BlendPosition(r.flags, r.up, a.position, a.hasLookAt, a.lookAt, b.position,
                                      b.hasLookAt, b.lookAt, t));
    // Swings the look-at point around the blended camera position, so that position must be
    // settled first.
    if (r.hasLookAt && ((a.flags | b.flags) & kScreenSpaceAim))
        r.lookAt = r.position + SlerpVector(a.lookAt - r.position, b.lookAt - r.position, tl);
    if (ar || br)
    {
        r.orientation =
            ByRule(ar, br, a.orientation, b.orientation, glm::dquat(0, 0, 0, 0), glm::dquat(0, 0, 0, 0));
        return r;
    }
    // A zero dir stands for nothing to aim at: no shared look-at point, or two orientations that
    // are already the same.
    glm::dvec3 dir(0);
    if (r.hasLookAt && AngleBetween(a.orientation, b.orientation) > 0.0001)
        dir = r.lookAt - (r.position + r.positionAdjustment);
    if (AlmostZero(dir) || ((a.flags | b.flags) & kIgnoreLookAt))
    {
        r.orientation = UpRespectingSlerp(a.orientation, b.orientation, t, r.up);
        return r;
    }
    dir = glm::normalize(dir);
    // Looking nearly straight along up gives LookRotation no heading to build on, so the
    // orientations are blended directly.
    if (AlmostZero(dir - r.up) || AlmostZero(dir + r.up))
    {
        r.orientation = UpRespectingSlerp(a.orientation, b.orientation, t, r.up);
        return r;
    }
    const glm::dquat q = LookRotation(dir, r.up);
    const glm::dvec2 offA =
        -PitchYawToTarget(a.orientation, a.lookAt - (a.position + a.positionAdjustment), a.up);
    const glm::dvec2 offB =
        -PitchYawToTarget(b.orientation, b.lookAt - (b.position + b.positionAdjustment), b.up);
    // q looks straight at the blended point; the offsets then put the target back off centre. If a
    // sees it 10 degrees to the right and b in the centre, halfway in tl the camera points 5
    // degrees to its left.
    r.orientation = ApplyPitchYaw(q, offA + (offB - offA) * tl, r.up);
    return r;
}

double StandardCurve(int style, double t)
{
    // Two keys (0, 0) and (1, 1): the start key's out-tangent m0, the end key's in-tangent m1.
    double m0 = 1, m1 = 1;
    switch (style)
    {
        case 1:
        case 7:
            m0 = 0;
            m1 = 0;
            break;
        case 2:
            m1 = 0;
            break;
        case 3:
            m0 = 0;
            break;
        case 4:
            m0 = 0;
            m1 = 1.5708;
            break;
        case 5:
            m0 = 1.5708;
            m1 = 0;
            break;
        default:
            break;
    }
    const double t2 = t * t, t3 = t2 * t;
    // The cubic Hermite curve through both keys. Tangents 1 and 1 reduce it to t itself; two flat
    // ends turn 0.25 into 0.156, and style 2 turns 0.5 into 0.625.
    return (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) + (t3 - t2) * m1;
}

double Damp(double initial, double dampTime, double deltaTime)
{
    // Tested before the paused frame, so an undamped correction is applied in full even when
    // deltaTime is zero.
    if (dampTime < 1e-4 || std::fabs(initial) < 1e-4)
        return initial;
    if (deltaTime < 1e-4)
        return 0.0;
    // The remainder shrinks by a constant factor per unit of time, so two half steps leave as much
    // as one whole step. With a damping time of 1, a 1/60 s frame applies about 7.4 %.
    return initial * (1.0 - std::exp(-std::log(100.0) * deltaTime / dampTime));
}

double CosineChannel(double frequency, double amplitude, double offset, double time)
{
    const double pi = static_cast<double>(3.1415927f);
    // offset counts in whole cycles, so 0.5 starts the wave at its lowest value, minus half the
    // amplitude.
    return std::cos(2.0 * (offset + frequency * time) * pi) * amplitude * 0.5;
}

glm::dvec3 FollowBody::Step(glm::dvec3 target, glm::dquat rotation, glm::dvec3 up, double deltaTime)
{
    glm::dquat goal{1, 0, 0, 0};
    if (space == 1)
    {
        // The target's rotation turned the shortest way so that its up is the world's.
        const glm::dvec3 from = glm::normalize(rotation * glm::dvec3(0, 1, 0));
        const glm::dvec3 axis = glm::cross(from, up);
        const double angle = UnsignedAngle(from, up);
        // When the two ups already agree the axis vanishes and could not be normalised, so the
        // rotation is taken as it is.
        goal = glm::length(axis) < 1e-12 ? rotation : AngleAxis(angle, axis) * rotation;
    }
    else if (space == 3)
        goal = rotation;
    glm::dquat frame = goal;
    if (deltaTime < 0)
    {
        previousTarget = target;
    }
    else
    {
        // The change is measured in the previous frame's own axes, so the damped part must be
        // multiplied on from the right.
        const glm::dvec3 change = ToEuler(glm::inverse(previousFrame) * goal);
        frame = previousFrame * FromEuler(glm::dvec3(Damp(change.x, angleDamping.x, deltaTime),
                                                     Damp(change.y, angleDamping.y, deltaTime),
                                                     Damp(change.z, angleDamping.z, deltaTime)));
        glm::dvec3 move = target - previousTarget;
        // Damping axes with z along the offset: damping.z governs lag along the line between
        // target and camera, x and y the lag across it.
        const glm::dquat axes = LookRotation(glm::normalize(frame * offset), up);
        glm::dvec3 local = glm::inverse(axes) * move;
        local = glm::dvec3(Damp(local.x, damping.x, deltaTime), Damp(local.y, damping.y, deltaTime),
                           Damp(local.z, damping.z, deltaTime));
        previousTarget += axes * local;
    }
    previousFrame = frame;
    // previousTarget is the trailing, damped target and not the real one, so the camera keeps its
    // full offset from the point it follows.
    return previousTarget + frame * offset;
}

double ScreenFractionAngle(double fraction, double fov)
{
    // Linear on the image plane, not in angle: fraction 0.75 of a 60 degree field is 16.1 degrees,
    // not 15.
    return std::atan((2.0 * fraction - 1.0) * std::tan(fov / 2.0 / kDeg)) * kDeg;
}

namespace
{

struct AngularRect
{
    double pitchLow, pitchHigh, yawLow, yawHigh; // degrees from the view axis
};

// Screen y and positive pitch both run downwards, so the top edge of the zone gives pitchLow.
AngularRect ZoneAngles(double centreX, double centreY, double width, double height, double fovV, double fovH)
{
    return {
        ScreenFractionAngle(centreY - height / 2.0, fovV), ScreenFractionAngle(centreY + height / 2.0, fovV),
        ScreenFractionAngle(centreX - width / 2.0, fovH), ScreenFractionAngle(centreX + width / 2.0, fovH)};
}

// The part of an angle beyond [low, high].
double Beyond(double angle, double low, double high)
{
    return angle < low ? angle - low : angle > high ? angle - high : 0.0;
}
} // namespace

glm::dquat ComposerAim::Step(glm::dvec3 position, glm::dvec3 up, glm::dvec3 target, glm::dquat rig,
                             double fovV, double aspect, double deltaTime)
{
    // A target at the camera gives no direction to aim along; the stored history is left
    // untouched.
    if (glm::length(target - position) < 1e-4)
        return deltaTime >= 0 ? previousOrientation : rig;
    const double fovH = 2.0 * std::atan(std::tan(fovV / 2.0 / kDeg) * aspect) * kDeg;
    const AngularRect dead = ZoneAngles(screenX, screenY, deadWidth, deadHeight, fovV, fovH);
    // Turns the rig so the target lies within the angles (damped unless deltaTime < 0), never
    // within a degree of looking straight along up or down.
    const auto clamp = [&](AngularRect zone, double dt)
    {
        const glm::dvec3 dir = target - position;
        const glm::dvec2 rot = PitchYawToTarget(rig, dir, up);
        const double fromUp = UnsignedAngle(dir, up);
        const double margin = 1.0 + fovV / 2.0;
        if (fromUp < margin)
        {
            // Limits how far below the centre the target may sit. With a field of 40 and the
            // target 15 degrees from up, the limit is 14, so the camera stays 1 degree short of
            // straight up. The branch below mirrors this for straight down.
            const double limit = fovV / 2.0 - (margin - fromUp);
            if (zone.pitchHigh > limit)
            {
                zone.pitchLow = std::min(zone.pitchLow, limit);
                zone.pitchHigh = std::min(zone.pitchHigh, limit);
            }
        }
        else if (fromUp > 180.0 - margin)
        {
            const double limit = fromUp - (180.0 - margin) - fovV / 2.0;
            if (limit > zone.pitchLow)
            {
                zone.pitchLow = std::max(zone.pitchLow, limit);
                zone.pitchHigh = std::max(zone.pitchHigh, limit);
            }
        }
        double pitch = Beyond(rot.x, zone.pitchLow, zone.pitchHigh);
        double yaw = Beyond(rot.y, zone.yawLow, zone.yawHigh);
        if (dt >= 0)
        {
            pitch = Damp(pitch, verticalDamping, dt);
            yaw = Damp(yaw, horizontalDamping, dt);
        }
        // rig is captured by reference, so a second call carries on from the first one's result.
        rig = ApplyPitchYaw(rig, {pitch, yaw}, up);
    };
    if (deltaTime < 0)
    {
        const double pitch = (dead.pitchLow + dead.pitchHigh) / 2.0, yaw = (dead.yawLow + dead.yawHigh) / 2.0;
        clamp({pitch, pitch, yaw, yaw}, -1.0);
    }
    else
    {
        const glm::dvec3 dir = previousTarget - previousPosition;
        if (AlmostZero(dir))
            rig = LookRotation(previousOrientation * glm::dvec3(0, 0, 1), up);
        else
            rig = ApplyPitchYaw(LookRotation(dir, up), -previousOffset, up);
        const double softX = screenX + biasX * (softWidth - deadWidth);
        const double softY = screenY + biasY * (softHeight - deadHeight);
        // The soft zone is enforced first and undamped; the damped pull to the dead zone then
        // starts from a view that already holds the target inside it.
        clamp(ZoneAngles(softX, softY, softWidth, softHeight, fovV, fovH), -1.0);
        clamp(dead, deltaTime);
    }
    previousPosition = position;
    previousTarget = target;
    previousOrientation = glm::normalize(rig);
    previousOffset = PitchYawToTarget(previousOrientation, target - position, up);
    return previousOrientation;
}

namespace
{
struct PlaneRect
{
    double xLow, xHigh, yLow, yHigh; // camera-plane units
};
} // namespace

glm::dvec3 FramingFollow::Step(glm::dvec3 target, glm::dquat orientation, double fovV, double aspect,
                               bool orthographic, double orthoSize, double deltaTime)
{
    if (deltaTime < 0)
        previousPosition = target - orientation * glm::dvec3(0, 0, 1) * cameraDistance;
    // Everything below is in the camera's axes: x right, y up, z along the view.
    const glm::dquat toCamera = glm::inverse(orientation);
    const glm::dvec3 camera = toCamera * previousPosition;
    const glm::dvec3 seen = toCamera * target - camera;
    // The depth band: distance 10 with a dead depth of 4 gives 8 to 12, so a target seen at 15
    // moves the camera 3 forward. The floors keep the band in front of the camera and its ends in
    // order.
    const double nearest = std::max(0.01, cameraDistance - deadDepth / 2.0);
    const double farthest = std::max(nearest, cameraDistance + deadDepth / 2.0);
    glm::dvec3 move(0, 0, Beyond(seen.z, nearest, farthest));
    // The half-extents of the view at the target's corrected depth.
    const double halfHeight = orthographic ? orthoSize : std::tan(fovV / 2.0 / kDeg) * (seen.z - move.z);
    const double halfWidth = halfHeight * aspect;
    // A screen rectangle (fractions, y downwards) centred on (x, y) as ranges of the camera plane.
    const auto plane = [&](double x, double y, double width, double height)
    {
        return PlaneRect{2 * halfWidth * (x - width / 2.0 - 0.5), 2 * halfWidth * (x + width / 2.0 - 0.5),
                         2 * halfHeight * (0.5 - y - height / 2.0),
                         2 * halfHeight * (0.5 - y + height / 2.0)};
    };
    // The smallest move of the camera in its plane that brings the target into a rectangle.
    const auto into = [&](const PlaneRect& r)
    { return glm::dvec3(Beyond(seen.x, r.xLow, r.xHigh), Beyond(seen.y, r.yLow, r.yHigh), 0.0); };
    if (deltaTime < 0)
        move += into(plane(screenX, screenY, 0, 0));
    else
    {
        move += into(plane(screenX, screenY, deadWidth, deadHeight));
        glm::dvec3 atOnce(0, 0, 0);
        if (!unlimitedSoftZone)
        {
            const glm::dvec3 hard =
                into(plane(screenX + biasX * (softWidth - deadWidth),
                           screenY + biasY * (softHeight - deadHeight), softWidth, softHeight));
            // The share of the whole move, depth included, that cannot wait: a dead-zone move of 4
            // with a soft-zone move of 1 gives about 0.25, so 1 happens at once and 3 is damped.
            double share = std::max(hard.x / (move.x + 1e-4), hard.y / (move.y + 1e-4));
            if (!std::isfinite(share))
                share = 1.0;
            atOnce = move * share;
        }
        const glm::dvec3 rest = move - atOnce;
        move = atOnce + glm::dvec3(Damp(rest.x, damping.x, deltaTime), Damp(rest.y, damping.y, deltaTime),
                                   Damp(rest.z, damping.z, deltaTime));
    }
    // Back from camera axes to world axes; the stored position is where the next step starts.
    previousPosition = orientation * (camera + move);
    return previousPosition;
}
} // namespace cameramodel
