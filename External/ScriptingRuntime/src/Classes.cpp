// Read-only queries over class, field, method and type records.

#include "RuntimeInternal.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/GCHandle.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace scripting
{
namespace
{
// Answers questions about class, field, method and type records, mostly by reading a record and
// giving a neutral value such as null, 0 or an empty string for a null record. Tables that a
// class's description fills in are read after EnsureClassDescribed, so a query can complete a
// class as a side effect. Lookups that take inheritance into account climb m_Parent from the class
// towards its root. Interface answers are cached per thread under a stamp that ClassTablesChanged
// advances, which makes older answers stop matching. The records keep ownership of what is
// returned, except for the buffer from TypeGetName.
template <class T>
T* ItemAt(const std::vector<std::unique_ptr<T>>& items, std::size_t index)
{
    return index < items.size() ? items[index].get() : nullptr;
}

// Overload for lists that hold plain pointers, such as interfaces and generic arguments; the one
// above serves lists that own their items. Both give null for an index past the end.
template <class T>
T* ItemAt(const std::vector<T*>& items, std::size_t index)
{
    return index < items.size() ? items[index] : nullptr;
}

// Depth-first search through the interfaces that an interface itself lists. An interface counts as
// extending itself, which is what lets ImplementsInterface find a directly listed one.
bool InterfaceExtends(ClassRecord* interfaceClass, ClassRecord* other)
{
    if (interfaceClass == other)
        return true;
    EnsureClassDescribed(interfaceClass);
    for (ClassRecord* base : interfaceClass->m_Interfaces)
        if (InterfaceExtends(base, other))
            return true;
    return false;
}

// An attribute matches when its class is attributeClass or derives from it, so asking for a base
// attribute also finds its subclasses, but not the other way round.
bool HasAttribute(const std::vector<ClassRecord*>& attributes, ClassRecord* attributeClass)
{
    for (ClassRecord* attribute : attributes)
        if (ClassHasParent(attribute, attributeClass))
            return true;
    return false;
}

// Definitions and closed forms alike: a closed form is reached through its definition.
bool IsGenericMethod(const MethodRecord* method)
{
    return method->m_IsGenericDefinition || method->m_IsInflated;
}

// Each set flag removes candidates, so 0 lets every method through, and asking for static-only and
// instance-only together lets none through.
bool PassesFlags(const MethodRecord* method, std::uint32_t flags)
{
    const bool isStatic = (method->m_Flags & kMethodStatic) != 0;
    if ((flags & kFindStaticOnly) != 0 && !isStatic)
        return false;
    if ((flags & kFindInstanceOnly) != 0 && isStatic)
        return false;
    if ((flags & kFindNoParameters) != 0 && !method->m_Parameters.empty())
        return false;
    return true;
}

// Looks in this class alone and returns the first match in table order. With kAnyParameterCount,
// overloads of one name are therefore settled by their position in m_Methods.
MethodRecord* FindInClass(ClassRecord* klass, const char* name, int parameterCount, std::uint32_t flags)
{
    EnsureClassDescribed(klass);
    for (const auto& method : klass->m_Methods)
    {
        if (method->m_Name != name)
            continue;
        if (parameterCount != kAnyParameterCount &&
            method->m_Parameters.size() != static_cast<std::size_t>(parameterCount))
            continue;
        // Generic definitions and closed forms share the table with plain methods, and are passed
        // over here; ClassGetGenericMethodDefinition and MethodInflate find those.
        if (IsGenericMethod(method.get()) || !PassesFlags(method.get(), flags))
            continue;
        return method.get();
    }
    return nullptr;
}

// Parameter types are equal when they share the class record and the by-ref mark, so an int
// parameter does not match a ref int one. The return type is not compared.
bool SameSignature(const MethodRecord* a, const MethodRecord* b)
{
    if (a->m_Name != b->m_Name || a->m_Parameters.size() != b->m_Parameters.size())
        return false;
    for (std::size_t i = 0; i < a->m_Parameters.size(); ++i)
        if (a->m_Parameters[i]->m_Class != b->m_Parameters[i]->m_Class ||
            a->m_Parameters[i]->m_ByRef != b->m_Parameters[i]->m_ByRef)
            return false;
    return true;
}

// Builds names such as "Game.Outer/Inner" by writing the outer part first and then the class's own
// name.
void AppendFullName(const ClassRecord* klass, std::string& out)
{
    if (klass->m_Kind == ClassKind::kArray)
    {
        AppendFullName(klass->m_ElementClass, out);
        // An array's name must start with its element's name, since just the rest is appended. For
        // an element "Enemy" in "Game" and an array named "Enemy[]", the recursion writes
        // "Game.Enemy" and substr(5) adds "[]".
        out += klass->m_Name.substr(klass->m_ElementClass->m_Name.size());
        return;
    }
    // For a nested type the namespace comes from the outermost declaring type; the nested record's
    // own m_Namespace is not used.
    if (klass->m_DeclaringType != nullptr)
    {
        AppendFullName(klass->m_DeclaringType, out);
        out += '/';
    }
    else if (!klass->m_Namespace.empty())
    {
        out += klass->m_Namespace;
        out += '.';
    }
    out += klass->m_Name;
}
} // namespace

// The pointer refers to the record's own string: the caller must not free it, and it is good only
// while that string is unchanged. The other name getters that return c_str() work the same way.
const char* ImageGetName(ImageRecord* image)
{
    return image != nullptr ? image->m_Name.c_str() : "";
}

const char* ImageGetFileName(ImageRecord* image)
{
    return image != nullptr ? image->m_FileName.c_str() : "";
}

std::size_t ImageGetClassCount(ImageRecord* image)
{
    if (image == nullptr)
        return 0;
    // The class list is shared through the registry, so its size is read under the registry lock.
    std::lock_guard lock(detail::RegistryMutex());
    return image->m_Classes.size();
}

ClassRecord* ImageGetClass(ImageRecord* image, std::size_t index)
{
    if (image == nullptr)
        return nullptr;
    std::lock_guard lock(detail::RegistryMutex());
    // The index is checked again under the lock, because the count a caller got earlier was read
    // under a separate one.
    return index < image->m_Classes.size() ? image->m_Classes[index] : nullptr;
}

const char* ClassGetName(ClassRecord* klass)
{
    return klass != nullptr ? klass->m_Name.c_str() : "";
}

const char* ClassGetNamespace(ClassRecord* klass)
{
    return klass != nullptr ? klass->m_Namespace.c_str() : "";
}

ClassRecord* ClassGetParent(ClassRecord* klass)
{
    return klass != nullptr ? klass->m_Parent : nullptr;
}

ClassRecord* ClassGetDeclaringType(ClassRecord* klass)
{
    return klass != nullptr ? klass->m_DeclaringType : nullptr;
}

ImageRecord* ClassGetImage(ClassRecord* klass)
{
    return klass != nullptr ? klass->m_Image : nullptr;
}

// Flags may be set by the class's description block, so the class is completed first.
std::uint32_t ClassGetFlags(ClassRecord* klass)
{
    EnsureClassDescribed(klass);
    return klass != nullptr ? klass->m_Flags : 0;
}

std::size_t ClassInstanceSize(ClassRecord* klass)
{
    return klass != nullptr ? klass->m_InstanceSize : 0;
}

// Takes the element's class and reads its own m_ElementSize. ArrayClassElementSize below takes the
// array's class and steps to the element first.
std::size_t ClassArrayElementSize(ClassRecord* klass)
{
    return klass != nullptr ? klass->m_ElementSize : 0;
}

std::size_t ArrayClassElementSize(ClassRecord* arrayClass)
{
    return arrayClass != nullptr && arrayClass->m_ElementClass != nullptr
               ? arrayClass->m_ElementClass->m_ElementSize
               : 0;
}

const TypeRecord* ClassEnumBaseType(ClassRecord* klass)
{
    return klass != nullptr ? klass->m_EnumBaseType : nullptr;
}

// Gives the address of the TypeRecord embedded in the class record, so one class always yields the
// same pointer and nothing is allocated.
const TypeRecord* ClassGetType(ClassRecord* klass)
{
    return klass != nullptr ? &klass->m_Type : nullptr;
}

const TypeRecord* ClassGetByRefType(ClassRecord* klass)
{
    return klass != nullptr ? &klass->m_ByRefType : nullptr;
}

// Enums have a kind of their own and count as value types here.
bool ClassIsValueType(ClassRecord* klass)
{
    return klass != nullptr && (klass->m_Kind == ClassKind::kValueType || klass->m_Kind == ClassKind::kEnum);
}

bool ClassIsEnum(ClassRecord* klass)
{
    return klass != nullptr && klass->m_Kind == ClassKind::kEnum;
}

bool ClassIsAbstract(ClassRecord* klass)
{
    return (ClassGetFlags(klass) & kTypeAbstract) != 0;
}

// Generic parameters are reported as interfaces too. ClassIsSubclassOf tests the kind directly and
// does not treat them so.
bool ClassIsInterface(ClassRecord* klass)
{
    return klass != nullptr &&
           (klass->m_Kind == ClassKind::kInterface || klass->m_Kind == ClassKind::kGenericParameter);
}

bool ClassIsGeneric(ClassRecord* klass)
{
    EnsureClassDescribed(klass);
    return klass != nullptr && klass->m_IsGenericDefinition;
}

// True for a closed form, which points to its definition; ClassIsGeneric is true for the
// definition itself.
bool ClassIsInflated(ClassRecord* klass)
{
    return klass != nullptr && klass->m_GenericDefinition != nullptr;
}

ClassRecord* ClassGetGenericDefinition(ClassRecord* klass)
{
    return klass != nullptr ? klass->m_GenericDefinition : nullptr;
}

std::size_t ClassGetGenericArgumentCount(ClassRecord* klass)
{
    EnsureClassDescribed(klass);
    return klass != nullptr ? klass->m_GenericArguments.size() : 0;
}

ClassRecord* ClassGetGenericArgument(ClassRecord* klass, std::size_t index)
{
    EnsureClassDescribed(klass);
    return klass != nullptr ? ItemAt(klass->m_GenericArguments, index) : nullptr;
}

// Advancing the stamp invalidates the cached interface answers of all threads at once, without
// touching their thread-local tables.
void ClassTablesChanged()
{
    std::uint32_t stamp = detail::g_ClassTablesStamp.load(std::memory_order_relaxed);
    std::uint32_t next;
    // Zero is skipped on wrap-around: 0xFFFFFFFF + 1 is 0, so the next stamp is 1. A failed
    // exchange reloads stamp, and next is worked out again from the new value.
    do
        next = stamp + 1 != 0 ? stamp + 1 : 1;
    while (!detail::g_ClassTablesStamp.compare_exchange_weak(stamp, next, std::memory_order_acq_rel,
                                                             std::memory_order_relaxed));
}

// A class counts as its own parent here. The walk follows base classes alone and does not look at
// interfaces.
bool ClassHasParent(ClassRecord* klass, ClassRecord* other)
{
    if (other == nullptr)
        return false;
    for (ClassRecord* current = klass; current != nullptr; current = current->m_Parent)
        if (current == other)
            return true;
    return false;
}

namespace
{
// Interfaces are listed on the class that declares them, so each base has to be described and
// searched as well.
bool ImplementsInterface(ClassRecord* klass, ClassRecord* interfaceClass)
{
    for (ClassRecord* current = klass; current != nullptr; current = current->m_Parent)
    {
        EnsureClassDescribed(current);
        for (ClassRecord* implemented : current->m_Interfaces)
            if (InterfaceExtends(implemented, interfaceClass))
                return true;
    }
    return false;
}

// The interface walk visits every base and every interface each base lists; the same few pairs are
// asked about over and over (a raycast asks it of each component it meets), so the answers are kept
// per thread while the class tables stay as they are.
struct InterfaceAnswer
{
    // Zero marks a slot not yet filled. ClassTablesChanged never produces it, so an empty slot
    // cannot match a stamp made there.
    std::uint32_t stamp = 0;
    ClassRecord* klass = nullptr;
    ClassRecord* interfaceClass = nullptr;
    bool implements = false;
};
constexpr std::size_t kInterfaceAnswers = 256;

// Each pair has exactly one slot, and a new pair that lands on it overwrites the old answer. A
// collision costs a repeated walk, never a wrong result.
bool CachedImplementsInterface(ClassRecord* klass, ClassRecord* interfaceClass)
{
    thread_local InterfaceAnswer answers[kInterfaceAnswers] = {};
    // The unequal shifts make the order of the pair matter. For addresses 0x1000 and 0x2000 the
    // key is 0x100 ^ 0x80 = 384, slot 128; swapped it is 0x200 ^ 0x40 = 576, slot 64.
    const std::uintptr_t key = (reinterpret_cast<std::uintptr_t>(klass) >> 4) ^
                               (reinterpret_cast<std::uintptr_t>(interfaceClass) >> 6);
    InterfaceAnswer& answer = answers[key % kInterfaceAnswers];
    // Read before the walk on purpose. If the tables change meanwhile, the answer is stored under
    // the old stamp and is not reused once the new one is seen.
    const std::uint32_t stamp = ClassTablesStamp();
    // Many pairs share a slot, so both pointers must match as well as the stamp.
    if (answer.stamp == stamp && answer.klass == klass && answer.interfaceClass == interfaceClass) [[likely]]
        return answer.implements;
    const bool implements = ImplementsInterface(klass, interfaceClass);
    answer = InterfaceAnswer{stamp, klass, interfaceClass, implements};
    return implements;
}
} // namespace

// True for the class itself, for any of its bases and, when checkInterfaces is set, for interfaces
// it or its bases implement, directly or through other interfaces.
bool ClassIsSubclassOf(ClassRecord* klass, ClassRecord* other, bool checkInterfaces)
{
    // An interface is never among a plain class's bases: asked of one, the answer is the cached
    // interface answer alone, without the walk up the bases first.
    if (klass != nullptr && other != nullptr && klass->m_Kind == ClassKind::kClass &&
        other->m_Kind == ClassKind::kInterface)
        return checkInterfaces && CachedImplementsInterface(klass, other);
    // An interface compared with itself succeeds here even when checkInterfaces is false.
    if (ClassHasParent(klass, other))
        return true;
    // What remains for the interface search is a klass of another kind, such as a value type or an
    // interface, asked about an interface.
    if (!checkInterfaces || other == nullptr || other->m_Kind != ClassKind::kInterface || klass == nullptr)
        return false;
    return CachedImplementsInterface(klass, other);
}

bool ClassHasAttribute(ClassRecord* klass, ClassRecord* attributeClass)
{
    if (klass == nullptr || attributeClass == nullptr)
        return false;
    EnsureClassDescribed(klass);
    // Just the attributes listed on this class are searched; those on its bases do not count.
    return HasAttribute(klass->m_Attributes, attributeClass);
}

ClassRecord* ClassGetElementClass(ClassRecord* arrayClass)
{
    return arrayClass != nullptr ? arrayClass->m_ElementClass : nullptr;
}

int ClassGetRank(ClassRecord* arrayClass)
{
    return arrayClass != nullptr ? arrayClass->m_Rank : 0;
}

// Gives one SystemType object per class, made on first request. Threads may race to create it
// without a lock: the exchange on m_SystemTypeHandle picks a single winner, and the others return
// the winner's object.
SystemType* ClassGetSystemType(ClassRecord* klass)
{
    if (klass == nullptr)
        return nullptr;
    if (Object* published = klass->m_SystemType.load(std::memory_order_acquire))
        return static_cast<SystemType*>(published);
    // Covers the short time when another thread has stored its handle but not yet the direct
    // pointer.
    if (GCHandle existing = klass->m_SystemTypeHandle.load(std::memory_order_acquire))
        return static_cast<SystemType*>(GCHandleGetTarget(existing));
    auto* type = static_cast<SystemType*>(ObjectNew(TypeClass()));
    // Nothing has been stored on the class yet, so a later call can try again.
    if (type == nullptr)
        return nullptr;
    // Must be set before the exchange below, because from then on other threads can reach the
    // object through the handle.
    type->m_Handle = &klass->m_Type;
    // The handle keeps the object alive for the collector; the raw pointer stored in m_SystemType
    // relies on that.
    GCHandle handle = GCHandleNew(type, true);
    GCHandle expected = kInvalidGCHandle;
    // On failure the exchange writes the winner's handle into expected, which is then used to
    // fetch the winner's object.
    if (!klass->m_SystemTypeHandle.compare_exchange_strong(expected, handle, std::memory_order_acq_rel))
    {
        GCHandleFree(handle); // another thread made it first; theirs is the one
        return static_cast<SystemType*>(GCHandleGetTarget(expected));
    }
    // Stored last, with release order to pair with the acquire load at the top, so a thread that
    // takes the fast path sees a filled-in object.
    klass->m_SystemType.store(type, std::memory_order_release);
    return type;
}

ClassRecord* ClassFromSystemType(Object* systemType)
{
    if (systemType == nullptr)
        return nullptr;
    ClassRecord* typeClass = TypeClass();
    // Rejects objects that are not type objects, which makes the cast below valid. The direct
    // comparison spares the common case the walk up the bases.
    if (systemType->m_Class != typeClass && !ClassHasParent(systemType->m_Class, typeClass))
        return nullptr;
    const TypeRecord* type = static_cast<SystemType*>(systemType)->m_Handle;
    return type != nullptr ? type->m_Class : nullptr;
}

std::size_t ClassGetFieldCount(ClassRecord* klass)
{
    EnsureClassDescribed(klass);
    return klass != nullptr ? klass->m_Fields.size() : 0;
}

// Indexes cover the fields this class declares. To see inherited ones, a caller repeats the query
// on ClassGetParent; the method and interface lists work alike.
FieldRecord* ClassGetField(ClassRecord* klass, std::size_t index)
{
    EnsureClassDescribed(klass);
    return klass != nullptr ? ItemAt(klass->m_Fields, index) : nullptr;
}

std::size_t ClassGetMethodCount(ClassRecord* klass)
{
    EnsureClassDescribed(klass);
    return klass != nullptr ? klass->m_Methods.size() : 0;
}

MethodRecord* ClassGetMethod(ClassRecord* klass, std::size_t index)
{
    EnsureClassDescribed(klass);
    return klass != nullptr ? ItemAt(klass->m_Methods, index) : nullptr;
}

// Closed generic forms report no nested types. ClassGetNestedType applies the same test, so count
// and index access agree.
std::size_t ClassGetNestedTypeCount(ClassRecord* klass)
{
    if (klass == nullptr || ClassIsInflated(klass))
        return 0;
    return klass->m_NestedTypes.size();
}

ClassRecord* ClassGetNestedType(ClassRecord* klass, std::size_t index)
{
    if (klass == nullptr || ClassIsInflated(klass))
        return nullptr;
    return ItemAt(klass->m_NestedTypes, index);
}

ClassRecord* ClassGetNestedTypeByName(ClassRecord* klass, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The count is 0 for a null class, so the loop body never touches klass in that case.
    for (std::size_t i = 0; i < ClassGetNestedTypeCount(klass); ++i)
        if (klass->m_NestedTypes[i]->m_Name == name)
            return klass->m_NestedTypes[i];
    return nullptr;
}

std::size_t ClassGetInterfaceCount(ClassRecord* klass)
{
    EnsureClassDescribed(klass);
    return klass != nullptr ? klass->m_Interfaces.size() : 0;
}

ClassRecord* ClassGetInterface(ClassRecord* klass, std::size_t index)
{
    EnsureClassDescribed(klass);
    return klass != nullptr ? ItemAt(klass->m_Interfaces, index) : nullptr;
}

// Searches from the class towards its root, so a field that hides one of the same name in a base
// is the one found.
FieldRecord* ClassGetFieldFromName(ClassRecord* klass, const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (ClassRecord* current = klass; current != nullptr; current = current->m_Parent)
    {
        EnsureClassDescribed(current);
        for (const auto& field : current->m_Fields)
            if (field->m_Name == name)
                return field.get();
    }
    return nullptr;
}

// Does not climb to the bases; ClassFindMethod does, and also accepts filter flags.
MethodRecord* ClassGetMethodFromName(ClassRecord* klass, const char* name, int parameterCount)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    return FindInClass(klass, name, parameterCount, 0);
}

