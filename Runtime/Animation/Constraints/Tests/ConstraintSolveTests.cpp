/*
 * Checks the constraint math against values worked out by hand, first the small helper functions,
 * then whole records, then a batched job. A typical test builds one or more small TestTree
 * hierarchies, fills a record through MakeRecord and AddSource, and passes it to Solve, which
 * gives back a mask of the written channels and the values themselves. Records hold handles into
 * the trees, so a tree has to stay alive for as long as a record that refers to it is solved. The
 * closing stress test goes through RunConstraintJob instead and compares raw output bytes between
 * worker counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Constraints/ConstraintSolve.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
// A hierarchy straight from a parent list (slots in depth-first order), identity values.
class TestTree
{
public:
    // Builds slots 0 to n - 1 in one hierarchy, where -1 marks a root, so {-1, 0, 1} is a chain of
    // three and {-1, -1} is two separate roots. The list must not be empty, because the last
    // claimed slot is n - 1. All parent links are written before the counts and local values are
    // set.
    explicit TestTree(const std::vector<int32_t>& parents)
    {
        const size_t n = parents.size();
        h = TransformHierarchyCreate(n, kMemTransform);
        EXPECT_NE(h, nullptr);
        EXPECT_TRUE(TransformHierarchyClaimSlots(h, 0, int32_t(n) - 1));
        for (size_t i = 0; i < n; ++i)
            h->parentIndices[i] = parents[i];
        for (size_t i = 0; i < n; ++i)
            TransformHierarchyAddToCounts(h, int32_t(i), 1);
        for (size_t i = 0; i < n; ++i)
            Set(int32_t(i), Vector3f(0, 0, 0));
    }
    ~TestTree() { TransformHierarchyDestroy(h); }
    TestTree(const TestTree&) = delete;
    TestTree& operator=(const TestTree&) = delete;

    // Writes the full local transform, not just the position. Leaving out rotation or scale puts
    // them back to identity and one, which ScaleBlendsGeometrically uses to return a source from
    // scale 4 to scale 1.
    void Set(int32_t slot, const Vector3f& position, const Quaternionf& rotation = Quaternionf::identity(),
             const Vector3f& scale = Vector3f(1, 1, 1))
    {
        TransformHierarchySetLocalTRS(h, slot, position, rotation, scale);
    }
    // The handle carries the raw hierarchy pointer and does not keep the tree alive.
    TransformAccess At(int32_t slot) const { return TransformAccess{h, slot}; }

    TransformHierarchy* h = nullptr;
};

// Starts from a neutral record: full weight and all axes, so neither the rest values nor the
// current local values mix into the result unless a test asks for it. The neutral scale offset is
// one because scale offsets multiply; a parent record gets zero in that field instead. Fields not
// set here keep the record's own defaults.
ConstraintJobRecord MakeRecord(ConstraintKind kind, const TransformAccess& constrained)
{
    ConstraintJobRecord record;
    record.kind = kind;
    record.constrained = constrained;
    record.weight = 1.0f;
    record.translationAxes = record.rotationAxes = record.scaleAxes = kConstraintAllAxes;
    record.scaleOffset = kind == ConstraintKind::kParent ? Vector3f(0, 0, 0) : Vector3f(1, 1, 1);
    return record;
}

// The four source lists run in parallel, with entry i of each describing the same source, so they
// must grow together. A test that later changes sourceWeights[i] is changing the source added as
// number i.
void AddSource(ConstraintJobRecord& record, const TransformAccess& source, float weight,
               const Vector3f& translationOffset = Vector3f(0, 0, 0),
               const Vector3f& rotationOffset = Vector3f(0, 0, 0))
{
    record.sources.push_back(source);
    record.sourceWeights.push_back(weight);
    record.sourceTranslationOffsets.push_back(translationOffset);
    record.sourceRotationOffsets.push_back(rotationOffset);
}

Vector3f Xyz(const Vector4f& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// A tolerance of 0 asks for exactly equal components, which some callers use for values that must
// be passed through without arithmetic error.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Equal as rotations (q and -q).
void ExpectSameRotation(const Quaternionf& actual, const Quaternionf& expected, float tolerance = 1e-4f)
{
    // For unit quaternions the absolute dot product is the cosine of half the angle between the
    // rotations. The default tolerance of 1e-4 therefore lets through a difference of about 1.6
    // degrees. A quaternion that is clearly not of unit length also fails, since its length scales
    // the dot.
    const float dot =
        actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance)
        << actual.x << " " << actual.y << " " << actual.z << " " << actual.w;
}

// Builds the expected rotations independently of the Euler code under test. The axis may have any
// length except zero; 90 degrees about Y gives roughly (0, 0.7071, 0, 0.7071).
Quaternionf AxisAngle(const Vector3f& axis, float degrees)
{
    const float half = degrees * 0.5f * 3.14159265f / 180.0f;
    const Vector3f a = Normalize(axis) * std::sin(half);
    return Quaternionf(a.x, a.y, a.z, std::cos(half));
}

int32_t Solve(const ConstraintJobRecord& record, ConstraintOutputTransform& output)
{
    // Tests solve into the same output more than once, so it is reset first. Channels the solver
    // does not write then show default values and not those of an earlier call.
    output = ConstraintOutputTransform();
    return ConstraintSolveRecord(record, output);
}

TEST(ConstraintSolveHelpers, SinCosFollowTheLibraryClosely)
{
    // The angles include both signs, values at or near a quarter turn and a half turn, and several
    // full turns (100 radians is almost 16), so reduction to the base range is exercised as well
    // as the approximation inside it.
    for (float radians : {0.0f, 0.3f, -0.7f, 1.5707964f, 2.5f, -3.1f, 3.14159265f, 6.0f, -12.5f, 100.0f})
    {
        float s = 0.0f, c = 0.0f;
        ConstraintSinCos(radians, s, c);
        EXPECT_NEAR(s, std::sin(radians), 2e-5f) << radians;
        EXPECT_NEAR(c, std::cos(radians), 2e-5f) << radians;
    }
}

TEST(ConstraintSolveHelpers, PowersFromThePolynomials)
{
    // Whole powers of two are held to float equality, while roots and powers of 2 and 3 get a
    // tolerance of about one percent. The sign is kept outside the power, so -4 to the 0.5 is -2
    // where std::pow would give NaN.
    EXPECT_FLOAT_EQ(ConstraintExp2(1.0f), 2.0f);
    EXPECT_FLOAT_EQ(ConstraintExp2(-3.0f), 0.125f);
    EXPECT_FLOAT_EQ(ConstraintLog2(8.0f), 3.0f);
    EXPECT_FLOAT_EQ(ConstraintSignedPow(4.0f, 0.5f), 2.0f);
    EXPECT_FLOAT_EQ(ConstraintSignedPow(-4.0f, 0.5f), -2.0f);
    EXPECT_EQ(ConstraintSignedPow(0.0f, 0.5f), 0.0f);
    EXPECT_NEAR(ConstraintSignedPow(2.0f, 0.5f), 1.41421f, 0.01f);
    EXPECT_NEAR(ConstraintSignedPow(3.0f, 1.0f), 3.0f, 0.03f);
    // A NaN base must come out as NaN and not be turned into a number by the bit handling.
    // Exponents far out of range must end at exactly 0 or infinity instead of wrapping round.
    EXPECT_TRUE(std::isnan(ConstraintSignedPow(std::nanf(""), 1.0f)));
    EXPECT_EQ(ConstraintExp2(-1e30f), 0.0f);
    EXPECT_TRUE(std::isinf(ConstraintExp2(1e30f)));
}

TEST(ConstraintSolveHelpers, EulerToQuaternionAppliesZThenXThenY)
{
    const EulerSignPattern& signs = GetEulerSignPattern(4);
    EXPECT_EQ(signs.first.y, -1.0f);
    EXPECT_EQ(signs.second.z, -1.0f);
    for (const Vector3f& degrees : {Vector3f(30, 0, 0), Vector3f(0, -45, 0), Vector3f(0, 0, 60),
                                    Vector3f(10, 20, 30), Vector3f(-170, 95, 400)})
    {
        const Vector3f r = degrees * (3.14159265f / 180.0f);
        // Quaternion products act on a vector from right to left, so Y * X * Z turns about Z first
        // and about Y last.
        const Quaternionf expected = AxisAngle(Vector3f(0, 1, 0), degrees.y) *
                                     AxisAngle(Vector3f(1, 0, 0), degrees.x) *
                                     AxisAngle(Vector3f(0, 0, 1), degrees.z);
        const Quaternionf q = EulerToQuaternion(degrees);
        // Comparing components, and not only the rotation, also fixes the sign of the quaternion.
        // That matters for the 400 degree case, whose half angle of 200 degrees has a negative
        // cosine. The library comparison below accepts either sign.
        EXPECT_NEAR(q.x, expected.x, 1e-5f);
        EXPECT_NEAR(q.y, expected.y, 1e-5f);
        EXPECT_NEAR(q.z, expected.z, 1e-5f);
        EXPECT_NEAR(q.w, expected.w, 1e-5f);
        Quaternionf library;
        QuaternionFromEuler(library, r, kOrderZXY);
        ExpectSameRotation(q, library, 1e-5f);
    }
}

TEST(ConstraintSolveHelpers, FromToRotationCases)
{
    const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // Only direction counts, so a vector three times as long in the same direction needs no turn.
    ExpectSameRotation(FromToRotation(x, x * 3.0f), Quaternionf::identity(), 1e-6f);
    const Quaternionf quarter = FromToRotation(z, x);
    ExpectNear(RotateVector(quarter, z), x, 1e-6f);
    // Opposite directions: a half turn about an axis perpendicular to the first.
    for (const Vector3f& a : {x, y, z, Vector3f(1, 2, 3)})
    {
        // The cross product of opposite vectors is zero and gives no axis, so one has to be
        // chosen. The checks accept any choice that is perpendicular to the input: w is cos(90
        // degrees) = 0, and the vector part has no component along it.
        const Quaternionf half = FromToRotation(a, -a);
        EXPECT_NEAR(half.w, 0.0f, 1e-6f);
        EXPECT_NEAR(Dot(Vector3f(half.x, half.y, half.z), Normalize(a)), 0.0f, 1e-6f);
        ExpectNear(RotateVector(half, Normalize(a)), -Normalize(a), 1e-5f);
    }
    // A zero vector has no direction, so the result is identity and not a division by zero length.
    ExpectSameRotation(FromToRotation(Vector3f(0, 0, 0), x), Quaternionf::identity(), 1e-6f);
}

TEST(ConstraintSolveHelpers, InverseTransformScaleDividesEveryAncestor)
{
    TestTree tree({-1, 0, 1});
    tree.Set(0, Vector3f(0, 0, 0), Quaternionf::identity(), Vector3f(2, 4, 1e-10f));
    tree.Set(1, Vector3f(0, 0, 0), Quaternionf::identity(), Vector3f(0.5f, 2, 1));
    // The scale of slot 1 itself is divided out along with its parent's: x is 3 / (0.5 * 2) = 3
    // and y is 8 / (2 * 4) = 1. For z the combined scale is about 1e-10, and the expected answer
    // is 0, not the huge quotient 5e10.
    ExpectNear(InverseTransformScale(tree.h, 1, Vector3f(3, 8, 5)), Vector3f(3, 1, 0), 1e-6f);
}

TEST(ConstraintSolve, SingleHalfWeightSourceIsNotNormalised)
{
    TestTree constrained({-1});
    TestTree source({-1});
    source.Set(0, Vector3f(2, 0, 0));
    ConstraintJobRecord record = MakeRecord(ConstraintKind::kPosition, constrained.At(0));
    // A lone source keeps its raw weight: 2 * 0.5 = 1. Dividing by the weight sum would turn 0.5
    // into 1 and put the result at 2.
    AddSource(record, source.At(0), 0.5f);
    ConstraintOutputTransform output;
    EXPECT_EQ(Solve(record, output), kConstraintOutputPosition);
    ExpectNear(Xyz(output.position), Vector3f(1, 0, 0), 1e-6f);
}

TEST(ConstraintSolve, PositionWeightsOneAndThree)
{
    TestTree constrained({-1});
    TestTree sources({-1, -1});
    sources.Set(1, Vector3f(4, 0, 0));
    ConstraintJobRecord record = MakeRecord(ConstraintKind::kPosition, constrained.At(0));
    // Several sources are divided by their weight sum: (0 * 1 + 4 * 3) / 4 = 3.
    AddSource(record, sources.At(0), 1.0f);
    AddSource(record, sources.At(1), 3.0f);
    ConstraintOutputTransform output;
    EXPECT_EQ(Solve(record, output), kConstraintOutputPosition);
    ExpectNear(Xyz(output.position), Vector3f(3, 0, 0), 1e-6f);
}

TEST(ConstraintSolve, PositionInParentSpaceWithOffsetWeightAndAxes)
{
    // Parent at (10, 0, 0), turned a quarter about Y, scaled 2; the constrained transform below it.
    TestTree constrained({-1, 0});
    constrained.Set(0, Vector3f(10, 0, 0), AxisAngle(Vector3f(0, 1, 0), 90), Vector3f(2, 2, 2));
    constrained.Set(1, Vector3f(7, 8, 9));
    TestTree source({-1});
    source.Set(0, Vector3f(12, 2, 0));
    ConstraintJobRecord record = MakeRecord(ConstraintKind::kPosition, constrained.At(1));
    AddSource(record, source.At(0), 1.0f);
    ConstraintOutputTransform output;
    Solve(record, output);
    // World (2, 2, 0) from the parent, unturned (a quarter turn back about Y) and halved.
    ExpectNear(Xyz(output.position), Vector3f(0, 1, 1), 1e-5f);

    // The offset is added in parent space, after the conversion: (0, 1, 1) becomes (1, 1, 1). Half
    // weight towards a rest value of zero makes that (0.5, 0.5, 0.5). Y is missing from the axis
    // mask, so it then takes the 8 of the current local position.
    record.translationOffset = Vector3f(1, 0, 0);
    record.translationAtRest = Vector3f(0, 0, 0);
    record.weight = 0.5f;
    record.translationAxes = kConstraintAxisX | kConstraintAxisZ;
    Solve(record, output);
    ExpectNear(Xyz(output.position), Vector3f(0.5f, 8, 0.5f),
               1e-5f); // Y kept from the current local position
}

// More sources than the solve keeps on its stack: the weights and rotations go to temporary memory.
TEST(ConstraintSolve, ManySourcesAverage)
{
    constexpr int kSources = 12;
    TestTree constrained({-1});
    // Twelve roots at x = 0 to 11, whose mean is 5.5. Each has weight 2, so without normalising
    // the sum would be 132.
    TestTree sources(std::vector<int32_t>(kSources, -1));
    const Quaternionf turned = AxisAngle(Vector3f(0, 0, 1), 40);
    for (int i = 0; i < kSources; ++i)
        sources.Set(i, Vector3f(float(i), 0, 0), turned);
    for (ConstraintKind kind :
         {ConstraintKind::kPosition, ConstraintKind::kRotation, ConstraintKind::kParent})
    {
        ConstraintJobRecord record = MakeRecord(kind, constrained.At(0));
        for (int i = 0; i < kSources; ++i)
            AddSource(record, sources.At(i), 2.0f);
        ConstraintOutputTransform output;
        Solve(record, output);
        SCOPED_TRACE(int(kind));
        if (kind != ConstraintKind::kRotation)
            ExpectNear(Xyz(output.position), Vector3f(5.5f, 0, 0), 1e-5f);
        // All sources share one rotation, so blending any number of them must give that same
        // rotation back.
        if (kind != ConstraintKind::kPosition)
            ExpectSameRotation(output.rotation, turned);
    }
}

TEST(ConstraintSolve, RotationSkipsATinyNormalisedWeight)
{
    TestTree constrained({-1});
    TestTree sources({-1, -1});
    const Quaternionf first = AxisAngle(Vector3f(1, 0, 0), 80);
    const Quaternionf second = AxisAngle(Vector3f(0, 1, 1), 50);
    sources.Set(0, Vector3f(0, 0, 0), first);
    sources.Set(1, Vector3f(0, 0, 0), second);
    ConstraintJobRecord record = MakeRecord(ConstraintKind::kRotation, constrained.At(0));
    // Divided by the sum, this weight is about 5e-7, small enough to be left out of the blend.
    AddSource(record, sources.At(0), 0.0000005f);
    AddSource(record, sources.At(1), 1.0f);
    ConstraintOutputTransform output;
    EXPECT_EQ(Solve(record, output), kConstraintOutputRotation);
    ExpectSameRotation(output.rotation, second);
    // The same weight on its own is used unchanged and is not skipped.
    record.sourceWeights[0] = 0.5f;
    // Both sources are still in the record, so weights 0.5 and 1 become one third and two thirds,
    // and the first source now pulls the result away from the second.
    Solve(record, output);
    // Below 0.999 the two rotations differ by more than about 5 degrees, far beyond rounding
    // error.
    EXPECT_LT(std::fabs(output.rotation.x * second.x + output.rotation.y * second.y +
                        output.rotation.z * second.z + output.rotation.w * second.w),
              0.999f);
}

TEST(ConstraintSolve, RotationOffsetIsAppliedInTheOwnFrame)
{
    TestTree constrained({-1});
    TestTree source({-1});
    const Quaternionf turned = AxisAngle(Vector3f(0, 1, 0), 90);
    source.Set(0, Vector3f(0, 0, 0), turned);
    ConstraintJobRecord record = MakeRecord(ConstraintKind::kRotation, constrained.At(0));
    AddSource(record, source.At(0), 1.0f);
    record.rotationOffset = Vector3f(30, 0, 0);
    ConstraintOutputTransform output;
    Solve(record, output);
    // The offset stands on the right of the product, so it turns about the X axis of the already
    // turned frame. After the quarter turn about Y that axis points along world -Z; with the
    // factors swapped the tilt would be about world X.
    ExpectSameRotation(output.rotation, turned * AxisAngle(Vector3f(1, 0, 0), 30));
}

// A source of weight 0 leaves only the at-rest value, whatever the weight and the axes.
TEST(ConstraintSolve, ZeroWeightGivesTheRestValueOnAllAxes)
{
    TestTree constrained({-1});
    constrained.Set(0, Vector3f(9, 9, 9));
    TestTree source({-1});
    source.Set(0, Vector3f(4, 4, 4));
    struct Case
    {
        ConstraintKind kind;
        int32_t mask;
    } cases[] = {
        {ConstraintKind::kPosition, kConstraintOutputPosition},
        {ConstraintKind::kRotation, kConstraintOutputRotation},
        {ConstraintKind::kScale, kConstraintOutputScale},
        {ConstraintKind::kParent, kConstraintOutputPosition | kConstraintOutputRotation},
        {ConstraintKind::kAim, kConstraintOutputRotation},
        {ConstraintKind::kNoOutput, 0},
    };
    for (const Case& test : cases)
    {
        ConstraintJobRecord record = MakeRecord(test.kind, constrained.At(0));
        AddSource(record, source.At(0), 0.0f);
        record.translationAtRest = Vector3f(1, 2, 3);
        record.rotationAtRest = Vector3f(0, 90, 0);
        record.scaleAtRest = Vector3f(5, 6, 7);
        record.weight = 0.25f;
        // An axis mask of 0 would normally keep current local values such as (9, 9, 9), and a
        // weight of 0.25 would mix in the solved ones. Neither may show up when the source weights
        // add to nothing: the rest values must come out whole, and the mask still reports the
        // channels as written.
        record.translationAxes = record.rotationAxes = record.scaleAxes = 0;
        ConstraintOutputTransform output;
        SCOPED_TRACE(int(test.kind));
        EXPECT_EQ(Solve(record, output), test.mask);
        if ((test.mask & kConstraintOutputPosition) != 0)
            ExpectNear(Xyz(output.position), Vector3f(1, 2, 3), 0.0f);
        if ((test.mask & kConstraintOutputRotation) != 0)
            ExpectSameRotation(output.rotation, AxisAngle(Vector3f(0, 1, 0), 90));
        if ((test.mask & kConstraintOutputScale) != 0)
            ExpectNear(Xyz(output.scale), Vector3f(5, 6, 7), 0.0f);
        // With nothing reported as written, the output has to stay at the defaults that Solve put
        // there.
        if (test.mask == 0)
        {
            ExpectNear(Xyz(output.position), Vector3f(0, 0, 0), 0.0f);
            ExpectSameRotation(output.rotation, Quaternionf::identity(), 0.0f);
        }
    }
}

TEST(ConstraintSolve, ScaleBlendsGeometrically)
{
    TestTree constrained({-1});
    TestTree sources({-1, -1});
    sources.Set(0, Vector3f(0, 0, 0), Quaternionf::identity(), Vector3f(4, 4, 4));
    ConstraintJobRecord record = MakeRecord(ConstraintKind::kScale, constrained.At(0));
    AddSource(record, sources.At(0), 1.0f);
    AddSource(record, sources.At(1), 1.0f);
    ConstraintOutputTransform output;
    EXPECT_EQ(Solve(record, output), kConstraintOutputScale);
    // Weights of one half each act as exponents: 4^0.5 * 1^0.5 = 2. An arithmetic mean would give
    // 2.5.
    ExpectNear(Xyz(output.scale), Vector3f(2, 2, 2), 1e-5f);

    // Offset (2, 2, 2) with raw weights 1 and 3 over sources of scale 1: 2^(2/4) per component.
    sources.Set(0, Vector3f(0, 0, 0));
    record.sourceWeights[1] = 3.0f;
    record.scaleOffset = Vector3f(2, 2, 2);
    Solve(record, output);
    ExpectNear(Xyz(output.scale), Vector3f(1.41421f, 1.41421f, 1.41421f), 0.01f);
}

TEST(ConstraintSolve, ScaleOfAnOddSourceCountKeepsTheOffsetSign)
{
    TestTree constrained({-1});
    TestTree source({-1});
    ConstraintJobRecord record = MakeRecord(ConstraintKind::kScale, constrained.At(0));
    AddSource(record, source.At(0), 1.0f);
    record.scaleOffset = Vector3f(-2, 4, 0);
    ConstraintOutputTransform output;
    Solve(record, output);
    // With one source of scale 1 and weight 1 the exponent is 1, so the offset should come back as
    // it was: the negative x keeps its sign and the 0 stays 0. The tolerance leaves room for the
    // approximate power function.
    ExpectNear(Xyz(output.scale), Vector3f(-2, 4, 0), 0.05f);
}

TEST(ConstraintSolve, ParentComposesEachSourceWithItsOffset)
{
    TestTree constrained({-1});
    TestTree source({-1});
    const Quaternionf turned = AxisAngle(Vector3f(0, 1, 0), 90);
    source.Set(0, Vector3f(1, 0, 0), turned);
    ConstraintJobRecord record = MakeRecord(ConstraintKind::kParent, constrained.At(0));
    AddSource(record, source.At(0), 1.0f, Vector3f(0, 0, 1), Vector3f(0, 0, 45));
    ConstraintOutputTransform output;
    EXPECT_EQ(Solve(record, output), kConstraintOutputPosition | kConstraintOutputRotation);
    // The source's rotation turns the translation offset before it is added: (0, 0, 1) becomes (1,
    // 0, 0), and with the source at (1, 0, 0) that makes (2, 0, 0). The rotation offset is
    // multiplied on the right, in the turned frame.
    ExpectNear(Xyz(output.position), Vector3f(2, 0, 0), 1e-5f);
    ExpectSameRotation(output.rotation, turned * AxisAngle(Vector3f(0, 0, 1), 45));
}

// Shared setup for aiming. The constrained transform sits at the origin and the target at +X, so
// the shortest turn from Z is a quarter turn about Y. That alone leaves the up vector at -Z, which
// makes a missing roll easy to recognise. Tests change the up settings, or move the target, and
// solve again.
class ConstraintAimTest : public ::testing::Test
{
protected:
    ConstraintAimTest() : constrained({-1}), target({-1})
    {
        target.Set(0, Vector3f(5, 0, 0));
        record = MakeRecord(ConstraintKind::kAim, constrained.At(0));
        AddSource(record, target.At(0), 1.0f);
        record.aimVector = Vector4f(0, 0, 1, 0);
        record.upVector = Vector4f(1, 0, 0, 0); // after aiming Z at +X it points along -Z
    }
    // Where the solved rotation takes the aim and up vectors.
    void SolveAndCheck(const Vector3f& expectedUp)
    {
        ConstraintOutputTransform output;
        EXPECT_EQ(Solve(record, output), kConstraintOutputRotation);
        // Rolling about the aim direction must not disturb the aim itself, so this is checked with
        // every up setting. The expected +X is fixed, so the helper only suits a target on that
        // side.
        ExpectNear(RotateVector(output.rotation, Vector3f(0, 0, 1)), Vector3f(1, 0, 0), 1e-4f);
        ExpectNear(RotateVector(output.rotation, Vector3f(1, 0, 0)), expectedUp, 1e-4f);
    }
    TestTree constrained;
    TestTree target;
    ConstraintJobRecord record;
};

TEST_F(ConstraintAimTest, SceneUpRollsTheUpVectorUp)
{
    record.worldUpType = ConstraintWorldUpType::kSceneUp;
    // From -Z the up vector needs a further quarter turn about +X to reach +Y.
    SolveAndCheck(Vector3f(0, 1, 0));
    record.worldUpType = static_cast<ConstraintWorldUpType>(17); // unknown values behave the same
    SolveAndCheck(Vector3f(0, 1, 0));
}

TEST_F(ConstraintAimTest, WorldUpTypeNoneDoesNotRoll)
{
    record.worldUpType = ConstraintWorldUpType::kNone;
    SolveAndCheck(Vector3f(0, 0, -1));
}

TEST_F(ConstraintAimTest, WorldUpVectorAlongTheAimDoesNotRoll)
{
    record.worldUpType = ConstraintWorldUpType::kVector;
    record.worldUpVector = Vector4f(3, 0, 0, 0);
    // A world up parallel to the aim has nothing left once its part along the aim is removed, so
    // there is no direction to roll towards and the shortest turn stands. The length of 3 shows
    // that the vector need not be normalised.
    SolveAndCheck(Vector3f(0, 0, -1));
    record.worldUpVector = Vector4f(0, -1, 0, 0);
    SolveAndCheck(Vector3f(0, -1, 0));
}

TEST_F(ConstraintAimTest, WorldUpObjectGivesTheDirection)
{
    TestTree up({-1});
    up.Set(0, Vector3f(0, 0, 7));
    record.worldUpType = ConstraintWorldUpType::kObjectUp;
    record.worldUpObject = up.At(0);
    // The direction runs from the constrained transform at the origin to the object at (0, 0, 7),
    // which is +Z. The up vector starts at -Z, exactly opposite, so the roll is a half turn and
    // must still be about the aim axis.
    SolveAndCheck(Vector3f(0, 0, 1));
    // The object's rotation turns the world-up vector.
    record.worldUpType = ConstraintWorldUpType::kObjectRotationUp;
    record.worldUpVector = Vector4f(0, 1, 0, 0);
    up.Set(0, Vector3f(0, 0, 0), AxisAngle(Vector3f(1, 0, 0), -90)); // (0, 1, 0) to (0, 0, -1)
    SolveAndCheck(Vector3f(0, 0, -1));
}

TEST_F(ConstraintAimTest, TargetOnTheConstrainedTransformTurnsNothing)
{
    target.Set(0, Vector3f(0, 0, 0));
    ConstraintOutputTransform output;
    EXPECT_EQ(Solve(record, output), kConstraintOutputRotation);
    // The direction to the target is zero here, so there is nothing to aim at. Rotation is still
    // reported as written, with identity as its value.
    ExpectSameRotation(output.rotation, Quaternionf::identity(), 1e-5f);
}

TEST(ConstraintSolve, KindFiveAndMissingTransformsProduceNothing)
{
    TestTree tree({-1, -1});
    ConstraintJobRecord record = MakeRecord(ConstraintKind::kNoOutput, tree.At(0));
    AddSource(record, tree.At(1), 1.0f);
    ConstraintOutputTransform output;
    EXPECT_EQ(Solve(record, output), 0);
    record.kind = ConstraintKind::kPosition;
    // The kind is valid again, so only the empty handle can be what stops the output.
    record.constrained = TransformAccess{};
    EXPECT_EQ(Solve(record, output), 0);
}

TEST(ConstraintSolve, NonFiniteWeightsStayFinite)
{
    TestTree tree({-1, -1, -1});
    tree.Set(1, Vector3f(1, 2, 3));
    tree.Set(2, Vector3f(4, 5, 6));
    for (ConstraintKind kind : {ConstraintKind::kPosition, ConstraintKind::kRotation, ConstraintKind::kScale,
                                ConstraintKind::kParent, ConstraintKind::kAim})
        for (size_t count : {1u, 2u})
        {
            ConstraintJobRecord record = MakeRecord(kind, tree.At(0));
            // Alone, the NaN is used as a raw weight; next to a second source it also spoils the
            // weight sum, so both paths through the normalising are covered.
            AddSource(record, tree.At(1), std::nanf(""));
            if (count == 2)
                AddSource(record, tree.At(2), 1.0f);
            ConstraintOutputTransform output;
            Solve(record, output);
            SCOPED_TRACE(testing::Message() << int(kind) << " " << count);
            // One check covers a whole vector, since a NaN or infinity in any component makes the
            // sum non-finite too. Channels the kind does not write hold the defaults from Solve.
            EXPECT_TRUE(std::isfinite(output.position.x + output.position.y + output.position.z));
            EXPECT_TRUE(std::isfinite(output.scale.x + output.scale.y + output.scale.z));
            EXPECT_TRUE(
                std::isfinite(output.rotation.x + output.rotation.y + output.rotation.z + output.rotation.w));
        }
}

// 1,000 records of every kind over shared hierarchies, solved in 16 batches: the outputs are the
// same bits inline, and at 1 and 8 workers.
TEST(ConstraintSolveStress, SameResultsAtOneAndEightWorkers)
{
    constexpr int kRecords = 1000;
    // A chain deeper than the solve's inline ancestor buffer, so parent-space walks reach its
    // temporary memory on the workers too.
    std::vector<int32_t> parents;
    for (int i = 0; i < 64; ++i)
        parents.push_back(i - 1);
    TestTree scene(parents);
    // The Y part of each axis is 1, so Normalize never gets a zero vector. Scales stay close to
    // one to keep the chain's product moderate: 0.99 over 64 levels is still about 0.53.
    for (int i = 0; i < 64; ++i)
        scene.Set(i, Vector3f(float(i % 5) * 0.5f, float(i % 3), -0.25f * float(i % 7)),
                  AxisAngle(Vector3f(float(i % 2), 1.0f, float(i % 3)), float(i * 7 % 40) - 20.0f),
                  Vector3f(1.0f + 0.01f * float(i % 4), 1.0f, 0.99f));
    const ConstraintKind kinds[] = {ConstraintKind::kPosition, ConstraintKind::kRotation,
                                    ConstraintKind::kScale, ConstraintKind::kParent, ConstraintKind::kAim};

    // Builds the same records afresh for each call and returns the results as bytes. The scene is
    // shared by all calls and not reset, so equal results also depend on the job leaving it
    // unchanged. With 0 workers no job system is created.
    auto run = [&](int workers)
    {
        ConstraintJobData data;
        for (int r = 0; r < kRecords; ++r)
        {
            // The slot numbers differ from both source slots by an odd amount, (2r + 1) and (4r -
            // 1), and 64 is even, so a record never uses its own constrained transform as a
            // source.
            ConstraintJobRecord record = MakeRecord(kinds[r % 5], scene.At((r * 3 + 1) % 64));
            AddSource(record, scene.At(r % 64), 1.0f + float(r % 3), Vector3f(0, 0.5f, 0), Vector3f(5, 0, 0));
            AddSource(record, scene.At((r * 7) % 64), 0.5f);
            record.weight = 0.75f;
            record.rotationOffset = Vector3f(0, float(r % 10), 0);
            record.aimVector = Vector4f(0, 0, 1, 0);
            record.upVector = Vector4f(0, 1, 0, 0);
            data.records.push_back(record);
        }
        // Called after the last record is added, since the outputs and masks are read back below
        // for all kRecords entries.
        ConstraintJobDataPrepareOutputs(data);
        if (workers > 0)
            JobSystemCreateWithWorkers(workers);
        RunConstraintJob(data, 16);
        if (workers > 0)
            JobSystemDestroy();
        // Copying the raw memory makes the comparison stricter than comparing floats: even 0
        // against -0 would count as a difference.
        std::vector<uint8_t> bytes(sizeof(ConstraintOutputTransform) * kRecords + sizeof(int32_t) * kRecords);
        std::memcpy(bytes.data(), data.outputs.data(), sizeof(ConstraintOutputTransform) * kRecords);
        std::memcpy(bytes.data() + sizeof(ConstraintOutputTransform) * kRecords, data.outputMasks.data(),
                    sizeof(int32_t) * kRecords);
        // Guards against runs that agree only because nothing was solved.
        for (int r = 0; r < kRecords; ++r)
            EXPECT_NE(data.outputMasks[size_t(r)], 0) << r;
        return bytes;
    };
    const std::vector<uint8_t> inline_ = run(0);
    EXPECT_TRUE(run(1) == inline_) << "1 worker";
    EXPECT_TRUE(run(8) == inline_) << "8 workers";
}
} // namespace
