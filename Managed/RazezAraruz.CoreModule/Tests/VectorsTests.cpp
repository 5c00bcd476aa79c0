// The vector value types of the core module: normalisation's threshold, tolerant == against exact
// Equals, angles, projections, clamping, indexers that raise and leave the value alone, hashes,
// conversions, the static storage, text, and the members as managed callers reach them through the
// class records (Slerp and OrthoNormalize through recording natives of their internal calls).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"
#include "Managed/RazezAraruz.CoreModule/Tests/ValueTypeTestSupport.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace vectorstests
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector3Int;
using RazezAraruz::Vector4;
using valuetypetests::ClassOf;
using valuetypetests::FindMethod;
using valuetypetests::InvokeFor;
using valuetypetests::RaisesIndexOutOfRange;
using valuetypetests::SameBits;

// NaN compares unequal even to itself, which separates the tolerant == from Equals in the cases
// below.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Infinity minus infinity is NaN, so a test on the difference of two equal infinities fails just
// as it does for NaN.
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- Normalisation ----

struct NormalizeCase
{
    Vector3 input;
    // Compared to within a few float steps, so a quotient such as 3 / 5 need not match the literal
    // 0.6f bit for bit.
    Vector3 expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NormalizeCase. Without it a failing case would be reported as raw bytes.
void PrintTo(const NormalizeCase& c, std::ostream* os)
{
    *os << "(" << c.input.x << ", " << c.input.y << ", " << c.input.z << ")";
}

class Vector3Normalize : public ::testing::TestWithParam<NormalizeCase>
{
};

// Checks the static form against the expected numbers with a small tolerance, then holds the
// property and the in-place form to the bits of the static result. The three entry points may
// therefore not drift apart even by one rounding.
TEST_P(Vector3Normalize, StaticInstanceAndPropertyAgree)
{
    const NormalizeCase& c = GetParam();
    const Vector3 byStatic = Vector3::Normalize(c.input);
    EXPECT_FLOAT_EQ(byStatic.x, c.expected.x);
    EXPECT_FLOAT_EQ(byStatic.y, c.expected.y);
    EXPECT_FLOAT_EQ(byStatic.z, c.expected.z);
    EXPECT_TRUE(SameBits(c.input.get_normalized(), byStatic));
    // A copy, because the parameter is const and the instance Normalize overwrites the object it
    // is called on.
    Vector3 inPlace = c.input;
    inPlace.Normalize();
    EXPECT_TRUE(SameBits(inPlace, byStatic));
}

INSTANTIATE_TEST_SUITE_P(CoreModule, Vector3Normalize,
                         ::testing::Values(
                             // A length of exactly the threshold is zero; just above it normalises.
                             NormalizeCase{{0.00001f, 0, 0}, {0, 0, 0}},
                             NormalizeCase{{0.0000101f, 0, 0}, {1, 0, 0}},
                             NormalizeCase{{0, 0, 0}, {0, 0, 0}}, NormalizeCase{{3, 0, 4}, {0.6f, 0, 0.8f}},
                             NormalizeCase{{0, -2, 0}, {0, -1, 0}}));

// Normalize divides every component by the magnitude in one vector division: the same bits as the
// three (four) scalar divisions, over values where rounding and signed zeros show.
TEST(CoreModuleVectors, NormaliseGivesTheScalarDivisionsBits)
{
    // The extremes stay inside float range: 1e18 squares to 1e36, and four of those still sum to a
    // finite value. At the other end, four components of 3e-6 have a length of about 6e-6, under
    // the threshold, so the zero result is drawn as well as the division.
    const float pool[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.3f, -0.7f, 1e-6f, 3e-6f, 2.5f, 1e18f, -1e-19f, 0.1f};
    // PoolDraws keeps a pointer to the array instead of a copy, so the pool has to outlive it.
    valuetypetests::PoolDraws draws(pool, 777u);
    auto next = [&] { return draws.Next(); };
    for (int i = 0; i < 3000; ++i)
    {
        // Braced initialisers are evaluated left to right, so x takes the first draw and w the
        // fourth. With function-call arguments the order would be unspecified and the sequence
        // could differ between compilers.
        const Vector4 v{next(), next(), next(), next()};
        // The reference sums the squares in x, y, z order in single precision. Floating-point
        // addition is not associative, so another grouping could change the last bit of the length
        // and with it the quotients.
        const float m3 = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // The comparison is strict, so a length equal to 1e-5f gives zero. That zero is +0 in all
        // components, even where the input held -0, and SameBits tells the two apart.
        const Vector3 expected3 = m3 > 1e-5f ? Vector3{v.x / m3, v.y / m3, v.z / m3} : Vector3{0, 0, 0};
        // An assertion that ends the test, so the first differing draw is reported once instead of
        // being followed by up to thousands of others.
        ASSERT_TRUE(SameBits(Vector3::Normalize(Vector3{v.x, v.y, v.z}), expected3))
            << v.x << ", " << v.y << ", " << v.z;
        // w takes part in this length, so one draw can take different branches: (0, 0, 0, 1) is
        // zero as a Vector3 but has length 1 as a Vector4.
        const float m4 = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
        const Vector4 expected4 =
            m4 > 1e-5f ? Vector4{v.x / m4, v.y / m4, v.z / m4, v.w / m4} : Vector4{0, 0, 0, 0};
        ASSERT_TRUE(SameBits(Vector4::Normalize(v), expected4))
            << v.x << ", " << v.y << ", " << v.z << ", " << v.w;
    }
}

TEST(CoreModuleVectors, Vector2AndVector4NormaliseWithTheSameThreshold)
{
    // With a single nonzero component the square root of its square gives the component back, so
    // the length here is the threshold itself and the strict comparison fails. In the next check
    // the component is divided by itself, which is exactly 1, so comparing bits is fair.
    EXPECT_TRUE(SameBits(Vector2{0.00001f, 0}.get_normalized(), Vector2{0, 0}));
    EXPECT_TRUE(SameBits(Vector2{0.0000101f, 0}.get_normalized(), Vector2{1, 0}));
    // The only nonzero component is w, so this also shows that w is measured against the
    // threshold.
    EXPECT_TRUE(SameBits(Vector4::Normalize(Vector4{0, 0, 0, 0.00001f}), Vector4{0, 0, 0, 0}));
    const Vector4 four = Vector4::Normalize(Vector4{0, 0, 3, 4});
    EXPECT_FLOAT_EQ(four.z, 0.6f);
    EXPECT_FLOAT_EQ(four.w, 0.8f);
    Vector2 v{0, 5};
    v.Normalize();
    EXPECT_TRUE(SameBits(v, Vector2{0, 1}));
    Vector4 w{2, 0, 0, 0};
    w.Normalize();
    EXPECT_TRUE(SameBits(w, Vector4{1, 0, 0, 0}));
}

// ---- Equality ----

struct EqualityCase
{
    // Becomes the suffix of the generated test's name, so it must be unique among the cases and
    // hold only letters, digits or underscores.
    const char* name;
    Vector3 a;
    Vector3 b;
    bool tolerant; // ==
    bool exact;    // Equals
};

void PrintTo(const EqualityCase& c, std::ostream* os)
{
    *os << c.name;
}

class Vector3Equality : public ::testing::TestWithParam<EqualityCase>
{
};

// Runs one pair through ==, !=, the named operator and Equals, then repeats it in the other vector
// widths. The two expected flags are independent: a pair may be equal by either rule without being
// equal by the other.
TEST_P(Vector3Equality, OperatorIsTolerantAndEqualsExact)
{
    const EqualityCase& c = GetParam();
    EXPECT_EQ(c.a == c.b, c.tolerant);
    // != has to be the exact negation of ==, also for NaN, where == is false and != is therefore
    // true.
    EXPECT_EQ(c.a != c.b, !c.tolerant);
    EXPECT_EQ(Vector3::op_Equality(c.a, c.b), c.tolerant);
    EXPECT_EQ(c.a.Equals(c.b), c.exact);
    // The same pair widened: Vector2 and Vector4 follow the same rules.
    const Vector4 a4{c.a.x, c.a.y, c.a.z, 0};
    // Both w components are 0, so they add nothing to the squared difference and the expected
    // answers carry over unchanged.
    const Vector4 b4{c.b.x, c.b.y, c.b.z, 0};
    EXPECT_EQ(a4 == b4, c.tolerant);
    EXPECT_EQ(a4.Equals(b4), c.exact);
    // Dropping a nonzero z would change the pair. AcrossComponents would shrink to (0, 0.000008)
    // against (0, 0), whose squared difference of 6.4e-11 is within the tolerance, while the case
    // expects false. A z of -0 still passes this test, as -0 == 0.
    if (c.a.z == 0 && c.b.z == 0)
    {
        // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the commas inside them would split the macro's arguments.
        EXPECT_EQ((Vector2{c.a.x, c.a.y} == Vector2{c.b.x, c.b.y}), c.tolerant);
        EXPECT_EQ((Vector2{c.a.x, c.a.y}.Equals(Vector2{c.b.x, c.b.y})), c.exact);
    }
}

// NaNWithItself and InfinityWithItself fail == because their difference is NaN, which is not below
// any tolerance, yet Equals accepts them component by component. SignedZeros shows that Equals is
// not a comparison of bits. AcrossComponents shows that the tolerance applies to the sum over the
// components: each differs by 8e-6, or 6.4e-11 squared, which alone would pass, but the two
// together make 1.28e-10.
INSTANTIATE_TEST_SUITE_P(
    CoreModule, Vector3Equality,
    ::testing::Values(
        // Squared difference about 7.99e-11: below the tolerance.
        EqualityCase{"Within", {1, 0, 0}, {1.000009f, 0, 0}, true, false},
        // About 1.0027e-10: above it.
        EqualityCase{"Beyond", {1, 0, 0}, {1.00001f, 0, 0}, false, false},
        EqualityCase{"Same", {1, 2, 3}, {1, 2, 3}, true, true},
        EqualityCase{"NaNWithItself", {kNaN, 0, 0}, {kNaN, 0, 0}, false, true},
        EqualityCase{"SignedZeros", {0, -0.0f, 0}, {-0.0f, 0, 0}, true, true},
        EqualityCase{"InfinityWithItself", {kInf, 0, 0}, {kInf, 0, 0}, false, true},
        EqualityCase{"AcrossComponents", {0, 0.000008f, 0}, {0, 0, 0.000008f}, false, false}),
    [](const ::testing::TestParamInfo<EqualityCase>& info) { return std::string(info.param.name); });

TEST(CoreModuleVectors, EqualsObjectTakesOnlyABoxOfTheSameType)
{
    const Vector3 v{1, 2, 3};
    EXPECT_TRUE(v.Equals(scripting::ValueBox(ClassOf<Vector3>(), &v)));
    const Vector3 other{1, 2, 4};
    EXPECT_FALSE(v.Equals(scripting::ValueBox(ClassOf<Vector3>(), &other)));
    // Agrees with v in the first three components, and its w is 0, so the class of the box is what
    // makes the next answer false.
    const Vector4 wider{1, 2, 3, 0};
    EXPECT_FALSE(v.Equals(scripting::ValueBox(ClassOf<Vector4>(), &wider)));
    // The cast gives the null the type of the object overload; a null object is simply unequal.
    EXPECT_FALSE(v.Equals(static_cast<scripting::Object*>(nullptr)));
    // Holds the same numbers as v. The float box is still refused below, so no numeric conversion
    // takes place between the two types.
    const Vector3Int i{1, 2, 3};
    EXPECT_TRUE(i.Equals(scripting::ValueBox(ClassOf<Vector3Int>(), &i)));
    EXPECT_FALSE(i.Equals(scripting::ValueBox(ClassOf<Vector3>(), &v)));
    const Vector2 two{1, 2};
    EXPECT_TRUE(two.Equals(scripting::ValueBox(ClassOf<Vector2>(), &two)));
    EXPECT_TRUE(wider.Equals(scripting::ValueBox(ClassOf<Vector4>(), &wider)));
}

// ---- Angles, projections, clamping ----

TEST(CoreModuleVectors, AngleIsZeroForAZeroVectorAndCoversTheHalfTurn)
{
    // A zero vector has no direction, and dividing by its length would give NaN. The result is a
    // plain 0, so it is compared exactly.
    EXPECT_EQ(Vector2::Angle(Vector2{1, 0}, Vector2{0, 0}), 0.0f);
    EXPECT_EQ(Vector3::Angle(Vector3{0, 0, 0}, Vector3{0, 0, 1}), 0.0f);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3{1, 0, 0}, Vector3{-1, 0, 0}), 180.0f);
    // The lengths differ here and in the next check, so a missing division by them would show in
    // the angle.
    EXPECT_FLOAT_EQ(Vector2::Angle(Vector2{1, 0}, Vector2{-3, 0}), 180.0f);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3{2, 0, 0}, Vector3{0, 0, 5}), 90.0f);
    EXPECT_FLOAT_EQ(Vector2::Angle(Vector2{1, 0}, Vector2{1, 1}), 45.0f);
    // Rounding may push the cosine past 1: it is clamped, so parallel vectors give 0, never NaN.
    const float parallel = Vector3::Angle(Vector3{0.3f, 0.3f, 0.3f}, Vector3{0.9f, 0.9f, 0.9f});
    // The arc cosine of a value above 1 is NaN, which is what a missing clamp would produce.
    EXPECT_FALSE(std::isnan(parallel));
    // The arc cosine is very steep near 1: a cosine one float step below 1 already gives about
    // 0.02 degrees. The margin of 0.05 degrees leaves room for roughly six such steps.
    EXPECT_NEAR(parallel, 0.0f, 0.05f);
}

