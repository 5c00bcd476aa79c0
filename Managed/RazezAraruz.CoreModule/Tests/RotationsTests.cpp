// The rotation and matrix value types of the core module: quaternion == against Angle, the products,
// Euler conversion and the eulerAngles wrap over recording natives of their internal calls, the
// matrix indexers and their bounds, the point and vector transforms, equality, hashing and text, and
// the injected wrappers' argument order.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/RazezAraruz.CoreModule/Tests/ValueTypeTestSupport.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace rotationstests
{
namespace
{
using RazezAraruz::FrustumPlanes;
using RazezAraruz::Matrix4x4;
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using valuetypetests::ClassOf;
using valuetypetests::FindMethod;
using valuetypetests::InvokeFor;
using valuetypetests::RaisesIndexOutOfRange;
using valuetypetests::SameBits;

// About 0.70711, the sine and cosine of 45 degrees. A quaternion holds half angles, so {0,
// kHalfSqrt2, 0, kHalfSqrt2} is a 90 degree turn about y.
const float kHalfSqrt2 = std::sqrt(0.5f);

// For results that go through kHalfSqrt2 and so pick up rounding. The tolerance is absolute and
// per component, which suits the unit-sized vectors compared here; exact results use SameBits
// instead.
void ExpectNear(const Vector3& actual, const Vector3& expected, float epsilon = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, epsilon);
    EXPECT_NEAR(actual.y, expected.y, epsilon);
    EXPECT_NEAR(actual.z, expected.z, epsilon);
}

// ---- Recording natives ----

struct Record
{
    // The natives count calls and copy their inputs into this struct. fromEulerResult and
    // toEulerResult run the other way: a test sets them before the call and the native hands them
    // back.
    int fromEulerCalls = 0;
    Vector3 fromEulerRadians{};
    Quaternion fromEulerResult{};
    Quaternion toEulerInput{};
    Vector3 toEulerResult{};
    Vector3 trsPosition{}, trsScale{};
    Quaternion trsRotation{};
    float frustum[6] = {};
    Matrix4x4 decomposed{};
};
// Global because the natives are registered as plain function pointers and have no other way to
// reach the running test. The fixture's SetUp clears it before each of its tests.
Record g_Record;

void RecordingFromEulerRad(const Vector3* euler, Quaternion* out)
{
    // The angles are stored but never converted. The output is whatever the test put in
    // fromEulerResult, so a matching result proves that the wrapper returned the native's value
    // and did not compute its own.
    ++g_Record.fromEulerCalls;
    g_Record.fromEulerRadians = *euler;
    *out = g_Record.fromEulerResult;
}
void RecordingToEulerRad(const Quaternion* rotation, Vector3* out)
{
    g_Record.toEulerInput = *rotation;
    *out = g_Record.toEulerResult;
}
// Writes the translation and the scale's diagonal; the rotation is only recorded.
void RecordingTRS(const Vector3* position, const Quaternion* rotation, const Vector3* scale, Matrix4x4* out)
{
    g_Record.trsPosition = *position;
    g_Record.trsRotation = *rotation;
    g_Record.trsScale = *scale;
    // Seven of the sixteen elements are written. The others keep what the caller had in *out,
    // which lets a test check that the wrapper passes in a zeroed matrix.
    out->m00 = scale->x;
    out->m11 = scale->y;
    out->m22 = scale->z;
    out->m03 = position->x;
    out->m13 = position->y;
    out->m23 = position->z;
    out->m33 = 1;
}
// Writes the six values down the first two columns, in order.
void RecordingFrustum(float left, float right, float bottom, float top, float zNear, float zFar,
                      Matrix4x4* out)
{
    const float values[6] = {left, right, bottom, top, zNear, zFar};
    for (int i = 0; i < 6; ++i)
    {
        // The linear index runs down the columns, so left, right, bottom and top land in m00, m10,
        // m20 and m30, and zNear and zFar in m01 and m11. RecordingDecomposeProjection reads the
        // same indices, so the two natives round-trip the planes.
        g_Record.frustum[i] = values[i];
        out->set_Item(i, values[i]);
    }
}
// Reads the planes back out of the first six elements.
void RecordingDecomposeProjection(const Matrix4x4* matrix, FrustumPlanes* out)
{
    g_Record.decomposed = *matrix;
    *out = FrustumPlanes{matrix->get_Item(0), matrix->get_Item(1), matrix->get_Item(2),
                         matrix->get_Item(3), matrix->get_Item(4), matrix->get_Item(5)};
}
// The transpose, so the test sees which matrix came in.
void RecordingMatrixInverse(const Matrix4x4* matrix, Matrix4x4* out)
{
    // Needs matrix and out to be separate storage. In place, writing (0, 1) would destroy the
    // value that (1, 0) has to read later.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out->set_Item(row, column, matrix->get_Item(column, row));
}

// Puts the recording natives behind the internal calls for tests that reach them. EulerAnglesWrap
// derives from this class and is a suite of its own, so the registration below runs again there
// and has to succeed a second time as well.
class CoreModuleRotations : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The key is the managed signature in full, and the function has to fit it by hand: each
        // by-reference parameter is a pointer, and the result comes back through the last one. The
        // name is plain text, so the compiler does not check the match.
        ASSERT_TRUE(scripting::InternalCallRegisterFunction(
            "RazezAraruz.Quaternion::Internal_FromEulerRad_Injected(RazezAraruz.Vector3&,RazezAraruz."
            "Quaternion&)",
            &RecordingFromEulerRad));
        ASSERT_TRUE(
            scripting::InternalCallRegisterFunction("RazezAraruz.Quaternion::Internal_ToEulerRad_Injected("
                                                    "RazezAraruz.Quaternion&,RazezAraruz.Vector3&)",
                                                    &RecordingToEulerRad));
        ASSERT_TRUE(scripting::InternalCallRegisterFunction(
            "RazezAraruz.Matrix4x4::TRS_Injected(RazezAraruz.Vector3&,RazezAraruz.Quaternion&,RazezAraruz."
            "Vector3&,RazezAraruz.Matrix4x4&)",
            &RecordingTRS));
        ASSERT_TRUE(scripting::InternalCallRegisterFunction(
            "RazezAraruz.Matrix4x4::Frustum_Injected(System.Single,System.Single,System.Single,System.Single,"
            "System.Single,System.Single,RazezAraruz.Matrix4x4&)",
            &RecordingFrustum));
        ASSERT_TRUE(scripting::InternalCallRegisterFunction(
            "RazezAraruz.Matrix4x4::DecomposeProjection_Injected(RazezAraruz.Matrix4x4&,RazezAraruz."
            "FrustumPlanes&)",
            &RecordingDecomposeProjection));
        ASSERT_TRUE(scripting::InternalCallRegisterFunction(
            "RazezAraruz.Matrix4x4::Inverse_Injected(RazezAraruz.Matrix4x4&,RazezAraruz.Matrix4x4&)",
            &RecordingMatrixInverse));
    }
    // Without this reset the exact call counts and the recorded arguments would depend on which
    // tests ran earlier.
    void SetUp() override { g_Record = Record{}; }
};

