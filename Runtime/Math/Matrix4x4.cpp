#include "Runtime/Math/Matrix4x4.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <utility>
#include <xmmintrin.h>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4Kernel.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// Below this the squared determinant of an affine matrix's 3×3 counts as singular.
constexpr double kAffineSingularDeterminantSquared = 1e-25;

void SetZero(Matrix4x4f& m)
{
    for (float& e : m.m_Data)
        e = 0.0f;
}

// Branch-free: x − x is +0 for finite x and NaN for infinities and NaN, and the OR of the four
// differences is +0 only when all are.
bool AllLanesFinite(__m128 a, __m128 b, __m128 c, __m128 d)
{
    const __m128 ab = _mm_or_ps(_mm_sub_ps(a, a), _mm_sub_ps(b, b));
    const __m128 cd = _mm_or_ps(_mm_sub_ps(c, c), _mm_sub_ps(d, d));
    return _mm_movemask_ps(_mm_cmpeq_ps(_mm_or_ps(ab, cd), _mm_setzero_ps())) == 0xF;
}

// (x + y) + (z + w).
float HorizontalSum(__m128 v)
{
    const __m128 pairs = _mm_add_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));
}

void SetTranslationColumn(Matrix4x4f& m, const Vector3f& t)
{
    m.m_Data[12] = t.x;
    m.m_Data[13] = t.y;
    m.m_Data[14] = t.z;
    m.m_Data[15] = 1.0f;
}

Vector3f LoadVector3(const void* base, size_t stride, size_t i)
{
    Vector3f v;
    std::memcpy(&v, static_cast<const char*>(base) + i * stride, sizeof(v));
    return v;
}

void StoreVector3(void* base, size_t stride, size_t i, const Vector3f& v)
{
    std::memcpy(static_cast<char*>(base) + i * stride, &v, sizeof(v));
}
} // namespace

void Matrix4x4fSetIdentity(Matrix4x4f& m)
{
    SetZero(m);
    m.m_Data[0] = m.m_Data[5] = m.m_Data[10] = m.m_Data[15] = 1.0f;
}

void Matrix4x4SetTranslate(Matrix4x4f& m, const Vector3f& t)
{
    Matrix4x4fSetIdentity(m);
    SetTranslationColumn(m, t);
}

void Matrix4x4fSetScale(Matrix4x4f& m, const Vector3f& s)
{
    SetZero(m);
    m.m_Data[0] = s.x;
    m.m_Data[5] = s.y;
    m.m_Data[10] = s.z;
    m.m_Data[15] = 1.0f;
}

void Matrix4x4fFromRowVectors(Matrix4x4f& m, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f rows[3] = {a, b, c};
    SetZero(m);
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            m.Get(r, col) = rows[r][col];
    m.m_Data[15] = 1.0f;
}

void Matrix4x4fFromColumnVectors(Matrix4x4f& m, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    Matrix4x4fFromAxesAndPosition(m, Vector3f::zero(), a, b, c);
}

void Matrix4x4fFromAxesAndPosition(Matrix4x4f& m, const Vector3f& position, const Vector3f& x,
                                   const Vector3f& y, const Vector3f& z)
{
    const Vector3f columns[4] = {x, y, z, position};
    for (int col = 0; col < 4; ++col)
    {
        for (int r = 0; r < 3; ++r)
            m.Get(r, col) = columns[col][r];
        m.Get(3, col) = col == 3 ? 1.0f : 0.0f;
    }
}

void Matrix4x4fFromMatrix3x3f(Matrix4x4f& m, const Matrix3x3f& source)
{
    Matrix4x4fSetIdentity(m);
    for (int col = 0; col < 3; ++col)
        for (int r = 0; r < 3; ++r)
            m.Get(r, col) = source.Get(r, col);
}

void Matrix4x4Copy(const Matrix4x4f& source, Matrix4x4f& destination)
{
    std::memmove(destination.m_Data, source.m_Data, sizeof(source.m_Data));
}

void Matrix4x4fSetTR(Matrix4x4f& m, const Vector3f& t, const Quaternionf& q)
{
    QuaternionToMatrix(q, m);
    SetTranslationColumn(m, t);
}