MethodRecord* ClassFindMethod(ClassRecord* klass, const char* name, int parameterCount, std::uint32_t flags)
{
    if (name == nullptr)
        return nullptr;
    for (ClassRecord* current = klass; current != nullptr; current = current->m_Parent)
    {
        if (MethodRecord* found = FindInClass(current, name, parameterCount, flags))
            return found;
        // Tested after the first lookup, so the starting class is always searched once.
        if ((flags & kFindThisClassOnly) != 0)
            break;
    }
    return nullptr;
}

// Counterpart of FindInClass for the generic definitions that it skips. It looks at this class
// alone and returns the first name and count match.
MethodRecord* ClassGetGenericMethodDefinition(ClassRecord* klass, const char* name, int parameterCount)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    EnsureClassDescribed(klass);
    for (const auto& method : klass->m_Methods)
        if (method->m_IsGenericDefinition && method->m_Name == name &&
            (parameterCount == kAnyParameterCount ||
             method->m_Parameters.size() == static_cast<std::size_t>(parameterCount)))
            return method.get();
    return nullptr;
}

// Finds a closed form already in the class's method table and creates none. The arguments must be
// the same class records in the same order, so a form closed over (A, B) is not found for (B, A);
// no match gives null.
MethodRecord* MethodInflate(MethodRecord* definition, const std::vector<ClassRecord*>& arguments)
{
    if (definition == nullptr || !definition->m_IsGenericDefinition)
        return nullptr;
    for (const auto& method : definition->m_Class->m_Methods)
        if (method->m_IsInflated && method->m_GenericDefinition == definition &&
            method->m_GenericArguments == arguments)
            return method.get();
    return nullptr;
}

