#pragma once
// The engine's one layer over the managed runtime: class, method, field and type queries, lookups by
// name (nested classes as "Outer/Inner"), object, string and array operations, threads, the
// collector, the liveness walk, the thread-local word and the log system's stack-trace hook. Most
// functions forward one call to the runtime; the lookups, the string conversion, array addressing and
// the stack-trace hook carry logic of their own. Everything else in the engine reaches the runtime
// through here (and the invocation, GC-handle and class-table units).
//
// Null handles give the empty result (null, 0, false, ""). The silent lookups never log;
// FindManagedClass and FindManagedMethod log one error for a missing class or method ("Unable to find
// type [%s]%s.%s", "Unable to find method %s in [%s]%s.%s") and return null. Nothing here raises.
//
// Threads: queries may run on any thread; creating or holding managed objects needs a thread attached
// to the runtime (the main thread is; workers open a ScriptingThreadAttachScope). The layer keeps no
// state apart from the thread-local word and caches nothing (the class tables cache handles).

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArrayFwd.h"
#include "Runtime/Utilities/EnumFlags.h"
#include "ScriptingRuntime/Liveness.h"

class Object;

// The assembly file name that selects the class library's core image.
inline constexpr const char* kScriptingCorlibAssembly = "mscorlib.dll";
// Parameter count that matches any count in the method lookups.
inline constexpr int kScriptingAnyParameterCount = -1;
// Strings shorter than this many UTF-16 units convert on the stack; longer ones take one temporary
// heap block.
inline constexpr size_t kManagedStringStackUnits = 500;

// Method lookup flags; the values are the runtime's own.
enum class ScriptingMethodLookup : uint32_t
{
    kAny = 0,
    kInstanceOnly = 1,  // rejects static methods
    kStaticOnly = 2,    // rejects instance methods
    kNoParameters = 4,  // rejects methods with parameters
    kThisClassOnly = 8, // no search in the base classes
};
ENGINE_ENUM_FLAGS(ScriptingMethodLookup)

// ---- Classes ----

const char* ScriptingClassGetName(ScriptingClassPtr klass);      // no namespace
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass); // "" for the global namespace
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass);
// The class is other, derives from it or implements it.
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other);
// The class is other or derives from it; interfaces are not considered.
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr other);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass); // generic parameters count as interfaces
bool ScriptingClassIsGeneric(ScriptingClassPtr klass);   // open generic definition
bool ScriptingClassIsInflated(ScriptingClassPtr klass);  // closed generic instantiation
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass);
int32_t ScriptingClassInstanceSize(ScriptingClassPtr klass); // header included
int32_t ScriptingClassArrayElementSize(ScriptingClassPtr klass);
int32_t ScriptingArrayClassElementSize(ScriptingClassPtr arrayClass);
ScriptingTypePtr ScriptingClassEnumBaseType(ScriptingClassPtr klass);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass); // the assembly's file name
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType);
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* nameSpace,
                                         const char* className);
ScriptingClassPtr ScriptingArrayClassOf(ScriptingClassPtr elementClass, int rank);
// Each appends the class's own members (not its bases'), in the runtime's order.
void ScriptingClassGetMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& out);
void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out);
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);
// The class's field of that name, then each base class's.
ScriptingFieldPtr ScriptingClassGetFieldByName(ScriptingClassPtr klass, const char* fieldName);
ScriptingImagePtr GetCorlibImage();
bool IsGenericListClass(ScriptingClassPtr klass);       // corlib's List`1
bool IsGenericDictionaryClass(ScriptingClassPtr klass); // corlib's Dictionary`2

// ---- Methods, fields, types ----

const char* ScriptingMethodGetName(ScriptingMethodPtr method);
int32_t ScriptingMethodGetParamCount(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, int32_t index); // null past the last
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);
// The override the object's class uses; a non-virtual method comes back unchanged.
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);

const char* ScriptingFieldGetName(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
uint16_t ScriptingFieldGetFlags(ScriptingFieldPtr field);
// The field's byte offset within an instance, header included; -1 for a null field.
int32_t ManagedFieldOffset(ScriptingFieldPtr field);
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass);

// The metadata element-type code of the type (0 for null).
uint8_t ScriptingTypeGetKind(ScriptingTypePtr type);
// The class of the type; for arrays and pointers the element class.
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type);
// The full type name in out ("System.Int32", "Outer/Inner", "System.Single[]"); "" for null.
void ScriptingTypeGetName(ScriptingTypePtr type, core::string& out);

