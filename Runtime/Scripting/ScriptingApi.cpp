/*
 * Gives engine code one layer over the scripting runtime for classes, methods, fields, objects,
 * strings and arrays, turning many null handles into null, 0, false or empty text. Name lookups go
 * to the scripting manager once it exists and to the runtime's images before that, and
 * slash-separated nested names are resolved segment by segment on top. Both UTF-8 conversions
 * share one helper that chooses between a stack buffer and a temporary block. The unused-assets
 * walk is a session: begin, any number of steps, then end. The log hook runs managed code to fetch
 * and post-process a stack trace, with a per-thread guard against re-entry.
 */
#include "Runtime/Scripting/ScriptingApi.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingTypeMaps.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/UnicodeConversion.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/Liveness.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
// Makes a missing text usable in strcmp and in a %s format, where a null pointer would be
// undefined behaviour.
const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// The direct nested type of klass named exactly name, first in the runtime's order.
ScriptingClassPtr FindNestedType(ScriptingClassPtr klass, const char* name)
{
    // Looks one level deep and compares case-sensitively; FindNestedPath calls it again for each
    // deeper segment. klass must not be null, which FindNestedPath ensures by returning at the
    // first segment it cannot find.
    const size_t count = scripting::ClassGetNestedTypeCount(klass);
    for (size_t i = 0; i < count; ++i)
    {
        ScriptingClassPtr nested = scripting::ClassGetNestedType(klass, i);
        if (std::strcmp(ScriptingClassGetName(nested), name) == 0)
            return nested;
    }
    return nullptr;
}

// Walks "Outer/Inner/..." in a writable copy of the name; empty segments are skipped.
ScriptingClassPtr FindNestedPath(const char* assemblyFileName, const char* nameSpace, char* path)
{
    // For "Outer/Inner" the slash becomes a terminator, "Outer" is looked up in the assembly, then
    // "Inner" among the nested types of the result. "/Outer//Inner" gives the same class. A path
    // that is empty or made of slashes alone ends with null.
    ScriptingClassPtr klass = nullptr;
    bool first = true;
    for (char* segment = path; segment != nullptr;)
    {
        char* slash = std::strchr(segment, '/');
        if (slash != nullptr)
            *slash = '\0';
        if (*segment != '\0')
        {
            klass = first ? ScriptingFindClass(assemblyFileName, nameSpace, segment)
                          : FindNestedType(klass, segment);
            // Cleared at the first segment that is not empty, so after a leading slash the next
            // name is still looked up in the assembly and not as a nested type of null.
            first = false;
            if (klass == nullptr)
                return nullptr;
        }
        segment = slash != nullptr ? slash + 1 : nullptr;
    }
    return klass;
}

bool IsOpenGenericMethod(ScriptingMethodPtr method)
{
    // An open definition still has unbound type parameters and cannot be invoked, while an
    // inflated method has real types in their place. The lookup skips the open ones.
    return method->m_IsGenericDefinition && !method->m_IsInflated;
}

bool PassesFlags(ScriptingMethodPtr method, ScriptingMethodLookup flags)
{
    // The flags narrow the match independently of one another, so static-only together with
    // instance-only rejects every method.
    if (HasFlag(flags, ScriptingMethodLookup::kStaticOnly) && scripting::MethodIsInstance(method))
        return false;
    if (HasFlag(flags, ScriptingMethodLookup::kInstanceOnly) && !scripting::MethodIsInstance(method))
        return false;
    if (HasFlag(flags, ScriptingMethodLookup::kNoParameters) && scripting::MethodGetParamCount(method) != 0)
        return false;
    return true;
}

// Steps 1 to 5 of the lookup on one class.
ScriptingMethodPtr FindMethodInOneClass(ScriptingClassPtr klass, const char* methodName, int parameterCount,
                                        ScriptingMethodLookup flags)
{
    // The first method that passes all tests wins, in the runtime's order. When any parameter
    // count is accepted, that order decides between overloads, so pass a count where the overload
    // matters.
    const size_t count = scripting::ClassGetMethodCount(klass);
    for (size_t i = 0; i < count; ++i)
    {
        ScriptingMethodPtr method = scripting::ClassGetMethod(klass, i);
        if (std::strcmp(scripting::MethodGetName(method), methodName) != 0)
            continue;
        // A negative count other than the any-count marker becomes a huge size_t in the cast and
        // therefore matches no method.
        if (parameterCount != kScriptingAnyParameterCount &&
            scripting::MethodGetParamCount(method) != static_cast<size_t>(parameterCount))
            continue;
        // An unsuitable overload is passed over without ending the search, so a later method of
        // the same name can still be returned.
        if (IsOpenGenericMethod(method) || !PassesFlags(method, flags))
            continue;
        return method;
    }
    return nullptr;
}

// Converts count units into out through buffer (4 bytes per unit).
enum class SurrogateMode
{
    kReplace, // a lone surrogate becomes U+FFFD
    kRefuse,  // a lone surrogate fails the conversion
};

// Converts count units into out through buffer (4 bytes per unit); false when refused.
bool ConvertUnits(core::string& out, const char16_t* units, size_t count, char* buffer, SurrogateMode mode)
{
    size_t bytes = 0;
    // The replacing converter gets no buffer size, so the caller must supply room for the worst
    // case. One unit needs at most three bytes in UTF-8 and a surrogate pair four for its two
    // units, so four per unit is enough.
    if (mode == SurrogateMode::kReplace)
        Utf16ToUtf8(units, count, buffer, &bytes);
    else if (!scripting::Utf16ToUtf8(units, count, buffer, count * 4, &bytes))
        return false;
    out.assign(buffer, bytes);
    return true;
}

