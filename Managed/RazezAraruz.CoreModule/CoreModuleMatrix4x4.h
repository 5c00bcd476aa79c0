/*
 * Gives Matrix4x4 its inline element access, products, transforms, comparison and hashing. Indexed
 * access ends in the linear get_Item and set_Item, which copy four bytes at an offset from the
 * start of the struct, so the code depends on sixteen packed floats. The row/column overloads and
 * the GetRow, GetColumn, SetRow and SetColumn helpers check their own arguments first, then go
 * through the linear pair. Comparison and hashing treat the matrix as four Vector4 columns and
 * take their rules from that type. The C++ operators just forward to the op_ statics, which do the
 * work.
 */
#pragma once
// RazezAraruz.Matrix4x4: held column by column, streamed row by row. The members over internal calls
// (inverses, projections) are defined in CoreModuleValueTypeStatics.cpp. CoreModuleVector3.h has the
// shared helpers and the rules every vector type follows.
//
// Their class records are declared in CoreModuleTypes.h. Values are copied; any attached thread may use
// them.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scripting
{
struct Object;
struct String;
} // namespace scripting

namespace RazezAraruz
{
// Declared but incomplete here; code that handles a FrustumPlanes value needs CoreModuleMath.h,
// which defines it.
struct FrustumPlanes;

// mRC is row R, column C; the members run column by column, so element (row, column) is at the
// linear index row + 4 * column. Points are column vectors: the translation is m03, m13, m23.
struct Matrix4x4
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.members.inc"

    static constexpr Matrix4x4 get_zero()
    {
        return Matrix4x4{};
    }
    static constexpr Matrix4x4 get_identity()
    {
        // The initialisers fill columns, not rows. Identity reads the same either way, but any
        // other literal written in row order would come out transposed.
        return Matrix4x4{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                         0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    }

    friend Matrix4x4 operator*(Matrix4x4 l, Matrix4x4 r)
    {
        return op_Multiply(l, r);
    }
    friend Vector4 operator*(Matrix4x4 m, Vector4 v)
    {
        return op_Multiply(m, v);
    }
    friend bool operator==(Matrix4x4 a, Matrix4x4 b)
    {
        return op_Equality(a, b);
    }
    friend bool operator!=(Matrix4x4 a, Matrix4x4 b)
    {
        return op_Inequality(a, b);
    }

private:
    // The linear check alone is not enough for a pair: row 5, column 0 gives index 5, which is
    // below 16 and would silently select m11.
    static void CheckRowColumn(std::int32_t row, std::int32_t column)
    {
        // The unsigned cast turns a negative value into a huge one, so one comparison rejects both
        // ends of the range.
        if (static_cast<std::uint32_t>(row) >= 4u || static_cast<std::uint32_t>(column) >= 4u)
            vectormath::RaiseIndexOutOfRange(vectormath::kMatrixRowColumnMessage);
    }
};

// Bodies of Matrix4x4's members, inline as before.
inline auto Matrix4x4::get_Item(std::int32_t index) const -> float
{
    if (static_cast<std::uint32_t>(index) >= 16u)
        vectormath::RaiseIndexOutOfRange(vectormath::kMatrixIndexMessage);
    // Copies the bytes at 4 * index instead of indexing from &m00 as if the members were an array.
    // Index 13 is byte 52, which is m13 (row 1, column 3). The copy follows the range check
    // unconditionally, so the raise must not return.
    float value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(this) + 4 * index, sizeof(value));
    return value;
}

inline auto Matrix4x4::set_Item(std::int32_t index, float value) -> void
{
    if (static_cast<std::uint32_t>(index) >= 16u)
        vectormath::RaiseIndexOutOfRange(vectormath::kMatrixIndexMessage);
    std::memcpy(reinterpret_cast<unsigned char*>(this) + 4 * index, &value, sizeof(value));
}

inline auto Matrix4x4::get_Item(std::int32_t row, std::int32_t column) const -> float
{
    CheckRowColumn(row, column);
    return get_Item(row + 4 * column);
}

inline auto Matrix4x4::set_Item(std::int32_t row, std::int32_t column, float value) -> void
{
    CheckRowColumn(row, column);
    set_Item(row + 4 * column, value);
}