// ---- Quaternion equality and angle ----

struct QuaternionPairCase
{
    // Equality and angle are separate expectations because they can disagree: a quaternion and its
    // negation are at angle 0 and still not ==.
    const char* name;
    Quaternion a;
    Quaternion b;
    bool equal;  // ==
    float angle; // degrees
};

// gtest finds this by argument-dependent lookup and prints the case's name in failure messages in
// place of the struct's raw bytes.
void PrintTo(const QuaternionPairCase& c, std::ostream* os)
{
    *os << c.name;
}

// Derives straight from TestWithParam, so these cases neither register natives nor touch g_Record;
// == and Angle are tested without them.
class QuaternionPairs : public ::testing::TestWithParam<QuaternionPairCase>
{
};

TEST_P(QuaternionPairs, EqualityComparesTheDotProductAndAngleIgnoresTheSign)
{
    const QuaternionPairCase& c = GetParam();
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
    EXPECT_NEAR(Quaternion::Angle(c.a, c.b), c.angle, 1e-3f);
    // The swapped arguments have to give the same angle, since the dot product does not depend on
    // order.
    EXPECT_NEAR(Quaternion::Angle(c.b, c.a), c.angle, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    CoreModule, QuaternionPairs,
    ::testing::Values(
        QuaternionPairCase{"Same", {0, 0, 0, 1}, {0, 0, 0, 1}, true, 0},
        // The same rotation with the other sign: the dot product is -1.
        QuaternionPairCase{"Negated", {0, 0, 0, 1}, {0, 0, 0, -1}, false, 0},
        QuaternionPairCase{"QuarterTurnAboutY", {0, 0, 0, 1}, {0, kHalfSqrt2, 0, kHalfSqrt2}, false, 90},
        QuaternionPairCase{"HalfTurnAboutX", {0, 0, 0, 1}, {1, 0, 0, 0}, false, 180},
        // A dot product of 0.9999995 is above the threshold: equal, angle 0.
        QuaternionPairCase{"AboveThreshold", {0, 0, 0, 1}, {0, 0, 0, 0.9999995f}, true, 0},
        QuaternionPairCase{"BelowThreshold", {0, 0, 0, 1}, {0, 0, 0, 0.999998f}, false, 0.2307f}),
    [](const ::testing::TestParamInfo<QuaternionPairCase>& info) { return std::string(info.param.name); });

TEST_F(CoreModuleRotations, QuaternionEqualsIsExactAndHashesTheBits)
{
    const Quaternion q{0, kHalfSqrt2, 0, kHalfSqrt2};
    EXPECT_TRUE(q.Equals(q));
    // One float step in w is far too small for == to notice, but Equals compares the components
    // exactly and must say no.
    EXPECT_FALSE(q.Equals(Quaternion{0, kHalfSqrt2, 0, std::nextafter(kHalfSqrt2, 1.0f)}));
    EXPECT_TRUE(q.Equals(scripting::ValueBox(ClassOf<Quaternion>(), &q)));
    const Vector4 sameBits{q.x, q.y, q.z, q.w};
    // The boxed Vector4 has the same four floats, so it is the type of the box that makes this
    // false.
    EXPECT_FALSE(q.Equals(scripting::ValueBox(ClassOf<Vector4>(), &sameBits)));
    EXPECT_EQ(q.GetHashCode(), sameBits.GetHashCode());
    // Only w is non-zero in the identity. 1.0f has the bits 0x3F800000, and w enters the hash
    // shifted right by one, which gives 0x1FC00000.
    EXPECT_EQ(Quaternion::get_identity().GetHashCode(), 0x3F800000 >> 1);
    EXPECT_EQ(Quaternion::Dot(Quaternion{1, 2, 3, 4}, Quaternion{5, 6, 7, 8}), 70.0f);
}

// ---- Products ----

TEST_F(CoreModuleRotations, ProductsComposeAndRotate)
{
    EXPECT_TRUE(SameBits(Quaternion::get_identity() * Vector3{1, 2, 3}, Vector3{1, 2, 3}));
    // i · j = k and j · i = -k: the product does not commute.
    EXPECT_TRUE(SameBits(Quaternion{1, 0, 0, 0} * Quaternion{0, 1, 0, 0}, Quaternion{0, 0, 1, 0}));
    EXPECT_TRUE(SameBits(Quaternion{0, 1, 0, 0} * Quaternion{1, 0, 0, 0}, Quaternion{0, 0, -1, 0}));
    // The squared length is 0.01 + 0.04 + 0.09 + 0.81 = 0.95, so this is not a unit quaternion. A
    // product that normalised its result would change the bits and fail the next two checks.
    const Quaternion q{0.1f, 0.2f, 0.3f, 0.9f};
    EXPECT_TRUE(SameBits(q * Quaternion::get_identity(), q));
    EXPECT_TRUE(SameBits(Quaternion::get_identity() * q, q));

    // Two quarter turns: aboutY carries +z to +x, and aboutX carries +z to -y.
    const Quaternion aboutY{0, kHalfSqrt2, 0, kHalfSqrt2};
    const Quaternion aboutX{kHalfSqrt2, 0, 0, kHalfSqrt2};
    ExpectNear(aboutY * Vector3{0, 0, 1}, Vector3{1, 0, 0});
    ExpectNear(aboutX * Vector3{0, 0, 1}, Vector3{0, -1, 0});
    // l · r applies r first.
    ExpectNear((aboutY * aboutX) * Vector3{0, 0, 1}, aboutY * (aboutX * Vector3{0, 0, 1}));
    // aboutX acts first and sends z to -y, which lies on aboutY's axis and stays put. In the next
    // line aboutY acts first and sends z to x, which aboutX leaves alone. The two orders therefore
    // end on different axes.
    ExpectNear((aboutY * aboutX) * Vector3{0, 0, 1}, Vector3{0, -1, 0});
    ExpectNear((aboutX * aboutY) * Vector3{0, 0, 1}, Vector3{1, 0, 0});
    // Not normalised first: (0, 0, 1, 1) turns and scales.
    EXPECT_TRUE(SameBits(Quaternion{0, 0, 1, 1} * Vector3{1, 0, 0}, Vector3{-1, 2, 0}));
}

// The scalar definition of q * p, written out; the type computes it over vector lanes.
Vector3 ScalarRotate(Quaternion r, Vector3 p)
{
    // The grouping is part of the expected value because the caller compares bits: components are
    // doubled first, then multiplied, then summed left to right. Algebraically equal rewrites can
    // round differently. For r = (0, 0, 1, 1), z2, zz and wz are all 2, so (1, 0, 0) becomes (1 -
    // 2, 2, 0) = (-1, 2, 0).
    const float x2 = r.x + r.x, y2 = r.y + r.y, z2 = r.z + r.z;
    const float xx = r.x * x2, yy = r.y * y2, zz = r.z * z2;
    const float xy = r.x * y2, xz = r.x * z2, yz = r.y * z2;
    const float wx = r.w * x2, wy = r.w * y2, wz = r.w * z2;
    return Vector3{(1.0f - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z,
                   (xy + wz) * p.x + (1.0f - (xx + zz)) * p.y + (yz - wx) * p.z,
                   (xz - wy) * p.x + (yz + wx) * p.y + (1.0f - (xx + yy)) * p.z};
}

// Equal bits, or NaN in both (the payload of a NaN is not part of the result).
bool SameComponent(float a, float b)
{
    // A plain == would be wrong both ways: it takes 0 and -0 as equal, and it is false for two
    // NaNs.
    return std::memcmp(&a, &b, sizeof(float)) == 0 || (std::isnan(a) && std::isnan(b));
}

TEST_F(CoreModuleRotations, RotationOfAPointGivesTheScalarFormulasBits)
{
    // Components drawn from values where rounding, signed zeros and overflow show: every lane of
    // every product and sum must land where the formula puts it.
    const float pool[] = {
        0.0f,      -0.0f, 1.0f,   -1.0f,   0.5f,  kHalfSqrt2, -0.3f,
        0.1f,      3.0f,  1e-20f, -7e-39f, 1e20f, -3e38f,     std::numeric_limits<float>::infinity(),
        0.123456f, -2.5f};
    valuetypetests::PoolDraws draws(pool, 12345u);
    auto next = [&] { return draws.Next(); };
    for (int i = 0; i < 4000; ++i)
    {
        // Braced initialisers are evaluated left to right, so seven draws per round go to x, y, z,
        // w and then the point in a fixed order. Function arguments would not promise that.
        const Quaternion q{next(), next(), next(), next()};
        const Vector3 p{next(), next(), next()};
        const Vector3 lanes = q * p;
        // Large draws overflow on purpose. With r.x = 1e20, x2 is 2e20 and xx would be 2e40,
        // beyond the float range, so it becomes infinity; infinity times a zero component is then
        // NaN. The lanes must reproduce those outcomes too.
        const Vector3 scalar = ScalarRotate(q, p);
        // An assertion and not an expectation, so the loop stops at the first mismatch and prints
        // its inputs in place of thousands of similar failures.
        ASSERT_TRUE(SameComponent(lanes.x, scalar.x) && SameComponent(lanes.y, scalar.y) &&
                    SameComponent(lanes.z, scalar.z))
            << "q (" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ") p (" << p.x << ", " << p.y
            << ", " << p.z << "): (" << lanes.x << ", " << lanes.y << ", " << lanes.z << ") against ("
            << scalar.x << ", " << scalar.y << ", " << scalar.z << ")";
    }
}

TEST_F(CoreModuleRotations, QuaternionIndexerRaisesOutsideItsComponents)
{
    const Quaternion q{1, 2, 3, 4};
    EXPECT_EQ(q.get_Item(0), 1.0f);
    EXPECT_EQ(q.get_Item(3), 4.0f);
    // One step past each end. The negative index needs its own case because a check of the upper
    // bound alone on a signed index would let it through.
    for (std::int32_t bad : {4, -1})
        EXPECT_TRUE(RaisesIndexOutOfRange([&] { (void)q.get_Item(bad); })) << bad;
}

// ---- Euler conversion ----

TEST_F(CoreModuleRotations, EulerHandsRadiansToTheEngineAndReturnsItsRotation)
{
    // A quarter turn about y, which is deliberately not the rotation for (10, 90, -45). If Euler
    // computed anything itself, the result would not match these bits.
    g_Record.fromEulerResult = Quaternion{0, kHalfSqrt2, 0, kHalfSqrt2};
    const Quaternion q = Quaternion::Euler(10, 90, -45);
    EXPECT_EQ(g_Record.fromEulerCalls, 1);
    // Each angle times 0.0174532924, in single precision.
    EXPECT_EQ(g_Record.fromEulerRadians.x, 10.0f * 0.0174532924f);
    EXPECT_EQ(g_Record.fromEulerRadians.y, 90.0f * 0.0174532924f);
    EXPECT_EQ(g_Record.fromEulerRadians.z, -45.0f * 0.0174532924f);
    EXPECT_TRUE(SameBits(q, g_Record.fromEulerResult));
    EXPECT_TRUE(SameBits(Quaternion::Euler(Vector3{10, 90, -45}), q));
    // The count shows that the Vector3 overload reached the native as well, exactly once, and did
    // not reuse the earlier result.
    EXPECT_EQ(g_Record.fromEulerCalls, 2);
    ExpectNear(q * Vector3{0, 0, 1}, Vector3{1, 0, 0});

    // The managed overloads reach the same call.
    float x = 0, y = 0, z = 30;
    Vector3 angles{0, 0, 30};
    scripting::Exception* exception = nullptr;
    scripting::ClassRecord* single = scripting::SingleClass();
    InvokeFor<Quaternion>(FindMethod(ClassOf<Quaternion>(), "Euler", {single, single, single}), nullptr,
                          {&x, &y, &z}, &exception);
    EXPECT_EQ(g_Record.fromEulerRadians.z, 30.0f * 0.0174532924f);
    // Clears the recorded angles so the check after the second invoke cannot pass on the value
    // left by the three-float overload.
    g_Record.fromEulerRadians = Vector3{};
    InvokeFor<Quaternion>(FindMethod(ClassOf<Quaternion>(), "Euler", {ClassOf<Vector3>()}), nullptr,
                          {&angles}, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(g_Record.fromEulerRadians.z, 30.0f * 0.0174532924f);
    // Two direct calls and two invoked ones: each overload makes one internal call per use.
    EXPECT_EQ(g_Record.fromEulerCalls, 4);
}

struct WrapCase
{
    float radians;  // what the engine's conversion gives
    float expected; // degrees
    // Set per case because float spacing grows with the value: near 360 neighbouring floats are
    // about 3e-5 apart, so the 1e-6 used close to zero could not be met there.
    float tolerance;
};

void PrintTo(const WrapCase& c, std::ostream* os)
{
    *os << c.radians << " rad";
}

// Uses WithParamInterface because the fixture already brings in ::testing::Test; TestWithParam
// would add a second copy of that base.
class EulerAnglesWrap : public CoreModuleRotations, public ::testing::WithParamInterface<WrapCase>
{
};

TEST_P(EulerAnglesWrap, EachComponentWrapsAtATenThousandthOfARadian)
{
    const WrapCase& c = GetParam();
    // Any recognisable value will do, since the native ignores it when answering and only records
    // it for the check that it arrived unchanged.
    const Quaternion q{0.5f, 0.5f, 0.5f, 0.5f};
    // The same radians on all three axes: each component wraps on its own.
    g_Record.toEulerResult = Vector3{c.radians, c.radians, c.radians};
    const Vector3 degrees = q.get_eulerAngles();
    EXPECT_TRUE(SameBits(g_Record.toEulerInput, q));
    EXPECT_NEAR(degrees.x, c.expected, c.tolerance);
    EXPECT_TRUE(SameBits(degrees.x, degrees.y) && SameBits(degrees.x, degrees.z));
    // One axis alone: the others stay 0.
    g_Record.toEulerResult = Vector3{0, 0, c.radians};
    const Vector3 single = q.get_eulerAngles();
    // An exact 0 has to stay 0 and must not be moved by the wrap to 360.
    EXPECT_EQ(single.x, 0.0f);
    EXPECT_TRUE(SameBits(single.z, degrees.x));
}

// The cases sit on both sides of each edge. A quarter turn backwards gains 360: -90 becomes 270.
// 6.2831755 rad is about 359.9994 degrees and loses 360, leaving roughly -0.0006. Results can
// therefore be slightly negative, and callers cannot count on a range that starts at 0.
INSTANTIATE_TEST_SUITE_P(CoreModule, EulerAnglesWrap,
                         ::testing::Values(
                             // -0.00001 rad is about -0.000573 degrees: above the low edge, kept.
                             WrapCase{-0.00001f, -0.000573f, 1e-6f},
                             // -0.0002 rad is about -0.011459 degrees: wrapped to 359.98854.
                             WrapCase{-0.0002f, 359.98854f, 1e-4f}, WrapCase{0, 0, 0},
                             WrapCase{1.5707964f, 90.0f, 1e-4f}, WrapCase{-1.5707964f, 270.0f, 1e-4f},
                             // Just below a full turn: past the high edge, wrapped down.
                             WrapCase{6.2831755f, -0.000573f, 1e-3f}));

// ---- Matrix indexers and columns ----

Matrix4x4 Sequence()
{
    // Each element holds its linear index plus one, so element (row, column) is row + 4 * column +
    // 1. All sixteen values differ and are exact in a float, so a misplaced element shows up in
    // any comparison.
    Matrix4x4 m{};
    for (std::int32_t i = 0; i < 16; ++i)
        m.set_Item(i, static_cast<float>(i + 1));
    return m;
}

TEST_F(CoreModuleRotations, MatrixIndexersRunColumnByColumn)
{
    Matrix4x4 m = Sequence();
    EXPECT_EQ(m.m00, 1.0f);
    // Index 1 is one row down (m10) and not one column across; the first element of the second
    // column is index 4, hence m01 = 5.
    EXPECT_EQ(m.m10, 2.0f);
    EXPECT_EQ(m.m01, 5.0f);
    EXPECT_EQ(m.m33, 16.0f);
    // The linear index 12 is m03, the x translation.
    EXPECT_EQ(m.get_Item(12), m.m03);
    EXPECT_EQ(m.get_Item(1, 2), m.m12);
    m.set_Item(2, 3, 100);
    EXPECT_EQ(m.m23, 100.0f);

    const Matrix4x4 identity = Matrix4x4::get_identity();
    EXPECT_TRUE(SameBits(identity.GetColumn(3), Vector4{0, 0, 0, 1}));
    // Column 1 is the consecutive elements 4 to 7. Row 1 takes every fourth element, 1, 5, 9 and
    // 13, which hold 2, 6, 10 and 14.
    EXPECT_TRUE(SameBits(m.GetColumn(1), Vector4{5, 6, 7, 8}));
    EXPECT_TRUE(SameBits(m.GetRow(1), Vector4{2, 6, 10, 14}));

    Matrix4x4 built{};
    // Construct takes its four vectors as columns. Taken as rows, they would build the transpose
    // of Sequence().
    built.Construct(Vector4{1, 2, 3, 4}, Vector4{5, 6, 7, 8}, Vector4{9, 10, 11, 12},
                    Vector4{13, 14, 15, 16});
    EXPECT_TRUE(SameBits(built, Sequence()));
    built.SetColumn(2, Vector4{-1, -2, -3, -4});
    EXPECT_TRUE(SameBits(built.GetColumn(2), Vector4{-1, -2, -3, -4}));
    built.SetRow(3, Vector4{0, 0, 0, 1});
    EXPECT_TRUE(SameBits(built.GetRow(3), Vector4{0, 0, 0, 1}));
    // The SetColumn call left -4 here as the last component of column 2. Row 3 crosses that
    // column, so SetRow must have replaced it.
    EXPECT_EQ(built.m32, 0.0f);
}

TEST_F(CoreModuleRotations, MatrixAccessOutsideItsRangeRaisesAndWritesNothing)
{
    Matrix4x4 m = Sequence();
    // -1 occurs nowhere in Sequence(), so even a single element written before the exception
    // changes the matrix and is seen.
    const Vector4 column{-1, -1, -1, -1};
    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    // The lambdas hold m by reference and all act on the same matrix. The two-index cases matter
    // because [4, 0] works out as linear index 4 and [-1, 1] as 3, both valid, so a check of the
    // combined index alone would accept them.
    const Case cases[] = {
        {"GetColumn(4)", [&] { (void)m.GetColumn(4); }},
        {"GetColumn(-1)", [&] { (void)m.GetColumn(-1); }},
        {"GetRow(4)", [&] { (void)m.GetRow(4); }},
        {"SetColumn(4)", [&] { m.SetColumn(4, column); }},
        {"SetColumn(-1)", [&] { m.SetColumn(-1, column); }},
        // Row 4 would otherwise land on elements 4, 8 and 12 of the next columns before failing.
        {"SetRow(4)", [&] { m.SetRow(4, column); }},
        {"SetRow(-1)", [&] { m.SetRow(-1, column); }},
        {"get [16]", [&] { (void)m.get_Item(16); }},
        {"get [-1]", [&] { (void)m.get_Item(-1); }},
        {"set [16]", [&] { m.set_Item(16, 0); }},
        // A row or column outside 0 to 3 raises even where row + 4 * column is a valid index.
        {"get [4, 0]", [&] { (void)m.get_Item(4, 0); }},
        {"set [4, 0]", [&] { m.set_Item(4, 0, 0); }},
        {"set [-1, 1]", [&] { m.set_Item(-1, 1, 0); }},
        {"get [0, 4]", [&] { (void)m.get_Item(0, 4); }},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(RaisesIndexOutOfRange(c.call)) << c.name;
        // Checked after each call and not once at the end, so a partial write is first reported
        // under the case that made it.
        EXPECT_TRUE(SameBits(m, Sequence())) << c.name;
    }
}

// ---- Products and transforms ----

Matrix4x4 Translation(float x, float y, float z)
{
    // The offset goes in the fourth column, because points are treated as column vectors with an
    // implied 1 as the fourth component.
    Matrix4x4 m = Matrix4x4::get_identity();
    m.m03 = x;
    m.m13 = y;
    m.m23 = z;
    return m;
}

Matrix4x4 Scaling(float x, float y, float z)
{
    Matrix4x4 m = Matrix4x4::get_identity();
    m.m00 = x;
    m.m11 = y;
    m.m22 = z;
    return m;
}

TEST_F(CoreModuleRotations, MatrixProductAppliesTheRightFactorFirst)
{
    // (1, 1, 1) is scaled to (2, 3, 4) and then moved by (1, 2, 3), giving (3, 5, 7).
    const Matrix4x4 translateAfterScale = Translation(1, 2, 3) * Scaling(2, 3, 4);
    EXPECT_TRUE(SameBits(translateAfterScale.MultiplyPoint3x4(Vector3{1, 1, 1}), Vector3{3, 5, 7}));
    // With the order reversed the offset itself is scaled: (1 * 2, 2 * 3, 3 * 4) = (2, 6, 12).
    const Matrix4x4 scaleAfterTranslate = Scaling(2, 3, 4) * Translation(1, 2, 3);
    EXPECT_TRUE(SameBits(scaleAfterTranslate.GetColumn(3), Vector4{2, 6, 12, 1}));
    EXPECT_TRUE(SameBits(Sequence() * Matrix4x4::get_identity(), Sequence()));
    EXPECT_TRUE(SameBits(Matrix4x4::get_identity() * Sequence(), Sequence()));

    // Element (i, j) is the sum over k of l(i, k) · r(k, j), taken in k order.
    const Matrix4x4 l = Sequence();
    // Steps of 0.37 are not exact in binary, so the products round and the order of summation can
    // show in the last bit. Whole numbers would hide it.
    Matrix4x4 r{};
    for (std::int32_t i = 0; i < 16; ++i)
        r.set_Item(i, 0.5f - 0.37f * static_cast<float>(i));
    const Matrix4x4 product = l * r;
    for (std::int32_t i = 0; i < 4; ++i)
        for (std::int32_t j = 0; j < 4; ++j)
        {
            // Starts from the k = 0 term and adds the rest in order, mirroring the product under
            // test. The comparison below is exact, so both sides have to accumulate the same way.
            float sum = l.get_Item(i, 0) * r.get_Item(0, j);
            for (std::int32_t k = 1; k < 4; ++k)
                sum += l.get_Item(i, k) * r.get_Item(k, j);
            EXPECT_EQ(product.get_Item(i, j), sum) << i << "," << j;
        }
    const Vector4 v{1, -2, 3, 0.5f};
    const Vector4 mv = l * v;
    // Row 0 of Sequence() is 1, 5, 9, 13, so x is 1 - 10 + 27 + 6.5 = 24.5. Row 3 is 4, 8, 12, 16,
    // so w is 4 - 16 + 36 + 8 = 32.
    EXPECT_EQ(mv.x, 1 * 1.0f + 5 * -2.0f + 9 * 3.0f + 13 * 0.5f);
    EXPECT_EQ(mv.w, 4 * 1.0f + 8 * -2.0f + 12 * 3.0f + 16 * 0.5f);
}

TEST_F(CoreModuleRotations, PointAndVectorTransforms)
{
    Matrix4x4 m = Translation(2, 4, 6);
    m.m30 = 0;
    // For the point (2, 2, 2) the translated sum is (4, 6, 8). MultiplyPoint halves it to (2, 3,
    // 4), while MultiplyPoint3x4 returns it as it is.
    m.m33 = 2; // bottom row (0, 0, 0, 2)
    // The projective transform divides by w = 2; the affine one ignores the bottom row.
    EXPECT_TRUE(SameBits(m.MultiplyPoint(Vector3{2, 2, 2}), Vector3{2, 3, 4}));
    EXPECT_TRUE(SameBits(m.MultiplyPoint3x4(Vector3{2, 2, 2}), Vector3{4, 6, 8}));
    // Directions ignore the translation.
    EXPECT_TRUE(SameBits(m.MultiplyVector(Vector3{1, 2, 3}), Vector3{1, 2, 3}));
    const Matrix4x4 scaled = Scaling(2, 3, 4);
    EXPECT_TRUE(SameBits(scaled.MultiplyVector(Vector3{1, 1, 1}), Vector3{2, 3, 4}));
    // A w of 0 is not tested: IEEE infinities come out.
    m.m33 = 0;
    // x is 1 + 2 = 3 and w is 0, so the division gives infinity. Callers get no exception and no
    // fallback value.
    EXPECT_TRUE(std::isinf(m.MultiplyPoint(Vector3{1, 1, 1}).x));
}

// The identity's hash can be worked by hand. After their own shifts and the mixing shifts the four
// columns contribute 0x3F800000, 0xF8000000, 0x03F80000 and 0x0FE00000, and their exclusive or is
// 0xCB980000.
TEST_F(CoreModuleRotations, MatrixEqualityHashAndText)
{
    Matrix4x4 a = Sequence();
    Matrix4x4 b = a;
    // m22 is 11, where neighbouring floats are about 9.5e-7 apart, so this moves it by a single
    // step. == tolerates that and Equals does not; the further 0.001 below is too much for == as
    // well.
    b.m22 += 0.000001f;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.Equals(b));
    b.m22 += 0.001f;
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a.Equals(Sequence()));
    EXPECT_TRUE(a.Equals(scripting::ValueBox(ClassOf<Matrix4x4>(), &a)));
    // The cast selects the overload that takes an object. Null compares as unequal and raises
    // nothing.
    EXPECT_FALSE(a.Equals(static_cast<scripting::Object*>(nullptr)));
    // The columns' hashes, mixed: (1,0,0,0) ^ ((0,1,0,0) << 2) ^ ((0,0,1,0) >> 2) ^ ((0,0,0,1) >> 1).
    EXPECT_EQ(Matrix4x4::get_identity().GetHashCode(), static_cast<std::int32_t>(0xCB980000u));

    // Setting m01 and m10 to different values shows that the text runs row by row although the
    // storage runs column by column: 5 has to appear in the first line and -2 in the second.
    Matrix4x4 text = Matrix4x4::get_identity();
    text.m01 = 5;
    text.m10 = -2;
    EXPECT_EQ(valuetypetests::Utf8(text.ToString()), "1.00000\t5.00000\t0.00000\t0.00000\n"
                                                     "-2.00000\t1.00000\t0.00000\t0.00000\n"
                                                     "0.00000\t0.00000\t1.00000\t0.00000\n"
                                                     "0.00000\t0.00000\t0.00000\t1.00000\n");
    EXPECT_EQ(valuetypetests::Utf8(Quaternion{0, 0.5f, 0, -1}.ToString()),
              "(0.00000, 0.50000, 0.00000, -1.00000)");
}

TEST_F(CoreModuleRotations, StaticStorageHoldsTheIdentities)
{
    // Starts out non-zero so that a read which left the buffer untouched could not pass for the
    // zero matrix. The identity buffers start as zeros for the same reason.
    Matrix4x4 zero = Sequence();
    Matrix4x4 identity{};
    Quaternion rotation{};
    ASSERT_TRUE(scripting::FieldGetStaticValue(
        scripting::ClassGetFieldFromName(ClassOf<Matrix4x4>(), "zeroMatrix"), &zero));
    ASSERT_TRUE(scripting::FieldGetStaticValue(
        scripting::ClassGetFieldFromName(ClassOf<Matrix4x4>(), "identityMatrix"), &identity));
    ASSERT_TRUE(scripting::FieldGetStaticValue(
        scripting::ClassGetFieldFromName(ClassOf<Quaternion>(), "identityQuaternion"), &rotation));
    EXPECT_TRUE(SameBits(zero, Matrix4x4{}));
    EXPECT_TRUE(SameBits(identity, Matrix4x4::get_identity()));
    EXPECT_TRUE(SameBits(rotation, Quaternion{0, 0, 0, 1}));
    // Pins the layout of the static storage: identityMatrix begins exactly one matrix in, which
    // leaves room for zeroMatrix ahead of it.
    EXPECT_EQ(
        scripting::FieldGetOffset(scripting::ClassGetFieldFromName(ClassOf<Matrix4x4>(), "identityMatrix")),
        sizeof(Matrix4x4));
}

// ---- Wrappers over internal calls ----

TEST_F(CoreModuleRotations, InjectedWrappersPassTheirArgumentsInOrder)
{
    // The position and scale use six different numbers, so swapped vectors or components cannot go
    // unnoticed.
    const Matrix4x4 trs = Matrix4x4::TRS(Vector3{1, 2, 3}, Quaternion{0, 0, 0, 1}, Vector3{4, 5, 6});
    EXPECT_TRUE(SameBits(g_Record.trsPosition, Vector3{1, 2, 3}));
    EXPECT_TRUE(SameBits(g_Record.trsRotation, Quaternion{0, 0, 0, 1}));
    EXPECT_TRUE(SameBits(g_Record.trsScale, Vector3{4, 5, 6}));
    // The result local starts zeroed: what the native leaves alone is 0.
    EXPECT_EQ(trs.m10, 0.0f);
    EXPECT_EQ(trs.m03, 1.0f);
    EXPECT_EQ(trs.m22, 6.0f);

    // All six values differ, and near and far do not follow the sign pattern of the sides, so any
    // exchange of two arguments changes the recorded array.
    const FrustumPlanes planes{-1, 2, -3, 4, 0.5f, 60};
    const Matrix4x4 frustum = Matrix4x4::Frustum(planes);
    const float expected[6] = {-1, 2, -3, 4, 0.5f, 60};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(g_Record.frustum[i], expected[i]) << i;
    EXPECT_TRUE(SameBits(frustum, Matrix4x4::Frustum(-1, 2, -3, 4, 0.5f, 60)));

    // The decomposition gets a copy of this matrix; property and method agree.
    const FrustumPlanes back = frustum.DecomposeProjection();
    EXPECT_TRUE(SameBits(g_Record.decomposed, frustum));
    EXPECT_TRUE(SameBits(back, planes));
    EXPECT_TRUE(SameBits(frustum.get_decomposeProjection(), planes));

    const Matrix4x4 m = Sequence();
    Matrix4x4 transposed{};
    // Row i of the expected matrix is column i of m, which is the transpose the recording native
    // returns. A match shows that the matrix arrived whole and the native's result came back; it
    // says nothing about real inversion.
    for (std::int32_t i = 0; i < 4; ++i)
        transposed.SetRow(i, m.GetColumn(i));
    EXPECT_TRUE(SameBits(m.get_inverse(), transposed));
    EXPECT_TRUE(SameBits(Matrix4x4::Inverse(m), transposed));

    // Through the class record, as a script calls them.
    scripting::Exception* exception = nullptr;
    FrustumPlanes planesArgument = planes;
    const Matrix4x4 invoked =
        InvokeFor<Matrix4x4>(FindMethod(ClassOf<Matrix4x4>(), "Frustum", {ClassOf<FrustumPlanes>()}), nullptr,
                             {&planesArgument}, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_TRUE(SameBits(invoked, frustum));
    // The invoke needs the address of the instance for a non-static method. The static Frustum
    // call above passes null in that place.
    Matrix4x4 target = frustum;
    const FrustumPlanes property = InvokeFor<FrustumPlanes>(
        FindMethod(ClassOf<Matrix4x4>(), "get_decomposeProjection", {}), &target, {}, &exception);
    EXPECT_TRUE(SameBits(property, planes));
}

TEST_F(CoreModuleRotations, MatrixMembersAreReachedThroughTheClassRecord)
{
    scripting::ClassRecord* matrix = ClassOf<Matrix4x4>();
    scripting::ClassRecord* int32 = scripting::Int32Class();
    scripting::Exception* exception = nullptr;
    Matrix4x4 m = Sequence();
    // Row 4 with column 0 is the case that would hit valid element 4 if only the combined index
    // were checked. Here the exception has to come back through the out pointer, because the call
    // goes through the runtime.
    std::int32_t row = 4;
    std::int32_t column = 0;
    float value = -7;
    InvokeFor<int>(FindMethod(matrix, "set_Item", {int32, int32, scripting::SingleClass()}), &m,
                   {&row, &column, &value}, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(exception), scripting::IndexOutOfRangeException::ManagedClass());
    // A refused write must leave the matrix as it was, and the calls below also rely on m still
    // being Sequence().
    EXPECT_TRUE(SameBits(m, Sequence()));

    Matrix4x4 other = Matrix4x4::get_identity();
    // exception still holds the object from the failed call when this starts, so the null check
    // that follows also requires a successful invoke to clear it.
    const Matrix4x4 product = InvokeFor<Matrix4x4>(FindMethod(matrix, "op_Multiply", {matrix, matrix}),
                                                   nullptr, {&m, &other}, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_TRUE(SameBits(product, Sequence()));
    Vector3 point{1, 0, 0};
    const Vector3 moved = InvokeFor<Vector3>(FindMethod(matrix, "MultiplyPoint3x4", {ClassOf<Vector3>()}), &m,
                                             {&point}, &exception);
    // The point (1, 0, 0) picks out column 0, and the translation column is added to it: (1 + 13,
    // 2 + 14, 3 + 15) = (14, 16, 18).
    EXPECT_TRUE(SameBits(moved, Vector3{1 + 13, 2 + 14, 3 + 15}));
    std::int32_t index = 2;
    EXPECT_TRUE(
        SameBits(InvokeFor<Vector4>(FindMethod(matrix, "GetColumn", {int32}), &m, {&index}, &exception),
                 Vector4{9, 10, 11, 12}));
}
} // namespace
} // namespace rotationstests