// ---- Lookups by name ----

// The first method of the class (runtime order) with the name and parameter count (or
// kScriptingAnyParameterCount) that is not an open generic definition and passes the flags; then the
// same search in each base class unless kThisClassOnly is set. Null at the end of the chain.
ScriptingMethodPtr ScriptingFindMethod(ScriptingClassPtr klass, const char* methodName, int parameterCount,
                                       ScriptingMethodLookup flags);
// ScriptingFindMethod without flags.
ScriptingMethodPtr ScriptingFindMethodByName(ScriptingClassPtr klass, const char* methodName,
                                             int parameterCount);
// Any parameter count, base classes included.
ScriptingMethodPtr ScriptingFindMethodInClass(ScriptingClassPtr klass, const char* methodName);
// ScriptingFindMethod with any parameter count and the flags.
ScriptingMethodPtr ScriptingFindMethodInClassOrBases(ScriptingClassPtr klass, const char* methodName,
                                                     ScriptingMethodLookup flags);
// The class, then each base class, each alone, stopping before stopClass (which is not searched).
ScriptingMethodPtr ScriptingFindMethodUpTo(const char* methodName, ScriptingClassPtr klass,
                                           ScriptingClassPtr stopClass);
// The class itself when it is stopClass or not an open generic definition, else the same test on its
// base class.
ScriptingClassPtr ScriptingSkipGenericClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass);

// Whether the named assembly is loaded: one of the scripting manager's assemblies once the manager
// exists, before it a runtime image of that file name. Lets a caller skip an optional module's hooks
// without looking them up (and logging them missing).
bool ScriptingAssemblyIsLoaded(const char* assemblyFileName);
// A top-level class of the named assembly, or null. Once the scripting manager exists it resolves the
// assembly (its name map and the engine-assembly fallback, ScriptingManagerFindClass); before, the
// runtime's image of that file name. Never logs.
ScriptingClassPtr ScriptingFindClass(const char* assemblyFileName, const char* nameSpace,
                                     const char* className);
// Class by assembly, namespace and name, never logging. A name with "/" walks nested types: the first
// segment names a top-level class, each further one a direct nested type of the class found so far
// (exact, case-sensitive, first match wins); empty segments are skipped ("Outer/" is Outer,
// "Outer//Inner" is Outer/Inner) and a segment matching nothing gives null.
ScriptingClassPtr FindManagedClassSilent(const char* assemblyFileName, const char* nameSpace,
                                         const char* className);
// FindManagedClassSilent; a missing class logs "Unable to find type [%s]%s.%s" as an error.
ScriptingClassPtr FindManagedClass(const char* assemblyFileName, const char* nameSpace,
                                   const char* className);
// The class through FindManagedClassSilent, then its method by name (any parameter count, base classes
// included). Never logs.
ScriptingMethodPtr FindManagedMethodSilent(const char* assemblyFileName, const char* nameSpace,
                                           const char* className, const char* methodName);
// FindManagedMethodSilent; a missing class or method logs "Unable to find method %s in [%s]%s.%s" as
// one error.
ScriptingMethodPtr FindManagedMethod(const char* assemblyFileName, const char* nameSpace,
                                     const char* className, const char* methodName);
// ScriptingFindClass (no nested paths), then the method by name with any parameter count. Never logs.
ScriptingMethodPtr ScriptingFindMethodByClassName(const char* assemblyFileName, const char* nameSpace,
                                                  const char* className, const char* methodName);

// The names the engine used first.
inline ScriptingClassPtr TryFindManagedClass(const char* assemblyFileName, const char* nameSpace,
                                             const char* className)
{
    return FindManagedClassSilent(assemblyFileName, nameSpace, className);
}
inline ScriptingMethodPtr TryFindManagedMethod(const char* assemblyFileName, const char* nameSpace,
                                               const char* className, const char* methodName)
{
    return FindManagedMethodSilent(assemblyFileName, nameSpace, className, methodName);
}
inline const char* ScriptingClassNamespace(ScriptingClassPtr klass)
{
    return ScriptingClassGetNamespace(klass);
}
inline bool ScriptingClassDerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return ScriptingClassHasParent(klass, base);
}
// The class's field of that name (base classes included), or null.
inline ScriptingFieldPtr FindManagedField(ScriptingClassPtr klass, const char* fieldName)
{
    return ScriptingClassGetFieldByName(klass, fieldName);
}