// The product applies r first and l second. With l translating by (1, 2, 3) and r scaling by 2,
// the point (1, 0, 0) becomes (2, 0, 0) and then (3, 2, 3). Both operands are copies, so assigning
// the result back to one of them cannot disturb the sums.
inline auto Matrix4x4::op_Multiply(Matrix4x4 l, Matrix4x4 r) -> Matrix4x4
{
    Matrix4x4 out;
    out.m00 = l.m00 * r.m00 + l.m01 * r.m10 + l.m02 * r.m20 + l.m03 * r.m30;
    out.m10 = l.m10 * r.m00 + l.m11 * r.m10 + l.m12 * r.m20 + l.m13 * r.m30;
    out.m20 = l.m20 * r.m00 + l.m21 * r.m10 + l.m22 * r.m20 + l.m23 * r.m30;
    out.m30 = l.m30 * r.m00 + l.m31 * r.m10 + l.m32 * r.m20 + l.m33 * r.m30;
    out.m01 = l.m00 * r.m01 + l.m01 * r.m11 + l.m02 * r.m21 + l.m03 * r.m31;
    out.m11 = l.m10 * r.m01 + l.m11 * r.m11 + l.m12 * r.m21 + l.m13 * r.m31;
    out.m21 = l.m20 * r.m01 + l.m21 * r.m11 + l.m22 * r.m21 + l.m23 * r.m31;
    out.m31 = l.m30 * r.m01 + l.m31 * r.m11 + l.m32 * r.m21 + l.m33 * r.m31;
    out.m02 = l.m00 * r.m02 + l.m01 * r.m12 + l.m02 * r.m22 + l.m03 * r.m32;
    out.m12 = l.m10 * r.m02 + l.m11 * r.m12 + l.m12 * r.m22 + l.m13 * r.m32;
    out.m22 = l.m20 * r.m02 + l.m21 * r.m12 + l.m22 * r.m22 + l.m23 * r.m32;
    out.m32 = l.m30 * r.m02 + l.m31 * r.m12 + l.m32 * r.m22 + l.m33 * r.m32;
    out.m03 = l.m00 * r.m03 + l.m01 * r.m13 + l.m02 * r.m23 + l.m03 * r.m33;
    out.m13 = l.m10 * r.m03 + l.m11 * r.m13 + l.m12 * r.m23 + l.m13 * r.m33;
    out.m23 = l.m20 * r.m03 + l.m21 * r.m13 + l.m22 * r.m23 + l.m23 * r.m33;
    out.m33 = l.m30 * r.m03 + l.m31 * r.m13 + l.m32 * r.m23 + l.m33 * r.m33;
    return out;
}

