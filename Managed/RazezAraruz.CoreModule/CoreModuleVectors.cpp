// The class records of the vector, rotation and matrix value types (CoreModuleVectors.h): their
// members in stream order, their methods, and their static storage (the constants the getters return,
// written once by each type's initializer in the order listed); and the out-of-line members: the
// index error, Equals(object) and ToString.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringFormat.h"

namespace RazezAraruz
{
namespace
{
// The format texts of ToString.
constexpr const char* kVector2Format = "({0:F2}, {1:F2})";
constexpr const char* kVector3Format = "({0:F2}, {1:F2}, {2:F2})";
constexpr const char* kVector4Format = "({0:F2}, {1:F2}, {2:F2}, {3:F2})";
constexpr const char* kVector3IntFormat = "({0}, {1}, {2})";
constexpr const char* kQuaternionFormat = "({0:F5}, {1:F5}, {2:F5}, {3:F5})";
constexpr const char* kMatrixFormat = "{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n"
                                      "{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                                      "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n"
                                      "{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n";

// The values are boxed on this frame, where the collector sees them, until the text is made.
template <class T>
scripting::String* FormatValues(const char* format, std::initializer_list<T> values)
{
    scripting::Object* boxes[16] = {};
    std::size_t count = 0;
    for (T value : values)
        boxes[count++] = scripting::ValueBox(scripting::ManagedClassOf<T>::Get(), &value);
    std::u16string text;
    scripting::AppendComposite(text, scripting::StringNew(format), boxes, count);
    return scripting::StringNewUtf16(text.data(), text.size());
}

template <class T>
bool IsBoxed(scripting::Object* other, T& out)
{
    if (other == nullptr || scripting::ObjectGetClass(other) != scripting::ManagedClassOf<T>::Get())
        return false;
    std::memcpy(&out, scripting::ObjectUnbox(other), sizeof(T));
    return true;
}
} // namespace

namespace vectormath
{
void RaiseIndexOutOfRange(const char* message)
{
    scripting::Raise(scripting::ExceptionNew(scripting::IndexOutOfRangeException::ManagedClass(), message));
}
} // namespace vectormath

bool Vector2::Equals(scripting::Object* other) const
{
    Vector2 value;
    return IsBoxed(other, value) && Equals(value);
}
bool Vector3::Equals(scripting::Object* other) const
{
    Vector3 value;
    return IsBoxed(other, value) && Equals(value);
}
bool Vector4::Equals(scripting::Object* other) const
{
    Vector4 value;
    return IsBoxed(other, value) && Equals(value);
}
bool Vector3Int::Equals(scripting::Object* other) const
{
    Vector3Int value;
    return IsBoxed(other, value) && Equals(value);
}
bool Quaternion::Equals(scripting::Object* other) const
{
    Quaternion value;
    return IsBoxed(other, value) && Equals(value);
}
bool Matrix4x4::Equals(scripting::Object* other) const
{
    Matrix4x4 value;
    return IsBoxed(other, value) && Equals(value);
}

scripting::String* Vector2::ToString() const
{
    return FormatValues(kVector2Format, {x, y});
}
scripting::String* Vector3::ToString() const
{
    return FormatValues(kVector3Format, {x, y, z});
}
scripting::String* Vector4::ToString() const
{
    return FormatValues(kVector4Format, {x, y, z, w});
}
scripting::String* Vector3Int::ToString() const
{
    return FormatValues(kVector3IntFormat, {m_X, m_Y, m_Z});
}
scripting::String* Quaternion::ToString() const
{
    return FormatValues(kQuaternionFormat, {x, y, z, w});
}
scripting::String* Matrix4x4::ToString() const
{
    return FormatValues(kMatrixFormat,
                        {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33});
}

// The static storage of each type, in the order its initializer writes it.
struct Vector2Statics
{
    Vector2 zeroVector, oneVector, upVector, downVector, leftVector, rightVector, positiveInfinityVector,
        negativeInfinityVector;
};
struct Vector3Statics
{
    Vector3 zeroVector, oneVector, upVector, downVector, leftVector, rightVector, forwardVector, backVector,
        positiveInfinityVector, negativeInfinityVector;
};
struct Vector3IntStatics
{
    Vector3Int s_Zero, s_One, s_Up, s_Down, s_Left, s_Right;
};
struct Vector4Statics
{
    Vector4 zeroVector, oneVector, positiveInfinityVector, negativeInfinityVector;
};
struct QuaternionStatics
{
    Quaternion identityQuaternion;
};
struct Matrix4x4Statics
{
    Matrix4x4 zeroMatrix, identityMatrix;
};

namespace
{
using vectormath::kInfinity;

void InitializeVector2Statics()
{
    *scripting::StaticsOf<Vector2, Vector2Statics>() = Vector2Statics{Vector2::get_zero(),
                                                                      Vector2::get_one(),
                                                                      Vector2::get_up(),
                                                                      Vector2{0.0f, -1.0f},
                                                                      Vector2{-1.0f, 0.0f},
                                                                      Vector2::get_right(),
                                                                      Vector2{kInfinity, kInfinity},
                                                                      Vector2{-kInfinity, -kInfinity}};
}
void InitializeVector3Statics()
{
    *scripting::StaticsOf<Vector3, Vector3Statics>() =
        Vector3Statics{Vector3::get_zero(),
                       Vector3::get_one(),
                       Vector3::get_up(),
                       Vector3::get_down(),
                       Vector3::get_left(),
                       Vector3::get_right(),
                       Vector3::get_forward(),
                       Vector3::get_back(),
                       Vector3{kInfinity, kInfinity, kInfinity},
                       Vector3{-kInfinity, -kInfinity, -kInfinity}};
}
void InitializeVector3IntStatics()
{
    *scripting::StaticsOf<Vector3Int, Vector3IntStatics>() =
        Vector3IntStatics{Vector3Int{0, 0, 0},  Vector3Int{1, 1, 1},  Vector3Int{0, 1, 0},
                          Vector3Int{0, -1, 0}, Vector3Int{-1, 0, 0}, Vector3Int{1, 0, 0}};
}
void InitializeVector4Statics()
{
    *scripting::StaticsOf<Vector4, Vector4Statics>() = Vector4Statics{
        Vector4::get_zero(), Vector4::get_one(), Vector4{kInfinity, kInfinity, kInfinity, kInfinity},
        Vector4{-kInfinity, -kInfinity, -kInfinity, -kInfinity}};
}
void InitializeQuaternionStatics()
{
    *scripting::StaticsOf<Quaternion, QuaternionStatics>() = QuaternionStatics{Quaternion::get_identity()};
}
void InitializeMatrix4x4Statics()
{
    *scripting::StaticsOf<Matrix4x4, Matrix4x4Statics>() =
        Matrix4x4Statics{Matrix4x4::get_zero(), Matrix4x4::get_identity()};
}

constexpr std::uint16_t kOverride = scripting::kMethodPublic | scripting::kMethodVirtual;
constexpr std::uint16_t kStaticStorage = scripting::kFieldPrivate | scripting::kFieldInitOnly;
} // namespace
} // namespace RazezAraruz

