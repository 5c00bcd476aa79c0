// Object allocation, construction, type tests and boxing.

#include "ObjectAllocation.h"
#include "RuntimeInternal.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Cloneable.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace scripting
{
namespace
{
// Creates managed objects, runs their constructors, tests and casts them, and boxes values.
// ObjectNew works from allocation flags cached in the class record, which AllocationFlagsOf
// computes on first use; cloning and constructed creation build on it, while ValueBox goes to the
// allocator itself. ObjectNew does not run a constructor, so that is a separate step through
// ObjectRunConstructor or ObjectNewConstructed. Misuse is logged and answered with null, whereas a
// failed cast is reported as a managed exception.
bool CanAllocateDirectly(ClassRecord* klass)
{
    switch (klass->m_Kind)
    {
        case ClassKind::kInterface:
        case ClassKind::kArray:
        case ClassKind::kGenericParameter:
            return false;
        default:
            // Strings and the base array class are refused by identity, since their kind alone
            // does not give them away.
            return !klass->m_IsGenericDefinition && klass != StringClass() && klass != ArrayClass();
    }
}

// Describes the class and works out how ObjectNew allocates it. Cached only once the class is fully
// described: a describer that allocates its own class sees the flags of a class still incomplete.
std::uint8_t AllocationFlagsOf(ClassRecord* klass)
{
    EnsureClassDescribed(klass);
    // This bit is part of every result, so a stored value differs from the zero that ObjectNew
    // reads as not worked out yet.
    std::uint8_t flags = detail::kAllocationKnown;
    if (CanAllocateDirectly(klass))
        flags |= detail::kAllocationDirect;
    if (!klass->m_HasReferences)
        flags |= detail::kAllocationPointerFree;
    if ((flags & detail::kAllocationDirect) != 0 && detail::ClassHasFinalizer(klass))
        flags |= detail::kAllocationFinalizer;
    // EnsureClassDescribed returns early when the class is already being described on this thread.
    // The flags then serve this one call and are worked out again on the next.
    if (klass->m_Described.load(std::memory_order_acquire))
        klass->m_AllocationFlags.store(flags, std::memory_order_release);
    return flags;
}

std::string FullName(ClassRecord* klass)
{
    char* name = TypeGetName(ClassGetType(klass));
    std::string result = name != nullptr ? name : "";
    // The name is a buffer this function has to release, so it is copied into the result first.
    RuntimeFree(name);
    return result;
}
} // namespace

Object* ObjectNew(ClassRecord* klass)
{
    if (klass == nullptr)
    {
        detail::Log(LogLevel::kError, "ObjectNew: null class");
        return nullptr;
    }
    // The acquire load pairs with the release store in AllocationFlagsOf: a thread that sees the
    // flags also sees the finished description behind them, including the instance size used
    // below.
    std::uint8_t flags = klass->m_AllocationFlags.load(std::memory_order_acquire);
    if (flags == 0) [[unlikely]]
        flags = AllocationFlagsOf(klass);
    if ((flags & detail::kAllocationDirect) == 0) [[unlikely]]
    {
        detail::Log(LogLevel::kError, "ObjectNew: %s.%s cannot be instantiated this way",
                    klass->m_Namespace.c_str(), klass->m_Name.c_str());
        return nullptr;
    }
    Object* object =
        detail::AllocateObject(klass, klass->m_InstanceSize, (flags & detail::kAllocationPointerFree) != 0);
    if ((flags & detail::kAllocationFinalizer) != 0)
        detail::RegisterFinalizerIfNeeded(object);
    return object;
}

// Runs the nearest parameterless instance constructor, searching from the object's own class up
// through its parents. Returns false for a null object or when the constructor threw and the
// caller asked for the exception.
bool ObjectRunConstructor(Object* object, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (object == nullptr)
        return false;
    // A class without its own parameterless constructor behaves as if it had the implicit one, which
    // runs the base class's.
    for (ClassRecord* klass = object->m_Class; klass != nullptr; klass = klass->m_Parent)
    {
        MethodRecord* constructor = ClassGetMethodFromName(klass, ".ctor", 0);
        if (constructor == nullptr || (constructor->m_Flags & kMethodStatic) != 0)
            continue;
        Exception* thrown = nullptr;
        // With no exception pointer from the caller, none is passed on, so `thrown` stays null and
        // a normal return counts as success.
        RuntimeInvoke(constructor, object, nullptr, 0, exception != nullptr ? &thrown : nullptr);
        if (exception != nullptr)
            *exception = thrown;
        // The search ends at the first constructor found; constructors further up are not invoked
        // from here.
        return thrown == nullptr;
    }
    // A chain without any parameterless constructor counts as success.
    return true;
}

Object* ObjectNewConstructed(ClassRecord* klass, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    Object* object = ObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    // When the constructor throws, the new object is dropped and null returned. A null result with
    // no exception set means that the allocation itself failed.
    return ObjectRunConstructor(object, exception) ? object : nullptr;
}

Object* ObjectMemberwiseClone(Object* object)
{
    if (object == nullptr)
        return nullptr;
    ClassRecord* klass = object->m_Class;
    // ObjectNew refuses (and logs) strings and arrays, whose size is not the class's.
    Object* copy = ObjectNew(klass);
    if (copy == nullptr)
        return nullptr;
    const std::size_t size = klass->m_InstanceSize;
    // Only the bytes after the header are copied, so the copy keeps the header it was allocated
    // with. The copy is shallow: reference fields in both objects point to the same targets.
    if (size > sizeof(Object))
        std::memcpy(reinterpret_cast<unsigned char*>(copy) + sizeof(Object),
                    reinterpret_cast<const unsigned char*>(object) + sizeof(Object), size - sizeof(Object));
    return copy;
}

ClassRecord* ObjectGetClass(Object* object)
{
    return object != nullptr ? object->m_Class : nullptr;
}

Object* ObjectIsInstance(Object* object, ClassRecord* klass)
{
    if (object == nullptr || klass == nullptr)
        return nullptr;
    return ClassIsSubclassOf(object->m_Class, klass, true) ? object : nullptr;
}

Object* ObjectCastChecked(Object* object, ClassRecord* klass, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    // Null passes a cast to any class, so only a live object of the wrong class gets as far as the
    // message.
    if (object == nullptr || ObjectIsInstance(object, klass) != nullptr)
        return object;
    const std::string message = "Unable to cast object of type '" + FullName(object->m_Class) +
                                "' to type '" + FullName(klass) + "'.";
    return ReportException(ExceptionNew(InvalidCastException::ManagedClass(), message.c_str()), exception);
}

Object* ValueBox(ClassRecord* valueClass, const void* value)
{
    if (valueClass == nullptr || value == nullptr || !ClassIsValueType(valueClass))
    {
        detail::Log(LogLevel::kError, "ValueBox: %s is not a value type",
                    valueClass != nullptr ? valueClass->m_Name.c_str() : "null class");
        return nullptr;
    }
    // m_HasReferences is worked out while the class is described, so this has to come before the
    // allocation that reads it.
    EnsureClassDescribed(valueClass);
    Object* box =
        detail::AllocateObject(valueClass, valueClass->m_InstanceSize, !valueClass->m_HasReferences);
    // The box is allocated with the instance size, header included, but only the m_ElementSize
    // bytes of the bare value are copied, to where ObjectUnbox points.
    if (box != nullptr)
        std::memcpy(ObjectUnbox(box), value, valueClass->m_ElementSize);
    return box;
}

// Returns a pointer into the box, not a copy, so writes through it change the boxed value. The
// object's class is not checked; the caller must know what it holds.
void* ObjectUnbox(Object* box)
{
    return box != nullptr ? reinterpret_cast<char*>(box) + kBoxedDataOffset : nullptr;
}
} // namespace scripting
