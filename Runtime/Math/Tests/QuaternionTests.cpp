/*
 * Checks quaternion algebra, Euler conversion in six rotation orders, matrix conversion,
 * interpolation and the functions that build rotations from directions. Expected results come from
 * hand-worked cases or from a second route to the same rotation, such as turning a vector by
 * axis-angle matrices instead of a quaternion. Rotations are compared without regard to the
 * quaternion's sign where either sign is a valid answer. The order constants double as indices
 * into the per-order tables, so their values and the table rows must stay in step. Random inputs
 * come from engines with constant seeds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/LogCapture.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const int kAllOrders[] = {kOrderXYZ, kOrderXZY, kOrderYZX, kOrderYXZ, kOrderZXY, kOrderZYX};

// Scales four random components to unit length, which ExpectSameRotation relies on. The result is
// a valid rotation but not an evenly distributed one.
Quaternionf RandomRotation(std::mt19937& random)
{
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    return NormalizeSafe(Quaternionf(any(random), any(random), any(random), any(random)));
}

// The same rotation: q and -q both qualify.
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    // For unit quaternions the dot product is the cosine of half the angle between the rotations,
    // so 1 and -1 both mean no difference. Inputs of another length would break this test.
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, tolerance)
        << a.x << " " << a.y << " " << a.z << " " << a.w << " vs " << b.x << " " << b.y << " " << b.z << " "
        << b.w;
}

Vector3f RotateAbout(const Vector3f& axis, float angle, const Vector3f& v)
{
    // Goes through a matrix on purpose: ApplyInOrder then gives the Euler conversion a reference
    // that shares no quaternion product with it.
    Matrix3x3f m;
    AxisAngleToMatrix(m, axis, angle);
    return m.MultiplyVector3(v);
}

// Applies the three axis rotations of euler to v in the sequence the order names.
Vector3f ApplyInOrder(int order, const Vector3f& euler, Vector3f v)
{
    // Row n belongs to the order with value n and lists axis indices, first applied first: row 4
    // turns about z, then x, then y. The axes stay fixed while v turns, so these are rotations
    // about the original axes and not about axes carried along.
    static const int kSequence[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    const Vector3f axes[3] = {Vector3f::xAxis(), Vector3f::yAxis(), Vector3f::zAxis()};
    for (int axis : kSequence[order])
        v = RotateAbout(axes[axis], euler[axis], v);
    return v;
}

TEST(Quaternion, HamiltonProductAndRotation)
{
    const Quaternionf i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    EXPECT_EQ(i * j, k);
    // Swapping the factors flips the sign, which pins down the multiplication convention; a
    // product with reversed operands would fail here.
    EXPECT_EQ(j * i, -k);
    EXPECT_EQ(i * i, Quaternionf(0, 0, 0, -1));

    // Rotation matches the matrix of q, also for a quaternion that is not of unit length.
    const Quaternionf q(0.3f, -0.5f, 0.8f, 1.7f);
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    const Vector3f v(0.25f, -1.5f, 2.0f);
    EXPECT_TRUE(CompareApproximately(RotateVector(q, v), m.MultiplyVector3(v), 1e-5f));

    const Quaternionf quarterZ(0, 0, std::sin(kPI / 4), std::cos(kPI / 4));
    EXPECT_TRUE(CompareApproximately(RotateVector(quarterZ, Vector3f(1, 0, 0)), Vector3f(0, 1, 0), 1e-6f));
}

TEST(Quaternion, ZeroAndNonFiniteQuaternions)
{
    EXPECT_EQ(NormalizeSafe(Quaternionf(0, 0, 0, 0)), Quaternionf::identity());
    // A NaN component has to end in the identity too, so that it does not spread into later
    // rotations.
    EXPECT_EQ(NormalizeSafe(Quaternionf(kNaN, 0, 0, 1)), Quaternionf::identity());
    EXPECT_EQ(Inverse(Quaternionf(0, 0, 0, 0)), Quaternionf::identity());
    // Normalising keeps the sign: w = -2 becomes -1 and is not flipped to the equivalent +1.
    EXPECT_TRUE(CompareApproximately(NormalizeSafe(Quaternionf(0, 0, 0, -2)), Quaternionf(0, 0, 0, -1)));

    // The squared length is 0.04 + 0.16 + 0.01 + 4 = 4.21, so a bare conjugate would give w = 4.21
    // in the product. Inverse has to divide by that squared length to reach the identity.
    const Quaternionf q(0.2f, 0.4f, -0.1f, 2.0f);
    EXPECT_TRUE(CompareApproximately(q * Inverse(q), Quaternionf::identity(), 1e-6f));

    // The zero quaternion's matrix is the identity (no normalisation in the conversion).
    Matrix3x3f m;
    QuaternionToMatrix(Quaternionf(0, 0, 0, 0), m);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], i % 4 == 0 ? 1.0f : 0.0f);
}

TEST(Quaternion, FromEulerQuarterTurnAboutX)
{
    // With a single non-zero angle the sequence cannot matter, so the six orders share one
    // expected result. The components use half the angle: a 90 degree turn gives sin and cos of 45
    // degrees.
    for (int order : kAllOrders)
    {
        Quaternionf q;
        QuaternionFromEuler(q, Vector3f(kPI / 2, 0, 0), order);
        EXPECT_TRUE(CompareApproximately(q, Quaternionf(std::sin(kPI / 4), 0, 0, std::cos(kPI / 4)), 1e-6f))
            << "order " << order;
    }
}

TEST(Quaternion, FromEulerAppliesAxesInTheOrdersSequence)
{
    // Three different non-zero angles make the result depend on the sequence, so an order mapped
    // to the wrong product shows up.
    const Vector3f euler(0.4f, -0.7f, 1.1f);
    const Vector3f v(0.3f, -0.2f, 0.9f);
    for (int order : kAllOrders)
    {
        Quaternionf q;
        QuaternionFromEuler(q, euler, order);
        EXPECT_TRUE(CompareApproximately(RotateVector(q, v), ApplyInOrder(order, euler, v), 1e-5f))
            << "order " << order;
    }
}

TEST(Quaternion, EulerRoundTripInEveryOrder)
{
    std::mt19937 random(53);
    std::uniform_real_distribution<float> outer(-3.0f, 3.0f);
    // The middle angle stays inside ±π/2 (about 1.571) and the outer ones inside ±π. Beyond those
    // limits a second angle triple describes the same rotation, and comparing angles one by one
    // could fail for a correct conversion.
    std::uniform_real_distribution<float> middle(-1.5f, 1.5f);
    // The axis applied second in each order, the middle column of kSequence in ApplyInOrder. Its
    // angle is recovered by an arcsine and is therefore limited to ±π/2.
    static const int kAsinAxis[6] = {1, 2, 2, 0, 0, 1};
    for (int order : kAllOrders)
    {
        Vector3f euler(0.1f, 0.2f, 0.3f);
        for (int i = 0; i < 50; ++i)
        {
            Quaternionf q;
            QuaternionFromEuler(q, euler, order);
            Vector3f back;
            QuaternionToEuler(back, q, order);
            EXPECT_TRUE(CompareApproximately(back, euler, 2e-4f))
                << "order " << order << ": " << euler.x << " " << euler.y << " " << euler.z << " -> "
                << back.x << " " << back.y << " " << back.z;

            euler = Vector3f(outer(random), outer(random), outer(random));
            euler[kAsinAxis[order]] = middle(random);
        }
    }
}

TEST(Quaternion, EulerGimbalLockInEveryOrder)
{
    // The middle axis at ±90 degrees: the first-applied angle comes back 0 and the decomposition
    // still names the same rotation.
    static const int kAsinAxis[6] = {1, 2, 2, 0, 0, 1};
    static const int kFirstAxis[6] = {0, 0, 1, 1, 2, 2};
    for (int order : kAllOrders)
        for (float sign : {1.0f, -1.0f})
        {
            Vector3f euler(0.3f, -0.6f, 0.9f);
            euler[kAsinAxis[order]] = sign * kPI / 2;
            Quaternionf q;
            QuaternionFromEuler(q, euler, order);
            Vector3f back;
            QuaternionToEuler(back, q, order);
            // At lock the two outer angles turn about the same line and only their combination is
            // determined. The exact 0 fixes the free choice, and the rebuilt rotation is compared
            // below instead of the original angles.
            EXPECT_EQ(back[kFirstAxis[order]], 0.0f) << "order " << order;
            // The tolerance is wide because the arcsine is steep near ±1: an error of 1e-7 in the
            // sine shifts the angle by about 4.5e-4.
            EXPECT_NEAR(back[kAsinAxis[order]], sign * kPI / 2, 2e-3f) << "order " << order;
            Quaternionf again;
            QuaternionFromEuler(again, back, order);
            ExpectSameRotation(again, q, 1e-5f);
        }

    // Order 4 with x = π/2: z comes back 0 and y carries the combined rotation: after the quarter
    // turn about x, the earlier turn about z is a turn about -y, so the two combine to y - z.
    Quaternionf q;
    QuaternionFromEuler(q, Vector3f(kPI / 2, 0.2f, 0.5f), kOrderZXY);
    Vector3f back;
    QuaternionToEuler(back, q, kOrderZXY);
    EXPECT_EQ(back.z, 0.0f);
    EXPECT_NEAR(back.y, 0.2f - 0.5f, 1e-4f);
}

TEST(Quaternion, InvalidRotationOrderIsLoggedAndHarmless)
{
    LogCapture capture;
    for (int order : {-1, 6, 1000})
    {
        Quaternionf q(0.1f, 0.2f, 0.3f, 0.4f);
        QuaternionFromEuler(q, Vector3f(1, 2, 3), order);
        EXPECT_EQ(q, Quaternionf(0.1f, 0.2f, 0.3f, 0.4f)) << "left unchanged";
        // The two directions fail differently: q keeps its old value above, while the Euler output
        // is overwritten with zeros.
        Vector3f euler(5, 6, 7);
        QuaternionToEuler(euler, q, order);
        EXPECT_EQ(euler, Vector3f(0, 0, 0));
        EXPECT_EQ(QuaternionToEulerVectorized(q, order), Vector4f(0, 0, 0, 0));
    }
    // Three bad orders times three conversion calls give nine messages.
    EXPECT_EQ(capture.Count("Invalid rotation order"), 9u);
}

TEST(Quaternion, VectorizedEulerAgreesWithScalar)
{
    std::mt19937 random(59);
    static const int kAsinAxis[6] = {1, 2, 2, 0, 0, 1};
    for (int order : kAllOrders)
    {
        for (int i = 0; i < 200; ++i)
        {
            Quaternionf q = RandomRotation(random);
            // Every tenth pass replaces the random rotation with a locked one; i = 0, 20, 40 use
            // +90 degrees and i = 10, 30, 50 use -90.
            if (i % 10 == 0)
            {
                // Gimbal lock.
                Vector3f euler(0.3f, 0.8f, -1.2f);
                euler[kAsinAxis[order]] = (i % 20 == 0 ? 1.0f : -1.0f) * kPI / 2;
                QuaternionFromEuler(q, euler, order);
            }
            Vector3f scalar;
            QuaternionToEuler(scalar, q, order);
            const Vector4f lanes = QuaternionToEulerVectorized(q, order);
            Quaternionf fromScalar, fromLanes;
            QuaternionFromEuler(fromScalar, scalar, order);
            QuaternionFromEuler(fromLanes, Vector3f(lanes.x, lanes.y, lanes.z), order);
            ExpectSameRotation(fromLanes, fromScalar, 1e-5f);
            EXPECT_EQ(lanes.w, 0.0f);
            // Near lock, rounding can split the turn differently between the outer angles, so the
            // locked passes compare rotations and skip the angles.
            if (i % 10 != 0)
            {
                EXPECT_TRUE(CompareApproximately(Vector3f(lanes.x, lanes.y, lanes.z), scalar, 1e-5f))
                    << "order " << order;
            }
        }
    }
}

TEST(Quaternion, MatrixConversionRoundTripInEveryBranch)
{
    std::mt19937 random(61);
    // Half turns about each axis reach the three non-trace branches.
    Quaternionf cases[23] = {Quaternionf(1, 0, 0, 0), Quaternionf(0, 1, 0, 0), Quaternionf(0, 0, 1, 0)};
    for (int i = 3; i < 23; ++i)
        cases[i] = RandomRotation(random);
    for (const Quaternionf& q : cases)
    {
        Matrix4x4f m;
        QuaternionToMatrix(q, m);
        EXPECT_EQ(m.Get(3, 3), 1.0f);
        EXPECT_EQ(m.GetPosition(), Vector3f(0, 0, 0));
        Quaternionf back;
        MatrixToQuaternion(m, back);
        ExpectSameRotation(back, q, 1e-6f);
        EXPECT_NEAR(Magnitude(back), 1.0f, 1e-6f);
    }
}

TEST(Quaternion, Slerp)
{
    const Quaternionf a = Quaternionf::identity();
    // The z component holds the sine of half the angle, so halfway to 90 degrees appears below as
    // π/8, a turn of 45 degrees.
    const Quaternionf b(0, 0, std::sin(kPI / 4), std::cos(kPI / 4)); // 90° about z
    Quaternionf out;
    QuaternionSlerp(out, a, b, 0.5f);
    EXPECT_TRUE(CompareApproximately(out, Quaternionf(0, 0, std::sin(kPI / 8), std::cos(kPI / 8)), 1e-6f));
    QuaternionSlerp(out, a, b, 0.0f);
    EXPECT_TRUE(CompareApproximately(out, a, 1e-6f));
    QuaternionSlerp(out, a, b, 1.0f);
    EXPECT_TRUE(CompareApproximately(out, b, 1e-6f));

    // q and -q are the same rotation: the short way is no way.
    QuaternionSlerp(out, b, -b, 0.5f);
    EXPECT_TRUE(CompareApproximately(out, b, 1e-6f));

    // Close rotations interpolate linearly and come back normalised.
    const Quaternionf near(0, 0, std::sin(0.05f), std::cos(0.05f));
    QuaternionSlerp(out, a, near, 0.3f);
    EXPECT_NEAR(Magnitude(out), 1.0f, 1e-6f);
    EXPECT_NEAR(out.z, std::sin(0.015f), 1e-4f);
}

TEST(Quaternion, FromToRotation)
{
    Matrix3x3f m;
    // Opposite vectors have a zero cross product, so the axis must be picked separately. This case
    // fixes the pick as x, giving the diagonal 1, -1, -1.
    FromToRotation(m, Vector3f(0, 0, 1), Vector3f(0, 0, -1));
    const float halfTurnX[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], halfTurnX[i], 1e-6f) << i;

    std::mt19937 random(67);
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    for (int i = 0; i < 50; ++i)
    {
        const Vector3f from = Normalize(Vector3f(any(random), any(random), any(random)));
        // Every fifth pass repeats the opposite case with a random direction.
        const Vector3f to = i % 5 == 0 ? -from : Normalize(Vector3f(any(random), any(random), any(random)));
        FromToRotation(m, from, to);
        EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(from), to, 1e-5f)) << i;
        Quaternionf q;
        // The scale factors show that the quaternion version accepts vectors of any usable length,
        // while the matrix version above is given unit vectors.
        FromToQuaternion(q, from * 3.0f, to * 0.5f);
        EXPECT_TRUE(CompareApproximately(RotateVector(q, from), to, 1e-5f)) << i;
    }

    // The start value is not the identity, so the comparison proves that the fallback was written
    // to q.
    Quaternionf q(1, 2, 3, 4);
    FromToQuaternion(q, Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    EXPECT_EQ(q, Quaternionf::identity());
    q = Quaternionf(1, 2, 3, 4);
    FromToQuaternion(q, Vector3f(kNaN, 0, 1), Vector3f(1, 0, 0));
    EXPECT_EQ(q, Quaternionf::identity());
    FromToQuaternion(q, Vector3f(0, 2, 0), Vector3f(0, 5, 0));
    EXPECT_EQ(q, Quaternionf::identity());
}

TEST(Quaternion, LookRotation)
{
    Quaternionf q(0.1f, 0.2f, 0.3f, 0.4f);
    // Forward parallel to up leaves no sideways axis to build from. The call reports failure and
    // leaves q as it was, unlike the matrix version below, which writes the identity.
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 1, 0), Vector3f(0, 1, 0), q));
    EXPECT_EQ(q, Quaternionf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 0, 0), Vector3f(0, 1, 0), q));
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(kNaN, 0, 1), Vector3f(0, 1, 0), q));
    EXPECT_EQ(q, Quaternionf(0.1f, 0.2f, 0.3f, 0.4f));

    Matrix3x3f m;
    m[0] = 5.0f;
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 0), Vector3f(0, 1, 0), m));
    EXPECT_EQ(m[0], 1.0f) << "a too short forward gives the identity";

    // The forward vector has length √2 and is perpendicular to up. Local z must therefore land on
    // its normalised direction while local y stays exactly on up.
    const Vector3f forward(1, 0, 1);
    ASSERT_TRUE(LookRotationToQuaternion(forward, Vector3f(0, 1, 0), q));
    EXPECT_TRUE(CompareApproximately(RotateVector(q, Vector3f(0, 0, 1)), Normalize(forward), 1e-6f));
    EXPECT_TRUE(CompareApproximately(RotateVector(q, Vector3f(0, 1, 0)), Vector3f(0, 1, 0), 1e-6f));
}

TEST(Quaternion, AxisAngleAndOrthoNormalVector)
{
    EXPECT_TRUE(CompareApproximately(RotateAbout(Vector3f(0, 0, 1), kPI / 2, Vector3f(1, 0, 0)),
                                     Vector3f(0, 1, 0), 1e-6f));
    Matrix3x3f m;
    const Vector3f axis = Normalize(Vector3f(1, 2, 3));
    // 0.35 is half of the 0.7 radians given to SetAxisAngle, as a quaternion stores the half
    // angle.
    Quaternionf q(axis.x * std::sin(0.35f), axis.y * std::sin(0.35f), axis.z * std::sin(0.35f),
                  std::cos(0.35f));
    Matrix3x3f fromQuaternion;
    QuaternionToMatrix(q, fromQuaternion);
    const Matrix3x3f& filled = SetAxisAngle(m, axis, 0.7f);
    EXPECT_EQ(&filled, &m);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], fromQuaternion[i], 1e-6f);

    // Infinitely many vectors are perpendicular to z; this line fixes which one is returned. The
    // loop below checks only perpendicularity and unit length.
    EXPECT_EQ(OrthoNormalVector(Vector3f(0, 0, 1)), Vector3f(0, -1, 0));
    std::mt19937 random(71);
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    for (int i = 0; i < 50; ++i)
    {
        const Vector3f n = Normalize(Vector3f(any(random), any(random), any(random)));
        const Vector3f o = OrthoNormalVector(n);
        EXPECT_NEAR(Dot(n, o), 0.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(o), 1.0f, 1e-6f);
    }
}

TEST(Quaternion, VectorSlerp)
{
    // The unit vector halfway between x and y is (h, h, 0). Between lengths 2 and 4 the middle
    // length is 3, hence 3h, about 2.121, in the second case.
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(
        CompareApproximately(Slerp(Vector3f(1, 0, 0), Vector3f(0, 1, 0), 0.5f), Vector3f(h, h, 0), 1e-6f));
    // Lengths interpolate linearly.
    EXPECT_TRUE(CompareApproximately(Slerp(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 0.5f),
                                     Vector3f(3 * h, 3 * h, 0), 1e-5f));
    // Opposite directions turn about a perpendicular axis.
    const Vector3f half = Slerp(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f);
    // The perpendicular axis is left open, so the halfway vector is checked for its length and for
    // having no x part, not for an exact direction.
    EXPECT_NEAR(Magnitude(half), 1.0f, 1e-6f);
    EXPECT_NEAR(half.x, 0.0f, 1e-6f);
    // A zero vector falls back to linear interpolation.
    EXPECT_TRUE(
        CompareApproximately(Slerp(Vector3f(0, 0, 0), Vector3f(0, 4, 0), 0.25f), Vector3f(0, 1, 0), 1e-6f));
}

TEST(Quaternion, NormalizeRobust)
{
    struct Case
    {
        Vector3f v;
        float threshold;
        Vector3f direction;
        // 0 stands for a zero vector, whose direction falls back to y. In the 3e38 row the true
        // reciprocal is about 2.4e-39, which the tolerance accepts as 0.
        float inverseLength;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {{{0, 0, 0}, 0, {0, 1, 0}, 0},
                          {{3, 4, 0}, 0, {0.6f, 0.8f, 0}, 0.2f},
                          {{0, 0, -2}, 0, {0, 0, -1}, 0.5f},
                          {{1e-3f, 0, 5}, 0.01f, {0, 0, 1}, 0.2f},  // below the threshold counts as 0
                          {{1e-3f, 1e-3f, 0}, 0.01f, {0, 1, 0}, 0}, // all below: the zero vector
                          {{3e38f, -3e38f, 0}, 0, {h, -h, 0}, 0}};  // squaring would overflow
    for (const Case& c : cases)
    {
        Vector3f direction;
        // Starting at -1 shows that the output is written even when the answer is 0.
        float inverseLength = -1.0f;
        NormalizeRobust(direction, c.v, inverseLength, c.threshold);
        EXPECT_TRUE(CompareApproximately(direction, c.direction, 1e-6f))
            << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_NEAR(inverseLength, c.inverseLength, 1e-6f);
    }
    Vector3f direction;
    float scaled, largest;
    // This overload splits the length to avoid overflow. Dividing by the largest absolute
    // component gives (1, -1, 0), whose inverse length is h, so the true inverse length is scaled
    // / largest.
    NormalizeRobust(direction, Vector3f(3e38f, -3e38f, 0), scaled, largest, 0);
    EXPECT_FLOAT_EQ(largest, 3e38f);
    EXPECT_FLOAT_EQ(scaled, h);
}

} // namespace