struct ProjectCase
{
    Vector3 vector;
    // Need not have unit length, since the projection divides by its squared length. For (0, 0,
    // -4) the dot product with (1, 2, 3) is -12, -12 / 16 is -0.75, and -0.75 * -4 gives z = 3;
    // the sign of the normal cancels out.
    Vector3 normal;
    Vector3 projected;
};

// Prints the normal alone, as it is what tells the cases apart; the projected vector is (1, 2, 3)
// in all of them.
void PrintTo(const ProjectCase& c, std::ostream* os)
{
    *os << "onto (" << c.normal.x << ", " << c.normal.y << ", " << c.normal.z << ")";
}

class Vector3Project : public ::testing::TestWithParam<ProjectCase>
{
};

TEST_P(Vector3Project, OntoTheNormalAndOntoThePlane)
{
    const ProjectCase& c = GetParam();
    const Vector3 p = Vector3::Project(c.vector, c.normal);
    EXPECT_FLOAT_EQ(p.x, c.projected.x);
    EXPECT_FLOAT_EQ(p.y, c.projected.y);
    EXPECT_FLOAT_EQ(p.z, c.projected.z);
    const Vector3 onPlane = Vector3::ProjectOnPlane(c.vector, c.normal);
    // The plane part must be exactly the vector minus its projection, so the two parts are tied
    // together bit for bit. For a normal that counts as zero the projection is zero and the vector
    // comes back whole.
    EXPECT_TRUE(SameBits(onPlane, c.vector - p));
}