void Matrix4x4fSetTRS(Matrix4x4f& m, const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    // The rotation matrix of q (as QuaternionToMatrix makes it, term for term), each column scaled,
    // written in one pass: every transform walk builds one of these per level.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    float* d = m.m_Data;
    d[0] = (1.0f - 2.0f * (y * y + z * z)) * s.x;
    d[1] = (2.0f * (x * y + z * w)) * s.x;
    d[2] = (2.0f * (x * z - y * w)) * s.x;
    d[3] = 0.0f;
    d[4] = (2.0f * (x * y - z * w)) * s.y;
    d[5] = (1.0f - 2.0f * (x * x + z * z)) * s.y;
    d[6] = (2.0f * (y * z + x * w)) * s.y;
    d[7] = 0.0f;
    d[8] = (2.0f * (x * z + y * w)) * s.z;
    d[9] = (2.0f * (y * z - x * w)) * s.z;
    d[10] = (1.0f - 2.0f * (x * x + y * y)) * s.z;
    d[11] = 0.0f;
    SetTranslationColumn(m, t);
}

void Matrix4x4fSetInverseTR(Matrix4x4f& m, const Vector3f& t, const Quaternionf& q)
{
    QuaternionToMatrix(Quaternionf(-q.x, -q.y, -q.z, q.w), m);
    Matrix4x4fTranslate(m, -t);
}

void Matrix4x4fMultiplyKernel(const float* a, const float* b, float* out)
{
    Matrix4x4fMultiplyInline(a, b, out);
}

void Matrix4x4fMultiply(const Matrix4x4f& left, const Matrix4x4f& right, Matrix4x4f& out)
{
    if (&out != &left && &out != &right)
    {
        Matrix4x4fMultiplyKernel(left.m_Data, right.m_Data, out.m_Data);
        return;
    }
    Matrix4x4f temp;
    Matrix4x4fMultiplyKernel(left.m_Data, right.m_Data, temp.m_Data);
    out = temp;
}

void Matrix4x4fMultiplyInPlace(Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4fMultiply(a, b, a);
}

void Matrix4x4fMultiplyAffine(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // a's bottom row is masked off and b's is never broadcast, so neither is read.
    const __m128 upper = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 a0 = _mm_and_ps(upper, _mm_loadu_ps(a.m_Data));
    const __m128 a1 = _mm_and_ps(upper, _mm_loadu_ps(a.m_Data + 4));
    const __m128 a2 = _mm_and_ps(upper, _mm_loadu_ps(a.m_Data + 8));
    const __m128 a3 = _mm_and_ps(upper, _mm_loadu_ps(a.m_Data + 12));
    __m128 columns[4];
    for (int j = 0; j < 4; ++j)
    {
        const __m128 column = _mm_loadu_ps(b.m_Data + 4 * j);
        __m128 r = _mm_mul_ps(a0, _mm_shuffle_ps(column, column, _MM_SHUFFLE(0, 0, 0, 0)));
        r = _mm_add_ps(r, _mm_mul_ps(a1, _mm_shuffle_ps(column, column, _MM_SHUFFLE(1, 1, 1, 1))));
        r = _mm_add_ps(r, _mm_mul_ps(a2, _mm_shuffle_ps(column, column, _MM_SHUFFLE(2, 2, 2, 2))));
        columns[j] = r;
    }
    columns[3] = _mm_or_ps(_mm_add_ps(columns[3], a3), _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
    for (int j = 0; j < 4; ++j)
        _mm_storeu_ps(out.m_Data + 4 * j,
                      columns[j]); // after every read: out may alias a or b
}

void Matrix4x4fTranslate(Matrix4x4f& m, const Vector3f& v)
{
    for (int row = 0; row < 4; ++row)
        m.Get(row, 3) = m.Get(row, 0) * v.x + m.Get(row, 1) * v.y + m.Get(row, 2) * v.z + m.Get(row, 3);
}

void Matrix4x4fScale(Matrix4x4f& m, const Vector3f& v)
{
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 4; ++row)
            m.Get(row, col) *= v[col];
}