// The string's units as UTF-8: on the stack below kManagedStringStackUnits units, else through one
// temporary block. A refused conversion leaves out empty.
bool ConvertManagedString(core::string& out, const scripting::String* string, SurrogateMode mode)
{
    const int32_t length = scripting::StringLength(string);
    // An empty string counts as a successful conversion, and out loses whatever it held before.
    if (length <= 0)
    {
        out.clear();
        return true;
    }
    const size_t count = static_cast<size_t>(length);
    const char16_t* units = scripting::StringChars(string);
    bool converted = false;
    // The stack array has room for kManagedStringStackUnits units, so every count below that fits.
    // A count equal to the limit already takes the temporary block.
    if (count < kManagedStringStackUnits)
    {
        char buffer[kManagedStringStackUnits * 4];
        converted = ConvertUnits(out, units, count, buffer, mode);
    }
    else
    {
        char* buffer = static_cast<char*>(MALLOC_WITH_LABEL(kMemTempAlloc, count * 4));
        if (buffer == nullptr)
        {
            ErrorStringMsg("A managed string of %zu units could not be converted: out of memory", count);
            out.clear();
            return false;
        }
        converted = ConvertUnits(out, units, count, buffer, mode);
        // Freed before the result is examined, so a refused conversion releases its block as well.
        FREE_WITH_LABEL(kMemTempAlloc, buffer);
    }
    // ConvertUnits leaves out untouched when it refuses, so without this the caller would still
    // see the previous text.
    if (!converted)
        out.clear();
    return converted;
}

// ---- The thread-local word ----
//
// Each thread keeps its value with the generation it was written in; tearing down the runtime
// statics starts a new generation, so every thread reads 0 until it writes again.
std::atomic<uint32_t> g_ThreadValueGeneration{1};
// A new thread starts with generation 0 while the global counter starts at 1, so it reads 0 before
// its first write. If a thread writes 7 in generation 1 and a reset moves the counter to 2, its
// next read gives 0, and a later write stamps the slot with 2.
struct ThreadValue
{
    uint32_t generation = 0;
    uint32_t value = 0;
};
thread_local ThreadValue t_ThreadValue;

// One thread cannot reach the thread-local slots of the others, so the reset invalidates them all
// at once by moving the shared counter instead of clearing them.
void ResetThreadValues(void*)
{
    g_ThreadValueGeneration.fetch_add(1, std::memory_order_acq_rel);
}

// constinit guarantees that the record is ready before any constructor of a static object runs,
// including the registrar below that hands out its address.
constinit RuntimeStaticRecord g_ThreadValueStatic{};
struct ThreadValueRegistrar
{
    ThreadValueRegistrar()
    {
        // The same function serves as both callbacks. Running it more often than needed does no
        // harm, because readers compare generations only for equality.
        RegisterRuntimeStatic(&g_ThreadValueStatic, &ResetThreadValues, &ResetThreadValues,
                              kRuntimeStaticOrderThreadLocal, nullptr);
    }
    ~ThreadValueRegistrar() { UnregisterRuntimeStatic(&g_ThreadValueStatic); }
};
ThreadValueRegistrar g_ThreadValueRegistrar;
} // namespace

// ---- Classes ----

const char* ScriptingClassGetName(ScriptingClassPtr klass)
{
    // The result is not null even when the runtime has no name, which lets FindNestedType and
    // IsGenericListClass hand it straight to strcmp.
    return TextOrEmpty(scripting::ClassGetName(klass));
}

const char* ScriptingClassGetNamespace(ScriptingClassPtr klass)
{
    return TextOrEmpty(scripting::ClassGetNamespace(klass));
}

ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass)
{
    // Null in gives null out, so a loop that climbs the parents can test the result alone to know
    // when to stop.
    return klass != nullptr ? scripting::ClassGetParent(klass) : nullptr;
}

ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass)
{
    return klass != nullptr ? scripting::ClassGetDeclaringType(klass) : nullptr;
}

bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other)
{
    // Either class may be the result of a failed lookup: null on one side or both answers false,
    // and the runtime is not asked.
    return klass != nullptr && other != nullptr && scripting::ClassIsSubclassOf(klass, other, true);
}

bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr other)
{
    return klass != nullptr && other != nullptr && scripting::ClassHasParent(klass, other);
}

bool ScriptingClassIsValueType(ScriptingClassPtr klass)
{
    // This and the yes/no queries that follow answer false for a null class, so false alone does
    // not tell "is not one" from "there is no class".
    return klass != nullptr && scripting::ClassIsValueType(klass);
}

bool ScriptingClassIsEnum(ScriptingClassPtr klass)
{
    return klass != nullptr && scripting::ClassIsEnum(klass);
}

bool ScriptingClassIsAbstract(ScriptingClassPtr klass)
{
    return klass != nullptr && scripting::ClassIsAbstract(klass);
}

bool ScriptingClassIsInterface(ScriptingClassPtr klass)
{
    return klass != nullptr && scripting::ClassIsInterface(klass);
}

bool ScriptingClassIsGeneric(ScriptingClassPtr klass)
{
    return klass != nullptr && scripting::ClassIsGeneric(klass);
}

bool ScriptingClassIsInflated(ScriptingClassPtr klass)
{
    return klass != nullptr && scripting::ClassIsInflated(klass);
}

uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass)
{
    return klass != nullptr ? scripting::ClassGetFlags(klass) : 0;
}

int32_t ScriptingClassInstanceSize(ScriptingClassPtr klass)
{
    // A size of 0 means that no class was given; a caller that divides by the size or allocates
    // from it must test for that first.
    return klass != nullptr ? static_cast<int32_t>(scripting::ClassInstanceSize(klass)) : 0;
}

int32_t ScriptingClassArrayElementSize(ScriptingClassPtr klass)
{
    return klass != nullptr ? static_cast<int32_t>(scripting::ClassArrayElementSize(klass)) : 0;
}

int32_t ScriptingArrayClassElementSize(ScriptingClassPtr arrayClass)
{
    return arrayClass != nullptr ? static_cast<int32_t>(scripting::ArrayClassElementSize(arrayClass)) : 0;
}

ScriptingTypePtr ScriptingClassEnumBaseType(ScriptingClassPtr klass)
{
    return klass != nullptr ? scripting::ClassEnumBaseType(klass) : nullptr;
}

bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    // An attribute class that could not be found counts as "not marked", so callers need no
    // separate test for it.
    return klass != nullptr && attributeClass != nullptr &&
           scripting::ClassHasAttribute(klass, attributeClass);
}

ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass)
{
    return klass != nullptr ? scripting::ClassGetImage(klass) : nullptr;
}

const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass)
{
    return TextOrEmpty(scripting::ImageGetFileName(ScriptingClassGetImage(klass)));
}

ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass)
{
    return klass != nullptr ? scripting::ClassGetType(klass) : nullptr;
}

ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass)
{
    return klass != nullptr ? scripting::ClassGetSystemType(klass) : nullptr;
}

ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType)
{
    return systemType != nullptr ? scripting::ClassFromSystemType(systemType) : nullptr;
}

ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type)
{
    return type != nullptr ? scripting::TypeGetClass(type) : nullptr;
}

ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* nameSpace,
                                         const char* className)
{
    // The image and the class name are required. A null namespace is allowed and is looked up as
    // the empty one, which is how types outside any namespace are found.
    if (image == nullptr || className == nullptr)
        return nullptr;
    return scripting::ClassFromName(image, TextOrEmpty(nameSpace), className);
}

ScriptingClassPtr ScriptingArrayClassOf(ScriptingClassPtr elementClass, int rank)
{
    return elementClass != nullptr ? scripting::ArrayClassOf(elementClass, rank) : nullptr;
}

void ScriptingClassGetMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& out)
{
    // Appends and does not clear out, so calls for a class and its parents can gather in one
    // array. A caller that wants this class alone must pass an empty array.
    const size_t count = scripting::ClassGetMethodCount(klass);
    for (size_t i = 0; i < count; ++i)
        out.push_back(scripting::ClassGetMethod(klass, i));
}

void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out)
{
    // Entries are added behind what out already holds, as in ScriptingClassGetMethods.
    const size_t count = scripting::ClassGetFieldCount(klass);
    for (size_t i = 0; i < count; ++i)
        out.push_back(scripting::ClassGetField(klass, i));
}

void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    const size_t count = scripting::ClassGetNestedTypeCount(klass);
    for (size_t i = 0; i < count; ++i)
        out.push_back(scripting::ClassGetNestedType(klass, i));
}

ScriptingFieldPtr ScriptingClassGetFieldByName(ScriptingClassPtr klass, const char* fieldName)
{
    if (klass == nullptr || fieldName == nullptr)
        return nullptr;
    return scripting::ClassGetFieldFromName(klass, fieldName);
}

ScriptingImagePtr GetCorlibImage()
{
    return scripting::CorlibImage();
}

bool IsGenericListClass(ScriptingClassPtr klass)
{
    // "List`1" is the metadata name of a generic class with one type parameter. The image
    // comparison rules out a class of the same name in another assembly; the namespace is not
    // compared.
    return klass != nullptr && std::strcmp(ScriptingClassGetName(klass), "List`1") == 0 &&
           ScriptingClassGetImage(klass) == GetCorlibImage();
}

bool IsGenericDictionaryClass(ScriptingClassPtr klass)
{
    // The suffix counts the type parameters, here key and value. As for lists, the class must come
    // from the core library's image.
    return klass != nullptr && std::strcmp(ScriptingClassGetName(klass), "Dictionary`2") == 0 &&
           ScriptingClassGetImage(klass) == GetCorlibImage();
}

// ---- Methods, fields, types ----

const char* ScriptingMethodGetName(ScriptingMethodPtr method)
{
    return TextOrEmpty(scripting::MethodGetName(method));
}

int32_t ScriptingMethodGetParamCount(ScriptingMethodPtr method)
{
    // 0 is the answer both for a method without parameters and for a null method, so test the
    // method itself where the difference matters.
    return method != nullptr ? static_cast<int32_t>(scripting::MethodGetParamCount(method)) : 0;
}

ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, int32_t index)
{
    // A negative index is refused before the cast, which would turn -1 into the largest size_t.
    // The upper end is not tested at this level.
    if (method == nullptr || index < 0)
        return nullptr;
    return scripting::MethodGetParamType(method, static_cast<size_t>(index));
}

ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method)
{
    return method != nullptr ? scripting::MethodGetReturnType(method) : nullptr;
}

ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method)
{
    return method != nullptr ? scripting::MethodGetClass(method) : nullptr;
}

bool ScriptingMethodIsInstance(ScriptingMethodPtr method)
{
    return method != nullptr && scripting::MethodIsInstance(method);
}

bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass)
{
    return method != nullptr && attributeClass != nullptr &&
           scripting::MethodHasAttribute(method, attributeClass);
}

ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    // Without an object there is no override to pick, so the method comes back unchanged; a null
    // method therefore comes back as null.
    if (object == nullptr || method == nullptr)
        return method;
    return scripting::ObjectGetVirtualMethod(object, method);
}

const char* ScriptingFieldGetName(ScriptingFieldPtr field)
{
    return TextOrEmpty(scripting::FieldGetName(field));
}

ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field)
{
    return field != nullptr ? scripting::FieldGetParent(field) : nullptr;
}

ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field)
{
    return field != nullptr ? scripting::FieldGetType(field) : nullptr;
}

uint16_t ScriptingFieldGetFlags(ScriptingFieldPtr field)
{
    return field != nullptr ? scripting::FieldGetFlags(field) : 0;
}

int32_t ManagedFieldOffset(ScriptingFieldPtr field)
{
    // Null gives -1 here and not 0 as in the neighbouring queries, because 0 can be read as a real
    // offset.
    if (field == nullptr)
        return -1;
    return static_cast<int32_t>(scripting::FieldGetOffset(field));
}

bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    return field != nullptr && attributeClass != nullptr &&
           scripting::FieldHasAttribute(field, attributeClass);
}

uint8_t ScriptingTypeGetKind(ScriptingTypePtr type)
{
    return type != nullptr ? static_cast<uint8_t>(scripting::TypeGetKind(type)) : 0;
}

ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type)
{
    return type != nullptr ? scripting::TypeGetClassOrElementClass(type) : nullptr;
}