bool MethodIsGenericDefinition(MethodRecord* method)
{
    return method != nullptr && method->m_IsGenericDefinition;
}

bool MethodIsInflated(MethodRecord* method)
{
    return method != nullptr && method->m_IsInflated;
}

MethodRecord* MethodGetGenericDefinition(MethodRecord* method)
{
    return method != nullptr ? method->m_GenericDefinition : nullptr;
}

std::size_t MethodGetGenericArgumentCount(MethodRecord* method)
{
    return method != nullptr ? method->m_GenericArguments.size() : 0;
}

ClassRecord* MethodGetGenericArgument(MethodRecord* method, std::size_t index)
{
    return method != nullptr ? ItemAt(method->m_GenericArguments, index) : nullptr;
}

const char* MethodGetName(MethodRecord* method)
{
    return method != nullptr ? method->m_Name.c_str() : "";
}

ClassRecord* MethodGetClass(MethodRecord* method)
{
    return method != nullptr ? method->m_Class : nullptr;
}

std::size_t MethodGetParamCount(MethodRecord* method)
{
    return method != nullptr ? method->m_Parameters.size() : 0;
}

const TypeRecord* MethodGetParamType(MethodRecord* method, std::size_t index)
{
    return method != nullptr && index < method->m_Parameters.size() ? method->m_Parameters[index] : nullptr;
}

