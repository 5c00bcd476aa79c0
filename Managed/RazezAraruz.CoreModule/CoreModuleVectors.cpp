// The class records of the vector, rotation and matrix value types (CoreModuleVectors.h): their
// members in stream order, their methods, and their static storage (the constants the getters return,
// written once by each type's initializer in the order listed); and the out-of-line members: the
// index error, Equals(object) and ToString.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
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
    builder.Field<&Vector2::x>("x");
    builder.Field<&Vector2::y>("y");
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
    builder.Method<&Vector2::Set>("Set");
    builder.Method<&Vector2::get_Item>("get_Item");
    builder.Method<&Vector2::set_Item>("set_Item");
    builder.Method<&Vector2::Lerp>("Lerp");
    builder.Method<&Vector2::Scale>("Scale");
    builder.Method<&Vector2::Dot>("Dot");
    builder.Method<&Vector2::get_magnitude>("get_magnitude");
    builder.Method<&Vector2::get_sqrMagnitude>("get_sqrMagnitude");
    builder.Method<&Vector2::SqrMagnitude>("SqrMagnitude");
    builder.Method<&Vector2::Normalize>("Normalize");
    builder.Method<&Vector2::get_normalized>("get_normalized");
    builder.Method<&Vector2::Distance>("Distance");
    builder.Method<&Vector2::Angle>("Angle");
    builder.Method<&Vector2::Min>("Min");
    builder.Method<&Vector2::ClampMagnitude>("ClampMagnitude");
    builder.Method<&Vector2::op_Addition>("op_Addition");
    builder.Method<&Vector2::op_Subtraction>("op_Subtraction");
    builder.Method<static_cast<Vector2 (*)(Vector2, Vector2)>(&Vector2::op_Multiply)>("op_Multiply");
    builder.Method<static_cast<Vector2 (*)(Vector2, float)>(&Vector2::op_Multiply)>("op_Multiply");
    builder.Method<static_cast<Vector2 (*)(float, Vector2)>(&Vector2::op_Multiply)>("op_Multiply");
    builder.Method<&Vector2::op_Division>("op_Division");
    builder.Method<&Vector2::op_UnaryNegation>("op_UnaryNegation");
    builder.Method<&Vector2::op_Equality>("op_Equality");
    builder.Method<&Vector2::op_Inequality>("op_Inequality");
    builder.Method<static_cast<Vector2 (*)(Vector3)>(&Vector2::op_Implicit)>("op_Implicit");
    builder.Method<static_cast<Vector3 (*)(Vector2)>(&Vector2::op_Implicit)>("op_Implicit");
    builder.Method<static_cast<bool (Vector2::*)(scripting::Object*) const>(&Vector2::Equals)>("Equals",
                                                                                               kOverride);
    builder.Method<static_cast<bool (Vector2::*)(Vector2) const>(&Vector2::Equals)>("Equals");
    builder.Method<&Vector2::GetHashCode>("GetHashCode", kOverride);
    builder.Method<&Vector2::ToString>("ToString", kOverride);
    builder.Method<&Vector2::get_zero>("get_zero");
    builder.Method<&Vector2::get_one>("get_one");
    builder.Method<&Vector2::get_up>("get_up");
    builder.Method<&Vector2::get_right>("get_right");
}