void Matrix4x4fTranspose(Matrix4x4f& m)
{
    for (int row = 0; row < 4; ++row)
        for (int col = row + 1; col < 4; ++col)
            std::swap(m.Get(row, col), m.Get(col, row));
}

void Matrix4x4fTransformDirections(const Matrix4x4f& m, const void* source, size_t sourceStride,
                                   void* destination, size_t destinationStride, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        StoreVector3(destination, destinationStride, i,
                     m.MultiplyVector3(LoadVector3(source, sourceStride, i)));
}

void Matrix4x4fTransformPoints(const Matrix4x4f& m, const void* source, size_t sourceStride,
                               void* destination, size_t destinationStride, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        StoreVector3(destination, destinationStride, i,
                     m.MultiplyPoint3(LoadVector3(source, sourceStride, i)));
}

// Gauss–Jordan elimination on the rows of [m | I], each row held as two vectors: `lo` the row of
// the matrix, `hi` the row of the identity it is extended by. Every lane computes exactly what the
// element-by-element elimination computes; lanes left of the pivot column are updated too, but they
// are never read again.
namespace
{
struct ExtendedRow
{
    __m128 lo;
    __m128 hi;
};

template <int Lane>
__m128 Broadcast(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}

__m128 AbsLanes(__m128 v)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}

// Moves `lower` above `upper` when its magnitude in column Col is strictly greater (a masked
// exchange: x ^ ((x ^ y) & mask) is y where the mask is set).
template <int Col>
void OrderRows(ExtendedRow& lower, ExtendedRow& upper)
{
    // Magnitudes compare as integers (the bit patterns of non-negative floats are ordered like
    // their values); only NaN orders differently, and a NaN makes the whole inverse fail anyway.
    const __m128i magnitudeLower = _mm_castps_si128(AbsLanes(lower.lo));
    const __m128i magnitudeUpper = _mm_castps_si128(AbsLanes(upper.lo));
    const __m128i greaterLanes = _mm_cmpgt_epi32(magnitudeLower, magnitudeUpper);
    const __m128 greater = _mm_castsi128_ps(_mm_shuffle_epi32(greaterLanes, _MM_SHUFFLE(Col, Col, Col, Col)));
    const __m128 lo = _mm_and_ps(greater, _mm_xor_ps(lower.lo, upper.lo));
    const __m128 hi = _mm_and_ps(greater, _mm_xor_ps(lower.hi, upper.hi));
    lower.lo = _mm_xor_ps(lower.lo, lo);
    upper.lo = _mm_xor_ps(upper.lo, lo);
    lower.hi = _mm_xor_ps(lower.hi, hi);
    upper.hi = _mm_xor_ps(upper.hi, hi);
}

// Pivots on column Col and eliminates it from the rows below; false for an exact zero pivot. The
// pivot's reciprocal is kept for the back-substitution (the pivot row does not change after its
// column is eliminated).
template <int Col>
bool EliminateColumn(ExtendedRow (&r)[4], __m128 (&inversePivots)[4])
{
    for (int row = 3; row > Col; --row)
        OrderRows<Col>(r[row], r[row - 1]);
    const __m128 pivot = Broadcast<Col>(r[Col].lo);
    if (_mm_cvtss_f32(pivot) == 0.0f)
        return false;
    const __m128 inversePivot = _mm_div_ps(_mm_set1_ps(1.0f), pivot);
    inversePivots[Col] = inversePivot;
    // In the identity part, columns where the pivot row holds exactly 0 stay untouched.
    const __m128 touched = _mm_cmpneq_ps(r[Col].hi, _mm_setzero_ps());
    for (int row = Col + 1; row < 4; ++row)
    {
        const __m128 factor = _mm_mul_ps(Broadcast<Col>(r[row].lo), inversePivot);
        r[row].lo = _mm_sub_ps(r[row].lo, _mm_mul_ps(factor, r[Col].lo));
        r[row].hi = _mm_sub_ps(r[row].hi, _mm_and_ps(touched, _mm_mul_ps(factor, r[Col].hi)));
    }
    return true;
}