void ScriptingTypeGetName(ScriptingTypePtr type, core::string& out)
{
    // Cleared first, so a null type or one without a name gives empty text and not what the caller
    // had in out.
    out.clear();
    if (type == nullptr)
        return;
    char* name = scripting::TypeGetName(type);
    if (name != nullptr)
        out.assign(name, std::strlen(name));
    // The name is a block from the runtime, so it goes back through the runtime's own free and not
    // through FREE_WITH_LABEL, and only after out has taken its copy.
    scripting::RuntimeFree(name);
}

// ---- Lookups by name ----

ScriptingMethodPtr ScriptingFindMethod(ScriptingClassPtr klass, const char* methodName, int parameterCount,
                                       ScriptingMethodLookup flags)
{
    if (methodName == nullptr)
        return nullptr;
    // Starts at the most derived class, so a method that overrides or hides a base method is found
    // before the base one. A null klass skips the loop and gives null, which lets callers pass in
    // a failed class lookup directly.
    for (ScriptingClassPtr current = klass; current != nullptr; current = scripting::ClassGetParent(current))
    {
        if (ScriptingMethodPtr method = FindMethodInOneClass(current, methodName, parameterCount, flags))
            return method;
        // Tested after the class has been searched, so the flag still allows the search of klass
        // itself.
        if (HasFlag(flags, ScriptingMethodLookup::kThisClassOnly))
            break;
    }
    return nullptr;
}

ScriptingMethodPtr ScriptingFindMethodByName(ScriptingClassPtr klass, const char* methodName,
                                             int parameterCount)
{
    // The variants by name end in ScriptingFindMethod and so share its search order and its
    // handling of null.
    return ScriptingFindMethod(klass, methodName, parameterCount, ScriptingMethodLookup::kAny);
}

ScriptingMethodPtr ScriptingFindMethodInClass(ScriptingClassPtr klass, const char* methodName)
{
    return ScriptingFindMethod(klass, methodName, kScriptingAnyParameterCount, ScriptingMethodLookup::kAny);
}

ScriptingMethodPtr ScriptingFindMethodInClassOrBases(ScriptingClassPtr klass, const char* methodName,
                                                     ScriptingMethodLookup flags)
{
    return ScriptingFindMethod(klass, methodName, kScriptingAnyParameterCount, flags);
}

ScriptingMethodPtr ScriptingFindMethodUpTo(const char* methodName, ScriptingClassPtr klass,
                                           ScriptingClassPtr stopClass)
{
    // stopClass itself is not searched. For a chain A, B, C from derived to base with stopClass C,
    // the search covers A and B. When stopClass is null or not in the chain, it runs to the root.
    for (ScriptingClassPtr current = klass; current != nullptr && current != stopClass;
         current = scripting::ClassGetParent(current))
    {
        // kThisClassOnly is essential here: without it the inner search would climb past stopClass
        // by itself.
        if (ScriptingMethodPtr method = ScriptingFindMethod(current, methodName, kScriptingAnyParameterCount,
                                                            ScriptingMethodLookup::kThisClassOnly))
            return method;
    }
    return nullptr;
}

ScriptingClassPtr ScriptingSkipGenericClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    // Returns the nearest class, starting with klass, that is not generic. The climb also ends at
    // stopClass, which is returned even if it is generic, and null comes back when the chain runs
    // out.
    ScriptingClassPtr current = klass;
    while (current != nullptr && current != stopClass && scripting::ClassIsGeneric(current))
        current = scripting::ClassGetParent(current);
    return current;
}

bool ScriptingAssemblyIsLoaded(const char* assemblyFileName)
{
    if (assemblyFileName == nullptr)
        return false;
    // The core library counts as loaded without asking, whether or not a manager exists.
    if (std::strcmp(assemblyFileName, kScriptingCorlibAssembly) == 0)
        return true;
    // Once there is a manager its answer is final: an image that the runtime has but the manager
    // does not list counts as not loaded.
    if (const ScriptingManager* manager = GetScriptingManager())
        return ScriptingManagerHasAssembly(*manager, assemblyFileName);
    return scripting::ImageFind(assemblyFileName) != nullptr;
}

ScriptingClassPtr ScriptingFindClass(const char* assemblyFileName, const char* nameSpace,
                                     const char* className)
{
    if (assemblyFileName == nullptr || className == nullptr)
        return nullptr;
    // The manager's assemblies once it exists; before, the runtime's images by file name.
    if (const ScriptingManager* manager = GetScriptingManager())
        return ScriptingManagerFindClass(*manager, assemblyFileName, nameSpace, className);
    // The core library's image is taken directly from the runtime and is not searched by file
    // name.
    scripting::ImageRecord* image = std::strcmp(assemblyFileName, kScriptingCorlibAssembly) == 0
                                        ? scripting::CorlibImage()
                                        : scripting::ImageFind(assemblyFileName);
    if (image == nullptr)
        return nullptr;
    return scripting::ClassFromName(image, TextOrEmpty(nameSpace), className);
}

ScriptingClassPtr FindManagedClassSilent(const char* assemblyFileName, const char* nameSpace,
                                         const char* className)
{
    if (className == nullptr)
        return nullptr;
    // A plain name needs no writable copy, so the common case makes no allocation here.
    if (std::strchr(className, '/') == nullptr)
        return ScriptingFindClass(assemblyFileName, nameSpace, className);

    const size_t length = std::strlen(className);
    char* path = static_cast<char*>(MALLOC_WITH_LABEL(kMemTempAlloc, length + 1));
    if (path == nullptr)
        return nullptr;
    // FindNestedPath overwrites slashes with terminators, which must not happen to the caller's
    // text, so it works on a copy. The extra byte carries the terminator along.
    std::memcpy(path, className, length + 1);
    ScriptingClassPtr klass = FindNestedPath(assemblyFileName, nameSpace, path);
    // The class handle belongs to the runtime and does not point into the copy, so it stays valid
    // after this.
    FREE_WITH_LABEL(kMemTempAlloc, path);
    return klass;
}