SCRIPTING_VALUE_TYPE(RazezAraruz::Vector3, "RazezAraruz", "Vector3", kCoreModuleFileName)
{
    builder.Field<&Vector3::x>("x");
    builder.Field<&Vector3::y>("y");
    builder.Field<&Vector3::z>("z");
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
    builder.Method<&Vector3::get_Item>("get_Item");
    builder.Method<&Vector3::set_Item>("set_Item");
    builder.Method<&Vector3::Lerp>("Lerp");
    builder.Method<&Vector3::LerpUnclamped>("LerpUnclamped");
    builder.Method<static_cast<Vector3 (*)(Vector3, Vector3)>(&Vector3::Scale)>("Scale");
    builder.Method<static_cast<void (Vector3::*)(Vector3)>(&Vector3::Scale)>("Scale");
    builder.Method<&Vector3::Cross>("Cross");
    builder.Method<&Vector3::Dot>("Dot");
    builder.Method<&Vector3::get_magnitude>("get_magnitude");
    builder.Method<&Vector3::Magnitude>("Magnitude");
    builder.Method<&Vector3::get_sqrMagnitude>("get_sqrMagnitude");
    builder.Method<&Vector3::SqrMagnitude>("SqrMagnitude");
    builder.Method<static_cast<Vector3 (*)(Vector3)>(&Vector3::Normalize)>("Normalize");
    builder.Method<static_cast<void (Vector3::*)()>(&Vector3::Normalize)>("Normalize");
    builder.Method<&Vector3::get_normalized>("get_normalized");
    builder.Method<&Vector3::Distance>("Distance");
    builder.Method<&Vector3::Angle>("Angle");
    builder.Method<&Vector3::Project>("Project");
    builder.Method<&Vector3::ProjectOnPlane>("ProjectOnPlane");
    builder.Method<&Vector3::Min>("Min");
    builder.Method<&Vector3::Max>("Max");
    builder.Method<&Vector3::op_Addition>("op_Addition");
    builder.Method<&Vector3::op_Subtraction>("op_Subtraction");
    builder.Method<static_cast<Vector3 (*)(Vector3, float)>(&Vector3::op_Multiply)>("op_Multiply");
    builder.Method<static_cast<Vector3 (*)(float, Vector3)>(&Vector3::op_Multiply)>("op_Multiply");
    builder.Method<&Vector3::op_Division>("op_Division");
    builder.Method<&Vector3::op_UnaryNegation>("op_UnaryNegation");
    builder.Method<&Vector3::op_Equality>("op_Equality");
    builder.Method<&Vector3::op_Inequality>("op_Inequality");
    builder.Method<static_cast<bool (Vector3::*)(scripting::Object*) const>(&Vector3::Equals)>("Equals",
                                                                                               kOverride);
    builder.Method<static_cast<bool (Vector3::*)(Vector3) const>(&Vector3::Equals)>("Equals");
    builder.Method<&Vector3::GetHashCode>("GetHashCode", kOverride);
    builder.Method<&Vector3::ToString>("ToString", kOverride);
    builder.Method<&Vector3::get_zero>("get_zero");
    builder.Method<&Vector3::get_one>("get_one");
    builder.Method<&Vector3::get_forward>("get_forward");
    builder.Method<&Vector3::get_back>("get_back");
    builder.Method<&Vector3::get_up>("get_up");
    builder.Method<&Vector3::get_down>("get_down");
    builder.Method<&Vector3::get_left>("get_left");
    builder.Method<&Vector3::get_right>("get_right");
    builder.Method<&Vector3::Slerp>("Slerp");
    builder.Method<&Vector3::OrthoNormalize>("OrthoNormalize");
}

