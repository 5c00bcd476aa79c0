#pragma once
// Matrix3x3f: nine float32 in column-major order (element of row r, column c at index 3c + r);
// vectors are columns and transform as M·v. Used for rotations, normal matrices and scale
// matrices. Plain value type; the functions are stateless and may be called from any thread.
// Outputs are written in full; an output may not alias an input unless a function says so.

#include "Runtime/Math/Vector3.h"

struct Matrix4x4f;

struct Matrix3x3f
{
    float m_Data[9];

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    float Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int i) { return m_Data[i]; }
    float operator[](int i) const { return m_Data[i]; }

    Vector3f GetColumn(int column) const
    {
        return Vector3f(m_Data[column * 3], m_Data[column * 3 + 1], m_Data[column * 3 + 2]);
    }
    void SetColumn(int column, const Vector3f& v)
    {
        m_Data[column * 3] = v.x;
        m_Data[column * 3 + 1] = v.y;
        m_Data[column * 3 + 2] = v.z;
    }
    // M·v.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
};

void Matrix3x3fSetIdentity(Matrix3x3f& m);
// The upper-left 3×3 of a 4×4.
void Matrix3x3fFromMatrix4x4f(Matrix3x3f& m, const Matrix4x4f& source);
// a ← a·b (b may be a).
void Matrix3x3fMultiplyInPlace(Matrix3x3f& a, const Matrix3x3f& b);
// m ← m·S(v): columns 0, 1, 2 multiplied by v.x, v.y, v.z.
void Matrix3x3fScale(Matrix3x3f& m, const Vector3f& v);
void Matrix3x3fTranspose(Matrix3x3f& m);
// In place. Embeds m in a 4×4 with zero translation and inverts that; a singular (or non-finite)
// matrix becomes all zeros and false is returned.
bool Matrix3x3fInvert(Matrix3x3f& m);
// In place: inverse, then transpose (the normal matrix of m); all zeros when m is singular.
void Matrix3x3fInvertTranspose(Matrix3x3f& m);
// out = the Moore–Penrose pseudo-inverse of m through a branch-free singular value decomposition:
// singular values below 1e-6 invert to 0, so degenerate scale matrices invert without failing.
// Its cost does not depend on the data. out may alias m.
void Matrix3x3fPseudoInverse(const Matrix3x3f& m, Matrix3x3f& out);
