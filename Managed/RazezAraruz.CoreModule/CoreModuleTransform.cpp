// RazezAraruz.Transform: the stored values and the hierarchy are thin callers of their internal
// calls. Structures travel by pointer (the "_Injected" calls fill an out value); the receiver check
// is the native side's. The Euler and direction properties, Rotate, Translate, Find, the parent rule
// and the child enumerator are computed here over those calls.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
namespace
{
// Degrees to radians as the managed Rotate passes them (180 degrees give 3.14159274).
constexpr float kDegreesToRadians = vectormath::kDeg2Rad;

} // namespace

// Gives scripts their view of a transform: pose, hierarchy, child lookup and enumeration. Stored
// values pass through the injected calls by address, and nothing is cached here, so a read goes
// back to the engine. Angles, axes, Rotate and Translate are built from those accessors, with Self
// arguments taken into world space by TransformDirection where needed. Parent changes meet in the
// two-argument SetParent, and GetEnumerator hands out a separate object that walks the children by
// index. The member tables at the end define and register it all.
Vector3 Transform::get_position()
{
    Vector3 value{};
    RazezAraruz::Transform::s_get_position_Injected(this, &value);
    return value;
}
void Transform::set_position(Vector3 value)
{
    // The pointer is to this function's own parameter, which ends with the call, so it is good
    // only while the internal call runs.
    RazezAraruz::Transform::s_set_position_Injected(this, &value);
}
Vector3 Transform::get_localPosition()
{
    Vector3 value{};
    RazezAraruz::Transform::s_get_localPosition_Injected(this, &value);
    return value;
}
void Transform::set_localPosition(Vector3 value)
{
    RazezAraruz::Transform::s_set_localPosition_Injected(this, &value);
}
Quaternion Transform::get_rotation()
{
    Quaternion value{};
    RazezAraruz::Transform::s_get_rotation_Injected(this, &value);
    return value;
}
void Transform::set_rotation(Quaternion value)
{
    RazezAraruz::Transform::s_set_rotation_Injected(this, &value);
}
Quaternion Transform::get_localRotation()
{
    Quaternion value{};
    RazezAraruz::Transform::s_get_localRotation_Injected(this, &value);
    return value;
}
void Transform::set_localRotation(Quaternion value)
{
    RazezAraruz::Transform::s_set_localRotation_Injected(this, &value);
}
Vector3 Transform::get_localScale()
{
    Vector3 value{};
    RazezAraruz::Transform::s_get_localScale_Injected(this, &value);
    return value;
}
void Transform::set_localScale(Vector3 value)
{
    RazezAraruz::Transform::s_set_localScale_Injected(this, &value);
}
Vector3 Transform::get_lossyScale()
{
    Vector3 value{};
    RazezAraruz::Transform::s_get_lossyScale_Injected(this, &value);
    return value;
}
Matrix4x4 Transform::get_worldToLocalMatrix()
{
    Matrix4x4 value{};
    RazezAraruz::Transform::s_get_worldToLocalMatrix_Injected(this, &value);
    return value;
}
Matrix4x4 Transform::get_localToWorldMatrix()
{
    Matrix4x4 value{};
    RazezAraruz::Transform::s_get_localToWorldMatrix_Injected(this, &value);
    return value;
}
// The property keeps the world pose, as SetParent(parent, true); on a rect transform (that class
// exactly) it warns first, with this transform as the context.
void Transform::set_parent(Transform* parent)
{
    if (scripting::ObjectGetClass(this) == RectTransform::ManagedClass())
        Debug::LogWarningWithContext(scripting::StringNew(kRectTransformParentWarning), this);
    // Reached after the warning as well: a rect transform is still reparented, the log entry
    // refuses nothing.
    SetParent(parent, true);
}
Transform* Transform::get_parentInternal()
{
    return RazezAraruz::Transform::s_GetParent(this);
}
void Transform::set_parentInternal(Transform* parent)
{
    // Reparents just as the public property does but skips the rect transform check, so no warning
    // is logged on this path.
    SetParent(parent, true);
}
void Transform::SetParent(Transform* parent)
{
    SetParent(parent, true);
}
Vector3 Transform::get_eulerAngles()
{
    // The angles are worked out from the quaternion, not stored. Several triples describe one
    // orientation, so the numbers read need not be those last written; code that steps an angle
    // should keep its own running value.
    return get_rotation().get_eulerAngles();
}
void Transform::set_eulerAngles(Vector3 value)
{
    set_rotation(Quaternion::Euler(value));
}
Vector3 Transform::get_localEulerAngles()
{
    return get_localRotation().get_eulerAngles();
}
void Transform::set_localEulerAngles(Vector3 value)
{
    set_localRotation(Quaternion::Euler(value));
}
Vector3 Transform::get_right()
{
    // The world rotation applied to a unit axis, so neither scale nor position affects the result.
    return get_rotation() * Vector3::get_right();
}
Vector3 Transform::get_up()
{
    return get_rotation() * Vector3::get_up();
}
Vector3 Transform::get_forward()
{
    // With the unit axis along z, a quarter turn about y gives (1, 0, 0).
    return get_rotation() * Vector3::get_forward();
}