SCRIPTING_VALUE_TYPE(RazezAraruz::Vector4, "RazezAraruz", "Vector4", kCoreModuleFileName)
{
    builder.Field<&Vector4::x>("x");
    builder.Field<&Vector4::y>("y");
    builder.Field<&Vector4::z>("z");
    builder.Field<&Vector4::w>("w");
    scripting::StaticField<&Vector4Statics::zeroVector>(builder, "zeroVector", kStaticStorage);
    scripting::StaticField<&Vector4Statics::oneVector>(builder, "oneVector", kStaticStorage);
    scripting::StaticField<&Vector4Statics::positiveInfinityVector>(builder, "positiveInfinityVector",
                                                                    kStaticStorage);
    scripting::StaticField<&Vector4Statics::negativeInfinityVector>(builder, "negativeInfinityVector",
                                                                    kStaticStorage);
    builder.Method<&InitializeVector4Statics>(".cctor", scripting::kMethodPrivate);

    builder.Constructor<&Vector4::Construct>();
    builder.Method<&Vector4::get_Item>("get_Item");
    builder.Method<&Vector4::set_Item>("set_Item");
    builder.Method<&Vector4::Lerp>("Lerp");
    builder.Method<&Vector4::Dot>("Dot");
    builder.Method<&Vector4::Magnitude>("Magnitude");
    builder.Method<&Vector4::get_sqrMagnitude>("get_sqrMagnitude");
    builder.Method<&Vector4::SqrMagnitude>("SqrMagnitude");
    builder.Method<static_cast<Vector4 (*)(Vector4)>(&Vector4::Normalize)>("Normalize");
    builder.Method<static_cast<void (Vector4::*)()>(&Vector4::Normalize)>("Normalize");
    builder.Method<&Vector4::get_normalized>("get_normalized");
    builder.Method<&Vector4::op_Addition>("op_Addition");
    builder.Method<&Vector4::op_Subtraction>("op_Subtraction");
    builder.Method<&Vector4::op_Multiply>("op_Multiply");
    builder.Method<&Vector4::op_Division>("op_Division");
    builder.Method<&Vector4::op_Equality>("op_Equality");
    builder.Method<&Vector4::op_Inequality>("op_Inequality");
    builder.Method<static_cast<Vector4 (*)(Vector3)>(&Vector4::op_Implicit)>("op_Implicit");
    builder.Method<static_cast<Vector4 (*)(Vector2)>(&Vector4::op_Implicit)>("op_Implicit");
    builder.Method<&Vector4::ToVector3>("op_Implicit");
    builder.Method<&Vector4::ToVector2>("op_Implicit");
    builder.Method<static_cast<bool (Vector4::*)(scripting::Object*) const>(&Vector4::Equals)>("Equals",
                                                                                               kOverride);
    builder.Method<static_cast<bool (Vector4::*)(Vector4) const>(&Vector4::Equals)>("Equals");
    builder.Method<&Vector4::GetHashCode>("GetHashCode", kOverride);
    builder.Method<&Vector4::ToString>("ToString", kOverride);
    builder.Method<&Vector4::get_zero>("get_zero");
    builder.Method<&Vector4::get_one>("get_one");
}

SCRIPTING_VALUE_TYPE(RazezAraruz::Vector2Int, "RazezAraruz", "Vector2Int", kCoreModuleFileName)
{
    builder.Field<&Vector2Int::m_X>("m_X", scripting::kFieldPrivate);
    builder.Field<&Vector2Int::m_Y>("m_Y", scripting::kFieldPrivate);
}

SCRIPTING_VALUE_TYPE(RazezAraruz::Vector3Int, "RazezAraruz", "Vector3Int", kCoreModuleFileName)
{
    builder.Field<&Vector3Int::m_X>("m_X", scripting::kFieldPrivate);
    builder.Field<&Vector3Int::m_Y>("m_Y", scripting::kFieldPrivate);
    builder.Field<&Vector3Int::m_Z>("m_Z", scripting::kFieldPrivate);
    scripting::StaticField<&Vector3IntStatics::s_Zero>(builder, "s_Zero", kStaticStorage);
    scripting::StaticField<&Vector3IntStatics::s_One>(builder, "s_One", kStaticStorage);
    scripting::StaticField<&Vector3IntStatics::s_Up>(builder, "s_Up", kStaticStorage);
    scripting::StaticField<&Vector3IntStatics::s_Down>(builder, "s_Down", kStaticStorage);
    scripting::StaticField<&Vector3IntStatics::s_Left>(builder, "s_Left", kStaticStorage);
    scripting::StaticField<&Vector3IntStatics::s_Right>(builder, "s_Right", kStaticStorage);
    builder.Method<&InitializeVector3IntStatics>(".cctor", scripting::kMethodPrivate);

    builder.Constructor<&Vector3Int::Construct>();
    builder.Method<&Vector3Int::get_x>("get_x");
    builder.Method<&Vector3Int::get_y>("get_y");
    builder.Method<&Vector3Int::get_z>("get_z");
    builder.Method<&Vector3Int::op_Equality>("op_Equality");
    builder.Method<&Vector3Int::op_Inequality>("op_Inequality");
    builder.Method<static_cast<bool (Vector3Int::*)(scripting::Object*) const>(&Vector3Int::Equals)>(
        "Equals", kOverride);
    builder.Method<static_cast<bool (Vector3Int::*)(Vector3Int) const>(&Vector3Int::Equals)>("Equals");
    builder.Method<&Vector3Int::GetHashCode>("GetHashCode", kOverride);
    builder.Method<&Vector3Int::ToString>("ToString", kOverride);
}