using namespace RazezAraruz;

SCRIPTING_VALUE_TYPE(RazezAraruz::Vector2, "RazezAraruz", "Vector2", kCoreModuleFileName)
{
    SCRIPTING_FIELD(x);
    SCRIPTING_FIELD(y);
    scripting::StaticField<&Vector2Statics::zeroVector>(builder, "zeroVector", kStaticStorage);
    scripting::StaticField<&Vector2Statics::oneVector>(builder, "oneVector", kStaticStorage);
    scripting::StaticField<&Vector2Statics::upVector>(builder, "upVector", kStaticStorage);
    scripting::StaticField<&Vector2Statics::downVector>(builder, "downVector", kStaticStorage);
    scripting::StaticField<&Vector2Statics::leftVector>(builder, "leftVector", kStaticStorage);
    scripting::StaticField<&Vector2Statics::rightVector>(builder, "rightVector", kStaticStorage);
    scripting::StaticField<&Vector2Statics::positiveInfinityVector>(builder, "positiveInfinityVector",
                                                                    kStaticStorage);
    scripting::StaticField<&Vector2Statics::negativeInfinityVector>(builder, "negativeInfinityVector",
                                                                    kStaticStorage);
    builder.Method<&InitializeVector2Statics>(".cctor", scripting::kMethodPrivate);

    builder.Constructor<&Vector2::Construct>();
    SCRIPTING_METHOD(Set);
    SCRIPTING_METHOD(get_Item);
    SCRIPTING_METHOD(set_Item);
    SCRIPTING_METHOD(Lerp);
    SCRIPTING_METHOD(Scale);
    SCRIPTING_METHOD(Dot);
    SCRIPTING_METHOD(get_magnitude);
    SCRIPTING_METHOD(get_sqrMagnitude);
    SCRIPTING_METHOD(SqrMagnitude);
    SCRIPTING_METHOD(Normalize);
    SCRIPTING_METHOD(get_normalized);
    SCRIPTING_METHOD(Distance);
    SCRIPTING_METHOD(Angle);
    SCRIPTING_METHOD(Min);
    SCRIPTING_METHOD(ClampMagnitude);
    SCRIPTING_METHOD(op_Addition);
    SCRIPTING_METHOD(op_Subtraction);
    SCRIPTING_OVERLOAD(op_Multiply, Vector2(Vector2, Vector2));
    SCRIPTING_OVERLOAD(op_Multiply, Vector2(Vector2, float));
    SCRIPTING_OVERLOAD(op_Multiply, Vector2(float, Vector2));
    SCRIPTING_METHOD(op_Division);
    SCRIPTING_METHOD(op_UnaryNegation);
    SCRIPTING_METHOD(op_Equality);
    SCRIPTING_METHOD(op_Inequality);
    SCRIPTING_OVERLOAD(op_Implicit, Vector2(Vector3));
    SCRIPTING_OVERLOAD(op_Implicit, Vector3(Vector2));
    SCRIPTING_OVERLOAD(Equals, bool(scripting::Object*) const, kOverride);
    SCRIPTING_OVERLOAD(Equals, bool(Vector2) const);
    SCRIPTING_METHOD(GetHashCode, kOverride);
    SCRIPTING_METHOD(ToString, kOverride);
    SCRIPTING_METHOD(get_zero);
    SCRIPTING_METHOD(get_one);
    SCRIPTING_METHOD(get_up);
    SCRIPTING_METHOD(get_right);
}

