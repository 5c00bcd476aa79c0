#include "Runtime/Math/Matrix3x3.h"

#include <cmath>
#include <utility>
#include <xmmintrin.h>

#include "Runtime/Math/Matrix4x4.h"

void Matrix3x3fSetIdentity(Matrix3x3f& m)
{
    for (int i = 0; i < 9; ++i)
        m.m_Data[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

void Matrix3x3fFromMatrix4x4f(Matrix3x3f& m, const Matrix4x4f& source)
{
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            m.Get(row, col) = source.Get(row, col);
}

void Matrix3x3fMultiplyInPlace(Matrix3x3f& a, const Matrix3x3f& b)
{
    const Matrix3x3f right = b; // b may be a
    for (int row = 0; row < 3; ++row)
    {
        const float old[3] = {a.Get(row, 0), a.Get(row, 1), a.Get(row, 2)};
        for (int col = 0; col < 3; ++col)
            a.Get(row, col) =
                old[0] * right.Get(0, col) + old[1] * right.Get(1, col) + old[2] * right.Get(2, col);
    }
}

void Matrix3x3fScale(Matrix3x3f& m, const Vector3f& v)
{
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            m.Get(row, col) *= v[col];
}

void Matrix3x3fTranspose(Matrix3x3f& m)
{
    std::swap(m.Get(0, 1), m.Get(1, 0));
    std::swap(m.Get(0, 2), m.Get(2, 0));
    std::swap(m.Get(1, 2), m.Get(2, 1));
}

bool Matrix3x3fInvert(Matrix3x3f& m)
{
    Matrix4x4f embedded;
    Matrix4x4fFromMatrix3x3f(embedded, m);
    const bool invertible = Matrix4x4Invert(embedded, embedded);
    Matrix3x3fFromMatrix4x4f(m, embedded);
    return invertible;
}

void Matrix3x3fInvertTranspose(Matrix3x3f& m)
{
    Matrix3x3fInvert(m);
    Matrix3x3fTranspose(m);
}

// Singular value decomposition A = U·Σ·Vᵀ: Jacobi diagonalisation of AᵀA with approximate Givens
// rotations kept as quaternions (V), then B = A·V with its columns sorted by decreasing length and a
// QR decomposition of B by Givens rotations (U, Σ). Every value is held in all four lanes of a vector
// and every alternative is chosen by a lane mask, so all matrices take the same instruction path.
namespace
{
constexpr int kJacobiSweeps = 5;
constexpr float kGivensAngleTest = 5.828427f; // 3 + 2·sqrt(2)
constexpr float kCosPiOver8 = 0.9238795f;
constexpr float kSinPiOver8 = 0.3826834f;
constexpr float kGivensRhoEpsilon = 1e-15f;
constexpr float kSingularValueEpsilon = 1e-6f;

// One float in four identical lanes, with the arithmetic the decomposition needs.
struct F4
{
    __m128 v;
};
struct Mask4
{
    __m128 m;
};

inline F4 Splat(float f)
{
    return {_mm_set1_ps(f)};
}
inline F4 operator+(F4 a, F4 b)
{
    return {_mm_add_ps(a.v, b.v)};
}
inline F4 operator-(F4 a, F4 b)
{
    return {_mm_sub_ps(a.v, b.v)};
}
inline F4 operator*(F4 a, F4 b)
{
    return {_mm_mul_ps(a.v, b.v)};
}
inline F4 operator/(F4 a, F4 b)
{
    return {_mm_div_ps(a.v, b.v)};
}
inline F4 operator-(F4 a)
{
    return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))};
}
inline Mask4 operator<(F4 a, F4 b)
{
    return {_mm_cmplt_ps(a.v, b.v)};
}
inline Mask4 operator>(F4 a, F4 b)
{
    return {_mm_cmpgt_ps(a.v, b.v)};
}
inline F4 Select(Mask4 mask, F4 ifTrue, F4 ifFalse)
{
    return {_mm_or_ps(_mm_and_ps(mask.m, ifTrue.v), _mm_andnot_ps(mask.m, ifFalse.v))};
}
inline F4 Abs(F4 a)
{
    return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)};
}
// max(a, b), b when a is NaN.
inline F4 Max(F4 a, F4 b)
{
    return {_mm_max_ps(a.v, b.v)};
}
inline F4 Sqrt(F4 a)
{
    return {_mm_sqrt_ps(a.v)};
}
inline F4 ReciprocalSqrt(F4 a)
{
    return {_mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(a.v))};
}

