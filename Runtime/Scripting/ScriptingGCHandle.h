#pragma once
// GC-handle records and the links between native engine objects and their managed wrappers.
//
// A record (ScriptingGCHandle, the same layout as the runtime's GCHandleRecord and the engine object's
// ScriptingObjectReference) is how native memory keeps a managed object: no handle
// (kScriptingNoGCHandle, which stands for the runtime's invalid handle 0), a weak handle (reads null
// once the object is reclaimed) or a strong one (the object itself is kept; objects never move).
//
// Wrappers: every engine object may have one wrapper, an instance of RazezAraruz.Object or a derived
// class, whose first field m_CachedPtr points back at it while the engine object holds a strong
// handle on the wrapper. Binding runs under the engine's object-table lock, so racing threads agree on
// one wrapper. Destroying the engine object clears m_CachedPtr and releases the handle (through the
// ScriptingObjectServices installed by InstallScriptingObjectLinks).
//
// Threads: any thread attached to the runtime. The class lookup for runtime types is installed once,
// on the main thread, before wrappers are made.

#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct RuntimeTypeRecord;

// ---- Records ----

// Fills the record. A record that still holds a handle releases it first. Without an object: no
// handle, the given kind, no object (returns kNone). kWeak: a weak handle on the object (not tracking
// resurrection) and no object kept. Any other kind: a strong handle and the object kept. When the
// runtime cannot make a handle the record is left empty and kNone returned (logged).
ScriptingGCHandleKind AcquireGCHandle(ScriptingGCHandle& record, ScriptingObjectPtr object,
                                      ScriptingGCHandleKind kind);
void AcquireWeakGCHandle(ScriptingGCHandle& record, ScriptingObjectPtr object);
void AcquireStrongGCHandle(ScriptingGCHandle& record, ScriptingObjectPtr object);
// Frees the handle when the record holds one, then leaves it empty (no handle, kNone, no object).
void ReleaseGCHandle(ScriptingGCHandle& record);
// Frees the handle when the record holds one and leaves the record as it is (for owners that drop
// the record itself).
void FreeGCHandle(ScriptingGCHandle& record);
// The record's object: the kept object of a strong record, the handle's target for a weak one (null
// once reclaimed), null for an empty record.
ScriptingObjectPtr GetGCHandleTarget(const ScriptingGCHandle& record);
// The runtime's target of a handle value (kScriptingNoGCHandle and stale values give null).
ScriptingObjectPtr GCHandleTarget(int32_t handle);
// The engine object's wrapper record read the same way.
ScriptingObjectPtr GetGCHandleTarget(const ScriptingObjectReference& record);

// ---- Wrappers ----

// The wrapper's m_CachedPtr: one load and a null test. Null for a null wrapper or one whose native
// object is gone.
inline Object* NativePtrFromManagedObject(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? *reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(wrapper) +
                                                            kScriptingFirstFieldOffset)
                              : nullptr;
}
// Writes the wrapper's m_CachedPtr; returns the wrapper.
ScriptingObjectPtr SetManagedCachedPtr(ScriptingObjectPtr wrapper, Object* native);
// The native object's instance ID; 0 for a null wrapper or a null m_CachedPtr.
int32_t ScriptingObjectGetInstanceID(ScriptingObjectPtr wrapper);

// Under the object-table lock: when the native object has no live wrapper, binds the new one
// (m_CachedPtr, then a strong handle through SetCachedScriptingObject) and returns it; otherwise
// returns the wrapper in force and leaves the new one unbound.
ScriptingObjectPtr BindManagedWrapper(ScriptingObjectPtr wrapper, Object* native);
// The native object's wrapper, made on first use from the most derived managed class found for its
// runtime type or a base type (no constructor runs). Null for null, for objects whose wrapper is made
// with them from their script class (SkipsAutomaticWrapper), and for types without a managed class.
// An existing strong wrapper is one load (the binding publishes it last); the rest is out of line.
ScriptingObjectPtr ManagedObjectForNativeCreate(Object* native);
inline ScriptingObjectPtr ManagedObjectForNative(Object* native)
{
    if (native == nullptr)
        return nullptr;
    if (void* kept = __atomic_load_n(&native->GetScriptingReference().wrapper, __ATOMIC_ACQUIRE))
        return static_cast<ScriptingObjectPtr>(kept);
    return ManagedObjectForNativeCreate(native);
}

// The managed class of a runtime type (its own, not a base's), or null. By default the scripting
// manager's class-by-native-type map (ClassForNativeType: none without a manager); a lookup set here
// replaces it (programs without a manager, tests), and null restores the default.
using ScriptingClassForRuntimeType = ScriptingClassPtr (*)(const RuntimeTypeRecord* type);
void SetScriptingClassForRuntimeTypeLookup(ScriptingClassForRuntimeType lookup);

// 0 gives null; else the live object of the instance-ID map, else the persistent object loaded on
// demand. Main thread (the map is read without the lock).
Object* ObjectFromInstanceID(const int32_t* instanceID);
// ObjectFromInstanceID, then null unless the object is a Behaviour, respectively a GameObject.
Object* BehaviourFromInstanceID(const int32_t* instanceID);
Object* GameObjectFromInstanceID(const int32_t* instanceID);
ScriptingObjectPtr ManagedObjectFromInstanceID(int32_t instanceID);

// The record's live object, or a new object of the class (no constructor) held strongly by the
// record, whose first field then holds the record's address. Null (logged) for a null class.
ScriptingObjectPtr GetOrCreateTrackedReference(ScriptingGCHandle& record, ScriptingClassPtr klass);

// Installs the engine objects' scripting services (handles on wrappers, clearing m_CachedPtr), so
// SetCachedScriptingObject and object destruction reach the runtime. Idempotent; main thread, at
// start-up. BindManagedWrapper installs them itself when no services are installed.
void InstallScriptingObjectLinks();
