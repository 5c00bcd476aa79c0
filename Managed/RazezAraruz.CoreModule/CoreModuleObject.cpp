// RazezAraruz.Object: identity and null rules, copies, destruction, names and flags for every engine
// object. The members check their managed arguments here and are otherwise thin callers
// of their internal calls; the receiver checks of those are the native side's.

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"

#include <cstdint>
#include <cstring>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezException.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleNoAllocHelpers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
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

// This text and kScriptableObjectPlacedMessage go out as ArgumentException, since the caller
// passed something unusable; the clone message between them goes out as DurezException, since the
// failure appears only after the copy was made.
constexpr const char* kInstantiateNullMessage = "The Object you want to instantiate is null.";
constexpr const char* kCloneDestroyedMessage =
    "Instantiate failed because the clone was destroyed during creation. This can happen if "
    "DestroyImmediate is called in MonoBehaviour.Awake.";
constexpr const char* kScriptableObjectPlacedMessage =
    "Cannot instantiate a ScriptableObject with a position and rotation";

// Clones that are null or were destroyed while they woke.
Object* CheckedClone(Object* clone)
{
    // A clone destroyed in its own Awake still has a wrapper, so comparing the reference with null
    // would let it through. IsAlive also looks at m_CachedPtr and catches both cases.
    if (!Object::IsAlive(clone))
        RaiseDurezException(kCloneDestroyedMessage);
    return clone;
}

} // namespace

[[noreturn]] void RaiseDurezException(const char* message)
{
    // The HResult is written after creation because ExceptionNew receives only the class and the
    // message.
    scripting::Exception* exception = scripting::ExceptionNew(DurezException::ManagedClass(), message);
    if (exception != nullptr)
        exception->m_HResult = kDurezExceptionResult;
    scripting::Raise(exception);
}

[[noreturn]] void RaiseNullReferenceWithMessage(const char* message)
{
    scripting::RaiseByName(scripting::CorlibImage(), "System", "NullReferenceException", message);
}

// ---- Object ----

std::int32_t Object::LoadInstanceIDOffset()
{
    // Takes the offset from the class static and asks the engine only while that still holds -1. A
    // negative answer raises before anything is stored, so the next call asks again instead of
    // reading an ID from a wrong address.
    ObjectStatics* statics = scripting::StaticsOf<Object, ObjectStatics>();
    std::atomic_ref<std::int32_t> offset(statics->InstanceIDOffset);
    std::int32_t value = offset.load(std::memory_order_relaxed);
    if (value == kInstanceIDOffsetUnknown)
    {
        value = RazezAraruz::Object::s_GetOffsetOfInstanceIDInCPlusPlusObject();
        if (value < 0)
            RaiseDurezException("The engine reported no instance-ID offset.");
        offset.store(value, std::memory_order_relaxed);
    }
    // Stands outside the branch so that the fast copy is also filled when the static was already
    // known; otherwise GetInstanceID would keep taking the slow path.
    s_KnownInstanceIDOffset.store(value, std::memory_order_relaxed);
    return value;
}

// GetInstanceID comes here for two different reasons. Without a native object the ID is 0 and the
// offset is not needed; with one, the offset is fetched first, which also opens the fast path for
// later calls.
std::int32_t Object::GetInstanceIDSlow()
{
    if (m_CachedPtr == nullptr)
        return 0;
    return ReadInstanceID(m_CachedPtr, LoadInstanceIDOffset());
}

// Hashes the wrapper's own address, not the instance ID, so the hash needs no native object and
// stays the same after m_CachedPtr becomes null. This fits CompareBaseObjects, which compares two
// non-null wrappers by reference.
std::int32_t Object::GetHashCode()
{
    return scripting::collections::HashBits64(reinterpret_cast<std::uintptr_t>(this));
}

bool Object::Equals(scripting::Object* other)
{
    Object* otherObject = static_cast<Object*>(scripting::ObjectIsInstance(other, Object::ManagedClass()));
    // ObjectIsInstance gives null both for a null argument and for an object of another class.
    // Without this test the second would be compared as null, and a destroyed wrapper would equal,
    // say, a string.
    if (other != nullptr && otherObject == nullptr)
        return false;
    return CompareBaseObjects(this, otherObject);
}

