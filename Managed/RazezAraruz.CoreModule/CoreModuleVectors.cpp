// The class records of the vector, rotation and matrix value types (CoreModuleVectors.h): their
// members in stream order, their methods, and their static storage (the constants the getters return,
// written once by each type's initializer in the order listed); and the out-of-line members: the
// index error, Equals(object) and ToString.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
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
// F2 rounds to two decimals, so (1, 2.5, 0) reads (1.00, 2.50, 0.00). Unequal vectors can
// therefore print the same text.
constexpr const char* kVector3Format = "({0:F2}, {1:F2}, {2:F2})";
constexpr const char* kVector4Format = "({0:F2}, {1:F2}, {2:F2}, {3:F2})";
// No precision is given, because the components are integers.
constexpr const char* kVector3IntFormat = "({0}, {1}, {2})";
constexpr const char* kQuaternionFormat = "({0:F5}, {1:F5}, {2:F5}, {3:F5})";
// Tabs separate the columns and each row ends in a newline, the last one included.
constexpr const char* kMatrixFormat = "{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n"
                                      "{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                                      "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n"
                                      "{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n";

// The values are boxed on this frame, where the collector sees them, until the text is made.
template <class T>
scripting::String* FormatValues(const char* format, std::initializer_list<T> values)
{
    // Sixteen slots fit the largest caller, Matrix4x4::ToString. Nothing checks the count below,
    // so a longer list would need a larger array. The slots start null, so a scan of the frame
    // during boxing finds no stray pointers.
    scripting::Object* boxes[16] = {};
    std::size_t count = 0;
    // Boxing allocates, so each box is stored in its slot before the next one is made. The
    // position in the list becomes the placeholder number: the third value is what {2} prints.
    for (T value : values)
        boxes[count++] = scripting::ValueBox(scripting::ManagedClassOf<T>::Get(), &value);
    std::u16string text;
    scripting::AppendComposite(text, scripting::StringNew(format), boxes, count);
    // The length is passed along with the text, so the string does not depend on a terminator.
    return scripting::StringNewUtf16(text.data(), text.size());
}

// Tests for a box of exactly T and copies its contents out. On false, out is untouched and must
// not be read.
template <class T>
bool IsBoxed(scripting::Object* other, T& out)
{
    // Null is tested first because the class is read from the object. The class must be the same
    // record: a boxed Vector3 never matches Vector4, even with the same numbers in it.
    if (other == nullptr || scripting::ObjectGetClass(other) != scripting::ManagedClassOf<T>::Get())
        return false;
    // The copy takes sizeof(T) bytes from the box, which holds only while the native struct has
    // the size of the managed one.
    std::memcpy(&out, scripting::ObjectUnbox(other), sizeof(T));
    return true;
}
} // namespace

namespace vectormath
{
// Shared by the indexers, which pass the message of their own type. They have no return after the
// call, so this must never come back to them.
void RaiseIndexOutOfRange(const char* message)
{
    scripting::Raise(scripting::ExceptionNew(scripting::IndexOutOfRangeException::ManagedClass(), message));
}
} // namespace vectormath

bool Vector2::Equals(scripting::Object* other) const
{
    Vector2 value;
    // The && keeps value from being read unless IsBoxed has filled it. The second Equals is the
    // typed overload, so a box compares under the same exact rule as an unboxed value.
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
// The comparison is by component, so a quaternion and its negation differ here although they
// describe the same rotation.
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
// The element type of the list decides the box class, so these components are boxed as integers
// and print without decimals.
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
    // The values are listed row by row whatever their order in memory, so the text reads like the
    // written matrix: m03 fills {3}, the end of the first line.
    return FormatValues(kMatrixFormat,
                        {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33});
}

// The static storage of each type, in the order its initializer writes it.
struct Vector2Statics
{
    // The initializer below fills these by position. All have the same type, so swapping two names
    // here without swapping the values would compile and silently exchange the constants.
    Vector2 zeroVector, oneVector, upVector, downVector, leftVector, rightVector, positiveInfinityVector,
        negativeInfinityVector;
};
struct Vector3Statics
{
    // The two infinity vectors come last, after the eight finite ones; the list in
    // Vector3::StaticConstructor follows the same order.
    Vector3 zeroVector, oneVector, upVector, downVector, leftVector, rightVector, forwardVector, backVector,
        positiveInfinityVector, negativeInfinityVector;
};
struct Vector3IntStatics
{
    // There are no infinity entries as in the float vectors, since integers have no such value.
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

constexpr std::uint16_t kOverride = scripting::kMethodPublic | scripting::kMethodVirtual;
constexpr std::uint16_t kStaticStorage = scripting::kFieldPrivate | scripting::kFieldInitOnly;
} // namespace