SCRIPTING_VALUE_TYPE(RazezAraruz::Quaternion, "RazezAraruz", "Quaternion", kCoreModuleFileName)
{
    builder.Field<&Quaternion::x>("x");
    builder.Field<&Quaternion::y>("y");
    builder.Field<&Quaternion::z>("z");
    builder.Field<&Quaternion::w>("w");
    scripting::StaticField<&QuaternionStatics::identityQuaternion>(builder, "identityQuaternion",
                                                                   kStaticStorage);
    builder.Method<&InitializeQuaternionStatics>(".cctor", scripting::kMethodPrivate);

    builder.Constructor<&Quaternion::Construct>();
    builder.Method<&Quaternion::get_Item>("get_Item");
    builder.Method<&Quaternion::get_identity>("get_identity");
    builder.Method<&Quaternion::Dot>("Dot");
    builder.Method<static_cast<Quaternion (*)(Quaternion, Quaternion)>(&Quaternion::op_Multiply)>(
        "op_Multiply");
    builder.Method<static_cast<Vector3 (*)(Quaternion, Vector3)>(&Quaternion::op_Multiply)>("op_Multiply");
    builder.Method<&Quaternion::op_Equality>("op_Equality");
    builder.Method<&Quaternion::op_Inequality>("op_Inequality");
    builder.Method<&Quaternion::Angle>("Angle");
    builder.Method<static_cast<Quaternion (*)(float, float, float)>(&Quaternion::Euler)>("Euler");
    builder.Method<static_cast<Quaternion (*)(Vector3)>(&Quaternion::Euler)>("Euler");
    builder.Method<&Quaternion::get_eulerAngles>("get_eulerAngles");
    builder.Method<static_cast<bool (Quaternion::*)(scripting::Object*) const>(&Quaternion::Equals)>(
        "Equals", kOverride);
    builder.Method<static_cast<bool (Quaternion::*)(Quaternion) const>(&Quaternion::Equals)>("Equals");
    builder.Method<&Quaternion::GetHashCode>("GetHashCode", kOverride);
    builder.Method<&Quaternion::ToString>("ToString", kOverride);
    builder.Method<&Quaternion::FromToRotation>("FromToRotation");
    builder.Method<&Quaternion::Inverse>("Inverse");
    builder.Method<&Quaternion::Slerp>("Slerp");
    builder.Method<&Quaternion::SlerpUnclamped>("SlerpUnclamped");
    builder.Method<&Quaternion::Lerp>("Lerp");
    builder.Method<&Quaternion::Internal_FromEulerRad>("Internal_FromEulerRad", scripting::kMethodPrivate);
    builder.Method<&Quaternion::Internal_ToEulerRad>("Internal_ToEulerRad", scripting::kMethodPrivate);
    builder.Method<&Quaternion::AngleAxis>("AngleAxis");
    builder.Method<static_cast<Quaternion (*)(Vector3, Vector3)>(&Quaternion::LookRotation)>("LookRotation");
    builder.Method<static_cast<Quaternion (*)(Vector3)>(&Quaternion::LookRotation)>("LookRotation");
}

SCRIPTING_VALUE_TYPE(RazezAraruz::FrustumPlanes, "RazezAraruz", "FrustumPlanes", kCoreModuleFileName)
{
    builder.Field<&FrustumPlanes::left>("left");
    builder.Field<&FrustumPlanes::right>("right");
    builder.Field<&FrustumPlanes::bottom>("bottom");
    builder.Field<&FrustumPlanes::top>("top");
    builder.Field<&FrustumPlanes::zNear>("zNear");
    builder.Field<&FrustumPlanes::zFar>("zFar");
}

