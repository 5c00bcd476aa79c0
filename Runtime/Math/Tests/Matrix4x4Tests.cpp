/*
 * 4×4 matrix code is tested against slower references written here: a product summed in double, an
 * elimination done element by element, and compositions of simpler matrices. Tests with a nonzero
 * tolerance compare approximate arithmetic; those with zero tolerance, equality or memcmp pin the
 * exact result, so reordering operations in the tested functions can break them. Outputs are often
 * filled with the identity or a byte pattern first, to show that a failed inverse writes zeros and
 * that a batch stays inside its records. The last test replaces the serializer with a recorder to
 * see the field order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// Serves both as bad input and as poison in elements that must not be read: arithmetic carries NaN
// into the result, where each comparison with it fails.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

Matrix4x4f Identity()
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    return m;
}

Matrix4x4f Zero()
{
    Matrix4x4f m;
    for (float& e : m.m_Data)
        e = 0.0f;
    return m;
}

// The bottom row is random too, so these matrices are not affine. Elements stay within ±2, which
// bounds an element of a product by 16 and keeps absolute tolerances meaningful.
Matrix4x4f RandomMatrix(std::mt19937& random)
{
    std::uniform_real_distribution<float> any(-2.0f, 2.0f);
    Matrix4x4f m;
    for (float& e : m.m_Data)
        e = any(random);
    return m;
}

// Draws four numbers from the caller's generator, so adding or removing a call changes the later
// matrices of the same test.
Quaternionf RandomRotation(std::mt19937& random)
{
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    return NormalizeSafe(Quaternionf(any(random), any(random), any(random), any(random)));
}

// Sums in double and rounds once per element, so its own error is far below the tolerances used.
// The left operand gives the row, the right one the column.
Matrix4x4f NaiveProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += double(a.Get(row, k)) * double(b.Get(k, col));
            r.Get(row, col) = float(sum);
        }
    return r;
}

// Compares in memory order: element i is row i % 4, column i / 4.
void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

// Exact, except that -0 counts as 0.
void ExpectAllZero(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], 0.0f) << "element " << i;
}

TEST(Matrix4x4, LayoutIsColumnMajor)
{
    Matrix4x4f m;
    Matrix4x4SetTranslate(m, Vector3f(1, 2, 3));
    // An index is row + column * 4, so the translation in column 3 lies at 12, 13 and 14.
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    EXPECT_EQ(m.Get(2, 3), 3.0f) << "m23 is index 14";
    Matrix4x4fFromRowVectors(m, Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    // The same three vectors are used as rows and then as columns: element (0, 1) is 2 in the
    // first case and 4 in the second, so a mix-up of the two cannot pass.
    EXPECT_EQ(m.Get(0, 1), 2.0f);
    EXPECT_EQ(m.Get(1, 0), 4.0f);
    EXPECT_EQ(m.Get(3, 3), 1.0f);
    EXPECT_EQ(m.Get(0, 3), 0.0f);
    Matrix4x4fFromColumnVectors(m, Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(m.Get(0, 1), 4.0f);
    EXPECT_EQ(m.Get(1, 0), 2.0f);
    Matrix4x4fFromAxesAndPosition(m, Vector3f(10, 11, 12), Vector3f(1, 2, 3), Vector3f(4, 5, 6),
                                  Vector3f(7, 8, 9));
    EXPECT_EQ(m.GetPosition(), Vector3f(10, 11, 12));
    EXPECT_EQ(m.GetAxisZ(), Vector3f(7, 8, 9));
    EXPECT_EQ(m.Get(3, 0), 0.0f);
    EXPECT_EQ(m.Get(3, 3), 1.0f);
}

// Element-by-element Gauss–Jordan elimination as the inverse is defined: rows reordered pairwise
// from the bottom up by magnitude, each row's factor its column value times the pivot's
// reciprocal, identity columns where the pivot row holds 0 left untouched, back-substitution
// scaled by the same reciprocals.
bool ReferenceInvert(const Matrix4x4f& m, Matrix4x4f& out)
{
    float rows[4][8];
    // The left half of each row holds m and the right half the identity, which elimination turns
    // into the inverse. Rows are exchanged by swapping these pointers, so later code must go
    // through r, not rows.
    float* r[4] = {rows[0], rows[1], rows[2], rows[3]};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
        {
            rows[i][c] = m.Get(i, c);
            rows[i][4 + c] = i == c ? 1.0f : 0.0f;
        }
    for (int col = 0; col < 4; ++col)
    {
        // One pass of neighbour swaps brings the largest magnitude to the top but may also reorder
        // the rows below: 1, 3, 2, 5 becomes 5, 1, 3, 2. A search with one direct swap would give
        // 5, 3, 2, 1, and the different order can change the rounding. Ties are not swapped.
        for (int row = 3; row > col; --row)
            if (std::fabs(r[row][col]) > std::fabs(r[row - 1][col]))
                std::swap(r[row], r[row - 1]);
        const float pivot = r[col][col];
        // The pivot is the largest of its column, so zero means nothing is left to eliminate with
        // and the matrix is singular. out is not written in that case.
        if (pivot == 0.0f)
            return false;
        for (int row = col + 1; row < 4; ++row)
        {
            // Two roundings, in the reciprocal and in the product; a direct division could differ
            // in the last bit and break the exact comparison.
            const float factor = r[row][col] * (1.0f / pivot);
            for (int k = col + 1; k < 4; ++k)
                r[row][k] -= factor * r[col][k];
            // Skipping zeros is not just a saving: a tiny pivot can make the factor infinite, and
            // infinity times 0 would put a NaN in the row.
            for (int k = 4; k < 8; ++k)
                if (r[col][k] != 0.0f)
                    r[row][k] -= factor * r[col][k];
        }
    }
    // Works upwards from the last column, scaling each row before it is subtracted from those
    // above. Only the right half is updated, because the entries left of it are not needed again
    // once their factor has been read.
    for (int col = 3; col >= 0; --col)
    {
        const float inverse = 1.0f / r[col][col];
        for (int k = 4; k < 8; ++k)
            r[col][k] *= inverse;
        for (int row = 0; row < col; ++row)
        {
            const float factor = r[row][col];
            for (int k = 4; k < 8; ++k)
                r[row][k] -= factor * r[col][k];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            out.Get(i, c) = r[i][4 + c];
    return true;
}

TEST(Matrix4x4, MultiplyKernelMatchesNaiveProduct)
{
    std::mt19937 random(17);
    for (int i = 0; i < 200; ++i)
    {
        const Matrix4x4f a = RandomMatrix(random), b = RandomMatrix(random);
        Matrix4x4f out;
        // The kernel takes plain float arrays, and here the output is separate from both inputs;
        // overlap is tested on the functions built for it below.
        Matrix4x4fMultiplyKernel(a.m_Data, b.m_Data, out.m_Data);
        ExpectMatrixNear(out, NaiveProduct(a, b), 1e-5f);
    }
}

TEST(Matrix4x4, MultiplyAllowsAliasing)
{
    std::mt19937 random(3);
    const Matrix4x4f a = RandomMatrix(random), b = RandomMatrix(random);
    // Computed from the untouched operands, since each call below overwrites one of its inputs.
    const Matrix4x4f expected = NaiveProduct(a, b);
    Matrix4x4f left = a, right = b;
    // Writing into the left operand and then into the right one catches a product that stores
    // elements before it has finished reading them.
    Matrix4x4fMultiply(left, b, left);
    ExpectMatrixNear(left, expected, 1e-5f);
    Matrix4x4fMultiply(a, right, right);
    ExpectMatrixNear(right, expected, 1e-5f);
    Matrix4x4f inPlace = a;
    Matrix4x4fMultiplyInPlace(inPlace, b);
    ExpectMatrixNear(inPlace, expected, 1e-5f);
}

TEST(Matrix4x4, MultiplyAffineIgnoresBottomRows)
{
    std::mt19937 random(5);
    Matrix4x4f a = RandomMatrix(random), b = RandomMatrix(random);
    // The copies get a proper 0, 0, 0, 1 bottom row for the reference, while the originals get NaN
    // there. One read of that row would carry NaN into the result.
    Matrix4x4f affineA = a, affineB = b;
    for (int col = 0; col < 4; ++col)
    {
        affineA.Get(3, col) = col == 3 ? 1.0f : 0.0f;
        affineB.Get(3, col) = col == 3 ? 1.0f : 0.0f;
        a.Get(3, col) = kNaN;
        b.Get(3, col) = kNaN;
    }
    Matrix4x4f out;
    Matrix4x4fMultiplyAffine(a, b, out);
    ExpectMatrixNear(out, NaiveProduct(affineA, affineB), 1e-5f);
    Matrix4x4fMultiplyAffine(a, b, a);
    // Output on top of an input must give the same values as a separate output, hence no
    // tolerance.
    ExpectMatrixNear(a, out, 0.0f);
}

TEST(Matrix4x4, TranslateAndScaleInPlacePostMultiply)
{
    std::mt19937 random(7);
    const Matrix4x4f m = RandomMatrix(random);
    const Vector3f v(1.5f, -2.0f, 0.25f);
    Matrix4x4f t, s;
    Matrix4x4SetTranslate(t, v);
    Matrix4x4fSetScale(s, v);

    Matrix4x4f translated = m;
    Matrix4x4fTranslate(translated, v);
    // The new matrix multiplies from the right, so the offset is taken along the axes of m: column
    // 3 grows by 1.5 * column 0 - 2 * column 1 + 0.25 * column 2.
    ExpectMatrixNear(translated, NaiveProduct(m, t), 1e-5f);
    Matrix4x4f scaled = m;
    Matrix4x4fScale(scaled, v);
    // Scaling takes a single multiplication per element, so the bound is tighter than for the
    // translation, which adds up several products.
    ExpectMatrixNear(scaled, NaiveProduct(m, s), 1e-6f);
}

TEST(Matrix4x4, Transpose)
{
    std::mt19937 random(9);
    const Matrix4x4f m = RandomMatrix(random);
    // The transpose works in place, so m is kept as the source to compare with; values are only
    // moved, hence exact equality.
    Matrix4x4f t = m;
    Matrix4x4fTranspose(t);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(t.Get(row, col), m.Get(col, row));
}

TEST(Matrix4x4, TRSComposesScaleRotationTranslation)
{
    std::mt19937 random(11);
    for (int i = 0; i < 20; ++i)
    {
        const Quaternionf q = RandomRotation(random);
        const Vector3f t(1, -2, 3), s(2, 0.5f, -1.5f), p(0.3f, 0.7f, -0.2f);
        Matrix4x4f trs;
        Matrix4x4fSetTRS(trs, t, q, s);
        // A point is scaled first, then rotated, then moved. The scale has three different
        // factors, one of them negative, so another order or a lost sign would give a different
        // point.
        EXPECT_TRUE(CompareApproximately(trs.MultiplyPoint3(p), t + RotateVector(q, Scale(s, p)), 1e-5f));
        EXPECT_EQ(trs.Get(3, 0), 0.0f);
        EXPECT_EQ(trs.Get(3, 3), 1.0f);

        Matrix4x4f tr, inverse, product;
        Matrix4x4fSetTR(tr, t, q);
        // Takes the same translation and rotation as SetTR and no scale, so the product with that
        // matrix must come out as the identity.
        Matrix4x4fSetInverseTR(inverse, t, q);
        Matrix4x4fMultiply(inverse, tr, product);
        ExpectMatrixNear(product, Identity(), 1e-5f);
    }
}

// Placements, scene pickings and interface hits all read matrices made here: the one-pass form
// must give, bit for bit, the rotation matrix of the quaternion with each column scaled.
TEST(Matrix4x4, TRSIsTheRotationMatrixScaledBitForBit)
{
    std::mt19937 random(29);
    std::uniform_real_distribution<float> spread(-3.0f, 3.0f);
    for (int i = 0; i < 200; ++i)
    {
        // Unit and non-unit rotations alike (neither form normalises).
        Quaternionf q = RandomRotation(random);
        // Every second quaternion has its components scaled unevenly, so it is far from unit
        // length. A form that assumed or restored unit length would then differ from the rotation
        // matrix.
        if (i % 2 == 1)
            q = Quaternionf(q.x * 1.7f, q.y * 0.3f, q.z, q.w * -2.1f);
        const Vector3f t(spread(random), spread(random), spread(random));
        // Every fifth z scale is exactly 0, which makes column 2 zeros whose sign follows the
        // rotation element.
        const Vector3f s(spread(random), spread(random), i % 5 == 0 ? 0.0f : spread(random));
        Matrix3x3f rotation;
        QuaternionToMatrix(q, rotation);
        Matrix4x4f trs;
        Matrix4x4fSetTRS(trs, t, q, s);
        for (int col = 0; col < 3; ++col)
        {
            for (int row = 0; row < 3; ++row)
            {
                const float expected = rotation.Get(row, col) * s[col];
                // Comparing bytes tells -0 from +0, which == does not.
                EXPECT_EQ(std::memcmp(&trs.Get(row, col), &expected, sizeof(float)), 0)
                    << "row " << row << " column " << col << ": " << trs.Get(row, col) << " vs " << expected;
            }
            EXPECT_EQ(trs.Get(3, col), 0.0f);
        }
        EXPECT_EQ(trs.Get(0, 3), t.x);
        EXPECT_EQ(trs.Get(1, 3), t.y);
        EXPECT_EQ(trs.Get(2, 3), t.z);
        EXPECT_EQ(trs.Get(3, 3), 1.0f);
    }
}

TEST(Matrix4x4, TransformPointsAndDirectionsWithStride)
{
    // The tag lies between one position and the next, so it shows whether a transform steps by the
    // stride and writes nothing but positions.
    struct Vertex
    {
        Vector3f position;
        float tag;
    };
    Vertex vertices[3] = {{{1, 0, 0}, 7.0f}, {{0, 1, 0}, 8.0f}, {{0, 0, 1}, 9.0f}};
    Matrix4x4f m;
    Matrix4x4fSetTRS(m, Vector3f(10, 20, 30), Quaternionf::identity(), Vector3f(2, 3, 4));

    Vector3f points[3];
    // Source and destination have different strides: whole vertices are read and tightly packed
    // vectors written.
    Matrix4x4fTransformPoints(m, vertices, sizeof(Vertex), points, sizeof(Vector3f), 3);
    // The point (1, 0, 0) is scaled to (2, 0, 0) and moved by (10, 20, 30).
    EXPECT_EQ(points[0], Vector3f(12, 20, 30));
    EXPECT_EQ(points[2], Vector3f(10, 20, 34));

    // Runs in place. Directions ignore the translation, so (0, 1, 0) becomes (0, 3, 0) with no
    // offset added.
    Matrix4x4fTransformDirections(m, vertices, sizeof(Vertex), vertices, sizeof(Vertex), 3);
    EXPECT_EQ(vertices[1].position, Vector3f(0, 3, 0));
    EXPECT_EQ(vertices[2].position, Vector3f(0, 0, 4));
    EXPECT_EQ(vertices[1].tag, 8.0f) << "bytes between records are untouched";
}

TEST(Matrix4x4, InvertIdentityAndSingular)
{
    Matrix4x4f out;
    EXPECT_TRUE(Matrix4x4Invert(Identity(), out));
    ExpectMatrixNear(out, Identity(), 0.0f);

    std::mt19937 random(13);
    Matrix4x4f m = RandomMatrix(random);
    // A column of exact zeros stays zero throughout elimination, so the pivot is exactly 0 and not
    // a small rounding remainder.
    for (int row = 0; row < 4; ++row)
        m.Get(row, 2) = 0.0f;
    // Starting from the identity shows that failure clears the output instead of leaving it as it
    // was.
    out = Identity();
    EXPECT_FALSE(Matrix4x4Invert(m, out));
    ExpectAllZero(out);
}

TEST(Matrix4x4, InvertNeedsPivoting)
{
    // A zero on the diagonal: elimination without row exchanges would divide by zero.
    Matrix4x4f permutation = Zero();
    permutation.Get(0, 1) = permutation.Get(1, 0) = 1.0f;
    permutation.Get(2, 3) = 2.0f;
    permutation.Get(3, 2) = 4.0f;
    Matrix4x4f out;
    ASSERT_TRUE(Matrix4x4Invert(permutation, out));
    // Inverting moves each entry to the mirrored position and takes its reciprocal: 2 at (2, 3)
    // becomes 0.5 at (3, 2), and 4 becomes 0.25. These values are exact in binary, so no tolerance
    // is allowed.
    Matrix4x4f expected = Zero();
    expected.Get(0, 1) = expected.Get(1, 0) = 1.0f;
    expected.Get(3, 2) = 0.5f;
    expected.Get(2, 3) = 0.25f;
    ExpectMatrixNear(out, expected, 0.0f);
}

TEST(Matrix4x4, InvertRandomMatricesInPlace)
{
    std::mt19937 random(19);
    for (int i = 0; i < 100; ++i)
    {
        Matrix4x4f m = RandomMatrix(random);
        // Near-singular matrices magnify rounding errors, which the 1e-4 bound below could not
        // absorb.
        if (std::fabs(Matrix4x4fDeterminant(m)) < 0.5f)
            continue; // keep the conditioning sane
        const Matrix4x4f original = m;
        // Input and output are the same matrix, so the copy above is needed to form the product.
        ASSERT_TRUE(Matrix4x4Invert(m, m));
        ExpectMatrixNear(NaiveProduct(original, m), Identity(), 1e-4f);
    }
}

TEST(Matrix4x4, InvertMatchesElementwiseEliminationExactly)
{
    std::mt19937 random(37);
    std::uniform_int_distribution<int> small(-3, 3);
    for (int i = 0; i < 300; ++i)
    {
        Matrix4x4f m = RandomMatrix(random);
        // Even rounds use integers from -3 to 3 and odd rounds keep the random floats.
        if (i % 2 == 0)
        {
            // Small integers: exact zeros, ties between candidate pivots, singular cases.
            for (float& e : m.m_Data)
                e = float(small(random));
        }
        Matrix4x4f expected, actual;
        const bool expectedResult = ReferenceInvert(m, expected);
        const bool result = Matrix4x4Invert(m, actual);
        bool finite = true;
        for (float e : expected.m_Data)
            finite = finite && std::isfinite(e);
        // The reference can finish with an infinite or NaN element, which the tested inverse must
        // report as failure; success therefore needs both a nonzero pivot each time and finite
        // results.
        ASSERT_EQ(result, expectedResult && finite) << i;
        if (result)
        {
            // Equality without a tolerance: the tested code must round in the same steps as the
            // reference, though a zero may differ in sign.
            for (int k = 0; k < 16; ++k)
                ASSERT_EQ(actual[k], expected[k]) << "matrix " << i << " element " << k;
        }
        else
            ExpectAllZero(actual);
    }
}

TEST(Matrix4x4, InvertRejectsNonFiniteInput)
{
    for (float bad : {kNaN, std::numeric_limits<float>::infinity()})
    {
        Matrix4x4f m = Identity();
        // A single bad element off the diagonal, inside the 3×3 part, so that both the general and
        // the affine inverse have to read it.
        m.Get(1, 2) = bad;
        Matrix4x4f out = Identity();
        EXPECT_FALSE(Matrix4x4Invert(m, out)) << bad;
        ExpectAllZero(out);
        // Reset to the identity, because the first call has already zeroed the output.
        out = Identity();
        EXPECT_FALSE(Matrix4x4InvertAffine(m, out)) << bad;
        ExpectAllZero(out);
    }
}

TEST(Matrix4x4, InvertAffine)
{
    Matrix4x4f m, out;
    Matrix4x4SetTranslate(m, Vector3f(1, 2, 3));
    ASSERT_TRUE(Matrix4x4InvertAffine(m, out));
    Matrix4x4f expected;
    // The inverse of a pure translation is its negation, which is exact here.
    Matrix4x4SetTranslate(expected, Vector3f(-1, -2, -3));
    ExpectMatrixNear(out, expected, 0.0f);

    Matrix4x4fSetScale(m, Vector3f(1e-9f, 1e-9f, 1e-9f));
    out = Identity();
    EXPECT_FALSE(Matrix4x4InvertAffine(m, out)) << "det² = 1e-54";
    ExpectAllZero(out);

    // Just above the threshold: det = 1e-12, det² = 1e-24.
    Matrix4x4fSetScale(m, Vector3f(1e-4f, 1e-4f, 1e-4f));
    // With det² at 1e-24, ten times the 1e-25 bound, the inverse is accepted. Its elements are
    // near 10000, so the tolerance of 1 below is one part in ten thousand.
    EXPECT_TRUE(Matrix4x4InvertAffine(m, out));
    EXPECT_NEAR(out.Get(0, 0), 1e4f, 1.0f);

    std::mt19937 random(23);
    for (int i = 0; i < 20; ++i)
    {
        Matrix4x4fSetTRS(m, Vector3f(3, -1, 2), RandomRotation(random), Vector3f(0.5f, 2, 3));
        Matrix4x4f copy = m;
        // Uses one matrix as input and output; m stays intact for the check that follows.
        ASSERT_TRUE(Matrix4x4InvertAffine(copy, copy)) << "in place";
        ExpectMatrixNear(NaiveProduct(m, copy), Identity(), 1e-5f);
    }
}

// The batch inverse against the single one, bit for bit, over cases that reach every branch of the
// single one: ordinary matrices, signed zeros, determinants on both sides of the singular bound,
// non-finite elements in the 3×3 and the translation, and an infinite determinant; every count up to
// eleven (the tails of one to three), written at an odd stride and offset.
TEST(Matrix4x4, InvertAffineManyMatchesTheSingleInverseBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::mt19937 random(41);
    std::uniform_real_distribution<float> any(-4.0f, 4.0f);
    std::vector<Matrix4x4f> cases;
    for (int i = 0; i < 24; ++i)
    {
        // The loop below skips indices 3, 7, 11 and 15, so the bottom row keeps the identity's 0,
        // 0, 0, 1 and the matrix is affine.
        Matrix4x4f m = Identity();
        for (int k = 0; k < 16; ++k)
            if (k % 4 != 3)
                m.m_Data[k] = any(random);
        cases.push_back(m);
    }
    // 1e-9 is rejected by the bound and 1e-4 passes it; the two zeros give determinants of either
    // sign; 1e13 gives 1e39, which overflows float to infinity.
    for (float scale : {1e-9f, 1e-4f, 0.0f, -0.0f, 1e13f})
    {
        Matrix4x4f m;
        Matrix4x4fSetScale(m, Vector3f(scale, scale, scale));
        m.m_Data[12] = 2.0f;
        cases.push_back(m);
    }
    // det = a, so det² steps across the singular bound 1e-25 float by float.
    float a = 3.1622776e-13f;
    // Steps back 24 floats from about the square root of 1e-25; the next loop walks 48 forward, so
    // it crosses the bound midway.
    for (int i = 0; i < 24; ++i)
        a = std::nextafter(a, 0.0f);
    for (int i = 0; i < 48; ++i, a = std::nextafter(a, 1.0f))
    {
        Matrix4x4f m = Identity();
        // The sign alternates, so determinants of both signs are tried close to the bound.
        m.m_Data[0] = i % 2 == 0 ? a : -a;
        m.m_Data[13] = 1.0f;
        cases.push_back(m);
    }
    for (int element : {0, 5, 9, 12, 14})
        for (float bad : {kNaN, inf, -inf})
        {
            // The number serves twice, as the index of a random matrix to copy and as the element
            // to spoil. 0, 5 and 9 lie in the 3×3 part, 12 and 14 in the translation.
            Matrix4x4f m = cases[size_t(element)];
            m.m_Data[element] = bad;
            cases.push_back(m);
        }
    Matrix4x4f signedZeros = Identity();
    signedZeros.m_Data[1] = -0.0f;
    signedZeros.m_Data[4] = -0.0f;
    signedZeros.m_Data[13] = -0.0f;
    cases.push_back(signedZeros);
    cases.push_back(Zero());

    // A matrix takes 64 bytes, so each record ends in a 4-byte gap. Records start at 4, 72, 140
    // and 208, which gives four different offsets modulo 16 and rules out relying on aligned
    // output.
    constexpr size_t kStride = 68;
    for (size_t count = 0; count <= 11; ++count)
        for (size_t first = 0; first + count <= cases.size(); first += 7)
        {
            // The fill pattern marks bytes that must survive: four in front and the gap after each
            // matrix. For a count of 0 the buffer is just the front four.
            std::vector<uint8_t> out(4 + count * kStride, 0xCD);
            Matrix4x4InvertAffineMany(&cases[first], count, out.data() + 4, kStride);
            for (size_t i = 0; i < count; ++i)
            {
                Matrix4x4f expected;
                Matrix4x4InvertAffine(cases[first + i], expected);
                // Compared as integers, so zeros of different sign count as different.
                uint32_t actualBits[16], expectedBits[16];
                std::memcpy(actualBits, out.data() + 4 + i * kStride, 64);
                std::memcpy(expectedBits, expected.m_Data, 64);
                for (int k = 0; k < 16; ++k)
                    ASSERT_EQ(actualBits[k], expectedBits[k])
                        << "case " << first + i << " of a batch of " << count << ", element " << k;
            }
            // Nothing outside the matrices is written.
            EXPECT_EQ(out[0], 0xCD);
            // Byte 64 of a record is the first of its gap, the one a write running past the matrix
            // would hit first.
            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ(out[4 + i * kStride + 64], 0xCD) << i;
        }
}

TEST(Matrix4x4, Determinant)
{
    Matrix4x4f m;
    Matrix4x4fSetScale(m, Vector3f(2, 3, 4));
    EXPECT_EQ(Matrix4x4fDeterminant(m), 24.0f);
    std::swap(m.m_Data[0], m.m_Data[1]); // swap two rows of column 0 ...
    std::swap(m.m_Data[4], m.m_Data[5]); // ... and of column 1: an odd permutation
    EXPECT_EQ(Matrix4x4fDeterminant(m), -24.0f);

    std::mt19937 random(29);
    for (int i = 0; i < 20; ++i)
    {
        const Matrix4x4f a = RandomMatrix(random), b = RandomMatrix(random);
        const float product = Matrix4x4fDeterminant(a) * Matrix4x4fDeterminant(b);
        // The determinant of a product is the product of the determinants. The tolerance grows
        // with the value, because an absolute bound would be too tight for large determinants.
        EXPECT_NEAR(Matrix4x4fDeterminant(NaiveProduct(a, b)), product, 1e-3f * (1.0f + std::fabs(product)));
    }
}

TEST(Matrix4x4, ScaleType)
{
    struct Case
    {
        Vector3f scale;
        int expected;
    };
    // The sign of a factor does not matter: -2, 2, 2 is uniform. A zero factor beside ones is
    // non-uniform, and 1.000001 is within the 1e-5 tolerance of 1, so it counts as no scale.
    const Case cases[] = {{{1, 1, 1}, kNoScaleTransform},         {{2, 2, 2}, kUniformScaleTransform},
                          {{-2, 2, 2}, kUniformScaleTransform},   {{1, 2, 1}, kNonUniformScaleTransform},
                          {{1, 0, 1}, kNonUniformScaleTransform}, {{1.000001f, 1, 1}, kNoScaleTransform}};
    std::mt19937 random(31);
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        // The rotation spreads each factor over a whole column, so the type cannot be read off the
        // diagonal, and the translation must have no influence.
        Matrix4x4fSetTRS(m, Vector3f(5, 6, 7), RandomRotation(random), c.scale);
        EXPECT_EQ(ComputeMatrixScaleType(m, 1e-5f), c.expected)
            << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST(Matrix4x4, CompareApproximately)
{
    const Matrix4x4f a = Identity();
    EXPECT_TRUE(Matrix4x4fCompareApproximately(a, a, 0.0f));
    Matrix4x4f b = a;
    b.Get(2, 1) = 0.001f;
    EXPECT_FALSE(Matrix4x4fCompareApproximately(a, b, 0.0005f));
    // The bound is inclusive: a difference equal to the tolerance still passes.
    EXPECT_TRUE(Matrix4x4fCompareApproximately(a, b, 0.001f));
    b.Get(2, 1) = kNaN;
    EXPECT_FALSE(Matrix4x4fCompareApproximately(a, b, 0.0f));
    EXPECT_FALSE(Matrix4x4fCompareApproximately(b, b, 1.0f)) << "NaN equals nothing, not even itself";
}

TEST(Matrix4x4, PerspectiveAndItsDecomposition)
{
    Matrix4x4f m;
    Matrix4x4SetPerspective(m, 90.0f, 1.0f, 1.0f, 3.0f);
    // With a 90 degree angle the cotangent of the half angle is 1. For near 1 and far 3, the depth
    // terms are -(3 + 1) / (3 - 1) = -2 and -2 * 3 * 1 / (3 - 1) = -3.
    Matrix4x4f expected = Zero();
    expected.Get(0, 0) = expected.Get(1, 1) = 1.0f;
    expected.Get(2, 2) = -2.0f;
    expected.Get(2, 3) = -3.0f;
    expected.Get(3, 2) = -1.0f;
    ExpectMatrixNear(m, expected, 1e-6f);

    Matrix4x4f cotan;
    Matrix4x4SetPerspectiveCotan(cotan, 1.0f, 1.0f, 3.0f);
    // Given the cotangent directly, no trigonometric function is involved and the result is exact;
    // the version that takes an angle needs a tolerance.
    ExpectMatrixNear(cotan, expected, 0.0f);

    FrustumPlanes planes;
    Matrix4x4fDecomposeProjection(m, planes);
    // Side planes are measured at the near distance: at distance 1 a 90 degree view reaches 1 to
    // each side.
    EXPECT_NEAR(planes.left, -1.0f, 1e-5f);
    EXPECT_NEAR(planes.right, 1.0f, 1e-5f);
    EXPECT_NEAR(planes.bottom, -1.0f, 1e-5f);
    EXPECT_NEAR(planes.top, 1.0f, 1e-5f);
    EXPECT_NEAR(planes.zNear, 1.0f, 1e-5f);
    EXPECT_NEAR(planes.zFar, 3.0f, 1e-5f);

    Matrix4x4SetPerspective(m, 60.0f, 2.0f, 0.3f, 1000.0f);
    // The angle is the full vertical one, so 60 degrees gives the cotangent of 30. The aspect
    // ratio of 2 then halves the horizontal term.
    EXPECT_NEAR(m.Get(1, 1), 1.0f / std::tan(kPI / 6.0f), 1e-5f);
    EXPECT_NEAR(m.Get(0, 0), m.Get(1, 1) / 2.0f, 1e-6f);
}

TEST(Matrix4x4, OrthoAndFrustumDecomposeToTheirPlanes)
{
    struct Case
    {
        bool ortho;
        FrustumPlanes planes;
    };
    // Off-centre volumes and a negative near plane are included, so a decomposition that assumes
    // symmetry or a positive near distance fails.
    const Case cases[] = {{true, {-2, 2, -1, 1, 0.5f, 10}},
                          {true, {1, 5, -3, 2, -1, 4}},
                          {false, {-0.5f, 1.5f, -0.25f, 0.75f, 0.5f, 50}},
                          {false, {-1, 1, -1, 1, 1, 3}}};
    for (const Case& c : cases)
    {
        const FrustumPlanes& p = c.planes;
        Matrix4x4f m;
        if (c.ortho)
            Matrix4x4SetOrtho(m, p.left, p.right, p.bottom, p.top, p.zNear, p.zFar);
        else
            Matrix4x4SetFrustum(m, p.left, p.right, p.bottom, p.top, p.zNear, p.zFar);
        FrustumPlanes out;
        // The call is not told which kind of projection it gets and has to find out from the
        // matrix.
        Matrix4x4fDecomposeProjection(m, out);
        // Rounding error in the recovered planes grows with the far distance: the bound is 0.0051
        // for a far plane at 50 and 0.0004 for one at 3.
        const float tolerance = 1e-4f * (1.0f + std::fabs(p.zFar));
        EXPECT_NEAR(out.left, p.left, tolerance);
        EXPECT_NEAR(out.right, p.right, tolerance);
        EXPECT_NEAR(out.bottom, p.bottom, tolerance);
        EXPECT_NEAR(out.top, p.top, tolerance);
        EXPECT_NEAR(out.zNear, p.zNear, tolerance);
        EXPECT_NEAR(out.zFar, p.zFar, tolerance);
    }
}

TEST(Matrix4x4, FrustumMatchesPerspective)
{
    Matrix4x4f perspective, frustum;
    Matrix4x4SetPerspective(perspective, 90.0f, 1.0f, 1.0f, 3.0f);
    // The sides are the tangent of 45 degrees times the near distance of 1, hence -1 and 1.
    Matrix4x4SetFrustum(frustum, -1, 1, -1, 1, 1, 3);
    ExpectMatrixNear(frustum, perspective, 1e-6f);
}

TEST(Matrix4x4, AdjustDepthRange)
{
    Matrix4x4f m, expected;
    Matrix4x4SetOrtho(m, -2, 2, -1, 1, 0.5f, 10);
    // The expected matrix is built from scratch with the new depths and the same sides, so the
    // adjustment must change depth alone.
    Matrix4x4SetOrtho(expected, -2, 2, -1, 1, 2, 20);
    Matrix4x4fAdjustDepthRange(m, 2, 20);
    ExpectMatrixNear(m, expected, 1e-6f);

    Matrix4x4SetPerspective(m, 70, 1.5f, 0.1f, 100);
    Matrix4x4SetPerspective(expected, 70, 1.5f, 1, 30);
    Matrix4x4fAdjustDepthRange(m, 1, 30);
    ExpectMatrixNear(m, expected, 1e-6f);

    // Anything but an exact orthographic bottom row, NaN included, takes the perspective form.
    m = Identity();
    // With its bottom row of 0, 0, 0, 1 the identity would count as orthographic; the NaN breaks
    // that match.
    m.Get(3, 0) = kNaN;
    Matrix4x4fAdjustDepthRange(m, 1, 3);
    // For near 1 and far 3 the perspective terms are again -4 / 2 and -6 / 2.
    EXPECT_FLOAT_EQ(m.Get(2, 2), -2.0f);
    EXPECT_FLOAT_EQ(m.Get(2, 3), -3.0f);
    EXPECT_EQ(m.Get(0, 0), 1.0f) << "nothing else changes";
}

// Offers the one call that the matrix's Transfer makes for a float field, and notes names and
// values in the order they arrive, so field order can be tested without a stream.
struct FieldRecorder
{
    std::vector<std::string> names;
    std::vector<float> values;
    void Transfer(float& value, const char* name)
    {
        names.push_back(name);
        values.push_back(value);
    }
};

TEST(Matrix4x4, TransferVisitsElementsRowByRow)
{
    Matrix4x4f m;
    // Each element holds its own memory index, so a recorded value tells where it was read from.
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    FieldRecorder recorder;
    m.Transfer(recorder);
    ASSERT_EQ(recorder.names.size(), 16u);
    EXPECT_EQ(recorder.names[0], "e00");
    EXPECT_EQ(recorder.names[1], "e01");
    EXPECT_EQ(recorder.names[4], "e10");
    EXPECT_EQ(recorder.names[15], "e33");
    EXPECT_EQ(recorder.values[1], m.Get(0, 1)) << "e01 is row 0, column 1";
    // The second field visited is float 4 in memory: the names go along rows while the storage
    // goes down columns.
    EXPECT_EQ(recorder.values[1], 4.0f);
    EXPECT_STREQ(Matrix4x4f::GetTypeString(), "Matrix4x4f");
}
} // namespace
