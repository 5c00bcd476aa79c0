#pragma once

// Read-only queries over the metadata records: images, classes, fields, methods and types. Every
// function may be called from any thread; a null handle gives the empty result (null, 0, false, "").
// Members are listed in declaration (registration) order, the class's own members only.

#include "ScriptingRuntime/ClassRecord.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace scripting
{
// The class tables' stamp: it moves on (never to 0) whenever a method is added to a class record and
// whenever the program reports that class tables changed (a class's method table replaced, scripts
// reloaded). What is derived from a class's members and kept elsewhere (a method resolved by name
// for a call site, say) is valid only while the stamp it was kept under is the current one.
namespace detail
{
inline std::atomic<std::uint32_t> g_ClassTablesStamp{1};
} // namespace detail
inline std::uint32_t ClassTablesStamp()
{
    return detail::g_ClassTablesStamp.load(std::memory_order_acquire);
}
void ClassTablesChanged();

// Images.
ImageRecord* ImageFind(const char* fileName); // by assembly file name, e.g. "mscorlib.dll"
ImageRecord* CorlibImage();
const char* ImageGetName(ImageRecord* image);
const char* ImageGetFileName(ImageRecord* image);
// The image of that file name, created without classes when there is none (an assembly the runtime
// knows although nothing is registered in it). Null (logged) for a null or empty name.
ImageRecord* ImageDeclare(const char* fileName);
// Top-level classes of the image (nested types are counted with their outer class only).
std::size_t ImageGetClassCount(ImageRecord* image);
ClassRecord* ImageGetClass(ImageRecord* image, std::size_t index); // null past the end
// Every image, in the order they were first named.
std::size_t ImageCount();
ImageRecord* ImageAt(std::size_t index); // null past the end

// Classes.
ClassRecord* ClassFromName(ImageRecord* image, const char* nameSpace, const char* name);
const char* ClassGetName(ClassRecord* klass);
const char* ClassGetNamespace(ClassRecord* klass);
ClassRecord* ClassGetParent(ClassRecord* klass);
ClassRecord* ClassGetDeclaringType(ClassRecord* klass);
ImageRecord* ClassGetImage(ClassRecord* klass);
std::uint32_t ClassGetFlags(ClassRecord* klass);
std::size_t ClassInstanceSize(ClassRecord* klass);
std::size_t ClassArrayElementSize(ClassRecord* klass);
std::size_t ArrayClassElementSize(ClassRecord* arrayClass);
const TypeRecord* ClassEnumBaseType(ClassRecord* klass);
const TypeRecord* ClassGetType(ClassRecord* klass);
const TypeRecord* ClassGetByRefType(ClassRecord* klass);
bool ClassIsValueType(ClassRecord* klass);
bool ClassIsEnum(ClassRecord* klass);
bool ClassIsAbstract(ClassRecord* klass);
bool ClassIsInterface(ClassRecord* klass); // generic parameters count as interfaces
bool ClassIsGeneric(ClassRecord* klass);   // open generic definition
bool ClassIsInflated(ClassRecord* klass);  // closed generic instantiation
// klass is other, derives from it, or (with checkInterfaces) implements it.
bool ClassIsSubclassOf(ClassRecord* klass, ClassRecord* other, bool checkInterfaces);
// klass is other or derives from it; interfaces are not considered.
bool ClassHasParent(ClassRecord* klass, ClassRecord* other);
// The class carries an attribute of attributeClass or of a class derived from it.
bool ClassHasAttribute(ClassRecord* klass, ClassRecord* attributeClass);
ClassRecord* ClassGetGenericDefinition(ClassRecord* klass);
std::size_t ClassGetGenericArgumentCount(ClassRecord* klass);
ClassRecord* ClassGetGenericArgument(ClassRecord* klass, std::size_t index); // null past the end
// Array class of the given rank (1 to 3) for an element class, created on first request.
ClassRecord* ArrayClassOf(ClassRecord* elementClass, int rank);
ClassRecord* ClassGetElementClass(ClassRecord* arrayClass);
int ClassGetRank(ClassRecord* arrayClass);
// The class's System.Type object, created on first request; and back.
SystemType* ClassGetSystemType(ClassRecord* klass);
ClassRecord* ClassFromSystemType(Object* systemType);

// Members by index; null past the end. Nested types of a closed generic instantiation are empty.
std::size_t ClassGetFieldCount(ClassRecord* klass);
FieldRecord* ClassGetField(ClassRecord* klass, std::size_t index);
std::size_t ClassGetMethodCount(ClassRecord* klass);
MethodRecord* ClassGetMethod(ClassRecord* klass, std::size_t index);
std::size_t ClassGetNestedTypeCount(ClassRecord* klass);
ClassRecord* ClassGetNestedType(ClassRecord* klass, std::size_t index);
std::size_t ClassGetInterfaceCount(ClassRecord* klass);
ClassRecord* ClassGetInterface(ClassRecord* klass, std::size_t index);
// A nested type of the class by name, or null.
ClassRecord* ClassGetNestedTypeByName(ClassRecord* klass, const char* name);

// Field lookup: the class first, then each base class.
FieldRecord* ClassGetFieldFromName(ClassRecord* klass, const char* name);

// Method lookup flags.
inline constexpr std::uint32_t kFindInstanceOnly = 1;
inline constexpr std::uint32_t kFindStaticOnly = 2;
inline constexpr std::uint32_t kFindNoParameters = 4;
inline constexpr std::uint32_t kFindThisClassOnly = 8;
inline constexpr int kAnyParameterCount = -1;

// The first method of the class itself (declaration order) with the name and parameter count (or
// kAnyParameterCount); open generic methods are skipped.
MethodRecord* ClassGetMethodFromName(ClassRecord* klass, const char* name, int parameterCount);
// As ClassGetMethodFromName with the lookup flags applied, then each base class in turn unless
// kFindThisClassOnly is set.
MethodRecord* ClassFindMethod(ClassRecord* klass, const char* name, int parameterCount, std::uint32_t flags);

// Generic methods: the open definition of that name and parameter count (name look-ups skip
// definitions and closed forms), and the closed form registered for the type arguments (null when
// none was registered: only registered code runs).
MethodRecord* ClassGetGenericMethodDefinition(ClassRecord* klass, const char* name, int parameterCount);
MethodRecord* MethodInflate(MethodRecord* definition, const std::vector<ClassRecord*>& arguments);
bool MethodIsGenericDefinition(MethodRecord* method);
bool MethodIsInflated(MethodRecord* method);
MethodRecord* MethodGetGenericDefinition(MethodRecord* method);
std::size_t MethodGetGenericArgumentCount(MethodRecord* method);
ClassRecord* MethodGetGenericArgument(MethodRecord* method, std::size_t index); // null past the end

// Methods.
const char* MethodGetName(MethodRecord* method);
ClassRecord* MethodGetClass(MethodRecord* method);
std::size_t MethodGetParamCount(MethodRecord* method);
const TypeRecord* MethodGetParamType(MethodRecord* method, std::size_t index); // null past the last
const TypeRecord* MethodGetReturnType(MethodRecord* method);
// The parameter's declared name, or null (past the last, or none declared).
const char* MethodGetParamName(MethodRecord* method, std::size_t index);
// Whether the parameter declares a default value; one declared as null counts (MethodGetParamDefault
// then gives null), and so `isNull` tells it apart.
bool MethodParamHasDefault(MethodRecord* method, std::size_t index, bool* isNull = nullptr);
// A new boxed copy of the declared default value (a string for text); null without one.
Object* MethodGetParamDefault(MethodRecord* method, std::size_t index);
std::uint16_t MethodGetFlags(MethodRecord* method);
bool MethodIsInstance(MethodRecord* method);
bool MethodIsVirtual(MethodRecord* method);
bool MethodHasAttribute(MethodRecord* method, ClassRecord* attributeClass);
// The override the object's class uses for a virtual or interface method; any other method, or an
// object without an override, gives the method itself.
MethodRecord* ObjectGetVirtualMethod(Object* object, MethodRecord* method);

// Fields.
const char* FieldGetName(FieldRecord* field);
ClassRecord* FieldGetParent(FieldRecord* field);
const TypeRecord* FieldGetType(FieldRecord* field);
std::uint16_t FieldGetFlags(FieldRecord* field);
std::size_t FieldGetOffset(FieldRecord* field);
bool FieldHasAttribute(FieldRecord* field, ClassRecord* attributeClass);

// Types.
ElementType TypeGetKind(const TypeRecord* type);
bool TypeIsByRef(const TypeRecord* type);
ClassRecord* TypeGetClass(const TypeRecord* type);
// The class of the type; for arrays the element class.
ClassRecord* TypeGetClassOrElementClass(const TypeRecord* type);
// Full name ("System.Int32", "Outer/Inner", "System.Single[]", "System.Int32&"), allocated for the
// caller, who frees it with RuntimeFree.
char* TypeGetName(const TypeRecord* type);

// Completes a class's member lists; the query functions above call it.
void EnsureClassDescribed(ClassRecord* klass);
} // namespace scripting