const TypeRecord* MethodGetReturnType(MethodRecord* method)
{
    return method != nullptr ? method->m_ReturnType : nullptr;
}

namespace
{
// The index is checked against the declaration list, not m_Parameters, so a method with fewer
// declarations than parameters gives null here for the rest.
const ParameterDeclaration* DeclarationOf(MethodRecord* method, std::size_t index)
{
    if (method == nullptr || index >= method->m_ParameterDeclarations.size())
        return nullptr;
    return &method->m_ParameterDeclarations[index];
}
} // namespace

// Unlike the other name getters this returns null, not an empty string, when there is no
// declaration to read.
const char* MethodGetParamName(MethodRecord* method, std::size_t index)
{
    const ParameterDeclaration* declaration = DeclarationOf(method, index);
    return declaration != nullptr ? declaration->m_Name : nullptr;
}

// A default is either a function that makes the value or an explicit null marked by m_NullDefault.
// isNull is optional and, when given, is written on every path, so it is false when no default
// exists.
bool MethodParamHasDefault(MethodRecord* method, std::size_t index, bool* isNull)
{
    const ParameterDeclaration* declaration = DeclarationOf(method, index);
    const bool isNullDefault = declaration != nullptr && declaration->m_NullDefault;
    if (isNull != nullptr)
        *isNull = isNullDefault;
    return declaration != nullptr && (declaration->m_Default != nullptr || isNullDefault);
}