SCRIPTING_VALUE_TYPE(RazezAraruz::Vector3, "RazezAraruz", "Vector3", kCoreModuleFileName)
{
    SCRIPTING_FIELD(x);
    SCRIPTING_FIELD(y);
    SCRIPTING_FIELD(z);
    scripting::StaticField<&Vector3Statics::zeroVector>(builder, "zeroVector", kStaticStorage);
    scripting::StaticField<&Vector3Statics::oneVector>(builder, "oneVector", kStaticStorage);
    scripting::StaticField<&Vector3Statics::upVector>(builder, "upVector", kStaticStorage);
    scripting::StaticField<&Vector3Statics::downVector>(builder, "downVector", kStaticStorage);
    scripting::StaticField<&Vector3Statics::leftVector>(builder, "leftVector", kStaticStorage);
    scripting::StaticField<&Vector3Statics::rightVector>(builder, "rightVector", kStaticStorage);
    scripting::StaticField<&Vector3Statics::forwardVector>(builder, "forwardVector", kStaticStorage);
    scripting::StaticField<&Vector3Statics::backVector>(builder, "backVector", kStaticStorage);
    scripting::StaticField<&Vector3Statics::positiveInfinityVector>(builder, "positiveInfinityVector",
                                                                    kStaticStorage);
    scripting::StaticField<&Vector3Statics::negativeInfinityVector>(builder, "negativeInfinityVector",
                                                                    kStaticStorage);
    builder.Method<&InitializeVector3Statics>(".cctor", scripting::kMethodPrivate);

    builder.Constructor<static_cast<void (Vector3::*)(float, float, float)>(&Vector3::Construct)>();
    builder.Constructor<static_cast<void (Vector3::*)(float, float)>(&Vector3::Construct)>();
    SCRIPTING_METHOD(get_Item);
    SCRIPTING_METHOD(set_Item);
    SCRIPTING_METHOD(Lerp);
    SCRIPTING_METHOD(LerpUnclamped);
    SCRIPTING_OVERLOAD(Scale, Vector3(Vector3, Vector3));
    SCRIPTING_OVERLOAD(Scale, void(Vector3));
    SCRIPTING_METHOD(Cross);
    SCRIPTING_METHOD(Dot);
    SCRIPTING_METHOD(get_magnitude);
    SCRIPTING_METHOD(Magnitude);
    SCRIPTING_METHOD(get_sqrMagnitude);
    SCRIPTING_METHOD(SqrMagnitude);
    SCRIPTING_OVERLOAD(Normalize, Vector3(Vector3));
    SCRIPTING_OVERLOAD(Normalize, void());
    SCRIPTING_METHOD(get_normalized);
    SCRIPTING_METHOD(Distance);
    SCRIPTING_METHOD(Angle);
    SCRIPTING_METHOD(Project);
    SCRIPTING_METHOD(ProjectOnPlane);
    SCRIPTING_METHOD(Min);
    SCRIPTING_METHOD(Max);
    SCRIPTING_METHOD(op_Addition);
    SCRIPTING_METHOD(op_Subtraction);
    SCRIPTING_OVERLOAD(op_Multiply, Vector3(Vector3, float));
    SCRIPTING_OVERLOAD(op_Multiply, Vector3(float, Vector3));
    SCRIPTING_METHOD(op_Division);
    SCRIPTING_METHOD(op_UnaryNegation);
    SCRIPTING_METHOD(op_Equality);
    SCRIPTING_METHOD(op_Inequality);
    SCRIPTING_OVERLOAD(Equals, bool(scripting::Object*) const, kOverride);
    SCRIPTING_OVERLOAD(Equals, bool(Vector3) const);
    SCRIPTING_METHOD(GetHashCode, kOverride);
    SCRIPTING_METHOD(ToString, kOverride);
    SCRIPTING_METHOD(get_zero);
    SCRIPTING_METHOD(get_one);
    SCRIPTING_METHOD(get_forward);
    SCRIPTING_METHOD(get_back);
    SCRIPTING_METHOD(get_up);
    SCRIPTING_METHOD(get_down);
    SCRIPTING_METHOD(get_left);
    SCRIPTING_METHOD(get_right);
    SCRIPTING_METHOD(Slerp);
    SCRIPTING_METHOD(OrthoNormalize);
}