// Fills the whole block in one assignment. The values come from the native getters, so a static
// field read by managed code and a getter called from C++ agree.
void Matrix4x4::StaticConstructor()
{
    *scripting::StaticsOf<Matrix4x4, Matrix4x4Statics>() =
        Matrix4x4Statics{Matrix4x4::get_zero(), Matrix4x4::get_identity()};
}

void Quaternion::StaticConstructor()
{
    *scripting::StaticsOf<Quaternion, QuaternionStatics>() = QuaternionStatics{Quaternion::get_identity()};
}

// The values are spelled out in field order: zero, one, up, down, left, right. Up is +y and right
// is +x, with down and left their negatives.
void Vector3Int::StaticConstructor()
{
    *scripting::StaticsOf<Vector3Int, Vector3IntStatics>() =
        Vector3IntStatics{Vector3Int{0, 0, 0},  Vector3Int{1, 1, 1},  Vector3Int{0, 1, 0},
                          Vector3Int{0, -1, 0}, Vector3Int{-1, 0, 0}, Vector3Int{1, 0, 0}};
}

// The infinity entries have no getter to take them from in this list, so they are built in place,
// all four components with the same sign.
void Vector4::StaticConstructor()
{
    *scripting::StaticsOf<Vector4, Vector4Statics>() = Vector4Statics{
        Vector4::get_zero(), Vector4::get_one(), Vector4{kInfinity, kInfinity, kInfinity, kInfinity},
        Vector4{-kInfinity, -kInfinity, -kInfinity, -kInfinity}};
}

// Ten values for ten fields. An aggregate accepts a shorter list without an error, so a field
// added at the end of Vector3Statics would be left at its default until a value is added here too.
void Vector3::StaticConstructor()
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

// Down is (0, -1) and left is (-1, 0), written out between the getter calls at the places the
// field order gives them.
void Vector2::StaticConstructor()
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
} // namespace RazezAraruz

using namespace RazezAraruz;

namespace RazezAraruz
{
// Each type's member table is included twice: here, inside the namespace, to define what the table
// needs, and then in the registration body to describe the members to the runtime. The macro
// selects the pass. The next type defines it again with another name, so the table include has to
// leave it undefined.
#define SCRIPTING_MEMBERS_DEFINE Vector2
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.members.inc"
} // namespace RazezAraruz

// Ties the C++ type to its managed namespace, name and module. The strings are the managed
// identity, so renaming the C++ struct must not change them.
SCRIPTING_VALUE_TYPE(RazezAraruz::Vector2, "RazezAraruz", "Vector2", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Vector3
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Vector3, "RazezAraruz", "Vector3", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Vector4
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Vector4, "RazezAraruz", "Vector4", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.members.inc"
}

namespace RazezAraruz
{
// Vector2Int has only its member table here: this code gives it no static block, boxed Equals or
// ToString.
#define SCRIPTING_MEMBERS_DEFINE Vector2Int
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2Int.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Vector2Int, "RazezAraruz", "Vector2Int", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2Int.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Vector3Int
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3Int.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Vector3Int, "RazezAraruz", "Vector3Int", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3Int.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Quaternion
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Quaternion, "RazezAraruz", "Quaternion", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.members.inc"
}

namespace RazezAraruz
{
// FrustumPlanes is likewise described by its table alone.
#define SCRIPTING_MEMBERS_DEFINE FrustumPlanes
#include "Managed/RazezAraruz.CoreModule/CoreModuleFrustumPlanes.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::FrustumPlanes, "RazezAraruz", "FrustumPlanes", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleFrustumPlanes.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Matrix4x4
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.members.inc"
} // namespace RazezAraruz

// Registered last, with the same two passes as the vectors although its fields lie in memory by
// column.
SCRIPTING_VALUE_TYPE(RazezAraruz::Matrix4x4, "RazezAraruz", "Matrix4x4", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.members.inc"
}