// Null means either no default or a default of null; MethodParamHasDefault tells them apart. Each
// call runs the m_Default function again, as the result is not kept.
Object* MethodGetParamDefault(MethodRecord* method, std::size_t index)
{
    const ParameterDeclaration* declaration = DeclarationOf(method, index);
    return declaration != nullptr && declaration->m_Default != nullptr ? declaration->m_Default() : nullptr;
}

std::uint16_t MethodGetFlags(MethodRecord* method)
{
    return method != nullptr ? method->m_Flags : 0;
}

// False for a null method too, so a false result alone does not prove that a method is static.
bool MethodIsInstance(MethodRecord* method)
{
    return method != nullptr && (method->m_Flags & kMethodStatic) == 0;
}

bool MethodIsVirtual(MethodRecord* method)
{
    return method != nullptr && (method->m_Flags & kMethodVirtual) != 0;
}

bool MethodHasAttribute(MethodRecord* method, ClassRecord* attributeClass)
{
    return method != nullptr && attributeClass != nullptr &&
           HasAttribute(method->m_Attributes, attributeClass);
}

// Finds the implementation to run by walking from the object's own class upwards, so the most
// derived match wins. Overrides are recognised by signature, not by a slot number. A null object
// or a non-virtual method gives the method back unchanged.
MethodRecord* ObjectGetVirtualMethod(Object* object, MethodRecord* method)
{
    if (object == nullptr || method == nullptr || (method->m_Flags & kMethodVirtual) == 0)
        return method;
    for (ClassRecord* current = object->m_Class; current != nullptr; current = current->m_Parent)
    {
        // Reaching the declaring class means that no class below it supplied an override.
        if (current == method->m_Class)
            return method;
        EnsureClassDescribed(current);
        for (const auto& candidate : current->m_Methods)
            if ((candidate->m_Flags & kMethodVirtual) != 0 && candidate->m_Invoker != nullptr &&
                SameSignature(candidate.get(), method))
                return candidate.get();
    }
    // Reached when the method's class is not among the object's bases, as with an interface
    // method, and no signature matched on the way up.
    return method;
}