SCRIPTING_VALUE_TYPE(RazezAraruz::Vector4, "RazezAraruz", "Vector4", kCoreModuleFileName)
{
    SCRIPTING_FIELD(x);
    SCRIPTING_FIELD(y);
    SCRIPTING_FIELD(z);
    SCRIPTING_FIELD(w);
    scripting::StaticField<&Vector4Statics::zeroVector>(builder, "zeroVector", kStaticStorage);
    scripting::StaticField<&Vector4Statics::oneVector>(builder, "oneVector", kStaticStorage);
    scripting::StaticField<&Vector4Statics::positiveInfinityVector>(builder, "positiveInfinityVector",
                                                                    kStaticStorage);
    scripting::StaticField<&Vector4Statics::negativeInfinityVector>(builder, "negativeInfinityVector",
                                                                    kStaticStorage);
    builder.Method<&InitializeVector4Statics>(".cctor", scripting::kMethodPrivate);

    builder.Constructor<&Vector4::Construct>();
    SCRIPTING_METHOD(get_Item);
    SCRIPTING_METHOD(set_Item);
    SCRIPTING_METHOD(Lerp);
    SCRIPTING_METHOD(Dot);
    SCRIPTING_METHOD(Magnitude);
    SCRIPTING_METHOD(get_sqrMagnitude);
    SCRIPTING_METHOD(SqrMagnitude);
    SCRIPTING_OVERLOAD(Normalize, Vector4(Vector4));
    SCRIPTING_OVERLOAD(Normalize, void());
    SCRIPTING_METHOD(get_normalized);
    SCRIPTING_METHOD(op_Addition);
    SCRIPTING_METHOD(op_Subtraction);
    SCRIPTING_METHOD(op_Multiply);
    SCRIPTING_METHOD(op_Division);
    SCRIPTING_METHOD(op_Equality);
    SCRIPTING_METHOD(op_Inequality);
    SCRIPTING_OVERLOAD(op_Implicit, Vector4(Vector3));
    SCRIPTING_OVERLOAD(op_Implicit, Vector4(Vector2));
    builder.Method<&Vector4::ToVector3>("op_Implicit");
    builder.Method<&Vector4::ToVector2>("op_Implicit");
    SCRIPTING_OVERLOAD(Equals, bool(scripting::Object*) const, kOverride);
    SCRIPTING_OVERLOAD(Equals, bool(Vector4) const);
    SCRIPTING_METHOD(GetHashCode, kOverride);
    SCRIPTING_METHOD(ToString, kOverride);
    SCRIPTING_METHOD(get_zero);
    SCRIPTING_METHOD(get_one);
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Vector2Int
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2Int.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Vector2Int, "RazezAraruz", "Vector2Int", kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2Int.members.inc"
}