// ---- Objects ----

// A zeroed instance; no constructor runs. Null (logged) for a null class or one that cannot be
// allocated this way.
ScriptingObjectPtr ObjectNewApiStub(ScriptingClassPtr klass);
// ObjectNewApiStub, then BindManagedWrapper: the result is the wrapper in force, which is another
// thread's when it bound one meanwhile. Null for a null class or native object.
ScriptingObjectPtr NewManagedWrapperObject(ScriptingClassPtr klass, Object* native);
// A new object and its parameterless constructor; a raised exception comes back through `exception`
// (null when none) and the result is then null.
ScriptingObjectPtr NewManagedObjectConstructed(ScriptingClassPtr klass, ScriptingExceptionPtr* exception);
// As NewManagedWrapperObject, binding before the constructor runs.
ScriptingObjectPtr NewManagedWrapperConstructed(ScriptingClassPtr klass, Object* native,
                                                ScriptingExceptionPtr* exception);
// NewManagedObjectConstructed; an escaping exception is logged (LogManagedException).
ScriptingObjectPtr NewManagedObjectLogged(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object);
// The address of a boxed value's data.
void* ScriptingObjectUnbox(ScriptingObjectPtr object);

// ---- Strings ----

// New strings from UTF-8 (ill-formed sequences become U+FFFD); null (logged) for a null source.
ScriptingStringPtr NewManagedString(const char* utf8);
ScriptingStringPtr NewManagedStringWithLength(const char* utf8, size_t byteCount);
int32_t ScriptingStringLength(ScriptingStringPtr string);
const char16_t* ScriptingStringChars(ScriptingStringPtr string);
// The unit count of the string in the slot; 0 for a null slot or string.
int32_t ManagedStringLengthSafe(const ScriptingStringPtr* slot);
// The string as UTF-8 in out (label "String"): "" for null; a lone surrogate becomes U+FFFD, as the
// engine's converter writes it. Strings below kManagedStringStackUnits units convert on the stack,
// longer ones through one temporary block.
void ManagedStringToUtf8(core::string& out, ScriptingStringPtr string);
void ManagedStringToUtf8(core::string& out, const ScriptingStringPtr* slot);
// The checked form, for callers that must refuse ill-formed text (names that become keys): as
// ManagedStringToUtf8, but an unpaired surrogate gives "" and false (logged).
bool ManagedStringToCoreString(core::string& out, const scripting::String* string);
// CRC-32 (the reflected form of Crc32.h) of the string's UTF-8 bytes, as ManagedStringToUtf8
// converts them; a string whose units are all below 128 is hashed from the units' low bytes without
// converting. 0 for a null or empty string.
uint32_t CRC32OfManagedString(ScriptingStringPtr string);

// ---- Arrays ----

// A new array of count elements of the class's rank-1 array class; the element size is not used.
// Null (logged) for a null class or a count managed code cannot index.
ScriptingArrayPtr NewManagedArray(ScriptingClassPtr elementClass, size_t elementSize, size_t count);
// Element index of an array whose elements are elementSize bytes wide; no bounds check. Every
// element address is computed here so the header size has one place.
inline void* ManagedArrayElementAddress(ScriptingArrayPtr array, size_t index, size_t elementSize)
{
    return reinterpret_cast<unsigned char*>(array) + kScriptingArrayHeaderSize + index * elementSize;
}
// The same for 4-byte elements (int, float and the like).
inline void* ManagedArrayElementAddress4(ScriptingArrayPtr array, size_t index)
{
    return ManagedArrayElementAddress(array, index, 4);
}
// Stores the reference at element index of an array of references; no bounds check.
void ManagedArraySetReference(ScriptingArrayPtr array, size_t index, ScriptingObjectPtr object);
size_t ScriptingArrayLength(ScriptingArrayPtr array);
size_t GetArrayLengthSafe(ScriptingArrayPtr array); // 0 for null
// Shows `length` elements of a rank-1 array made with `capacity` (a buffer lent to managed code per
// call); false (logged by the runtime) for a length past the capacity or a capacity past the array.
bool SetManagedArrayVisibleLength(ScriptingArrayPtr array, size_t length, size_t capacity);

// ---- Domain, threads, collector ----