// Divides row Col by its pivot and removes column Col from the rows above.
template <int Col>
void BackSubstitute(ExtendedRow (&r)[4], const __m128 (&inversePivots)[4])
{
    r[Col].hi = _mm_mul_ps(r[Col].hi, inversePivots[Col]);
    for (int row = 0; row < Col; ++row)
        r[row].hi = _mm_sub_ps(r[row].hi, _mm_mul_ps(Broadcast<Col>(r[row].lo), r[Col].hi));
}

} // namespace

bool Matrix4x4Invert(const Matrix4x4f& m, Matrix4x4f& out)
{
    __m128 r0 = _mm_loadu_ps(m.m_Data), r1 = _mm_loadu_ps(m.m_Data + 4);
    __m128 r2 = _mm_loadu_ps(m.m_Data + 8), r3 = _mm_loadu_ps(m.m_Data + 12);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3); // columns to rows
    ExtendedRow rows[4] = {{r0, _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f)},
                           {r1, _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f)},
                           {r2, _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f)},
                           {r3, _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f)}};
    __m128 inversePivots[4];
    const bool regular = EliminateColumn<0>(rows, inversePivots) && EliminateColumn<1>(rows, inversePivots) &&
                         EliminateColumn<2>(rows, inversePivots) && EliminateColumn<3>(rows, inversePivots);
    if (regular)
    {
        BackSubstitute<3>(rows, inversePivots);
        BackSubstitute<2>(rows, inversePivots);
        BackSubstitute<1>(rows, inversePivots);
        BackSubstitute<0>(rows, inversePivots);
        r0 = rows[0].hi;
        r1 = rows[1].hi;
        r2 = rows[2].hi;
        r3 = rows[3].hi;
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3); // rows back to columns
        // Non-finite input, or a pivot so small that the inverse overflows, is no inverse either.
        if (AllLanesFinite(r0, r1, r2, r3))
        {
            _mm_storeu_ps(out.m_Data, r0);
            _mm_storeu_ps(out.m_Data + 4, r1);
            _mm_storeu_ps(out.m_Data + 8, r2);
            _mm_storeu_ps(out.m_Data + 12, r3);
            return true;
        }
    }
    SetZero(out);
    return false;
}

namespace
{
template <int X, int Y, int Z>
__m128 Swizzle(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, Z, Y, X));
}

// a × b in lanes 0..2: a.yzx·b.zxy − a.zxy·b.yzx.
__m128 Cross3(__m128 a, __m128 b)
{
    return _mm_sub_ps(_mm_mul_ps(Swizzle<1, 2, 0>(a), Swizzle<2, 0, 1>(b)),
                      _mm_mul_ps(Swizzle<2, 0, 1>(a), Swizzle<1, 2, 0>(b)));
}
} // namespace