scripting::String* Object::get_name()
{
    return RazezAraruz::Object::s_GetName(this);
}
void Object::set_name(scripting::String* value)
{
    RazezAraruz::Object::s_SetName(this, value);
}
scripting::String* Object::ToString()
{
    return RazezAraruz::Object::s_ToString(this);
}

Object* Object::Instantiate(Object* original)
{
    CheckArgumentNotNull(original, kInstantiateNullMessage);
    return CheckedClone(RazezAraruz::Object::s_Internal_CloneSingle(original));
}
Object* Object::Instantiate(Object* original, Vector3 position, Quaternion rotation)
{
    CheckArgumentNotNull(original, kInstantiateNullMessage);
    // Tested before the internal call, so a refused ScriptableObject leaves no stray copy behind.
    if (scripting::ObjectIsInstance(original, ScriptableObject::ManagedClass()) != nullptr)
        scripting::Raise(scripting::ExceptionNewArgument(kScriptableObjectPlacedMessage, nullptr));
    return CheckedClone(Internal_InstantiateSingle(original, position, rotation));
}
Object* Object::Internal_InstantiateSingle(Object* data, Vector3 position, Quaternion rotation)
{
    // The internal call takes both structs by address. They point at this function's own by-value
    // parameters, so they are valid only until the call returns.
    return RazezAraruz::Object::s_Internal_InstantiateSingle_Injected(data, &position, &rotation);
}
Object* Object::Instantiate(Object* original, Transform* parent, bool instantiateInWorldSpace)
{
    // A destroyed parent counts as null here, not just a null reference. In both cases the copy is
    // made without a parent and instantiateInWorldSpace has no effect; the one-argument form then
    // checks original.
    if (CompareBaseObjects(parent, nullptr))
        return Instantiate(original);
    CheckArgumentNotNull(original, kInstantiateNullMessage);
    return CheckedClone(
        RazezAraruz::Object::s_Internal_CloneSingleWithParent(original, parent, instantiateInWorldSpace));
}
Object* Object::Instantiate(Object* original, Transform* parent)
{
    return Instantiate(original, parent, false);
}
Object* Object::InstantiateAs(Object* original, scripting::ClassRecord* klass)
{
    CheckArgumentNotNull(original, kInstantiateNullMessage);
    // The cast runs first, and null passes it, so a null copy is still reported by CheckedClone. A
    // copy of the wrong class raises InvalidCastException even if it was also destroyed while
    // waking. The forms with a parent or a position check first and cast afterwards, in their
    // templates.
    return CheckedClone(CastChecked(RazezAraruz::Object::s_Internal_CloneSingle(original), klass));
}
Object* Object::CastChecked(Object* object, scripting::ClassRecord* klass)
{
    return static_cast<Object*>(scripting::ObjectCastChecked(object, klass, nullptr));
}

void Object::Destroy(Object* obj)
{
    RazezAraruz::Object::s_Destroy(obj, 0.0f);
}
void Object::DestroyImmediate(Object* obj)
{
    RazezAraruz::Object::s_DestroyImmediate(obj, false);
}
Object* Object::FindObjectOfType(scripting::SystemType* type)
{
    // Runs the full search and keeps element 0, so it costs as much as FindObjectsOfType.
    scripting::Array* objects = FindObjectsOfType(type);
    if (scripting::ArrayLength(objects) == 0)
        return nullptr;
    return static_cast<Object*>(scripting::ArrayGetReference(objects, 0));
}
scripting::Array* Object::FindObjectsOfTypeAs(scripting::ClassRecord* klass)
{
    scripting::Array* objects = FindObjectsOfType(TypeOf(klass));
    if (objects == nullptr)
        return nullptr;
    const std::size_t count = scripting::ArrayLength(objects);
    // The result is a second array whose element class is klass, filled in the same order as the
    // one found. A single element that fails the cast raises and the new array is dropped, so
    // callers never see a partly filled one.
    scripting::Array* typed = scripting::ArrayNew(klass, static_cast<std::intptr_t>(count), nullptr);
    for (std::size_t i = 0; i < count; ++i)
        scripting::ArraySetReference(
            typed, i, CastChecked(static_cast<Object*>(scripting::ArrayGetReference(objects, i)), klass));
    return typed;
}
scripting::SystemType* Object::TypeOf(scripting::ClassRecord* klass)
{
    return scripting::ClassGetSystemType(klass);
}
void Object::CheckArgumentNotNull(scripting::Object* argument, const char* message)
{
    if (argument == nullptr)
        scripting::Raise(scripting::ExceptionNewArgument(message, nullptr));
}

