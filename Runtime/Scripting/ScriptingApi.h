#pragma once
// The engine's thin layer over the managed runtime's metadata: classes by assembly file name,
// namespace and name (nested classes as "Outer/Inner"), methods by name up the base-class chain,
// fields and their offsets, and the few object operations the engine core needs.
//
// The Try* lookups never log; FindManagedClass and FindManagedMethod log a missing class or method
// as an error ("Unable to find type [%s]%s.%s", "Unable to find method %s in [%s]%s.%s") and return
// null. A null handle passed in gives the empty result. Lookups may run on any thread; creating
// managed objects needs a thread attached to the runtime (the main thread is).

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// The assembly file name that selects the class library's core image.
inline constexpr const char* kScriptingCorlibAssembly = "mscorlib.dll";
// Parameter count that matches any count in ScriptingFindMethodByName.
inline constexpr int kScriptingAnyParameterCount = -1;

// A top-level class of the named assembly, or null when the assembly is not loaded or has no such
// class. Never logs.
ScriptingClassPtr ScriptingFindClass(const char* assemblyFileName, const char* nameSpace,
                                     const char* className);
// The first method of the class (declaration order) with the name and parameter count (or any),
// skipping open generic methods; otherwise the same search in the base class, and so on; null at
// the end of the chain.
ScriptingMethodPtr ScriptingFindMethodByName(ScriptingClassPtr klass, const char* methodName,
                                             int parameterCount);

const char* ScriptingClassGetName(ScriptingClassPtr klass);   // "" for null
const char* ScriptingClassNamespace(ScriptingClassPtr klass); // "" for null
// Appends every direct nested type of the class, in the runtime's order.
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);
// True when the class is the base or derives from it; interfaces are not considered.
bool ScriptingClassDerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base);
// True when the class is the base, derives from it or implements it.
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object);

// Class by assembly, namespace and name, never logging. A name with "/" walks nested types: the first
// component is a top-level class, each further one a direct nested type of the class found so far
// (exact, case-sensitive, first match wins); a component matching nothing gives null and an empty
// last component (a trailing "/") ends the walk with the class found so far.
ScriptingClassPtr TryFindManagedClass(const char* assemblyFileName, const char* nameSpace,
                                      const char* className);
// TryFindManagedClass; a missing class logs "Unable to find type [%s]%s.%s" as an error.
ScriptingClassPtr FindManagedClass(const char* assemblyFileName, const char* nameSpace,
                                   const char* className);
// The class through TryFindManagedClass, then its method by name (any parameter count). Never logs.
ScriptingMethodPtr TryFindManagedMethod(const char* assemblyFileName, const char* nameSpace,
                                        const char* className, const char* methodName);
// TryFindManagedMethod; a missing class or method logs "Unable to find method %s in [%s]%s.%s" as an
// error (a missing class gives this message alone).
ScriptingMethodPtr FindManagedMethod(const char* assemblyFileName, const char* nameSpace,
                                     const char* className, const char* methodName);

// The class's field of that name (base classes included), or null.
ScriptingFieldPtr FindManagedField(ScriptingClassPtr klass, const char* fieldName);
// The field's byte offset within an instance of its class; -1 for a null field.
int32_t ManagedFieldOffset(ScriptingFieldPtr field);

// A new managed array of count elements of the class; the element size is not used (the class knows
// it). Null (logged) for a null class or a bad count.
ScriptingArrayPtr NewManagedArray(ScriptingClassPtr elementClass, size_t elementSize, size_t count);

// The managed UTF-16 text as UTF-8 in out. A null string gives ""; an unpaired surrogate gives ""
// and false (logged).
bool ManagedStringToCoreString(core::string& out, const scripting::String* string);

// Attaches the calling thread to the runtime in the domain (a thread must be attached before it
// touches managed objects); the detach undoes it early (threads are otherwise detached when they end).
bool ScriptingAttachCurrentThreadStub(ScriptingDomainPtr domain);
void ScriptingDetachCurrentThreadStub();

// The current (root) domain of the runtime.
ScriptingDomainPtr ScriptingGetDomain();
// Asks the runtime for a full collection.
void ManagedGarbageCollect();