// Works on the columns c0, c1, c2 of the upper 3×3: the rows of its inverse are c1 × c2, c2 × c0
// and c0 × c1 divided by the determinant (the adjugate, element for element the cofactor formulas).
bool Matrix4x4InvertAffine(const Matrix4x4f& m, Matrix4x4f& out)
{
    const __m128 upper = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 c0 = _mm_and_ps(upper, _mm_loadu_ps(m.m_Data));
    const __m128 c1 = _mm_and_ps(upper, _mm_loadu_ps(m.m_Data + 4));
    const __m128 c2 = _mm_and_ps(upper, _mm_loadu_ps(m.m_Data + 8));
    const __m128 translation = _mm_loadu_ps(m.m_Data + 12);

    // The six triple products: m00·m11·m22, m10·m21·m02, m20·m01·m12 and −m20·m11·m02,
    // −m10·m01·m22, −m00·m21·m12, summed apart by sign (lane masks: the signs are data), then
    // added.
    const __m128 zero = _mm_setzero_ps();
    const __m128 plus = _mm_mul_ps(_mm_mul_ps(c0, Swizzle<1, 2, 0>(c1)), Swizzle<2, 0, 1>(c2));
    const __m128 minus = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(zero, Swizzle<2, 1, 0>(c0)), Swizzle<1, 0, 2>(c1)),
                                    Swizzle<0, 2, 1>(c2));
    const __m128 minusMasked = _mm_and_ps(upper, minus);
    const __m128 signPlus = _mm_cmpge_ps(plus, zero), signMinus = _mm_cmpge_ps(minusMasked, zero);
    const __m128 positive = _mm_add_ps(_mm_and_ps(signPlus, plus), _mm_and_ps(signMinus, minusMasked));
    const __m128 negative = _mm_add_ps(_mm_andnot_ps(signPlus, plus), _mm_andnot_ps(signMinus, minusMasked));
    const float det = HorizontalSum(positive) + HorizontalSum(negative);
    const float detSquared = det * det;
    // Written so that a NaN determinant counts as singular.
    if (!(static_cast<double>(detSquared) >= kAffineSingularDeterminantSquared))
    {
        SetZero(out);
        return false;
    }

    const __m128 id = _mm_set1_ps(1.0f / det);
    __m128 r0 = _mm_mul_ps(Cross3(c1, c2), id);
    __m128 r1 = _mm_mul_ps(Cross3(c2, c0), id);
    __m128 r2 = _mm_mul_ps(Cross3(c0, c1), id);
    __m128 r3 = zero;
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3); // rows of the inverse to its columns
    // t = −(inverse 3×3)·translation, summed column by column as the row dot products are.
    __m128 t = _mm_mul_ps(r0, _mm_shuffle_ps(translation, translation, _MM_SHUFFLE(0, 0, 0, 0)));
    t = _mm_add_ps(t, _mm_mul_ps(r1, _mm_shuffle_ps(translation, translation, _MM_SHUFFLE(1, 1, 1, 1))));
    t = _mm_add_ps(t, _mm_mul_ps(r2, _mm_shuffle_ps(translation, translation, _MM_SHUFFLE(2, 2, 2, 2))));
    t = _mm_sub_ps(zero, t);
    // x − x is NaN for any non-finite x, and the translation depends on every other element.
    if (_mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(t, t), zero)) != 0xF)
    {
        SetZero(out);
        return false;
    }
    t = _mm_or_ps(_mm_and_ps(upper, t), _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
    _mm_storeu_ps(out.m_Data, r0);
    _mm_storeu_ps(out.m_Data + 4, r1);
    _mm_storeu_ps(out.m_Data + 8, r2);
    _mm_storeu_ps(out.m_Data + 12, t);
    return true;
}

namespace
{
// The smallest float whose double is at least kAffineSingularDeterminantSquared: for a float f,
// double(f) >= that bound exactly when f >= this one.
float AffineSingularThreshold()
{
    float threshold = float(kAffineSingularDeterminantSquared);
    if (double(threshold) < kAffineSingularDeterminantSquared)
        threshold = std::nextafter(threshold, 1.0f);
    return threshold;
}

// One pair of Matrix4x4InvertAffine's triple products split by sign, lane by lane: the sum of those
// at or above zero and the sum of the others (each +0 where its term is on the other side).
void SplitBySign(__m128 plus, __m128 minus, __m128& positive, __m128& negative)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 signPlus = _mm_cmpge_ps(plus, zero), signMinus = _mm_cmpge_ps(minus, zero);
    positive = _mm_add_ps(_mm_and_ps(signPlus, plus), _mm_and_ps(signMinus, minus));
    negative = _mm_add_ps(_mm_andnot_ps(signPlus, plus), _mm_andnot_ps(signMinus, minus));
}

// Columns 0 to 2 of four 4×4 blocks of 16-byte rows (row j from matrix j), transposed: lane j of
// out[r] is element r of matrix j's row.
void TransposeXYZ(__m128 r0, __m128 r1, __m128 r2, __m128 r3, __m128 (&out)[3])
{
    const __m128 low01 = _mm_unpacklo_ps(r0, r1), low23 = _mm_unpacklo_ps(r2, r3);
    const __m128 high01 = _mm_unpackhi_ps(r0, r1), high23 = _mm_unpackhi_ps(r2, r3);
    out[0] = _mm_movelh_ps(low01, low23);
    out[1] = _mm_movehl_ps(low23, low01);
    out[2] = _mm_movelh_ps(high01, high23);
}