INSTANTIATE_TEST_SUITE_P(CoreModule, Vector3Project,
                         ::testing::Values(ProjectCase{{1, 2, 3}, {0, 0, 0}, {0, 0, 0}},
                                           ProjectCase{{1, 2, 3}, {0, 2, 0}, {0, 2, 0}},
                                           ProjectCase{{1, 2, 3}, {0, 0, -4}, {0, 0, 3}},
                                           // A normal whose squared length is below the smallest
                                           // normal float counts as zero.
                                           ProjectCase{{1, 2, 3}, {1e-20f, 0, 0}, {0, 0, 0}}));

TEST(CoreModuleVectors, ClampMagnitudeScalesOnlyLongerVectors)
{
    // The length is 5, so the factor is 2 / 5 = 0.4 and (3, 4) becomes (1.2, 1.6).
    const Vector2 clamped = Vector2::ClampMagnitude(Vector2{3, 4}, 2);
    EXPECT_FLOAT_EQ(clamped.x, 1.2f);
    EXPECT_FLOAT_EQ(clamped.y, 1.6f);
    // A length equal to the limit is not longer than it, so the vector comes back untouched.
    // Comparing bits would reveal a needless rescaling that rounds.
    EXPECT_TRUE(SameBits(Vector2::ClampMagnitude(Vector2{3, 4}, 5), Vector2{3, 4}));
    EXPECT_TRUE(SameBits(Vector2::ClampMagnitude(Vector2{3, 4}, 6), Vector2{3, 4}));
}