const char* FieldGetName(FieldRecord* field)
{
    return field != nullptr ? field->m_Name.c_str() : "";
}

ClassRecord* FieldGetParent(FieldRecord* field)
{
    return field != nullptr ? field->m_Parent : nullptr;
}

const TypeRecord* FieldGetType(FieldRecord* field)
{
    return field != nullptr ? field->m_Type : nullptr;
}

std::uint16_t FieldGetFlags(FieldRecord* field)
{
    return field != nullptr ? field->m_Flags : 0;
}

std::size_t FieldGetOffset(FieldRecord* field)
{
    return field != nullptr ? field->m_Offset : 0;
}

bool FieldHasAttribute(FieldRecord* field, ClassRecord* attributeClass)
{
    return field != nullptr && attributeClass != nullptr && HasAttribute(field->m_Attributes, attributeClass);
}

// A null type gives kEnd, so callers can switch on the result without a null test.
ElementType TypeGetKind(const TypeRecord* type)
{
    return type != nullptr ? type->m_Kind : ElementType::kEnd;
}

bool TypeIsByRef(const TypeRecord* type)
{
    return type != nullptr && type->m_ByRef;
}

ClassRecord* TypeGetClass(const TypeRecord* type)
{
    return type != nullptr ? type->m_Class : nullptr;
}

// Strips one array level: for an array of int arrays the answer is the int array class, not int.
ClassRecord* TypeGetClassOrElementClass(const TypeRecord* type)
{
    if (type == nullptr)
        return nullptr;
    if (type->m_Class->m_Kind == ClassKind::kArray)
        return type->m_Class->m_ElementClass;
    return type->m_Class;
}

// The caller owns the returned buffer and releases it with std::free. Null means a null type or a
// failed allocation.
char* TypeGetName(const TypeRecord* type)
{
    if (type == nullptr)
        return nullptr;
    std::string name;
    AppendFullName(type->m_Class, name);
    if (type->m_ByRef)
        name += '&';
    // The extra byte is for the terminator, which memcpy brings along from c_str(). "Game.Enemy&"
    // has 11 characters and takes 12 bytes.
    char* result = static_cast<char*>(std::malloc(name.size() + 1));
    if (result != nullptr)
        std::memcpy(result, name.c_str(), name.size() + 1);
    return result;
}
} // namespace scripting