ScriptingClassPtr FindManagedClass(const char* assemblyFileName, const char* nameSpace, const char* className)
{
    // Differs from the silent version only in the error message. Use the silent one where a
    // missing class is a normal outcome, as ScriptingUnusedAssetsWalkBegin does.
    ScriptingClassPtr klass = FindManagedClassSilent(assemblyFileName, nameSpace, className);
    if (klass == nullptr)
        ErrorStringMsg("Unable to find type [%s]%s.%s", TextOrEmpty(assemblyFileName), TextOrEmpty(nameSpace),
                       TextOrEmpty(className));
    return klass;
}

ScriptingMethodPtr FindManagedMethodSilent(const char* assemblyFileName, const char* nameSpace,
                                           const char* className, const char* methodName)
{
    ScriptingClassPtr klass = FindManagedClassSilent(assemblyFileName, nameSpace, className);
    if (klass == nullptr)
        return nullptr;
    // Any parameter count is accepted, so for an overloaded name the first overload found in
    // derived-to-base order is returned.
    return ScriptingFindMethodByName(klass, methodName, kScriptingAnyParameterCount);
}

ScriptingMethodPtr FindManagedMethod(const char* assemblyFileName, const char* nameSpace,
                                     const char* className, const char* methodName)
{
    ScriptingMethodPtr method = FindManagedMethodSilent(assemblyFileName, nameSpace, className, methodName);
    // One message covers both a missing class and a missing method; call FindManagedClass first to
    // tell them apart.
    if (method == nullptr)
        ErrorStringMsg("Unable to find method %s in [%s]%s.%s", TextOrEmpty(methodName),
                       TextOrEmpty(assemblyFileName), TextOrEmpty(nameSpace), TextOrEmpty(className));
    return method;
}

ScriptingMethodPtr ScriptingFindMethodByClassName(const char* assemblyFileName, const char* nameSpace,
                                                  const char* className, const char* methodName)
{
    // Unlike FindManagedMethodSilent, this does not split a nested name such as "Outer/Inner". A
    // class that is not found passes through as null and gives a null method.
    return ScriptingFindMethodByName(ScriptingFindClass(assemblyFileName, nameSpace, className), methodName,
                                     kScriptingAnyParameterCount);
}

// ---- Objects ----

ScriptingObjectPtr ObjectNewApiStub(ScriptingClassPtr klass)
{
    if (klass == nullptr)
    {
        ErrorString("A managed object needs a class");
        return nullptr;
    }
    // Only creates the object. Its constructor has not run yet; NewManagedObjectConstructed and
    // NewManagedWrapperConstructed do that as a separate step.
    ScriptingObjectPtr object = scripting::ObjectNew(klass);
    if (object == nullptr)
        ErrorStringMsg("A managed object of class %s could not be created", ScriptingClassGetName(klass));
    return object;
}

ScriptingObjectPtr NewManagedWrapperObject(ScriptingClassPtr klass, Object* native)
{
    // Tested before anything is created, so no managed object is made when there is nothing to
    // bind it to.
    if (native == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = ObjectNewApiStub(klass);
    return wrapper != nullptr ? BindManagedWrapper(wrapper, native) : nullptr;
}

ScriptingObjectPtr NewManagedObjectConstructed(ScriptingClassPtr klass, ScriptingExceptionPtr* exception)
{
    // Cleared before the first early return, so a caller that reuses its variable does not take an
    // old exception for a new one.
    if (exception != nullptr)
        *exception = nullptr;
    ScriptingObjectPtr object = ObjectNewApiStub(klass);
    if (object == nullptr)
        return nullptr;
    ScriptingExceptionPtr raised = nullptr;
    // Either sign of failure counts. The constructor call can fail without an exception, and
    // creation can fail earlier, so callers must test the returned object and not just the
    // exception.
    if (!scripting::ObjectRunConstructor(object, &raised) || raised != nullptr)
    {
        if (exception != nullptr)
            *exception = raised;
        return nullptr;
    }
    return object;
}

ScriptingObjectPtr NewManagedWrapperConstructed(ScriptingClassPtr klass, Object* native,
                                                ScriptingExceptionPtr* exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    ScriptingObjectPtr wrapper = NewManagedWrapperObject(klass, native);
    if (wrapper == nullptr)
        return nullptr;
    ScriptingExceptionPtr raised = nullptr;
    // The wrapper is already bound to its native object at this point, so the constructor's code
    // can use the engine object.
    if (!scripting::ObjectRunConstructor(wrapper, &raised) || raised != nullptr)
    {
        if (exception != nullptr)
            *exception = raised;
        return nullptr;
    }
    return wrapper;
}

ScriptingObjectPtr NewManagedObjectLogged(ScriptingClassPtr klass)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object = NewManagedObjectConstructed(klass, &exception);
    // Creation failures have already been logged by ObjectNewApiStub, which leaves the
    // constructor's exception to be reported here.
    if (exception != nullptr)
        LogManagedException(exception, 0);
    return object;
}

ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object)
{
    return object != nullptr ? scripting::ObjectGetClass(object) : nullptr;
}

void* ScriptingObjectUnbox(ScriptingObjectPtr object)
{
    // Points at the value inside the managed object, just past its header, and not at a copy:
    // writing through it changes the boxed value, and the object must be kept alive while the
    // pointer is used. The class is not checked, so pass boxed values only.
    return object != nullptr ? reinterpret_cast<unsigned char*>(object) + kScriptingBoxedDataOffset : nullptr;
}

// ---- Strings ----

ScriptingStringPtr NewManagedString(const char* utf8)
{
    // Null is reported as an error and not turned into an empty string; pass "" when empty text is
    // meant.
    if (utf8 == nullptr)
    {
        ErrorString("A managed string needs a text");
        return nullptr;
    }
    return scripting::StringNew(utf8);
}