// The inputs are small integers and halves, which floats hold exactly, so most results can be
// compared bit for bit.
TEST(CoreModuleVectors, ArithmeticFollowsTheComponentRules)
{
    const Vector3 a{1, 2, 3};
    const Vector3 b{4, -5, 6};
    EXPECT_EQ(Vector3::Dot(a, b), 12.0f);
    EXPECT_TRUE(SameBits(Vector3::Cross(Vector3{1, 0, 0}, Vector3{0, 1, 0}), Vector3{0, 0, 1}));
    // Worked out: 2*6 - 3*(-5) = 27, 3*4 - 1*6 = 6 and 1*(-5) - 2*4 = -13. Swapping the operands
    // would negate all three.
    EXPECT_TRUE(SameBits(Vector3::Cross(a, b), (Vector3{27, 6, -13})));
    EXPECT_TRUE(SameBits(a + b, Vector3{5, -3, 9}));
    EXPECT_TRUE(SameBits(a - b, Vector3{-3, 7, -3}));
    EXPECT_TRUE(SameBits(a * 2.0f, 2.0f * a));
    EXPECT_TRUE(SameBits(a / 2.0f, Vector3{0.5f, 1, 1.5f}));
    EXPECT_TRUE(SameBits(Vector3::Scale(a, b), Vector3{4, -10, 18}));
    Vector3 scaled = a;
    scaled.Scale(b);
    EXPECT_TRUE(SameBits(scaled, Vector3::Scale(a, b)));
    EXPECT_TRUE(SameBits(Vector3::Min(a, b), Vector3{1, -5, 3}));
    EXPECT_TRUE(SameBits(Vector3::Max(a, b), Vector3{4, 2, 6}));
    EXPECT_FLOAT_EQ(Vector3::Distance(Vector3{1, 1, 1}, Vector3{4, 5, 1}), 5.0f);
    EXPECT_FLOAT_EQ(Vector2::Distance(Vector2{1, 1}, Vector2{4, 5}), 5.0f);
    EXPECT_EQ((Vector3{1, 2, 2}.get_magnitude()), 3.0f);
    EXPECT_EQ(Vector3::SqrMagnitude(a), 14.0f);
    EXPECT_EQ(Vector4::Magnitude(Vector4{1, 1, 1, 1}), 2.0f);
    EXPECT_EQ(Vector4::Dot(Vector4{1, 2, 3, 4}, Vector4{1, 1, 1, 1}), 10.0f);
    // The product of two Vector2 goes component by component; it is not the dot product, which
    // would be 11.
    EXPECT_TRUE(SameBits(Vector2{1, 2} * Vector2{3, 4}, Vector2{3, 8}));
    // Unary minus flips the sign bit, so zero becomes -0.
    const Vector3 negated = -Vector3{0, 1, -2};
    // Comparing with 0 could not show this, as -0 == 0, and computing 0 - 0 would give +0. The
    // sign bit settles it.
    EXPECT_TRUE(std::signbit(negated.x));
    EXPECT_TRUE(SameBits(negated, Vector3{-0.0f, -1, 2}));
}

TEST(CoreModuleVectors, LerpClampsItsParameterAndLerpUnclampedDoesNot)
{
    const Vector3 a{0, 10, -4};
    const Vector3 b{10, 20, 4};
    // From a, a quarter of the difference (10, 10, 8) is added: 0 + 2.5, 10 + 2.5 and -4 + 2.
    EXPECT_TRUE(SameBits(Vector3::Lerp(a, b, 0.25f), Vector3{2.5f, 12.5f, -2}));
    EXPECT_TRUE(SameBits(Vector3::Lerp(a, b, 2.0f), b));
    EXPECT_TRUE(SameBits(Vector3::Lerp(a, b, -1.0f), a));
    // Two whole differences are added to a, which runs past b: 0 + 20, 10 + 20 and -4 + 16.
    EXPECT_TRUE(SameBits(Vector3::LerpUnclamped(a, b, 2.0f), Vector3{20, 30, 12}));
    EXPECT_TRUE(SameBits(Vector2::Lerp(Vector2{0, 0}, Vector2{2, 4}, 3.0f), Vector2{2, 4}));
    EXPECT_TRUE(SameBits(Vector4::Lerp(Vector4{0, 0, 0, 0}, Vector4{4, 4, 4, 4}, 0.5f), Vector4{2, 2, 2, 2}));
}