struct Symmetric3
{
    F4 s[3][3];
};

// One Jacobi step on the (p, q) pair; k is the remaining axis, (p, q, k) a cyclic order, so the
// rotation is positive about axis k. Updates S ← QᵀSQ and V's quaternion v ← v·q(k).
void JacobiConjugate(Symmetric3& S, F4 v[4], int p, int q, int k)
{
    const F4 a = S.s[p][p], b = S.s[p][q], d = S.s[q][q];
    F4 ch = Splat(2.0f) * (a - d);
    F4 sh = b;
    const Mask4 useEstimate = Splat(kGivensAngleTest) * sh * sh < ch * ch;
    const F4 w = ReciprocalSqrt(ch * ch + sh * sh);
    ch = Select(useEstimate, w * ch, Splat(kCosPiOver8));
    sh = Select(useEstimate, w * sh, Splat(kSinPiOver8));
    const F4 c = ch * ch - sh * sh;
    const F4 s = Splat(2.0f) * sh * ch;

    const F4 e = S.s[p][k], f = S.s[q][k];
    const F4 two = Splat(2.0f);
    S.s[p][p] = c * c * a + two * c * s * b + s * s * d;
    S.s[q][q] = s * s * a - two * c * s * b + c * c * d;
    S.s[p][q] = S.s[q][p] = b * (c * c - s * s) + c * s * (d - a);
    S.s[p][k] = S.s[k][p] = c * e + s * f;
    S.s[q][k] = S.s[k][q] = -s * e + c * f;

    // v ← v·(sh·e_k, ch)
    F4 r[3] = {Splat(0.0f), Splat(0.0f), Splat(0.0f)};
    r[k] = sh;
    const F4 vx = v[0], vy = v[1], vz = v[2], vw = v[3];
    v[0] = vw * r[0] + vx * ch + vy * r[2] - vz * r[1];
    v[1] = vw * r[1] + vy * ch + vz * r[0] - vx * r[2];
    v[2] = vw * r[2] + vz * ch + vx * r[1] - vy * r[0];
    v[3] = vw * ch - vx * r[0] - vy * r[1] - vz * r[2];
}

void QuaternionToRotation(const F4 q[4], F4 m[3][3])
{
    const F4 x = q[0], y = q[1], z = q[2], w = q[3];
    const F4 one = Splat(1.0f), two = Splat(2.0f);
    m[0][0] = one - two * (y * y + z * z);
    m[1][0] = two * (x * y + z * w);
    m[2][0] = two * (x * z - y * w);
    m[0][1] = two * (x * y - z * w);
    m[1][1] = one - two * (x * x + z * z);
    m[2][1] = two * (y * z + x * w);
    m[0][2] = two * (x * z + y * w);
    m[1][2] = two * (y * z - x * w);
    m[2][2] = one - two * (x * x + y * y);
}

F4 ColumnLengthSquared(const F4 m[3][3], int col)
{
    return m[0][col] * m[0][col] + m[1][col] * m[1][col] + m[2][col] * m[2][col];
}

// Swaps columns i and j of B and V where the mask is set, negating the new column j so that V stays
// a rotation.
void ConditionalSwapColumns(Mask4 condition, F4 B[3][3], F4 V[3][3], int i, int j)
{
    for (int row = 0; row < 3; ++row)
    {
        const F4 bi = B[row][i], bj = B[row][j], vi = V[row][i], vj = V[row][j];
        B[row][i] = Select(condition, bj, bi);
        B[row][j] = Select(condition, -bi, bj);
        V[row][i] = Select(condition, vj, vi);
        V[row][j] = Select(condition, -vi, vj);
    }
}