SCRIPTING_VALUE_TYPE(RazezAraruz::Vector3Int, "RazezAraruz", "Vector3Int", kCoreModuleFileName)
{
    SCRIPTING_FIELD(m_X, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Y, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Z, scripting::kFieldPrivate);
    scripting::StaticField<&Vector3IntStatics::s_Zero>(builder, "s_Zero", kStaticStorage);
    scripting::StaticField<&Vector3IntStatics::s_One>(builder, "s_One", kStaticStorage);
    scripting::StaticField<&Vector3IntStatics::s_Up>(builder, "s_Up", kStaticStorage);
    scripting::StaticField<&Vector3IntStatics::s_Down>(builder, "s_Down", kStaticStorage);
    scripting::StaticField<&Vector3IntStatics::s_Left>(builder, "s_Left", kStaticStorage);
    scripting::StaticField<&Vector3IntStatics::s_Right>(builder, "s_Right", kStaticStorage);
    builder.Method<&InitializeVector3IntStatics>(".cctor", scripting::kMethodPrivate);

    builder.Constructor<&Vector3Int::Construct>();
    SCRIPTING_METHOD(get_x);
    SCRIPTING_METHOD(get_y);
    SCRIPTING_METHOD(get_z);
    SCRIPTING_METHOD(op_Equality);
    SCRIPTING_METHOD(op_Inequality);
    SCRIPTING_OVERLOAD(Equals, bool(scripting::Object*) const, kOverride);
    SCRIPTING_OVERLOAD(Equals, bool(Vector3Int) const);
    SCRIPTING_METHOD(GetHashCode, kOverride);
    SCRIPTING_METHOD(ToString, kOverride);
}

SCRIPTING_VALUE_TYPE(RazezAraruz::Quaternion, "RazezAraruz", "Quaternion", kCoreModuleFileName)
{
    SCRIPTING_FIELD(x);
    SCRIPTING_FIELD(y);
    SCRIPTING_FIELD(z);
    SCRIPTING_FIELD(w);
    scripting::StaticField<&QuaternionStatics::identityQuaternion>(builder, "identityQuaternion",
                                                                   kStaticStorage);
    builder.Method<&InitializeQuaternionStatics>(".cctor", scripting::kMethodPrivate);

    builder.Constructor<&Quaternion::Construct>();
    SCRIPTING_METHOD(get_Item);
    SCRIPTING_METHOD(get_identity);
    SCRIPTING_METHOD(Dot);
    SCRIPTING_OVERLOAD(op_Multiply, Quaternion(Quaternion, Quaternion));
    SCRIPTING_OVERLOAD(op_Multiply, Vector3(Quaternion, Vector3));
    SCRIPTING_METHOD(op_Equality);
    SCRIPTING_METHOD(op_Inequality);
    SCRIPTING_METHOD(Angle);
    SCRIPTING_OVERLOAD(Euler, Quaternion(float, float, float));
    SCRIPTING_OVERLOAD(Euler, Quaternion(Vector3));
    SCRIPTING_METHOD(get_eulerAngles);
    SCRIPTING_OVERLOAD(Equals, bool(scripting::Object*) const, kOverride);
    SCRIPTING_OVERLOAD(Equals, bool(Quaternion) const);
    SCRIPTING_METHOD(GetHashCode, kOverride);
    SCRIPTING_METHOD(ToString, kOverride);
    SCRIPTING_METHOD(FromToRotation);
    SCRIPTING_METHOD(Inverse);
    SCRIPTING_METHOD(Slerp);
    SCRIPTING_METHOD(SlerpUnclamped);
    SCRIPTING_METHOD(Lerp);
    SCRIPTING_METHOD(Internal_FromEulerRad, scripting::kMethodPrivate);
    SCRIPTING_METHOD(Internal_ToEulerRad, scripting::kMethodPrivate);
    SCRIPTING_METHOD(AngleAxis);
    SCRIPTING_OVERLOAD(LookRotation, Quaternion(Vector3, Vector3));
    SCRIPTING_OVERLOAD(LookRotation, Quaternion(Vector3));
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE FrustumPlanes
#include "Managed/RazezAraruz.CoreModule/CoreModuleFrustumPlanes.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::FrustumPlanes, "RazezAraruz", "FrustumPlanes", kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleFrustumPlanes.members.inc"
}