// A Self axis is turned into world space first (a transform is its own component's transform, so
// no call asks for it); the engine turns about the world axis.
void Transform::Rotate(Vector3 axis, float angle, Space relativeTo)
{
    // TransformDirection reads the current rotation, so the axis must be converted before the turn
    // is applied. A World axis goes through unchanged.
    if (relativeTo == Space::Self)
        axis = TransformDirection(axis);
    // Callers give degrees and the internal call takes radians: 90 becomes about 1.5708.
    RotateAroundInternal(axis, angle * kDegreesToRadians);
}
void Transform::Rotate(Vector3 axis, float degrees)
{
    Rotate(axis, degrees, Space::Self);
}
// Self: after the local rotation; world: the same turn expressed about the world axes.
void Transform::Rotate(Vector3 eulers, Space relativeTo)
{
    const Quaternion turn = Quaternion::Euler(eulers);
    if (relativeTo == Space::Self)
    {
        // Multiplying on the right applies the turn in the transform's own axes. Only the local
        // rotation is read and written, so the parent's rotation never enters the sum.
        set_localRotation(get_localRotation() * turn);
        return;
    }
    const Quaternion rotation = get_rotation();
    // For a unit quaternion the leading rotation and its inverse cancel, leaving turn * rotation:
    // the turn is applied on the left, about the world axes. The order of the factors is what
    // separates this branch from Self; swapping them would turn about the transform's axes again.
    set_rotation(rotation * (Quaternion::Inverse(rotation) * turn * rotation));
}
void Transform::Rotate(Vector3 eulers)
{
    Rotate(eulers, Space::Self);
}
void Transform::Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo)
{
    // The three numbers are Euler angles, not an axis, so they go to the Euler overload rather
    // than the one taking an axis and an angle.
    Rotate(Vector3{xAngle, yAngle, zAngle}, relativeTo);
}
void Transform::Rotate(float xAngle, float yAngle, float zAngle)
{
    Rotate(Vector3{xAngle, yAngle, zAngle}, Space::Self);
}
void Transform::RotateAroundInternal(Vector3 axis, float angleRadians)
{
    RazezAraruz::Transform::s_RotateAroundInternal_Injected(this, &axis, angleRadians);
}

void Transform::Translate(Vector3 translation, Space relativeTo)
{
    // Only the direction is turned, without scaling, so the distance moved stays as given. For a
    // transform at (1, 0, 0) with a quarter turn about y, a Self translation of (0, 0, 2) becomes
    // (2, 0, 0) and the new position is (3, 0, 0).
    if (relativeTo == Space::Self)
        translation = TransformDirection(translation);
    set_position(get_position() + translation);
}
void Transform::Translate(Vector3 translation)
{
    Translate(translation, Space::Self);
}
void Transform::Translate(float x, float y, float z, Space relativeTo)
{
    Translate(Vector3{x, y, z}, relativeTo);
}
void Transform::Translate(float x, float y, float z)
{
    Translate(Vector3{x, y, z}, Space::Self);
}
// A null or destroyed relativeTo means world space.
void Transform::Translate(Vector3 translation, Transform* relativeTo)
{
    // The axes are those of relativeTo, while the object moved is still this one. The alive test
    // must come before the call, because it also covers null.
    if (Object::IsAlive(relativeTo))
        translation = relativeTo->TransformDirection(translation);
    set_position(get_position() + translation);
}

namespace
{
// The child of `parent` named `name` (the first in sibling order), or null.
Transform* ChildNamed(Transform* parent, const std::string& name)
{
    const std::int32_t count = parent->get_childCount();
    std::string childName;
    for (std::int32_t i = 0; i < count; ++i)
    {
        Transform* child = parent->GetChild(i);
        // The conversion has to come first in this test. childName is reused between children, so
        // when a conversion fails the child is skipped before the previous child's name could be
        // compared. The match is on the exact text, case included.
        if (child != nullptr && scripting::StringToUtf8(child->get_name(), childName) && childName == name)
            return child;
    }
    return nullptr;
}
} // namespace