// ---- DurezException ----

void DurezException::Construct()
{
    m_Message = scripting::StringNew(kDurezExceptionDefaultMessage);
    m_HResult = kDurezExceptionResult;
}
void DurezException::ConstructWithMessage(scripting::String* message)
{
    // The reference is stored as given; a null message stays null and is not replaced by the
    // default text.
    m_Message = message;
    m_HResult = kDurezExceptionResult;
}
void DurezException::ConstructForSerialization(scripting::Object* /*info*/, scripting::Object* /*context*/)
{
    // The base keeps nothing of a serialized exception: its own parameterless construction.
    scripting::Exception::Construct();
}

// ---- TrackedReference ----

bool TrackedReference::op_Equality(TrackedReference* x, TrackedReference* y)
{
    // A null reference and a wrapper without a handle are interchangeable on either side. The
    // result does not depend on the order of x and y, which lets Equals pass them swapped.
    if (x == nullptr)
        return y == nullptr || y->m_Ptr == nullptr;
    if (y == nullptr)
        return x->m_Ptr == nullptr;
    return x->m_Ptr == y->m_Ptr;
}
// Something that is not a tracked reference is never equal, not even to one without a handle (the
// plain rule would compare it as null).
bool TrackedReference::Equals(scripting::Object* o)
{
    auto* other = static_cast<TrackedReference*>(scripting::ObjectIsInstance(o, ManagedClass()));
    if (o != nullptr && other == nullptr)
        return false;
    return op_Equality(other, this);
}
std::int32_t TrackedReference::GetHashCode()
{
    // Equal handles give equal hashes, as Equals requires, but the reverse does not hold: on a
    // 64-bit platform 0x100000010 and 0x200000010 both give 16. No handle gives 0.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m_Ptr)));
}

// ---- NoAllocHelpers ----

std::int32_t NoAllocHelpers::SafeLength(scripting::Array* values)
{
    return static_cast<std::int32_t>(scripting::ArrayLength(values));
}
void NoAllocHelpers::ResizeListOf(scripting::Object* list, std::int32_t count, std::int32_t capacity,
                                  std::int32_t size)
{
    // Must come first: ResizeList passes count 0 and capacity 0 for a null list, so a size of 5
    // would otherwise be reported as beyond the capacity.
    if (list == nullptr)
        scripting::Raise(scripting::ExceptionNewArgumentNull("list"));
    if (size < 0)
        scripting::Raise(scripting::ExceptionNewArgument(kResizeListNegativeMessage, "size"));
    // With count 2 and capacity 8, size 8 is passed on, size 2 returns without a call, and 9 or -1
    // raises. EnsureListElemCount raises the capacity beforehand and so gets past this test, but
    // it also clears first: a negative count raises with the list already emptied.
    if (size > capacity)
        scripting::Raise(scripting::ExceptionNewArgument(kResizeListBeyondCapacityMessage, "size"));
    if (size == count)
        return;
    Internal_ResizeList(list, size);
}

// Both copies go back to -1 together. If only the static were reset, GetInstanceID would go on
// using the old offset from s_KnownInstanceIDOffset and never ask again.
void Object::StaticConstructor()
{
    std::atomic_ref<std::int32_t>(scripting::StaticsOf<Object, ObjectStatics>()->InstanceIDOffset)
        .store(kInstanceIDOffsetUnknown, std::memory_order_relaxed);
    Object::s_KnownInstanceIDOffset.store(kInstanceIDOffsetUnknown, std::memory_order_relaxed);
}
} // namespace RazezAraruz

using RazezAraruz::kCoreModuleFileName;
using RazezAraruz::Object;