// Column k of four matrices from its four elements, one matrix a lane.
void StoreColumn(uint8_t* out, size_t stride, int k, __m128 r0, __m128 r1, __m128 r2, __m128 r3)
{
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    out += 16 * k;
    _mm_storeu_ps(reinterpret_cast<float*>(out), r0);
    _mm_storeu_ps(reinterpret_cast<float*>(out + stride), r1);
    _mm_storeu_ps(reinterpret_cast<float*>(out + 2 * stride), r2);
    _mm_storeu_ps(reinterpret_cast<float*>(out + 3 * stride), r3);
}

// Four matrices' affine inverses, lane j for matrix j: the operations of Matrix4x4InvertAffine on
// one element of each, in its order, so every lane is rounded as the single inverse is. The columns
// are stored as they are made; a matrix without an inverse is zeroed at the end.
void InvertAffine4(const Matrix4x4f* in, uint8_t* out, size_t stride, float threshold)
{
    // c[k][r]: element r of column k (k 3: the translation), one matrix a lane.
    __m128 c[4][3];
    for (int k = 0; k < 4; ++k)
        TransposeXYZ(_mm_loadu_ps(in[0].m_Data + 4 * k), _mm_loadu_ps(in[1].m_Data + 4 * k),
                     _mm_loadu_ps(in[2].m_Data + 4 * k), _mm_loadu_ps(in[3].m_Data + 4 * k), c[k]);
    const __m128 zero = _mm_setzero_ps();
    const __m128(&c0)[3] = c[0];
    const __m128(&c1)[3] = c[1];
    const __m128(&c2)[3] = c[2];
    // The triple products of the single inverse's lanes 0, 1 and 2 (its lane 3 adds +0 to each sum).
    __m128 positive[3], negative[3];
    SplitBySign(_mm_mul_ps(_mm_mul_ps(c0[0], c1[1]), c2[2]),
                _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(zero, c0[2]), c1[1]), c2[0]), positive[0], negative[0]);
    SplitBySign(_mm_mul_ps(_mm_mul_ps(c0[1], c1[2]), c2[0]),
                _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(zero, c0[1]), c1[0]), c2[2]), positive[1], negative[1]);
    SplitBySign(_mm_mul_ps(_mm_mul_ps(c0[2], c1[0]), c2[1]),
                _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(zero, c0[0]), c1[2]), c2[1]), positive[2], negative[2]);
    const __m128 positiveSum =
        _mm_add_ps(_mm_add_ps(positive[0], positive[1]), _mm_add_ps(positive[2], zero));
    const __m128 negativeSum =
        _mm_add_ps(_mm_add_ps(negative[0], negative[1]), _mm_add_ps(negative[2], zero));
    const __m128 det = _mm_add_ps(positiveSum, negativeSum);
    __m128 valid = _mm_cmpge_ps(_mm_mul_ps(det, det), _mm_set1_ps(threshold));
    const __m128 id = _mm_div_ps(_mm_set1_ps(1.0f), det);

    // a × b, element e, times id: a.yzx·b.zxy − a.zxy·b.yzx.
    const auto cross = [&](const __m128(&a)[3], const __m128(&b)[3], int e)
    {
        const int e1 = (e + 1) % 3, e2 = (e + 2) % 3;
        return _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(a[e1], b[e2]), _mm_mul_ps(a[e2], b[e1])), id);
    };
    // Column k of the 3×3 inverse: element k of its rows c1 × c2, c2 × c0 and c0 × c1. t sums the
    // columns times the translation's elements, column by column: −t is the inverse's translation.
    __m128 t[3];
    for (int k = 0; k < 3; ++k)
    {
        const __m128 e0 = cross(c1, c2, k), e1 = cross(c2, c0, k), e2 = cross(c0, c1, k);
        t[0] = k == 0 ? _mm_mul_ps(e0, c[3][0]) : _mm_add_ps(t[0], _mm_mul_ps(e0, c[3][k]));
        t[1] = k == 0 ? _mm_mul_ps(e1, c[3][0]) : _mm_add_ps(t[1], _mm_mul_ps(e1, c[3][k]));
        t[2] = k == 0 ? _mm_mul_ps(e2, c[3][0]) : _mm_add_ps(t[2], _mm_mul_ps(e2, c[3][k]));
        StoreColumn(out, stride, k, e0, e1, e2, zero);
    }
    // The single inverse's lane 3 of t is 0·x + 0·y + 0·z: finite only when the translation is.
    const __m128 t3 =
        _mm_sub_ps(zero, _mm_add_ps(_mm_add_ps(_mm_mul_ps(zero, c[3][0]), _mm_mul_ps(zero, c[3][1])),
                                    _mm_mul_ps(zero, c[3][2])));
    for (__m128& e : t)
        e = _mm_sub_ps(zero, e);
    const __m128 finite = _mm_or_ps(_mm_or_ps(_mm_sub_ps(t[0], t[0]), _mm_sub_ps(t[1], t[1])),
                                    _mm_or_ps(_mm_sub_ps(t[2], t[2]), _mm_sub_ps(t3, t3)));
    valid = _mm_and_ps(valid, _mm_cmpeq_ps(finite, zero));
    StoreColumn(out, stride, 3, t[0], t[1], t[2], _mm_set1_ps(1.0f));
    const int lanes = _mm_movemask_ps(valid);
    if (lanes != 0xF)
        for (int j = 0; j < 4; ++j)
            if ((lanes & (1 << j)) == 0)
                std::memset(out + size_t(j) * stride, 0, 64);
}
} // namespace