// ---- Indexers ----

TEST(CoreModuleVectors, IndexersAddressTheComponentsInOrderAndRaiseOutsideThem)
{
    Vector3 v{1, 2, 3};
    EXPECT_EQ(v.get_Item(0), 1.0f);
    EXPECT_EQ(v.get_Item(2), 3.0f);
    v.set_Item(1, 7);
    EXPECT_TRUE(SameBits(v, Vector3{1, 7, 3}));
    // One past the end, a negative index and a distant one. A negative index must not wrap round
    // to a valid component.
    for (std::int32_t bad : {3, -1, 1000})
    {
        // The helper is true only for this exact class of managed exception; a call that returns
        // normally yields a null class and fails the check.
        EXPECT_TRUE(RaisesIndexOutOfRange([&] { (void)v.get_Item(bad); })) << bad;
        EXPECT_TRUE(RaisesIndexOutOfRange([&] { v.set_Item(bad, 9); })) << bad;
    }
    // The setter has to reject the index before it stores, so the rejected writes of 9 leave no
    // trace.
    EXPECT_TRUE(SameBits(v, Vector3{1, 7, 3}));

    // Index 3 is valid here although it raises on a Vector3: the bound follows the number of
    // components of the type.
    Vector4 w{1, 2, 3, 4};
    EXPECT_EQ(w.get_Item(3), 4.0f);
    w.set_Item(3, 5);
    EXPECT_EQ(w.w, 5.0f);
    EXPECT_TRUE(RaisesIndexOutOfRange([&] { w.set_Item(4, 9); }));
    EXPECT_TRUE(SameBits(w, Vector4{1, 2, 3, 5}));

    Vector2 u{1, 2};
    u.set_Item(0, 3);
    EXPECT_EQ(u.get_Item(0), 3.0f);
    EXPECT_TRUE(RaisesIndexOutOfRange([&] { (void)u.get_Item(2); }));
    EXPECT_TRUE(RaisesIndexOutOfRange([&] { u.set_Item(-1, 9); }));
    EXPECT_TRUE(SameBits(u, Vector2{3, 2}));
    u.Set(5, 6);
    EXPECT_TRUE(SameBits(u, Vector2{5, 6}));
}

// ---- Hashes and Vector3Int ----

TEST(CoreModuleVectors, HashesMixTheBitPatterns)
{
    // The integer hash is x ^ (y << 2) ^ (z >> 2). Here y gives 2 << 2 = 8, and z gives 3 >> 2 =
    // 0.
    Vector3Int i{};
    i.Construct(1, 2, 3);
    EXPECT_EQ(i.GetHashCode(), 9); // 1 ^ 8 ^ 0
    // The right shift is arithmetic: -8 >> 2 is -2.
    EXPECT_EQ((Vector3Int{0, 0, -8}.GetHashCode()), -2);
    // The left shift drops the top bits instead of overflowing.
    EXPECT_EQ((Vector3Int{0, 0x40000000, 0}.GetHashCode()), 0);
    // 1.0f is 0x3F800000.
    EXPECT_EQ((Vector2{1, 0}.GetHashCode()), 0x3F800000);
    EXPECT_EQ((Vector3{0, 0, 1}.GetHashCode()), 0x3F800000 >> 2);
    // w is shifted right by one place, not two. The cast to a signed integer matters: the sign bit
    // is copied in and gives 0xE0000000, where an unsigned shift would give 0x60000000.
    EXPECT_EQ((Vector4{0, 0, 0, -2}.GetHashCode()), static_cast<std::int32_t>(0xC0000000u) >> 1);
    // 0x3F800000 << 2 is 0xFE000000, which still fits in 32 bits but sets the sign bit, so the
    // hash is negative.
    EXPECT_EQ((Vector2{0, 1}.GetHashCode()), static_cast<std::int32_t>(0xFE000000u));
}

TEST(CoreModuleVectors, Vector3IntComparesItsIntegers)
{
    const Vector3Int a{1, 2, 3};
    EXPECT_EQ(a.get_x(), 1);
    EXPECT_EQ(a.get_y(), 2);
    EXPECT_EQ(a.get_z(), 3);
    EXPECT_TRUE((a == Vector3Int{1, 2, 3}));
    // This pair differs in z alone and the last one below in x alone, so a comparison that stops
    // early or skips the first component would be caught.
    EXPECT_TRUE((a != Vector3Int{1, 2, 4}));
    EXPECT_TRUE(a.Equals(Vector3Int{1, 2, 3}));
    EXPECT_FALSE(a.Equals(Vector3Int{0, 2, 3}));
}

// ---- Conversions ----