SCRIPTING_VALUE_TYPE(RazezAraruz::Matrix4x4, "RazezAraruz", "Matrix4x4", kCoreModuleFileName)
{
    SCRIPTING_FIELD(m00);
    SCRIPTING_FIELD(m10);
    SCRIPTING_FIELD(m20);
    SCRIPTING_FIELD(m30);
    SCRIPTING_FIELD(m01);
    SCRIPTING_FIELD(m11);
    SCRIPTING_FIELD(m21);
    SCRIPTING_FIELD(m31);
    SCRIPTING_FIELD(m02);
    SCRIPTING_FIELD(m12);
    SCRIPTING_FIELD(m22);
    SCRIPTING_FIELD(m32);
    SCRIPTING_FIELD(m03);
    SCRIPTING_FIELD(m13);
    SCRIPTING_FIELD(m23);
    SCRIPTING_FIELD(m33);
    scripting::StaticField<&Matrix4x4Statics::zeroMatrix>(builder, "zeroMatrix", kStaticStorage);
    scripting::StaticField<&Matrix4x4Statics::identityMatrix>(builder, "identityMatrix", kStaticStorage);
    builder.Method<&InitializeMatrix4x4Statics>(".cctor", scripting::kMethodPrivate);

    builder.Constructor<&Matrix4x4::Construct>();
    SCRIPTING_OVERLOAD(get_Item, float(std::int32_t) const);
    SCRIPTING_OVERLOAD(set_Item, void(std::int32_t, float));
    SCRIPTING_OVERLOAD(get_Item, float(std::int32_t, std::int32_t) const);
    SCRIPTING_OVERLOAD(set_Item, void(std::int32_t, std::int32_t, float));
    SCRIPTING_METHOD(GetColumn);
    SCRIPTING_METHOD(GetRow);
    SCRIPTING_METHOD(SetColumn);
    SCRIPTING_METHOD(SetRow);
    SCRIPTING_OVERLOAD(op_Multiply, Matrix4x4(Matrix4x4, Matrix4x4));
    SCRIPTING_OVERLOAD(op_Multiply, Vector4(Matrix4x4, Vector4));
    SCRIPTING_METHOD(MultiplyPoint);
    SCRIPTING_METHOD(MultiplyPoint3x4);
    SCRIPTING_METHOD(MultiplyVector);
    SCRIPTING_METHOD(op_Equality);
    SCRIPTING_METHOD(op_Inequality);
    SCRIPTING_OVERLOAD(Equals, bool(scripting::Object*) const, kOverride);
    SCRIPTING_OVERLOAD(Equals, bool(Matrix4x4) const);
    SCRIPTING_METHOD(GetHashCode, kOverride);
    SCRIPTING_METHOD(ToString, kOverride);
    SCRIPTING_METHOD(get_identity);
    SCRIPTING_METHOD(DecomposeProjection);
    SCRIPTING_METHOD(get_decomposeProjection);
    SCRIPTING_METHOD(get_inverse);
    SCRIPTING_METHOD(TRS);
    SCRIPTING_METHOD(Inverse);
    SCRIPTING_METHOD(Ortho);
    SCRIPTING_METHOD(Perspective);
    SCRIPTING_OVERLOAD(Frustum, Matrix4x4(float, float, float, float, float, float));
    SCRIPTING_OVERLOAD(Frustum, Matrix4x4(FrustumPlanes));
}