SCRIPTING_VALUE_TYPE(RazezAraruz::Matrix4x4, "RazezAraruz", "Matrix4x4", kCoreModuleFileName)
{
    builder.Field<&Matrix4x4::m00>("m00");
    builder.Field<&Matrix4x4::m10>("m10");
    builder.Field<&Matrix4x4::m20>("m20");
    builder.Field<&Matrix4x4::m30>("m30");
    builder.Field<&Matrix4x4::m01>("m01");
    builder.Field<&Matrix4x4::m11>("m11");
    builder.Field<&Matrix4x4::m21>("m21");
    builder.Field<&Matrix4x4::m31>("m31");
    builder.Field<&Matrix4x4::m02>("m02");
    builder.Field<&Matrix4x4::m12>("m12");
    builder.Field<&Matrix4x4::m22>("m22");
    builder.Field<&Matrix4x4::m32>("m32");
    builder.Field<&Matrix4x4::m03>("m03");
    builder.Field<&Matrix4x4::m13>("m13");
    builder.Field<&Matrix4x4::m23>("m23");
    builder.Field<&Matrix4x4::m33>("m33");
    scripting::StaticField<&Matrix4x4Statics::zeroMatrix>(builder, "zeroMatrix", kStaticStorage);
    scripting::StaticField<&Matrix4x4Statics::identityMatrix>(builder, "identityMatrix", kStaticStorage);
    builder.Method<&InitializeMatrix4x4Statics>(".cctor", scripting::kMethodPrivate);

    builder.Constructor<&Matrix4x4::Construct>();
    builder.Method<static_cast<float (Matrix4x4::*)(std::int32_t) const>(&Matrix4x4::get_Item)>("get_Item");
    builder.Method<static_cast<void (Matrix4x4::*)(std::int32_t, float)>(&Matrix4x4::set_Item)>("set_Item");
    builder.Method<static_cast<float (Matrix4x4::*)(std::int32_t, std::int32_t) const>(&Matrix4x4::get_Item)>(
        "get_Item");
    builder.Method<static_cast<void (Matrix4x4::*)(std::int32_t, std::int32_t, float)>(&Matrix4x4::set_Item)>(
        "set_Item");
    builder.Method<&Matrix4x4::GetColumn>("GetColumn");
    builder.Method<&Matrix4x4::GetRow>("GetRow");
    builder.Method<&Matrix4x4::SetColumn>("SetColumn");
    builder.Method<&Matrix4x4::SetRow>("SetRow");
    builder.Method<static_cast<Matrix4x4 (*)(Matrix4x4, Matrix4x4)>(&Matrix4x4::op_Multiply)>("op_Multiply");
    builder.Method<static_cast<Vector4 (*)(Matrix4x4, Vector4)>(&Matrix4x4::op_Multiply)>("op_Multiply");
    builder.Method<&Matrix4x4::MultiplyPoint>("MultiplyPoint");
    builder.Method<&Matrix4x4::MultiplyPoint3x4>("MultiplyPoint3x4");
    builder.Method<&Matrix4x4::MultiplyVector>("MultiplyVector");
    builder.Method<&Matrix4x4::op_Equality>("op_Equality");
    builder.Method<&Matrix4x4::op_Inequality>("op_Inequality");
    builder.Method<static_cast<bool (Matrix4x4::*)(scripting::Object*) const>(&Matrix4x4::Equals)>("Equals",
                                                                                                   kOverride);
    builder.Method<static_cast<bool (Matrix4x4::*)(Matrix4x4) const>(&Matrix4x4::Equals)>("Equals");
    builder.Method<&Matrix4x4::GetHashCode>("GetHashCode", kOverride);
    builder.Method<&Matrix4x4::ToString>("ToString", kOverride);
    builder.Method<&Matrix4x4::get_identity>("get_identity");
    builder.Method<&Matrix4x4::DecomposeProjection>("DecomposeProjection");
    builder.Method<&Matrix4x4::get_decomposeProjection>("get_decomposeProjection");
    builder.Method<&Matrix4x4::get_inverse>("get_inverse");
    builder.Method<&Matrix4x4::TRS>("TRS");
    builder.Method<&Matrix4x4::Inverse>("Inverse");
    builder.Method<&Matrix4x4::Ortho>("Ortho");
    builder.Method<&Matrix4x4::Perspective>("Perspective");
    builder.Method<static_cast<Matrix4x4 (*)(float, float, float, float, float, float)>(&Matrix4x4::Frustum)>(
        "Frustum");
    builder.Method<static_cast<Matrix4x4 (*)(FrustumPlanes)>(&Matrix4x4::Frustum)>("Frustum");
}