TEST(CoreModuleVectors, ConversionsDropOrZeroTheExtraComponents)
{
    EXPECT_TRUE(SameBits(Vector4::ToVector2(Vector4{1, 2, 3, 4}), Vector2{1, 2}));
    EXPECT_TRUE(SameBits(Vector4::ToVector3(Vector4{1, 2, 3, 4}), Vector3{1, 2, 3}));
    EXPECT_TRUE(SameBits(Vector4::op_Implicit(Vector2{1, 2}), Vector4{1, 2, 0, 0}));
    EXPECT_TRUE(SameBits(Vector4::op_Implicit(Vector3{1, 2, 3}), Vector4{1, 2, 3, 0}));
    EXPECT_TRUE(SameBits(Vector2::op_Implicit(Vector3{1, 2, 3}), Vector2{1, 2}));
    EXPECT_TRUE(SameBits(Vector2::op_Implicit(Vector2{1, 2}), Vector3{1, 2, 0}));

    // Through the class records: the four op_Implicit of Vector4 differ by parameter and result.
    scripting::ClassRecord* v4 = ClassOf<Vector4>();
    Vector4 four{1, 2, 3, 4};
    Vector2 two{5, 6};
    int found = 0;
    // FindMethod would not do here: it matches the name and the parameters and returns the first
    // hit, while two conversions take a Vector4 and differ only in their result. The loop visits
    // both.
    for (std::size_t i = 0; i < scripting::ClassGetMethodCount(v4); ++i)
    {
        scripting::MethodRecord* method = scripting::ClassGetMethod(v4, i);
        // The name is tested first, so a method without parameters is not asked for its parameter
        // 0 unless it bears the operator's name.
        if (std::string(scripting::MethodGetName(method)) != "op_Implicit" ||
            scripting::MethodGetParamType(method, 0) != &ClassOf<Vector4>()->m_Type)
            continue;
        ++found;
        scripting::Exception* exception = nullptr;
        // The return type decides which R to ask for. InvokeFor copies sizeof(R) bytes out of the
        // box, so R must match what the method returns.
        if (scripting::MethodGetReturnType(method) == &ClassOf<Vector2>()->m_Type)
            EXPECT_TRUE(SameBits(InvokeFor<Vector2>(method, nullptr, {&four}, &exception), Vector2{1, 2}));
        else
            EXPECT_TRUE(SameBits(InvokeFor<Vector3>(method, nullptr, {&four}, &exception), Vector3{1, 2, 3}));
        EXPECT_EQ(exception, nullptr);
    }
    // Without this count the loop would pass even if it had matched nothing.
    EXPECT_EQ(found, 2);
    scripting::Exception* exception = nullptr;
    // The parameter class alone singles out this conversion, so FindMethod is enough.
    EXPECT_TRUE(SameBits(
        InvokeFor<Vector4>(FindMethod(v4, "op_Implicit", {ClassOf<Vector2>()}), nullptr, {&two}, &exception),
        Vector4{5, 6, 0, 0}));
}

// ---- Static storage and getters ----

template <class T>
T StaticValue(const char* name)
{
    // Starts zeroed, so a read that fails leaves a defined value for the caller to compare. T is
    // both the class that owns the field and the type of the constant, so the storage copied into
    // has the right size.
    T value{};
    scripting::FieldRecord* field = scripting::ClassGetFieldFromName(ClassOf<T>(), name);
    EXPECT_NE(field, nullptr) << name;
    EXPECT_TRUE(scripting::FieldIsStatic(field)) << name;
    EXPECT_TRUE(scripting::FieldGetStaticValue(field, &value)) << name;
    return value;
}

// Some constants are compared with their getter and others with literal numbers, so the storage is
// checked against the getters and against known values.
TEST(CoreModuleVectors, StaticStorageHoldsTheConstantsTheGettersReturn)
{
    EXPECT_TRUE(SameBits(StaticValue<Vector3>("zeroVector"), Vector3::get_zero()));
    EXPECT_TRUE(SameBits(StaticValue<Vector3>("oneVector"), Vector3{1, 1, 1}));
    EXPECT_TRUE(SameBits(StaticValue<Vector3>("forwardVector"), Vector3::get_forward()));
    EXPECT_TRUE(SameBits(StaticValue<Vector3>("backVector"), Vector3{0, 0, -1}));
    EXPECT_TRUE(SameBits(StaticValue<Vector3>("leftVector"), Vector3::get_left()));
    EXPECT_TRUE(SameBits(StaticValue<Vector3>("downVector"), Vector3{0, -1, 0}));
    EXPECT_TRUE(SameBits(StaticValue<Vector3>("negativeInfinityVector"), Vector3{-kInf, -kInf, -kInf}));
    EXPECT_TRUE(SameBits(StaticValue<Vector2>("upVector"), Vector2::get_up()));
    EXPECT_TRUE(SameBits(StaticValue<Vector2>("leftVector"), Vector2{-1, 0}));
    EXPECT_TRUE(SameBits(StaticValue<Vector2>("positiveInfinityVector"), Vector2{kInf, kInf}));
    EXPECT_TRUE(SameBits(StaticValue<Vector4>("oneVector"), Vector4::get_one()));
    EXPECT_TRUE(SameBits(StaticValue<Vector3Int>("s_Down"), Vector3Int{0, -1, 0}));
    EXPECT_TRUE(SameBits(StaticValue<Vector3Int>("s_Right"), Vector3Int{1, 0, 0}));

    // Storage order: each constant follows the previous one.
    auto offset = [](scripting::ClassRecord* klass, const char* name)
    { return scripting::FieldGetOffset(scripting::ClassGetFieldFromName(klass, name)); };
    // Offsets count from the start of the class's static storage, so the first constant is at 0.
    // With three floats to a Vector3, backVector, the eighth constant, lies at 7 * 12 = 84 bytes,
    // and negativeInfinityVector, the tenth, at 108. Inserting or reordering a constant moves the
    // ones after it and breaks these checks.
    EXPECT_EQ(offset(ClassOf<Vector3>(), "zeroVector"), 0u);
    EXPECT_EQ(offset(ClassOf<Vector3>(), "backVector"), 7 * sizeof(Vector3));
    EXPECT_EQ(offset(ClassOf<Vector3>(), "negativeInfinityVector"), 9 * sizeof(Vector3));
    EXPECT_EQ(offset(ClassOf<Vector2>(), "rightVector"), 5 * sizeof(Vector2));
    EXPECT_EQ(offset(ClassOf<Vector4>(), "negativeInfinityVector"), 3 * sizeof(Vector4));

    scripting::Exception* exception = nullptr;
    EXPECT_TRUE(
        SameBits(InvokeFor<Vector3>(FindMethod(ClassOf<Vector3>(), "get_back", {}), nullptr, {}, &exception),
                 Vector3{0, 0, -1}));
    EXPECT_TRUE(
        SameBits(InvokeFor<Vector2>(FindMethod(ClassOf<Vector2>(), "get_right", {}), nullptr, {}, &exception),
                 Vector2{1, 0}));
}