// Empty segments ("a//b", a leading or trailing '/') step nowhere, so "" finds this transform.
Transform* Transform::Find(scripting::String* name)
{
    if (name == nullptr)
        scripting::RaiseArgumentNull("name");
    std::string path;
    scripting::StringToUtf8(name, path);
    Transform* current = this;
    std::size_t start = 0;
    // For "a/b" (size 3), start 0 finds the slash at 1 and steps into "a"; start 2 finds none, so
    // end is 3 and the step is into "b"; start 4 ends the loop. A missing child makes current null
    // and stops the walk early.
    while (current != nullptr && start <= path.size())
    {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        // Each step commits to the first child with that name. If two siblings are called "a" and
        // only the second holds "b", "a/b" gives null. A segment such as ".." has no special
        // meaning and is looked up as a child's name.
        if (end > start)
            current = ChildNamed(current, path.substr(start, end - start));
        start = end + 1;
    }
    return current;
}

scripting::IEnumerator* Transform::GetEnumerator()
{
    // Every call allocates a new enumerator with its own index, so nested loops over the same
    // transform do not disturb each other.
    auto* enumerator =
        static_cast<TransformEnumerator*>(scripting::ObjectNew(TransformEnumerator::ManagedClass()));
    if (enumerator == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    enumerator->Construct(this);
    // The cast changes only the static type. The runtime knows the object as an IEnumerator
    // through the Implements entry in the enumerator's registration below.
    return reinterpret_cast<scripting::IEnumerator*>(enumerator);
}

// ---- The child enumerator ----

void TransformEnumerator::Construct(Transform* outer)
{
    m_Transform = outer;
    // One before the first child, so MoveNext has to be called before get_Current.
    m_Index = -1;
}
bool TransformEnumerator::MoveNext()
{
    // Holds for an enumerator that was given no transform.
    if (m_Transform == nullptr)
        scripting::RaiseNullReference();
    // The count is read anew on each step, so children added or removed during a loop move its
    // end. With two children the index goes from -1 to 0 and 1, both true, then to 2, which is
    // false. Reordering or removing children inside the loop can make it miss one, as only the
    // index is remembered.
    const std::int32_t count = m_Transform->get_childCount();
    return ++m_Index < count;
}
scripting::Object* TransformEnumerator::get_Current()
{
    if (m_Transform == nullptr)
        scripting::RaiseNullReference();
    // The index is passed on as it stands, so the result is meaningful only after MoveNext has
    // returned true.
    return m_Transform->GetChild(m_Index);
}
void TransformEnumerator::Reset()
{
    m_Index = -1;
}
void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    RazezAraruz::Transform::s_Internal_LookAt_Injected(this, &worldPosition, &worldUp);
}
// Points take the transform's position, rotation and scale into account; for offsets and axes use
// TransformDirection, which applies the rotation alone.
Vector3 Transform::TransformPoint(Vector3 position)
{
    Vector3 value{};
    RazezAraruz::Transform::s_TransformPoint_Injected(this, &position, &value);
    return value;
}
Vector3 Transform::InverseTransformPoint(Vector3 position)
{
    Vector3 value{};
    RazezAraruz::Transform::s_InverseTransformPoint_Injected(this, &position, &value);
    return value;
}
Vector3 Transform::TransformDirection(Vector3 direction)
{
    Vector3 value{};
    RazezAraruz::Transform::s_TransformDirection_Injected(this, &direction, &value);
    return value;
}
Vector3 Transform::InverseTransformDirection(Vector3 direction)
{
    Vector3 value{};
    RazezAraruz::Transform::s_InverseTransformDirection_Injected(this, &direction, &value);
    return value;
}
} // namespace RazezAraruz

using RazezAraruz::Space;
using RazezAraruz::Transform;
// Visible inside the module only.
constexpr std::uint16_t kMethodInternal = 0x3;
using RazezAraruz::TransformEnumerator;
using RazezAraruz::Vector3;

SCRIPTING_VALUE_TYPE(RazezAraruz::Space, "RazezAraruz", "Space", RazezAraruz::kCoreModuleFileName)
{
    // The names are what scripts see; the numbers come from the C++ enum, so the two cannot drift
    // apart.
    builder.Value("World", static_cast<std::int64_t>(Space::World));
    builder.Value("Self", static_cast<std::int64_t>(Space::Self));
}

using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Transform
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Transform, "RazezAraruz", "Transform", RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE TransformEnumerator
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransformEnumerator.members.inc"
} // namespace RazezAraruz

SCRIPTING_NESTED_CLASS(RazezAraruz::TransformEnumerator, RazezAraruz::Transform, "Enumerator")
{
    using namespace RazezAraruz;
    builder.Flags(scripting::kTypeNestedPrivate | scripting::kTypeSealed);
    // Needed for GetEnumerator's result to be used through the interface; without it the runtime
    // would not treat the object as an IEnumerator.
    builder.Implements<scripting::IEnumerator>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransformEnumerator.members.inc"
}