void Matrix4x4InvertAffineMany(const Matrix4x4f* in, size_t count, void* out, size_t outStride)
{
    const float threshold = AffineSingularThreshold();
    uint8_t* target = static_cast<uint8_t*>(out);
    size_t i = 0;
    for (; i + 4 <= count; i += 4, target += 4 * outStride)
        InvertAffine4(in + i, target, outStride, threshold);
    if (i == count)
        return;
    // The last one to three, with copies of the first of them in the unused lanes, through scratch.
    Matrix4x4f four[4], inverses[4];
    for (size_t k = 0; k < 4; ++k)
        four[k] = in[i + k < count ? i + k : i];
    InvertAffine4(four, reinterpret_cast<uint8_t*>(inverses), sizeof(Matrix4x4f), threshold);
    for (size_t k = 0; i + k < count; ++k, target += outStride)
        std::memcpy(target, inverses[k].m_Data, 64);
}

float Matrix4x4fDeterminant(const Matrix4x4f& m)
{
    // The 24 permutations of the column indices with their signs (Leibniz expansion).
    static constexpr int kPermutations[24][5] = {
        {0, 1, 2, 3, 1},  {0, 1, 3, 2, -1}, {0, 2, 1, 3, -1}, {0, 2, 3, 1, 1},  {0, 3, 1, 2, 1},
        {0, 3, 2, 1, -1}, {1, 0, 2, 3, -1}, {1, 0, 3, 2, 1},  {1, 2, 0, 3, 1},  {1, 2, 3, 0, -1},
        {1, 3, 0, 2, -1}, {1, 3, 2, 0, 1},  {2, 0, 1, 3, 1},  {2, 0, 3, 1, -1}, {2, 1, 0, 3, -1},
        {2, 1, 3, 0, 1},  {2, 3, 0, 1, 1},  {2, 3, 1, 0, -1}, {3, 0, 1, 2, -1}, {3, 0, 2, 1, 1},
        {3, 1, 0, 2, 1},  {3, 1, 2, 0, -1}, {3, 2, 0, 1, -1}, {3, 2, 1, 0, 1}};
    double sum = 0.0;
    for (const auto& p : kPermutations)
    {
        double product = p[4];
        for (int row = 0; row < 4; ++row)
            product *= static_cast<double>(m.Get(row, p[row]));
        sum += product;
    }
    return static_cast<float>(sum);
}

int ComputeMatrixScaleType(const Matrix4x4f& m, float tolerance)
{
    const float lengths[3] = {SqrMagnitude(m.GetAxisX()), SqrMagnitude(m.GetAxisY()),
                              SqrMagnitude(m.GetAxisZ())};
    float minimum = lengths[0], maximum = lengths[0];
    for (float l : lengths)
    {
        minimum = l < minimum ? l : minimum;
        maximum = l > maximum ? l : maximum;
    }
    if (minimum >= 1.0f - tolerance && maximum <= 1.0f + tolerance)
        return kNoScaleTransform;
    if (minimum == 0.0f)
        return kNonUniformScaleTransform;
    if (std::sqrt(maximum) / std::sqrt(minimum) < 1.0f + tolerance)
        return kUniformScaleTransform;
    return kNonUniformScaleTransform;
}