// ---- Text ----

TEST(CoreModuleVectors, ToStringUsesEachTypesFormat)
{
    // The float vectors print two decimals and the integer vector none. The fractions used are
    // exact in binary, so no rounding rule affects the expected text.
    EXPECT_EQ(valuetypetests::Utf8(Vector2{1, -0.5f}.ToString()), "(1.00, -0.50)");
    EXPECT_EQ(valuetypetests::Utf8(Vector3{1, 2.5f, -3}.ToString()), "(1.00, 2.50, -3.00)");
    EXPECT_EQ(valuetypetests::Utf8(Vector4{0, 0.25f, 10, -1}.ToString()), "(0.00, 0.25, 10.00, -1.00)");
    EXPECT_EQ(valuetypetests::Utf8(Vector3Int{1, -2, 3}.ToString()), "(1, -2, 3)");
}

// ---- Through the class records ----

TEST(CoreModuleVectors, MembersAreReachedThroughTheClassRecords)
{
    scripting::ClassRecord* v3 = ClassOf<Vector3>();
    scripting::ClassRecord* single = scripting::SingleClass();
    scripting::Exception* exception = nullptr;

    Vector3 built{};
    // Value arguments are passed by address, so the numbers need variables to point at.
    float x = 1, y = 2, z = 3;
    // A constructor has no result to unbox, so the int is a filler and its value is ignored. The
    // constructor writes straight into `built`, whose address InvokeFor adjusts as if it lay in a
    // box.
    InvokeFor<int>(FindMethod(v3, ".ctor", {single, single}), &built, {&x, &y}, &exception);
    EXPECT_TRUE(SameBits(built, Vector3{1, 2, 0}));
    InvokeFor<int>(FindMethod(v3, ".ctor", {single, single, single}), &built, {&x, &y, &z}, &exception);
    EXPECT_TRUE(SameBits(built, Vector3{1, 2, 3}));

    Vector3 a{1, 0, 0};
    // The same pair as the case Within: equal for the operator, unequal for Equals.
    Vector3 b{1.000009f, 0, 0};
    EXPECT_TRUE(InvokeFor<bool>(FindMethod(v3, "op_Equality", {v3, v3}), nullptr, {&a, &b}, &exception));
    EXPECT_FALSE(InvokeFor<bool>(FindMethod(v3, "Equals", {v3}), &a, {&b}, &exception));
    // y is reused as the scalar 2, and the order of the parameter classes selects the overload
    // with the scalar first.
    EXPECT_TRUE(SameBits(
        InvokeFor<Vector3>(FindMethod(v3, "op_Multiply", {single, v3}), nullptr, {&y, &a}, &exception),
        Vector3{2, 0, 0}));

    // Equals(object) is the virtual override the boxed value answers.
    scripting::Object* boxedA = scripting::ValueBox(v3, &a);
    // A second box of the same value. The two are distinct objects, so a comparison of references
    // would answer false.
    scripting::Object* boxedCopy = scripting::ValueBox(v3, &a);
    // The object parameter tells this overload from Equals(Vector3), which was invoked above.
    scripting::MethodRecord* equalsObject = FindMethod(v3, "Equals", {scripting::ObjectClass()});
    ASSERT_NE(equalsObject, nullptr);
    EXPECT_TRUE(scripting::MethodIsVirtual(equalsObject));
    // Here the target is a real box, so RuntimeInvoke is called directly, without the address
    // adjustment of InvokeFor. A reference argument is passed as the object pointer itself, so the
    // address of the variable serves as an argument array of one element.
    scripting::Object* answer = scripting::RuntimeInvoke(
        equalsObject, boxedA, reinterpret_cast<void* const*>(&boxedCopy), 1, &exception);
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(scripting::ObjectUnbox(answer)));

    // The instance Normalize writes into the value it is called on.
    Vector3 target{0, 0, 4};
    InvokeFor<int>(FindMethod(v3, "Normalize", {}), &target, {}, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_TRUE(SameBits(target, Vector3{0, 0, 1}));

    // An indexer out of range comes back as the managed exception; the value is unchanged.
    std::int32_t index = 3;
    float value = 5;
    InvokeFor<int>(FindMethod(v3, "set_Item", {scripting::Int32Class(), single}), &target, {&index, &value},
                   &exception);
    // Asserted first, because the next line reads the class of the exception.
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(exception), scripting::IndexOutOfRangeException::ManagedClass());
    EXPECT_TRUE(SameBits(target, Vector3{0, 0, 1}));

    scripting::Object* text = nullptr;
    scripting::MethodRecord* toString = FindMethod(v3, "ToString", {});
    ASSERT_NE(toString, nullptr);
    // Invoked directly because the result is a string, a reference type; InvokeFor would try to
    // unbox it.
    text = scripting::RuntimeInvoke(toString, boxedA, nullptr, 0, &exception);
    EXPECT_EQ(valuetypetests::Utf8(static_cast<scripting::String*>(text)), "(1.00, 0.00, 0.00)");
}