ScriptingStringPtr NewManagedStringWithLength(const char* utf8, size_t byteCount)
{
    if (utf8 == nullptr)
    {
        ErrorString("A managed string needs a text");
        return nullptr;
    }
    // The count is in UTF-8 bytes, not characters: "é" is two bytes but becomes one UTF-16 unit.
    return scripting::StringNewWithLength(utf8, byteCount);
}

int32_t ScriptingStringLength(ScriptingStringPtr string)
{
    return scripting::StringLength(string);
}

const char16_t* ScriptingStringChars(ScriptingStringPtr string)
{
    // The units stay inside the managed string, so they are valid only while it is kept alive.
    // Take the count from ScriptingStringLength, because a managed string may contain zero units
    // of its own.
    return scripting::StringChars(static_cast<const scripting::String*>(string));
}

int32_t ManagedStringLengthSafe(const ScriptingStringPtr* slot)
{
    return slot != nullptr ? scripting::StringLength(*slot) : 0;
}

void ManagedStringToUtf8(core::string& out, ScriptingStringPtr string)
{
    // Replacement mode does not refuse any text, so the ignored result can be false only when the
    // temporary block could not be allocated. That has been logged by then, and out is empty.
    ConvertManagedString(out, string, SurrogateMode::kReplace);
}

void ManagedStringToUtf8(core::string& out, const ScriptingStringPtr* slot)
{
    ManagedStringToUtf8(out, slot != nullptr ? *slot : nullptr);
}

bool ManagedStringToCoreString(core::string& out, const scripting::String* string)
{
    // The strict counterpart of ManagedStringToUtf8: a lone unit such as 0xD83D fails the
    // conversion and leaves out empty, where the other would write U+FFFD.
    if (ConvertManagedString(out, string, SurrogateMode::kRefuse))
        return true;
    ErrorString("A managed string holds an unpaired surrogate and cannot be converted to UTF-8");
    return false;
}

uint32_t CRC32OfManagedString(ScriptingStringPtr string)
{
    const int32_t length = scripting::StringLength(string);
    if (length <= 0)
        return 0;
    const size_t count = static_cast<size_t>(length);
    const char16_t* units = scripting::StringChars(string);
    bool ascii = true;
    // Stops at the first unit of 128 or more, since one is enough to need the real conversion.
    for (size_t i = 0; i < count && ascii; ++i)
        ascii = units[i] < 128;
    if (!ascii)
    {
        // Outside ASCII one unit is not one byte, so the checksum is taken over the converted
        // text. Lone surrogates become U+FFFD first, so two strings that differ only in such units
        // get the same value.
        core::string utf8(kMemString);
        ManagedStringToUtf8(utf8, string);
        return ComputeCrc32(utf8.c_str(), utf8.size());
    }
    // Narrowed a piece at a time, so a long string needs no block of its own.
    uint32_t crc = kCrc32InitialValue;
    unsigned char bytes[256];
    // A string of 600 ASCII units goes through in pieces of 256, 256 and 88. The checksum state
    // carries over from piece to piece and is finished once after the last.
    for (size_t done = 0; done < count;)
    {
        const size_t piece = count - done < sizeof(bytes) ? count - done : sizeof(bytes);
        for (size_t i = 0; i < piece; ++i)
            bytes[i] = static_cast<unsigned char>(units[done + i]);
        // Every unit is below 128 here, so the narrowed bytes are exactly the string's UTF-8 form,
        // and both branches hash the same kind of data.
        crc = UpdateCrc32(crc, bytes, piece);
        done += piece;
    }
    return FinishCrc32(crc);
}

// ---- Arrays ----

ScriptingArrayPtr NewManagedArray(ScriptingClassPtr elementClass, size_t /*elementSize*/, size_t count)
{
    if (elementClass == nullptr)
    {
        ErrorString("A managed array needs an element class");
        return nullptr;
    }
    // Tested before the cast to a signed type, in which a very large size_t would turn negative.
    if (count > scripting::kMaxArrayLength)
    {
        ErrorStringMsg("A managed array of %zu elements is too long", count);
        return nullptr;
    }
    scripting::Exception* exception = nullptr;
    scripting::Array* array =
        scripting::ArrayNew(elementClass, static_cast<std::intptr_t>(count), &exception);
    // The exception goes no further than this: the caller sees null and the log names the element
    // class.
    if (exception != nullptr)
    {
        ErrorStringMsg("A managed array of %s could not be created", ScriptingClassGetName(elementClass));
        return nullptr;
    }
    return array;
}

void ManagedArraySetReference(ScriptingArrayPtr array, size_t index, ScriptingObjectPtr object)
{
    // The runtime's store (the collector may track it); the same element ManagedArrayElementAddress gives.
    scripting::ArraySetReference(array, index, object);
}

size_t ScriptingArrayLength(ScriptingArrayPtr array)
{
    return scripting::ArrayLength(array);
}

size_t GetArrayLengthSafe(ScriptingArrayPtr array)
{
    // For callers that may hold no array. ScriptingArrayLength hands its argument to the runtime
    // untested, so use that one only with an array known to exist.
    return array != nullptr ? scripting::ArrayLength(array) : 0;
}

bool SetManagedArrayVisibleLength(ScriptingArrayPtr array, size_t length, size_t capacity)
{
    return scripting::ArraySetVisibleLength(array, length, capacity);
}

// ---- Domain, threads, collector ----

ScriptingDomainPtr ScriptingGetDomain()
{
    return scripting::DomainGet();
}

ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr domain)
{
    if (domain == nullptr)
    {
        ErrorString("A thread cannot attach to the scripting runtime without a domain");
        return nullptr;
    }
    return scripting::ThreadAttach(domain);
}

bool ScriptingThreadIsAttached()
{
    return scripting::ThreadIsAttached();
}

ScriptingThreadAttachScope::ScriptingThreadAttachScope(ScriptingDomainPtr domain)
{
    // m_Attached is set only when this scope does the attaching. On the main thread, or inside
    // another scope on the same thread, it is left alone, so an inner scope does not claim an
    // attachment that the outer one made.
    if (!IsMainThread() && !scripting::ThreadIsAttached())
        m_Attached = ScriptingThreadAttach(domain);
}