// Givens rotation of rows p and q of B that zeroes B[q][col]; accumulates U ← U·G.
void QRGivens(F4 B[3][3], F4 U[3][3], int p, int q, int col)
{
    const F4 a1 = B[p][col], a2 = B[q][col];
    const F4 rho = Sqrt(a1 * a1 + a2 * a2);
    F4 sh = Select(rho > Splat(kGivensRhoEpsilon), a2, Splat(0.0f));
    F4 ch = Abs(a1) + Max(rho, Splat(kGivensRhoEpsilon));
    const Mask4 negative = a1 < Splat(0.0f);
    const F4 swapped = sh;
    sh = Select(negative, ch, sh);
    ch = Select(negative, swapped, ch);
    const F4 w = ReciprocalSqrt(ch * ch + sh * sh);
    ch = ch * w;
    sh = sh * w;
    const F4 c = ch * ch - sh * sh;
    const F4 s = Splat(2.0f) * sh * ch;
    for (int k = 0; k < 3; ++k)
    {
        const F4 bp = B[p][k], bq = B[q][k];
        B[p][k] = c * bp + s * bq;
        B[q][k] = -s * bp + c * bq;
        const F4 up = U[k][p], uq = U[k][q];
        U[k][p] = c * up + s * uq;
        U[k][q] = -s * up + c * uq;
    }
}
} // namespace

void Matrix3x3fPseudoInverse(const Matrix3x3f& m, Matrix3x3f& out)
{
    F4 A[3][3];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            A[row][col] = Splat(m.Get(row, col));

    Symmetric3 S;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            S.s[i][j] = A[0][i] * A[0][j] + A[1][i] * A[1][j] + A[2][i] * A[2][j];

    F4 v[4] = {Splat(0.0f), Splat(0.0f), Splat(0.0f), Splat(1.0f)};
    for (int sweep = 0; sweep < kJacobiSweeps; ++sweep)
    {
        JacobiConjugate(S, v, 0, 1, 2);
        JacobiConjugate(S, v, 1, 2, 0);
        JacobiConjugate(S, v, 2, 0, 1);
    }
    const F4 vInverseLength = ReciprocalSqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
    for (F4& component : v)
        component = component * vInverseLength;

    F4 V[3][3];
    QuaternionToRotation(v, V);
    F4 B[3][3];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            B[row][col] = A[row][0] * V[0][col] + A[row][1] * V[1][col] + A[row][2] * V[2][col];

    // Sort the columns by decreasing length; negation does not change a length.
    ConditionalSwapColumns(ColumnLengthSquared(B, 0) < ColumnLengthSquared(B, 1), B, V, 0, 1);
    ConditionalSwapColumns(ColumnLengthSquared(B, 0) < ColumnLengthSquared(B, 2), B, V, 0, 2);
    ConditionalSwapColumns(ColumnLengthSquared(B, 1) < ColumnLengthSquared(B, 2), B, V, 1, 2);

    F4 U[3][3];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            U[row][col] = Splat(row == col ? 1.0f : 0.0f);
    QRGivens(B, U, 0, 1, 0);
    QRGivens(B, U, 0, 2, 0);
    QRGivens(B, U, 1, 2, 1);

    F4 inverseSigma[3];
    for (int i = 0; i < 3; ++i)
    {
        const F4 sigma = B[i][i];
        const Mask4 tiny = Abs(sigma) < Splat(kSingularValueEpsilon);
        inverseSigma[i] = Select(tiny, Splat(0.0f), Splat(1.0f) / Select(tiny, Splat(1.0f), sigma));
    }

    Matrix3x3f result;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
        {
            const F4 e = V[row][0] * inverseSigma[0] * U[col][0] + V[row][1] * inverseSigma[1] * U[col][1] +
                         V[row][2] * inverseSigma[2] * U[col][2];
            result.Get(row, col) = _mm_cvtss_f32(e.v);
        }
    out = result;
}