bool Matrix4x4fCompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= tolerance))
            return false;
    return true;
}

void Matrix4x4SetPerspective(Matrix4x4f& m, float fovY, float aspect, float zNear, float zFar)
{
    const float halfAngle = ((fovY * 0.5f) / 360.0f) * 2.0f * kPI;
    float s, c;
    SinCos(halfAngle, s, c);
    const float cotangent = c / s;
    Matrix4x4SetPerspectiveCotan(m, cotangent, zNear, zFar);
    m.Get(0, 0) = cotangent / aspect;
}

void Matrix4x4SetPerspectiveCotan(Matrix4x4f& m, float cotangent, float zNear, float zFar)
{
    SetZero(m);
    m.Get(0, 0) = cotangent;
    m.Get(1, 1) = cotangent;
    m.Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    m.Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    m.Get(3, 2) = -1.0f;
}

void Matrix4x4SetOrtho(Matrix4x4f& m, float left, float right, float bottom, float top, float zNear,
                       float zFar)
{
    SetZero(m);
    m.Get(0, 0) = 2.0f / (right - left);
    m.Get(0, 3) = -(left + right) / (right - left);
    m.Get(1, 1) = 2.0f / (top - bottom);
    m.Get(1, 3) = -(bottom + top) / (top - bottom);
    m.Get(2, 2) = -2.0f / (zFar - zNear);
    m.Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    m.Get(3, 3) = 1.0f;
}

void Matrix4x4SetFrustum(Matrix4x4f& m, float left, float right, float bottom, float top, float zNear,
                         float zFar)
{
    SetZero(m);
    m.Get(0, 0) = 2.0f * zNear / (right - left);
    m.Get(0, 2) = (left + right) / (right - left);
    m.Get(1, 1) = 2.0f * zNear / (top - bottom);
    m.Get(1, 2) = (bottom + top) / (top - bottom);
    m.Get(2, 2) = -(zNear + zFar) / (zFar - zNear);
    m.Get(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    m.Get(3, 2) = -1.0f;
}

namespace
{
bool IsOrthographic(const Matrix4x4f& m)
{
    return m.Get(3, 0) == 0.0f && m.Get(3, 1) == 0.0f && m.Get(3, 2) == 0.0f && m.Get(3, 3) == 1.0f;
}
} // namespace

void Matrix4x4fAdjustDepthRange(Matrix4x4f& m, float zNear, float zFar)
{
    if (IsOrthographic(m))
    {
        m.Get(2, 2) = -2.0f / (zFar - zNear);
        m.Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    }
    else
    {
        m.Get(2, 2) = -(zNear + zFar) / (zFar - zNear);
        m.Get(2, 3) = -2.0f * zNear * zFar / (zFar - zNear);
    }
}

void Matrix4x4fDecomposeProjection(const Matrix4x4f& m, FrustumPlanes& planes)
{
    const float m00 = m.Get(0, 0), m02 = m.Get(0, 2), m03 = m.Get(0, 3);
    const float m11 = m.Get(1, 1), m12 = m.Get(1, 2), m13 = m.Get(1, 3);
    const float m22 = m.Get(2, 2), m23 = m.Get(2, 3);
    if (IsOrthographic(m))
    {
        planes.zNear = (m23 + 1.0f) / m22;
        planes.zFar = (m23 - 1.0f) / m22;
        planes.left = (-1.0f - m03) / m00;
        planes.right = (1.0f - m03) / m00;
        planes.bottom = (-1.0f - m13) / m11;
        planes.top = (1.0f - m13) / m11;
        return;
    }
    planes.zNear = m23 / (m22 - 1.0f);
    planes.zFar = m23 / (m22 + 1.0f);
    planes.left = planes.zNear * (m02 - 1.0f) / m00;
    planes.right = planes.zNear * (m02 + 1.0f) / m00;
    planes.bottom = planes.zNear * (m12 - 1.0f) / m11;
    planes.top = planes.zNear * (m12 + 1.0f) / m11;
}