// ---- Slerp and OrthoNormalize over their internal calls ----

struct SlerpRecord
{
    // Lets a test prove that the native was reached, and how often, besides checking what it was
    // given.
    int calls = 0;
    Vector3 a{}, b{};
    float t = 0;
};
// Global because an internal call is registered as a plain function, which can carry no state of
// its own. A test that counts calls has to reset it first.
SlerpRecord g_Slerp;

// Writes a + b * t, or leaves the result alone when t is negative.
void RecordingSlerp(const Vector3* a, const Vector3* b, float t, Vector3* out)
{
    ++g_Slerp.calls;
    // The vectors are copied out, since the pointers need not stay valid after the call returns.
    g_Slerp.a = *a;
    g_Slerp.b = *b;
    g_Slerp.t = t;
    // The negative case lets a test see what the caller's result held before the native wrote to
    // it. The formula is not a spherical interpolation, merely one with easily predicted numbers.
    if (t >= 0)
        *out = *a + *b * t;
}
// Swaps the two vectors in place.
void RecordingOrthoNormalize(Vector3* normal, Vector3* tangent)
{
    // The first assignment overwrites the normal, so its old value has to be kept for the tangent.
    const Vector3 keep = *normal;
    *normal = *tangent;
    *tangent = keep;
}

// A fixture apart from the other tests, so that the recording natives are in place before the
// first test that calls them.
class CoreModuleVectorIcalls : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The registered name carries the full signature, with & for parameters passed by
        // reference. The C++ function must take matching parameters, since a pointer to it is all
        // that is registered.
        ASSERT_TRUE(scripting::InternalCallRegisterFunction(
            "RazezAraruz.Vector3::Slerp_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&,System.Single,"
            "RazezAraruz.Vector3&)",
            &RecordingSlerp));
        ASSERT_TRUE(scripting::InternalCallRegisterFunction(
            "RazezAraruz.Vector3::OrthoNormalize2(RazezAraruz.Vector3&,RazezAraruz.Vector3&)",
            &RecordingOrthoNormalize));
    }
};

TEST_F(CoreModuleVectorIcalls, SlerpPassesCopiesAndReturnsAZeroedResultTheEngineFills)
{
    g_Slerp = SlerpRecord{};
    const Vector3 a{1, 2, 3};
    const Vector3 b{4, 5, 6};
    // The native computes 1 + 4 * 0.5, 2 + 5 * 0.5 and 3 + 6 * 0.5, so this result also shows that
    // a, b and t arrive in their proper places.
    EXPECT_TRUE(SameBits(Vector3::Slerp(a, b, 0.5f), Vector3{3, 4.5f, 6}));
    EXPECT_EQ(g_Slerp.calls, 1);
    EXPECT_TRUE(SameBits(g_Slerp.a, a));
    EXPECT_TRUE(SameBits(g_Slerp.b, b));
    EXPECT_EQ(g_Slerp.t, 0.5f);
    // A native that writes nothing leaves the zeroed result.
    EXPECT_TRUE(SameBits(Vector3::Slerp(a, b, -1.0f), Vector3{0, 0, 0}));

    // Copies, because a and b are const while the argument list takes plain void pointers.
    Vector3 va = a;
    Vector3 vb = b;
    // With t = 1 the native returns a + b, a result that differs from both earlier calls.
    float t = 1.0f;
    scripting::Exception* exception = nullptr;
    const Vector3 invoked =
        InvokeFor<Vector3>(FindMethod(ClassOf<Vector3>(), "Slerp",
                                      {ClassOf<Vector3>(), ClassOf<Vector3>(), scripting::SingleClass()}),
                           nullptr, {&va, &vb, &t}, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_TRUE(SameBits(invoked, Vector3{5, 7, 9}));
    // Two direct calls and one through the class record: the managed path ends in the same native.
    EXPECT_EQ(g_Slerp.calls, 3);
}

TEST_F(CoreModuleVectorIcalls, OrthoNormalizeRewritesBothInPlace)
{
    // The native exchanges the two, so the checks below hold only if both references reach it and
    // both writes come back to the caller.
    Vector3 normal{1, 0, 0};
    Vector3 tangent{0, 1, 0};
    Vector3::OrthoNormalize(normal, tangent);
    EXPECT_TRUE(SameBits(normal, Vector3{0, 1, 0}));
    EXPECT_TRUE(SameBits(tangent, Vector3{1, 0, 0}));
}
} // namespace
} // namespace vectorstests
