#pragma once

// Reflection for managed code: methods by name with binding flags, types by (assembly-qualified)
// name, custom attributes and creation through a public parameterless constructor.
//
// Method lookup follows the class library's rules. A lookup must ask for instance and/or static
// members and for public and/or non-public ones, or it finds nothing. Without kBindingDeclaredOnly
// base classes are searched too, but their private methods never match and their static methods only
// with kBindingFlattenHierarchy. A method hides a base-class method with the same parameter types
// (overrides included). Constructors are not methods. More than one match raises
// AmbiguousMatchException ("Ambiguous match found.").
//
// Type names: "Namespace.Name", nested types joined with "+", an optional array suffix "[]", "[,]"
// or "[,,]", and an optional assembly after a comma ("Game.Player, Game, Version=1.0.0.0"); the
// assembly is the image "<name>.dll". Without an assembly the calling image and then the class
// library are searched.
//
// The native lookups never raise; the managed functions raise the class library's exceptions. All
// functions may be called from any attached thread.

#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scripting
{
// BindingFlags.
inline constexpr std::uint32_t kBindingIgnoreCase = 0x1;
inline constexpr std::uint32_t kBindingDeclaredOnly = 0x2;
inline constexpr std::uint32_t kBindingInstance = 0x4;
inline constexpr std::uint32_t kBindingStatic = 0x8;
inline constexpr std::uint32_t kBindingPublic = 0x10;
inline constexpr std::uint32_t kBindingNonPublic = 0x20;
inline constexpr std::uint32_t kBindingFlattenHierarchy = 0x40;
// The flags of the lookups that take none.
inline constexpr std::uint32_t kBindingDefaultLookup = kBindingPublic | kBindingInstance | kBindingStatic;
// Any parameter list (for ReflectionFindMethod's typeCount).
inline constexpr std::ptrdiff_t kAnyParameterTypes = -1;

inline constexpr const char* kAmbiguousMatchMessage = "Ambiguous match found.";
inline constexpr const char* kTargetInvocationMessage =
    "Exception has been thrown by the target of an invocation.";
inline constexpr const char* kNoParameterlessConstructorMessage =
    "No parameterless constructor defined for this object.";

struct AmbiguousMatchException : SystemException
{
    SCRIPTING_OBJECT(AmbiguousMatchException, SystemException)
};
struct TargetInvocationException : Exception
{
    SCRIPTING_OBJECT(TargetInvocationException, Exception)
};
struct TypeLoadException : SystemException
{
    SCRIPTING_OBJECT(TypeLoadException, SystemException)
};
struct TargetException : SystemException
{
    SCRIPTING_OBJECT(TargetException, SystemException)
};
struct TargetParameterCountException : SystemException
{
    SCRIPTING_OBJECT(TargetParameterCountException, SystemException)
};

// System.Reflection.MethodInfo: a managed handle on a method record.
struct MethodInfo : Object
{
    SCRIPTING_OBJECT(MethodInfo, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/MethodInfo.members.inc"
};

// Native lookups. `types` holds the wanted parameter classes (typeCount of them, or
// kAnyParameterTypes for any list). `ambiguous` (optional) reports more than one match; the result is
// then null.
MethodRecord* ReflectionFindMethod(ClassRecord* klass, const char* name, std::uint32_t flags,
                                   ClassRecord* const* types, std::ptrdiff_t typeCount, bool* ambiguous);
std::vector<MethodRecord*> ReflectionFindMethods(ClassRecord* klass, std::uint32_t flags);
ClassRecord* ReflectionFindType(const char* typeName, ImageRecord* callingImage);

// Managed surface. A null type or name raises ArgumentNullException.
MethodInfo* TypeGetMethod(SystemType* type, String* name, std::uint32_t flags = kBindingDefaultLookup);
// `types` is a System.Type[]; only methods with exactly those parameter types match.
MethodInfo* TypeGetMethodWithTypes(SystemType* type, String* name, std::uint32_t flags, Array* types);
Array* TypeGetMethods(SystemType* type, std::uint32_t flags = kBindingDefaultLookup); // MethodInfo[]
// Null when the type is not found, unless throwOnError (TypeLoadException).
SystemType* TypeGetTypeFromName(String* typeName, bool throwOnError = false,
                                ImageRecord* callingImage = nullptr);

// Custom attributes as new instances (object[]), filtered by attribute class (null: all); with
// `inherit`, a class's base classes contribute theirs after its own.
Array* ClassGetCustomAttributes(ClassRecord* klass, ClassRecord* attributeClass, bool inherit);
bool ClassIsDefined(ClassRecord* klass, ClassRecord* attributeClass, bool inherit);
Array* MethodGetCustomAttributes(MethodRecord* method, ClassRecord* attributeClass);
Array* FieldGetCustomAttributes(FieldRecord* field, ClassRecord* attributeClass);

// Activator.CreateInstance: a new instance through the public parameterless constructor (a class
// that declares no constructor has the implicit one; a value type gives a zeroed box). Abstract
// classes raise MemberAccessException, interfaces and classes without a public parameterless
// constructor MissingMethodException, an exception from the constructor TargetInvocationException
// with the exception as its inner exception.
Object* ActivatorCreateInstance(ClassRecord* klass);
Object* ActivatorCreateInstance(SystemType* type);
} // namespace scripting