inline auto Matrix4x4::op_Multiply(Matrix4x4 m, Vector4 v) -> Vector4
{
    return Vector4{m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
                   m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
                   m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
                   m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
}

// Full projective transform: the point is taken with w = 1 and the result is divided by the
// transformed w. A zero w is not trapped and yields infinities or NaN under IEEE arithmetic.
inline auto Matrix4x4::MultiplyPoint(Vector3 point) const -> Vector3
{
    const float px = m00 * point.x + m01 * point.y + m02 * point.z + m03;
    const float py = m10 * point.x + m11 * point.y + m12 * point.z + m13;
    const float pz = m20 * point.x + m21 * point.y + m22 * point.z + m23;
    const float inverseW = 1.0f / (m30 * point.x + m31 * point.y + m32 * point.z + m33);
    return Vector3{px * inverseW, py * inverseW, pz * inverseW};
}

// Leaves out the bottom row and the divide, so it agrees with MultiplyPoint just when that row is
// (0, 0, 0, 1), as in translation, rotation and scale matrices.
inline auto Matrix4x4::MultiplyPoint3x4(Vector3 point) const -> Vector3
{
    return Vector3{m00 * point.x + m01 * point.y + m02 * point.z + m03,
                   m10 * point.x + m11 * point.y + m12 * point.z + m13,
                   m20 * point.x + m21 * point.y + m22 * point.z + m23};
}

// Treats the vector as a direction (w = 0), so the translation in m03, m13, m23 has no effect.
inline auto Matrix4x4::MultiplyVector(Vector3 vector) const -> Vector3
{
    return Vector3{m00 * vector.x + m01 * vector.y + m02 * vector.z,
                   m10 * vector.x + m11 * vector.y + m12 * vector.z,
                   m20 * vector.x + m21 * vector.y + m22 * vector.z};
}

// Compares matching columns and stops at the first mismatch. Any tolerance is that of
// Vector4::op_Equality, applied per column and not over the whole matrix.
inline auto Matrix4x4::op_Equality(Matrix4x4 a, Matrix4x4 b) -> bool
{
    return Vector4::op_Equality(Vector4{a.m00, a.m10, a.m20, a.m30}, Vector4{b.m00, b.m10, b.m20, b.m30}) &&
           Vector4::op_Equality(Vector4{a.m01, a.m11, a.m21, a.m31}, Vector4{b.m01, b.m11, b.m21, b.m31}) &&
           Vector4::op_Equality(Vector4{a.m02, a.m12, a.m22, a.m32}, Vector4{b.m02, b.m12, b.m22, b.m32}) &&
           Vector4::op_Equality(Vector4{a.m03, a.m13, a.m23, a.m33}, Vector4{b.m03, b.m13, b.m23, b.m33});
}

inline auto Matrix4x4::op_Inequality(Matrix4x4 a, Matrix4x4 b) -> bool
{
    return !op_Equality(a, b);
}

// Sixteen floats with no padding; the byte offsets in the linear get_Item and set_Item rest on
// this size.
static_assert(sizeof(Matrix4x4) == 64);

inline void Matrix4x4::Construct(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3)
{
    *this = Matrix4x4{column0.x, column0.y, column0.z, column0.w, column1.x, column1.y, column1.z, column1.w,
                      column2.x, column2.y, column2.z, column2.w, column3.x, column3.y, column3.z, column3.w};
}
inline Vector4 Matrix4x4::GetColumn(std::int32_t index) const
{
    // Has to be checked here: index 4 would otherwise start at element 16, past the end.
    if (static_cast<std::uint32_t>(index) >= 4u)
        vectormath::RaiseIndexOutOfRange(vectormath::kMatrixIndexMessage);
    return Vector4{get_Item(4 * index), get_Item(4 * index + 1), get_Item(4 * index + 2),
                   get_Item(4 * index + 3)};
}
inline Vector4 Matrix4x4::GetRow(std::int32_t index) const
{
    // Without this check, row 4 would read elements 4, 8 and 12 before the linear getter raised at
    // 16.
    if (static_cast<std::uint32_t>(index) >= 4u)
        vectormath::RaiseIndexOutOfRange(vectormath::kMatrixIndexMessage);
    return Vector4{get_Item(index), get_Item(index + 4), get_Item(index + 8), get_Item(index + 12)};
}
inline void Matrix4x4::SetColumn(std::int32_t index, Vector4 column)
{
    // Checked before the first write, so a bad index leaves the matrix untouched.
    if (static_cast<std::uint32_t>(index) >= 4u)
        vectormath::RaiseIndexOutOfRange(vectormath::kMatrixIndexMessage);
    set_Item(4 * index, column.x);
    set_Item(4 * index + 1, column.y);
    set_Item(4 * index + 2, column.z);
    set_Item(4 * index + 3, column.w);
}
inline void Matrix4x4::SetRow(std::int32_t index, Vector4 row)
{
    if (static_cast<std::uint32_t>(index) >= 4u)
        vectormath::RaiseIndexOutOfRange(vectormath::kMatrixIndexMessage);
    // Elements of one row lie four apart: row 2 is written to 2, 6, 10 and 14.
    set_Item(index, row.x);
    set_Item(index + 4, row.y);
    set_Item(index + 8, row.z);
    set_Item(index + 12, row.w);
}
// Goes through Vector4::Equals where operator== uses Vector4::op_Equality, so the two are not
// interchangeable unless those agree.
inline bool Matrix4x4::Equals(Matrix4x4 other) const
{
    return GetColumn(0).Equals(other.GetColumn(0)) && GetColumn(1).Equals(other.GetColumn(1)) &&
           GetColumn(2).Equals(other.GetColumn(2)) && GetColumn(3).Equals(other.GetColumn(3));
}
inline std::int32_t Matrix4x4::GetHashCode() const
{
    // Shifting the columns by different amounts makes their order count. Column hashes 1, 1, 8, 8
    // give 1 ^ 4 ^ 2 ^ 4 = 3. The hash is built from the same columns that Equals compares, and
    // the two should change together.
    return GetColumn(0).GetHashCode() ^ vectormath::ShiftLeft(GetColumn(1).GetHashCode(), 2) ^
           (GetColumn(2).GetHashCode() >> 2) ^ (GetColumn(3).GetHashCode() >> 1);
}
} // namespace RazezAraruz
