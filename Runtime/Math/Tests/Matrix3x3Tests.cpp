/*
 * Products, scaling, inverses and the pseudo-inverse of 3×3 matrices are checked against direct
 * formulas or against properties such as M·M⁻¹ = I. The helpers wrap the in-place operations as
 * functions that return a value, so expected matrices can be composed in one expression. Random
 * inputs come from fixed seeds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
Matrix3x3f Diagonal(float a, float b, float c)
{
    Matrix3x3f m;
    Matrix3x3fSetIdentity(m);
    m.Get(0, 0) = a;
    m.Get(1, 1) = b;
    m.Get(2, 2) = c;
    return m;
}

// Gives a·b: the in-place call multiplies its first argument from the right, and the copy keeps a
// unchanged.
Matrix3x3f Product(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f r = a;
    Matrix3x3fMultiplyInPlace(r, b);
    return r;
}

Matrix3x3f Transposed(Matrix3x3f m)
{
    Matrix3x3fTranspose(m);
    return m;
}

// C++ leaves the order of the four draws to the compiler, so a seed does not fix the matrix across
// compilers; checks must hold for any rotation.
Matrix3x3f RandomRotation(std::mt19937& random)
{
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    Matrix3x3f m;
    QuaternionToMatrix(NormalizeSafe(Quaternionf(any(random), any(random), any(random), any(random))), m);
    return m;
}

// A tolerance of 0 asks for equal values. A NaN element fails at any tolerance.
void ExpectMatrixNear(const Matrix3x3f& actual, const Matrix3x3f& expected, float tolerance)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

TEST(Matrix3x3, MultiplyInPlaceIsAProductAlsoWhenAliased)
{
    Matrix3x3f a;
    for (int i = 0; i < 9; ++i)
        a[i] = float(i + 1);
    // Worked out before the in-place call, which overwrites both operands. Products of the
    // integers 1 to 9 are exact in float, so no tolerance is needed.
    Matrix3x3f expected;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            expected.Get(row, col) =
                a.Get(row, 0) * a.Get(0, col) + a.Get(row, 1) * a.Get(1, col) + a.Get(row, 2) * a.Get(2, col);
    Matrix3x3fMultiplyInPlace(a, a);
    ExpectMatrixNear(a, expected, 0.0f);
}

TEST(Matrix3x3, ScaleAndFromMatrix4x4)
{
    Matrix4x4f big;
    for (int i = 0; i < 16; ++i)
        big[i] = float(i);
    Matrix3x3f m;
    Matrix3x3fFromMatrix4x4f(m, big);
    // Element (2, 1) is index 6 of the 4×4. Copying its first nine floats in a run would pull in
    // the fourth row and shift this element.
    EXPECT_EQ(m.Get(2, 1), big.Get(2, 1));
    EXPECT_EQ(m.Get(0, 2), big.Get(0, 2));
    Matrix3x3fScale(m, Vector3f(2, 3, 4));
    EXPECT_EQ(m.Get(1, 2), big.Get(1, 2) * 4.0f) << "column 2 scales by z";
    EXPECT_EQ(m.Get(2, 0), big.Get(2, 0) * 2.0f);
}

TEST(Matrix3x3, InvertAndInvertTranspose)
{
    std::mt19937 random(41);
    Matrix3x3f rotation = RandomRotation(random);
    // Scaling the columns of a rotation by 2, 3 and 0.5 gives a determinant of 3 and an inverse
    // transpose that differs from the matrix itself.
    Matrix3x3f m = Product(rotation, Diagonal(2, 3, 0.5f));
    Matrix3x3f inverse = m;
    ASSERT_TRUE(Matrix3x3fInvert(inverse));
    Matrix3x3f identity;
    Matrix3x3fSetIdentity(identity);
    ExpectMatrixNear(Product(m, inverse), identity, 1e-5f);

    Matrix3x3f normal = m;
    Matrix3x3fInvertTranspose(normal);
    ExpectMatrixNear(normal, Transposed(inverse), 1e-6f);

    // On failure the matrix is overwritten with zeros, so the input is lost.
    Matrix3x3f singular = Diagonal(1, 0, 1);
    EXPECT_FALSE(Matrix3x3fInvert(singular));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(singular[i], 0.0f);
}

TEST(Matrix3x3, PseudoInverseOfDiagonalWithZero)
{
    Matrix3x3f out;
    Matrix3x3fPseudoInverse(Diagonal(2, 0, 4), out);
    // Nonzero diagonal entries are inverted and the zero stays zero, where a plain inverse would
    // have to divide by it.
    ExpectMatrixNear(out, Diagonal(0.5f, 0, 0.25f), 1e-6f);

    Matrix3x3f zero = Diagonal(0, 0, 0);
    Matrix3x3fPseudoInverse(zero, out);
    ExpectMatrixNear(out, zero, 0.0f);
}

TEST(Matrix3x3, PseudoInverseOfInvertibleIsTheInverse)
{
    std::mt19937 random(43);
    std::uniform_real_distribution<float> scale(0.2f, 5.0f);
    for (int i = 0; i < 50; ++i)
    {
        // The negative middle scale makes the determinant negative, so reflections are covered.
        // Scales between 0.2 and 5 keep the matrix far enough from singular for the 1e-3
        // tolerance.
        const Matrix3x3f m =
            Product(Product(RandomRotation(random), Diagonal(scale(random), -scale(random), scale(random))),
                    RandomRotation(random));
        Matrix3x3f expected = m;
        ASSERT_TRUE(Matrix3x3fInvert(expected));
        Matrix3x3f out;
        Matrix3x3fPseudoInverse(m, out);
        ExpectMatrixNear(out, expected, 1e-3f);
    }
}

TEST(Matrix3x3, PseudoInverseOfRankDeficient)
{
    // For A = R·diag(3, 0, 0.5)·Rᵀ the pseudo-inverse is R·diag(1/3, 0, 2)·Rᵀ.
    std::mt19937 random(47);
    for (int i = 0; i < 50; ++i)
    {
        const Matrix3x3f r = RandomRotation(random);
        // Symmetric and of rank two: the direction along the second column of r is mapped to zero,
        // and must stay zero in the pseudo-inverse.
        const Matrix3x3f a = Product(Product(r, Diagonal(3, 0, 0.5f)), Transposed(r));
        Matrix3x3f out;
        Matrix3x3fPseudoInverse(a, out);
        ExpectMatrixNear(out, Product(Product(r, Diagonal(1.0f / 3.0f, 0, 2)), Transposed(r)), 1e-3f);
        // Moore–Penrose: A·A⁺·A = A.
        ExpectMatrixNear(Product(Product(a, out), a), a, 1e-4f);
    }
}
} // namespace