bool ScriptingAttachCurrentThreadStub(ScriptingDomainPtr domain)
{
    return ScriptingThreadAttach(domain) != nullptr;
}

void ScriptingDetachCurrentThreadStub()
{
    scripting::ThreadDetach();
}

void ScriptingCollectGarbage()
{
    scripting::CollectGarbage();
}

int ScriptingReleaseUnusedMemory()
{
    return 0;
}

// ---- The unused-assets walk ----

namespace
{
// Batches the runtime hands the report callback.
constexpr size_t kUnusedAssetsWalkBatch = 1024;

// The session behind the opaque pointer that ScriptingUnusedAssetsWalkBegin returns. It owns ids,
// which the end call frees. The count and the overflow flag belong to a single step, while the
// other fields stay fixed for the whole session.
struct UnusedAssetsWalk
{
    ScriptingInstanceIDReport report = nullptr;
    void* collector = nullptr;
    ScriptingClassPtr filter = nullptr;
    // The instance IDs one step found; collected with the world stopped (no allocation there).
    int32_t* ids = nullptr;
    size_t capacity = 0;
    size_t count = 0;
    bool overflowed = false;
};

void CollectNativeIDs(ScriptingObjectPtr* objects, size_t count, void* userData)
{
    // May be called several times in one step, once per batch, so the IDs add up in walk.count and
    // the callback must not reset it.
    UnusedAssetsWalk& walk = *static_cast<UnusedAssetsWalk*>(userData);
    for (size_t i = 0; i < count; ++i)
    {
        const Object* native = NativePtrFromManagedObject(objects[i]);
        // A managed object can lack a native one, for example when the engine object has been
        // destroyed but its wrapper is still referenced.
        if (native == nullptr)
            continue;
        if (walk.count == walk.capacity)
        {
            // Just a flag, because logging could allocate or wait for a lock that a stopped thread
            // holds. RunUnusedAssetsStep writes the message later.
            walk.overflowed = true;
            return;
        }
        walk.ids[walk.count++] = native->GetInstanceID();
    }
}

// One stopped-world walk from the root (or the statics), then the report with the world running.
void RunUnusedAssetsStep(UnusedAssetsWalk& walk, ScriptingObjectPtr root)
{
    // Each step reuses the same buffer and reports just its own finds. An object reachable from
    // two roots can therefore be reported twice, and the report callback has to cope with repeats.
    walk.count = 0;
    walk.overflowed = false;
    ScriptingLivenessStatePtr state =
        LivenessBegin(walk.filter, kUnusedAssetsWalkBatch, &CollectNativeIDs, &walk, nullptr, nullptr);
    if (state == nullptr)
        return;
    // A null root selects the walk from the statics, so a caller that means an object must make
    // sure it has one.
    if (root != nullptr)
        LivenessFromRoot(root, state);
    else
        LivenessFromStatics(state);
    // Must come before the message and the report: both may allocate or take locks, which has to
    // wait until the other threads run again.
    LivenessEnd(state);
    if (walk.overflowed)
        ErrorStringMsg("The managed walk reached more than %zu engine objects; the rest are not kept",
                       walk.capacity);
    // After an overflow the IDs that did fit are still reported. A step that found nothing does
    // not call back.
    if (walk.count != 0)
        walk.report(walk.collector, walk.ids, walk.count);
}
} // namespace

void* ScriptingUnusedAssetsWalkBegin(size_t objectCount, ScriptingInstanceIDReport report, void* collector)
{
    if (report == nullptr)
    {
        ErrorString("The managed walk needs a report callback");
        return nullptr;
    }
    if (!scripting::ThreadIsAttached())
    {
        ErrorString("The managed walk runs only on a thread attached to the scripting runtime");
        return nullptr;
    }
    ScriptingClassPtr filter = FindManagedClassSilent(kCoreModuleAssembly, "RazezAraruz", "Object");
    if (filter == nullptr)
        return nullptr; // no engine-object class, so no managed object refers to an engine object
    // Each native object has at most one bound wrapper, and a walk reports each object once.
    const size_t capacity = objectCount + 1;
    // Both blocks are requested before either is tested, so one failure branch can release
    // whichever of them was obtained.
    auto* walk = static_cast<UnusedAssetsWalk*>(
        MALLOC_WITH_LABEL(kMemScriptingNativeRuntime, sizeof(UnusedAssetsWalk)));
    // Has one entry more than objectCount, so a count of 0 still asks for a real block. Objects
    // created after this point can use up that spare entry, and further ones set the overflow
    // flag.
    int32_t* ids =
        static_cast<int32_t*>(MALLOC_WITH_LABEL(kMemScriptingNativeRuntime, capacity * sizeof(int32_t)));
    if (walk == nullptr || ids == nullptr)
    {
        FREE_WITH_LABEL(kMemScriptingNativeRuntime, walk);
        FREE_WITH_LABEL(kMemScriptingNativeRuntime, ids);
        ErrorStringMsg("The managed walk for %zu objects could not allocate its buffer", objectCount);
        return nullptr;
    }
    // The block is raw memory, so the object has to be constructed in place before its fields are
    // assigned; the end call runs the matching destructor by hand.
    new (walk) UnusedAssetsWalk{};
    walk->report = report;
    walk->collector = collector;
    walk->filter = filter;
    walk->ids = ids;
    walk->capacity = capacity;
    return walk;
}

void ScriptingUnusedAssetsWalkStatics(void* state)
{
    // A null state is accepted here and in the other two calls, so a caller can run the whole
    // sequence even when the begin call returned null.
    if (state != nullptr)
        RunUnusedAssetsStep(*static_cast<UnusedAssetsWalk*>(state), nullptr);
}

void ScriptingUnusedAssetsWalkFromObject(void* state, const Object& object)
{
    if (state == nullptr)
        return;
    // An object without a live wrapper has no managed references to follow. The test also keeps a
    // null root from reaching RunUnusedAssetsStep, where it would start a walk from the statics
    // instead.
    if (ScriptingObjectPtr wrapper = GetGCHandleTarget(object.GetScriptingReference()))
        RunUnusedAssetsStep(*static_cast<UnusedAssetsWalk*>(state), wrapper);
}

