#pragma once
// Matrix4x4f: sixteen float32 in column-major order (element of row r, column c at index 4c + r);
// vectors are columns and transform as M·v, column 3 holds the translation, and projections follow
// the OpenGL clip-space convention (z in [-1, 1]). Construction, products, inverses, projections
// and their decomposition. Plain value type; the functions are stateless and may be called from
// any thread. Every constructing function writes all sixteen elements of its result.
//
// Degenerate input is not detected except where stated: a projection with zNear == zFar, a zero
// aspect or a zero field of view yields infinities or NaN, as the camera code expects. The
// inverses report singular (or non-finite) input with false and an all-zero result.
//
// Serialized as "Matrix4x4f": sixteen "float" fields "e00", "e01", ... "e33" (row, column),
// visited row by row, while memory holds the matrix column by column.

#include <cstddef>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct Matrix3x3f;
struct Quaternionf;

struct Matrix4x4f
{
    float m_Data[16];

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    float Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int i) { return m_Data[i]; }
    float operator[](int i) const { return m_Data[i]; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    Vector4f GetColumn(int column) const
    {
        const float* c = m_Data + column * 4;
        return Vector4f(c[0], c[1], c[2], c[3]);
    }

    // Upper 3×3 times v plus the translation (affine; no division by w).
    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    // Upper 3×3 times v; translation ignored.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }

    static const char* GetTypeString() { return "Matrix4x4f"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static constexpr const char* kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                                   "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kNames[row * 4 + column]);
    }
};

static_assert(sizeof(Matrix4x4f) == 64, "Matrix4x4f is sixteen packed floats");

// Scale classification returned by ComputeMatrixScaleType.
enum MatrixScaleType
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2
};

// Result of Matrix4x4fDecomposeProjection.
struct FrustumPlanes
{
    float left;
    float right;
    float bottom;
    float top;
    float zNear;
    float zFar;
};

// Construction and copying.
void Matrix4x4fSetIdentity(Matrix4x4f& m);
void Matrix4x4SetTranslate(Matrix4x4f& m, const Vector3f& t);
void Matrix4x4fSetScale(Matrix4x4f& m, const Vector3f& s);
// Rows 0, 1, 2 of the upper 3×3 are a, b, c; zero translation; element (3, 3) = 1.
void Matrix4x4fFromRowVectors(Matrix4x4f& m, const Vector3f& a, const Vector3f& b, const Vector3f& c);
// Columns 0, 1, 2 are a, b, c; zero translation; element (3, 3) = 1.
void Matrix4x4fFromColumnVectors(Matrix4x4f& m, const Vector3f& a, const Vector3f& b, const Vector3f& c);
// Columns x, y, z, position; bottom row (0, 0, 0, 1).
void Matrix4x4fFromAxesAndPosition(Matrix4x4f& m, const Vector3f& position, const Vector3f& x,
                                   const Vector3f& y, const Vector3f& z);
void Matrix4x4fFromMatrix3x3f(Matrix4x4f& m, const Matrix3x3f& source);
void Matrix4x4Copy(const Matrix4x4f& source, Matrix4x4f& destination);
// Rotation of q (not normalised first), then column 3 = (t, 1).
void Matrix4x4fSetTR(Matrix4x4f& m, const Vector3f& t, const Quaternionf& q);
// Rotation of q with columns 0, 1, 2 scaled by s.x, s.y, s.z, then column 3 = (t, 1).
void Matrix4x4fSetTRS(Matrix4x4f& m, const Vector3f& t, const Quaternionf& q, const Vector3f& s);
// The world-to-local matrix of an unscaled transform at t rotated by q: R(q⁻¹)·T(−t).
void Matrix4x4fSetInverseTR(Matrix4x4f& m, const Vector3f& t, const Quaternionf& q);

// Products.
// out = a·b through the vectorised kernel; out must not alias a or b.
void Matrix4x4fMultiplyKernel(const float* a, const float* b, float* out);
// out = left·right; out may alias either input.
void Matrix4x4fMultiply(const Matrix4x4f& left, const Matrix4x4f& right, Matrix4x4f& out);
// a ← a·b.
void Matrix4x4fMultiplyInPlace(Matrix4x4f& a, const Matrix4x4f& b);
// out = a·b for affine matrices: bottom rows are not read, out's bottom row is (0, 0, 0, 1).
// out may alias either input.
void Matrix4x4fMultiplyAffine(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// m ← m·T(v).
void Matrix4x4fTranslate(Matrix4x4f& m, const Vector3f& v);
// m ← m·S(v): columns 0, 1, 2 multiplied by v.x, v.y, v.z.
void Matrix4x4fScale(Matrix4x4f& m, const Vector3f& v);
void Matrix4x4fTranspose(Matrix4x4f& m);
// For each of count Vector3f records read `sourceStride` bytes apart, writes the upper 3×3 times
// the vector `destinationStride` bytes apart (translation ignored). Source and destination may be
// the same array with the same stride.
void Matrix4x4fTransformDirections(const Matrix4x4f& m, const void* source, size_t sourceStride,
                                   void* destination, size_t destinationStride, size_t count);
// The same with the translation added (affine; no division by w).
void Matrix4x4fTransformPoints(const Matrix4x4f& m, const void* source, size_t sourceStride,
                               void* destination, size_t destinationStride, size_t count);

// Inverses and measures. out may alias m.
// General inverse by Gauss–Jordan elimination with partial pivoting. A zero pivot (singular m) or a
// non-finite input or result gives the zero matrix and false.
bool Matrix4x4Invert(const Matrix4x4f& m, Matrix4x4f& out);
// Inverse of an affine matrix (bottom row taken as (0, 0, 0, 1)). det² of the upper 3×3 below
// 1e-25, or a non-finite input or result, gives the zero matrix and false.
bool Matrix4x4InvertAffine(const Matrix4x4f& m, Matrix4x4f& out);
// The affine inverses of in[0 .. count): the inverse of in[i] goes to the 64 bytes at
// out + i × outStride (no alignment needed), each bit for bit what Matrix4x4InvertAffine gives for
// it (the zero matrix where it answers false). Four matrices a step; out must not overlap in.
void Matrix4x4InvertAffineMany(const Matrix4x4f* in, size_t count, void* out, size_t outStride);
// Full 4×4 determinant, summed in double precision.
float Matrix4x4fDeterminant(const Matrix4x4f& m);
// 0 (no scale), 1 (uniform) or 2 (non-uniform) from the column lengths of the upper 3×3.
int ComputeMatrixScaleType(const Matrix4x4f& m, float tolerance);
// |a[i] − b[i]| ≤ tolerance for all sixteen elements; any NaN gives false.
bool Matrix4x4fCompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance);

// Projections (OpenGL clip space). fovY is in degrees.
void Matrix4x4SetPerspective(Matrix4x4f& m, float fovY, float aspect, float zNear, float zFar);
void Matrix4x4SetPerspectiveCotan(Matrix4x4f& m, float cotangent, float zNear, float zFar);
void Matrix4x4SetOrtho(Matrix4x4f& m, float left, float right, float bottom, float top, float zNear,
                       float zFar);
void Matrix4x4SetFrustum(Matrix4x4f& m, float left, float right, float bottom, float top, float zNear,
                         float zFar);
// Replaces the depth range of an orthographic (bottom row (0, 0, 0, 1)) or perspective projection
// in place; only m22 and m23 change.
void Matrix4x4fAdjustDepthRange(Matrix4x4f& m, float zNear, float zFar);
// The six planes of an orthographic or perspective projection.
void Matrix4x4fDecomposeProjection(const Matrix4x4f& m, FrustumPlanes& planes);