SCRIPTING_VALUE_TYPE(RazezAraruz::HideFlags, "RazezAraruz", "HideFlags", kCoreModuleFileName)
{
    builder.Value("None", 0);
    builder.Value("HideInHierarchy", 1);
    builder.Value("HideInInspector", 2);
    builder.Value("DontSaveInEditor", 4);
    builder.Value("NotEditable", 8);
    builder.Value("DontSaveInBuild", 16);
    builder.Value("DontUnloadUnusedAsset", 32);
    // The flags are single bits and the last two values are combinations: 52 is 4 + 16 + 32, the
    // three DontSave and DontUnload bits.
    builder.Value("DontSave", 52);
    // 61 is DontSave (52) plus HideInHierarchy (1) and NotEditable (8); HideInInspector (2) is not
    // part of it.
    builder.Value("HideAndDontSave", 61);
}

using namespace RazezAraruz;

namespace RazezAraruz
{
// Bodies of Object's members.
auto Object::GetInstanceID() -> std::int32_t
{
    // The pointer and the offset are each read once into locals, so the values tested below are
    // the ones used for the read.
    const void* native = m_CachedPtr;
    const std::intptr_t offset = s_KnownInstanceIDOffset.load(std::memory_order_relaxed);

    // One branch covers both slow cases through the sign bit. A null pointer minus 1 wraps to all
    // ones, which is negative as a signed value, and an unknown offset is -1; OR keeps either
    // sign. Pointer 0x1000 with offset 24 gives 0xFFF and takes the fast path. An address high
    // enough to look negative only costs the detour, as GetInstanceIDSlow reads the same ID. The
    // offset is held pointer-wide so that its sign lands in the same bit.
    if ((static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(native) - 1) | offset) < 0) [[unlikely]]
        return GetInstanceIDSlow();
    return ReadInstanceID(native, offset);
}

// A destroyed wrapper equals null from either side, but two different destroyed wrappers are not
// equal to each other, although each equals null. Code that groups objects by this comparison
// cannot rely on it being transitive.
auto Object::CompareBaseObjects(Object* left, Object* right) -> bool
{
    if (left == nullptr)
        return right == nullptr || right->m_CachedPtr == nullptr;
    if (right == nullptr)
        return left->m_CachedPtr == nullptr;
    return left == right;
}

auto Object::op_Equality(Object* left, Object* right) -> bool
{
    return CompareBaseObjects(left, right);
}

auto Object::op_Inequality(Object* left, Object* right) -> bool
{
    return !CompareBaseObjects(left, right);
}

auto Object::op_Implicit(Object* exists) -> bool
{
    // Gives the same answer as IsAlive: false for a null reference and for a wrapper whose native
    // object is gone.
    return !CompareBaseObjects(exists, nullptr);
}


// The same member list is included three times under different macros: inside the struct, here
// with the class name, and in the registration block below. An edit to the list has to suit all
// three places.
#define SCRIPTING_MEMBERS_DEFINE Object
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Object, "RazezAraruz", "Object", kCoreModuleFileName)
{
    using RazezAraruz::Quaternion;
    using RazezAraruz::Transform;
    using RazezAraruz::Vector3;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.members.inc"
}

using namespace RazezAraruz;

namespace RazezAraruz
{
// Bodies of TrackedReference's members.
auto TrackedReference::op_Inequality(TrackedReference* x, TrackedReference* y) -> bool
{
    // Defined as the negation so that the two operators cannot drift apart when the handle rule
    // changes.
    return !op_Equality(x, y);
}

#define SCRIPTING_MEMBERS_DEFINE TrackedReference
#include "Managed/RazezAraruz.CoreModule/CoreModuleTrackedReference.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::TrackedReference, "RazezAraruz", "TrackedReference", kCoreModuleFileName)
{
    using RazezAraruz::TrackedReference;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleTrackedReference.members.inc"
}

namespace RazezAraruz
{
// The template members in the header are not defined from here; they reach this file only through
// ResizeListOf, the one body shared by all element types.
#define SCRIPTING_MEMBERS_DEFINE NoAllocHelpers
#include "Managed/RazezAraruz.CoreModule/CoreModuleNoAllocHelpers.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::NoAllocHelpers, "RazezAraruz", "NoAllocHelpers", kCoreModuleFileName)
{
    using RazezAraruz::NoAllocHelpers;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleNoAllocHelpers.members.inc"
}