void ScriptingUnusedAssetsWalkEnd(void* state)
{
    if (state == nullptr)
        return;
    UnusedAssetsWalk* walk = static_cast<UnusedAssetsWalk*>(state);
    // The buffer goes first, because its address is stored inside the block that is freed last.
    FREE_WITH_LABEL(kMemScriptingNativeRuntime, walk->ids);
    walk->~UnusedAssetsWalk();
    FREE_WITH_LABEL(kMemScriptingNativeRuntime, walk);
}

// ---- Thread-local word ----

uint32_t GetScriptingThreadValue()
{
    const ThreadValue& slot = t_ThreadValue;
    // A value left from an earlier generation is ignored but not erased; the next
    // SetScriptingThreadValue on this thread overwrites it.
    return slot.generation == g_ThreadValueGeneration.load(std::memory_order_acquire) ? slot.value : 0;
}

void SetScriptingThreadValue(uint32_t value)
{
    // If a reset comes between this load and a later read, the stamp is already out of date and
    // the value reads as 0, as if it had been written before the reset.
    t_ThreadValue.generation = g_ThreadValueGeneration.load(std::memory_order_acquire);
    t_ThreadValue.value = value;
}

// ---- Log integration ----

namespace
{
constexpr uint32_t kLogModeMayIgnoreLineNumber = 0x4000;
// Kept per thread, so one thread that is extracting a trace does not cost another thread its own.
thread_local bool t_InStackTraceHook = false;

// The managed call of the hook; false (printed) when it raised.
bool InvokeStatic(ScriptingMethodPtr method, void* const* arguments, size_t count, ScriptingObjectPtr& result)
{
    // The exception is tested but not logged, since a log message from here would come from inside
    // the log call being handled. The callers print a fixed line to the console.
    scripting::Exception* exception = nullptr;
    result = scripting::RuntimeInvoke(method, nullptr, arguments, count, &exception);
    return exception == nullptr;
}
} // namespace

void LogStackTraceHook(const core::string& /*message*/, core::string& strippedStackTrace,
                       core::string& stackTrace, int32_t /*errorCode*/, core::string& file, int32_t& line,
                       uint32_t mode, int32_t /*instanceID*/)
{
    // The runtime kit's own lines may come from under its locks, where managed code must not run.
    if ((mode & kLogModeDontExtractStackTrace) != 0 || !scripting::ThreadIsAttached() || t_InStackTraceHook ||
        IsLoggingFromScriptingRuntime())
        return;
    // A message the managed side logs while it extracts the trace gets none (no recursion).
    t_InStackTraceHook = true;
    // Resets the flag on every way out, including the early returns below. Without it, one missing
    // method would switch off traces on this thread for good.
    struct Leave
    {
        ~Leave() { t_InStackTraceHook = false; }
    } leave;
    // The core module is tried when this assembly does not have the class. FindManagedClass would
    // be wrong here, because its error message would be logged from within the log.
    ScriptingClassPtr utility = ScriptingFindClass("RazezAraruz.dll", "RazezAraruz", "StackTraceUtility");
    if (utility == nullptr)
        utility = ScriptingFindClass(kCoreModuleAssembly, "RazezAraruz", "StackTraceUtility");
    // A class found in neither assembly arrives as null and simply gives no method. The parameter
    // count of 0 matches the empty argument list passed below.
    ScriptingMethodPtr extract = ScriptingFindMethodByName(utility, "ExtractStackTrace", 0);
    if (extract == nullptr)
        return;
    ScriptingObjectPtr result = nullptr;
    if (!InvokeStatic(extract, nullptr, 0, result))
    {
        PrintConsole("Failed to extract ra2diz stacktrace from Log message\n");
        return;
    }
    // Replaces the trace the caller passed in; on the earlier returns that trace is left as it
    // was.
    ManagedStringToUtf8(stackTrace, static_cast<ScriptingStringPtr>(result));
    if (!stackTrace.empty() && (mode & kLogModeMayIgnoreLineNumber) == 0)
    {
        core::string withLine;
        withLine.append(stackTrace.c_str(), stackTrace.size());
        withLine.append("\n[", 2);
        withLine.append(file.c_str(), file.size());
        // The longest result, for the smallest 32-bit line number, is 18 characters and a
        // terminator, so it is not cut off and written is its true length.
        char number[24];
        const int written = std::snprintf(number, sizeof(number), " line %d]", line);
        if (written > 0)
            withLine.append(number, static_cast<size_t>(written));
        stackTrace = withLine;
    }
    // Works on the trace with the position line already added. If post-processing fails,
    // strippedStackTrace keeps its earlier content.
    PostprocessStackTrace(stackTrace.c_str(), strippedStackTrace);
}

void PostprocessStackTrace(const char* text, core::string& out)
{
    // The table as built so far: building one here would log from inside the log.
    const auto* table = static_cast<const CoreScriptingClasses*>(
        GetCoreScriptingClassesModule().current.load(std::memory_order_acquire));
    // The table may not exist yet when early messages are logged. In that case, as for a null
    // text, out is left untouched and not cleared.
    ScriptingMethodPtr method = table != nullptr ? table->stackTraceUtility_PostprocessStacktrace : nullptr;
    if (method == nullptr || text == nullptr)
        return;
    ScriptingStringPtr managedText = NewManagedString(text);
    bool strip = true;
    // A reference argument is passed as the object pointer itself, a value argument as the address
    // of its storage. That is why strip is a named variable that lives until the call returns.
    void* arguments[] = {managedText, &strip};
    ScriptingObjectPtr result = nullptr;
    if (!InvokeStatic(method, arguments, 2, result))
    {
        PrintConsole("Failed to postprocess stacktrace\n");
        return;
    }
    ManagedStringToUtf8(out, static_cast<ScriptingStringPtr>(result));
}