// The current (root) domain, which the runtime creates on the first request.
ScriptingDomainPtr ScriptingGetDomain();
// Attaches the calling thread to the domain; null (logged) without a domain.
ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr domain);
bool ScriptingThreadIsAttached();

// Opened around code that may run managed code on a worker thread: attaches the thread unless it is
// the engine's main thread or already attached. Closing does nothing: an attachment lasts for the
// life of the thread.
class ScriptingThreadAttachScope
{
public:
    explicit ScriptingThreadAttachScope(ScriptingDomainPtr domain);
    ~ScriptingThreadAttachScope() = default;
    ScriptingThreadAttachScope(const ScriptingThreadAttachScope&) = delete;
    ScriptingThreadAttachScope& operator=(const ScriptingThreadAttachScope&) = delete;

    // The thread record this scope attached, null when the thread already was (or could not be).
    ScriptingThreadPtr GetAttachedThread() const { return m_Attached; }

private:
    ScriptingThreadPtr m_Attached = nullptr;
};

// The earlier pair: attach (false without a domain) and an early detach.
bool ScriptingAttachCurrentThreadStub(ScriptingDomainPtr domain);
void ScriptingDetachCurrentThreadStub();

// A full collection.
void ScriptingCollectGarbage();
inline void ManagedGarbageCollect()
{
    ScriptingCollectGarbage();
}
// Nothing to release; returns 0. The low-memory path calls it before ScriptingCollectGarbage.
int ScriptingReleaseUnusedMemory();

// ---- The liveness walk ----
//
// Which managed objects of a class (or derived classes) are reachable from roots and from the static
// fields. Begin stops the world; the report callback runs while it is stopped and must not allocate
// managed memory or take a lock another thread may hold; End reports the last batch, restarts the
// world and frees the state. Only an attached thread walks, one walk at a time.
// The runtime's own functions, under the same names here (a forwarding copy would make every call
// with runtime arguments ambiguous). Begin gives null (logged by the runtime) for a missing callback,
// a zero batch size or an unattached thread.
using scripting::LivenessBegin;
using scripting::LivenessEnd;
using scripting::LivenessFromRoot;
using scripting::LivenessFromStatics;

// The walk that lets managed objects keep the native objects they reference alive while unused
// assets are unloaded: each step reports, as instance IDs, the native objects of the engine-object
// wrappers (RazezAraruz.Object and derived classes) it reaches. The shapes match the unload
// collection's walk table, which the engine fills with these. Each step walks with the world stopped
// and reports after it restarts, so the report may allocate. Main thread.
using ScriptingInstanceIDReport = void (*)(void* collector, const int32_t* instanceIDs, size_t count);
// Null (logged) when the thread is not attached; null without a log when no engine-object class is
// loaded (then no managed object refers to an engine object). The other steps accept null.
void* ScriptingUnusedAssetsWalkBegin(size_t objectCount, ScriptingInstanceIDReport report, void* collector);
void ScriptingUnusedAssetsWalkStatics(void* state);
// Walks from the object's wrapper (when it has one) and what the wrapper references.
void ScriptingUnusedAssetsWalkFromObject(void* state, const Object& object);
void ScriptingUnusedAssetsWalkEnd(void* state);

// ---- Thread-local word ----
//
// One 32-bit value per thread, 0 until set. Tearing down the runtime statics resets it for every
// thread (each reads 0 afterwards). The object-activation code saves it, sets 0 around an object's
// awake step and restores it.
uint32_t GetScriptingThreadValue();
void SetScriptingThreadValue(uint32_t value);

// ---- Log integration ----

// The log system's stack-trace provider: fills the full trace from the managed
// StackTraceUtility.ExtractStackTrace (with "[file line N]" appended unless the mode may ignore the
// line) and the stripped trace through PostprocessStackTrace. Returns at once for a mode with
// kLogModeDontExtractStackTrace and on a thread not attached to the runtime, so logging never attaches
// a thread. A managed failure is printed to the console, never logged (no recursion).
void LogStackTraceHook(const core::string& message, core::string& strippedStackTrace,
                       core::string& stackTrace, int32_t errorCode, core::string& file, int32_t& line,
                       uint32_t mode, int32_t instanceID);
// The stripped form of a trace through the core table's StackTraceUtility.PostprocessStacktrace;
// out is left as it is when the method is missing or raises (printed to the console).
void PostprocessStackTrace(const char* text, core::string& out);
