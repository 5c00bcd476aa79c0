#pragma once
// The 2D solver's plain math records (32-bit floats, no virtual operations) and the few operations
// the shapes, collision routines, distance queries and bounds tree share. Everything here is a value
// type: no allocation, no state, callable from any thread.
//
// Normalising follows one rule across the solver: a vector is scaled to unit length only when its
// length is at least kSolverEpsilon; a shorter vector is left as it is (its length is still returned).
//
// The solver in this folder (Modules/Physics2D/Solver) is this project's own code. No other physics
// project's source or header implementation was read to write it; Debian's Box2D package is linked
// only by tests and benchmarks, as an oracle and a peer, from translation units that include
// nothing of ours.

#include <cmath>
#include <cstdint>

namespace Solver2D
{

inline constexpr float kSolverEpsilon = 1.1920929e-07f;        // 2^-23
inline constexpr float kSolverEpsilonSquared = 1.4210855e-14f; // 2^-46
inline constexpr float kSolverMaxFloat = 3.4028235e38f;
inline constexpr float kSolverPi = 3.1415927f;

struct b2Vector2
{
    float x = 0.0f;
    float y = 0.0f;

    b2Vector2 operator-() const { return {-x, -y}; }
    b2Vector2& operator+=(const b2Vector2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    b2Vector2& operator-=(const b2Vector2& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    b2Vector2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    bool operator==(const b2Vector2&) const = default;
};

inline b2Vector2 operator+(const b2Vector2& a, const b2Vector2& b)
{
    return {a.x + b.x, a.y + b.y};
}
inline b2Vector2 operator-(const b2Vector2& a, const b2Vector2& b)
{
    return {a.x - b.x, a.y - b.y};
}
inline b2Vector2 operator*(float s, const b2Vector2& v)
{
    return {s * v.x, s * v.y};
}
inline float Dot(const b2Vector2& a, const b2Vector2& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float Cross(const b2Vector2& a, const b2Vector2& b)
{
    return a.x * b.y - a.y * b.x;
}
inline float LengthSquared(const b2Vector2& v)
{
    return v.x * v.x + v.y * v.y;
}
inline float Length(const b2Vector2& v)
{
    return std::sqrt(LengthSquared(v));
}
inline float DistanceSquared(const b2Vector2& a, const b2Vector2& b)
{
    return LengthSquared(b - a);
}
// std::fmin and std::fmax written out so that they inline (the library calls cost a bounds update
// more than its arithmetic): the same result for every pair, a NaN giving way to a number and an
// equal pair (+0 and -0 included) giving the first.
inline float MinOf(float a, float b)
{
    return a <= b ? a : (a > b ? b : (std::isnan(b) ? a : b));
}
inline float MaxOf(float a, float b)
{
    return a >= b ? a : (a < b ? b : (std::isnan(b) ? a : b));
}
inline b2Vector2 Min(const b2Vector2& a, const b2Vector2& b)
{
    return {MinOf(a.x, b.x), MinOf(a.y, b.y)};
}
inline b2Vector2 Max(const b2Vector2& a, const b2Vector2& b)
{
    return {MaxOf(a.x, b.x), MaxOf(a.y, b.y)};
}
inline b2Vector2 Abs(const b2Vector2& v)
{
    return {std::fabs(v.x), std::fabs(v.y)};
}
// Scales v to unit length when its length is at least kSolverEpsilon; returns the length.
inline float Normalize(b2Vector2& v)
{
    float length = Length(v);
    if (length < kSolverEpsilon)
        return length;
    float inverse = 1.0f / length;
    v.x *= inverse;
    v.y *= inverse;
    return length;
}
inline b2Vector2 Normalized(b2Vector2 v)
{
    Normalize(v);
    return v;
}
inline bool IsFinite(const b2Vector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

struct b2Vector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline float Dot(const b2Vector3& a, const b2Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline b2Vector3 Cross(const b2Vector3& a, const b2Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct b2Matrix22
{
    b2Vector2 ex;
    b2Vector2 ey;
};

struct b2Matrix33
{
    b2Vector3 ex;
    b2Vector3 ey;
    b2Vector3 ez;

    // The full 3 x 3 solve; a singular matrix yields the zero vector.
    b2Vector3 SolveFull(const b2Vector3& b) const;
    // The upper-left 2 x 2 solve; a singular block yields the zero vector.
    b2Vector2 SolvePlanar(const b2Vector2& b) const;
    // The inverse of the upper-left 2 x 2 block in out's upper-left block, the rest zero.
    void InvertPlanar(b2Matrix33& out) const;
    // The inverse of a symmetric matrix (zero when singular).
    void InvertSymmetric(b2Matrix33& out) const;
};

struct b2Rotation
{
    float sine = 0.0f;
    float cosine = 1.0f;

    // One combined sine-and-cosine evaluation (the C library's sincosf).
    static b2Rotation FromAngle(float angle)
    {
        b2Rotation q;
        ::sincosf(angle, &q.sine, &q.cosine);
        return q;
    }
};

inline b2Vector2 Rotate(const b2Rotation& q, const b2Vector2& v)
{
    return {q.cosine * v.x - q.sine * v.y, q.sine * v.x + q.cosine * v.y};
}
inline b2Vector2 InverseRotate(const b2Rotation& q, const b2Vector2& v)
{
    return {q.cosine * v.x + q.sine * v.y, -q.sine * v.x + q.cosine * v.y};
}
// Rotation of B seen from A: the transposed rotation of A times B.
inline b2Rotation InverseRotate(const b2Rotation& a, const b2Rotation& b)
{
    return {a.cosine * b.sine - a.sine * b.cosine, a.cosine * b.cosine + a.sine * b.sine};
}

// Placement of a body or shape: 4 floats, x, y, sine, cosine.
struct b2Pose
{
    b2Vector2 position;
    b2Rotation rotation;
};

// Rotate, then translate.
inline b2Vector2 Apply(const b2Pose& pose, const b2Vector2& v)
{
    return Rotate(pose.rotation, v) + pose.position;
}
// Subtract the position, then rotate by the transposed rotation.
inline b2Vector2 InverseApply(const b2Pose& pose, const b2Vector2& v)
{
    return InverseRotate(pose.rotation, v - pose.position);
}
// Pose of B seen from A.
inline b2Pose RelativePose(const b2Pose& a, const b2Pose& b)
{
    return {InverseRotate(a.rotation, b.position - a.position), InverseRotate(a.rotation, b.rotation)};
}

// Motion of a body's centre of mass over one step.
struct b2MotionSweep
{
    b2Vector2 localCenter;
    b2Vector2 startCenter;
    b2Vector2 endCenter;
    float startAngle = 0.0f;
    float endAngle = 0.0f;
    float startFraction = 0.0f;

    // The pose at fraction beta of the motion (0 start, 1 end).
    b2Pose PoseAt(float beta) const
    {
        b2Pose pose;
        pose.position = (1.0f - beta) * startCenter + beta * endCenter;
        pose.rotation = b2Rotation::FromAngle((1.0f - beta) * startAngle + beta * endAngle);
        pose.position -= Rotate(pose.rotation, localCenter);
        return pose;
    }
    // Moves the start to fraction alpha of the step.
    void AdvanceTo(float alpha);
    // Brings the start angle into [0, 2 pi), moving the end angle by the same amount.
    void WrapAngles();
};

struct b2Bounds
{
    b2Vector2 lower;
    b2Vector2 upper;
};

// Touching boxes overlap.
inline bool Overlaps(const b2Bounds& a, const b2Bounds& b)
{
    if (b.lower.x > a.upper.x || b.lower.y > a.upper.y)
        return false;
    if (a.lower.x > b.upper.x || a.lower.y > b.upper.y)
        return false;
    return true;
}
inline bool Contains(const b2Bounds& outer, const b2Bounds& inner)
{
    return outer.lower.x <= inner.lower.x && outer.lower.y <= inner.lower.y &&
           inner.upper.x <= outer.upper.x && inner.upper.y <= outer.upper.y;
}
inline b2Bounds Union(const b2Bounds& a, const b2Bounds& b)
{
    return {Min(a.lower, b.lower), Max(a.upper, b.upper)};
}
inline float Perimeter(const b2Bounds& b)
{
    return 2.0f * ((b.upper.x - b.lower.x) + (b.upper.y - b.lower.y));
}

} // namespace Solver2D
