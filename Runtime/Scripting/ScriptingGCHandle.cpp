/*
 * Ties native engine objects to their managed wrappers and lets native memory hold managed objects
 * through handle records. A request for a wrapper tries the published pointer first, then the
 * handle under the object-table lock, and only then looks up a class and makes a new object.
 * BindManagedWrapper settles races between threads by checking and binding inside one locked
 * section. Strong records carry the object pointer beside the handle and are read without asking
 * the runtime, while weak ones are resolved through the handle at each read. Engine objects reach
 * these handle functions through a table of function pointers, which has to be installed before a
 * wrapper is bound.
 */
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/BaseClasses/PPtrDereference.h"

#include <atomic>
#include <cstddef>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingTypeMaps.h"
#include "ScriptingRuntime/GCHandle.h"

// One layout for the three records: the runtime's, the bridge's and the engine object's.
static_assert(sizeof(ScriptingObjectReference) == sizeof(scripting::GCHandleRecord));
// A field moved in one of these records without the others stops the build here instead of
// misreading handles at run time.
static_assert(offsetof(ScriptingObjectReference, gcHandle) == offsetof(scripting::GCHandleRecord, handle));
static_assert(offsetof(ScriptingObjectReference, kind) == offsetof(scripting::GCHandleRecord, kind));
static_assert(offsetof(ScriptingObjectReference, wrapper) == offsetof(scripting::GCHandleRecord, target));
static_assert(sizeof(ScriptingGCHandle) == sizeof(scripting::GCHandleRecord));
static_assert(int32_t(ScriptingGCHandleKind::kWeak) == int32_t(scripting::GCHandleKind::kWeak) &&
              int32_t(ScriptingGCHandleKind::kStrong) == int32_t(scripting::GCHandleKind::kStrong) &&
              uint32_t(kScriptingHandleStrong) == uint32_t(scripting::GCHandleKind::kStrong));

namespace
{
// Null selects ClassForNativeType. The release store in the setter pairs with the acquire load in
// WrapperClassFor, so a thread that sees a new lookup also sees what was written before it was
// set.
std::atomic<ScriptingClassForRuntimeType> g_ClassForRuntimeType{nullptr};

// The record's -1 is the runtime's invalid handle 0.
int32_t ToRecordHandle(scripting::GCHandle handle)
{
    return handle == scripting::kInvalidGCHandle ? kScriptingNoGCHandle : static_cast<int32_t>(handle);
}

scripting::GCHandle ToRuntimeHandle(int32_t handle)
{
    // Zero and other negative values also count as no handle: -1 and 0 both give the invalid
    // handle, while 7 stays 7.
    return handle == kScriptingNoGCHandle || handle <= 0 ? scripting::kInvalidGCHandle
                                                         : static_cast<scripting::GCHandle>(handle);
}

Object** CachedPtrSlot(ScriptingObjectPtr wrapper)
{
    // Does no null test, so callers check the wrapper first, as SetManagedCachedPtr does.
    return reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(wrapper) + kScriptingFirstFieldOffset);
}

// ---- The engine objects' services ----

bool ServicesManagerCreated()
{
    return GetScriptingManager() != nullptr;
}

int32_t ServicesCreateStrongHandle(void* managedObject)
{
    return ToRecordHandle(scripting::GCHandleNew(static_cast<ScriptingObjectPtr>(managedObject), true));
}

void* ServicesGetHandleTarget(int32_t handle)
{
    return GCHandleTarget(handle);
}

void ServicesReleaseHandle(int32_t handle)
{
    if (handle != kScriptingNoGCHandle)
        scripting::GCHandleFree(ToRuntimeHandle(handle));
}

void ServicesClearNativeObject(void* managedObject)
{
    SetManagedCachedPtr(static_cast<ScriptingObjectPtr>(managedObject), nullptr);
}

// Has static storage because InstallScriptingObjectLinks hands out its address, which must stay
// valid after that call returns.
const ScriptingObjectServices kObjectServices = []
{
    ScriptingObjectServices services;
    services.isScriptingManagerCreated = &ServicesManagerCreated;
    services.createStrongHandle = &ServicesCreateStrongHandle;
    services.getHandleTarget = &ServicesGetHandleTarget;
    services.releaseHandle = &ServicesReleaseHandle;
    services.clearNativeObject = &ServicesClearNativeObject;
    return services;
}();

// The wrapper a strong record keeps, read without the lock (the binding publishes it last).
ScriptingObjectPtr KeptWrapper(const Object& native)
{
    // The acquire load makes the m_CachedPtr written before publication visible to a thread that
    // sees the wrapper here.
    return static_cast<ScriptingObjectPtr>(
        __atomic_load_n(&native.GetScriptingReference().wrapper, __ATOMIC_ACQUIRE));
}

// Takes the lock itself. BindManagedWrapper already holds it and therefore reads the record
// directly.
ScriptingObjectPtr RecordTargetLocked(const Object& native)
{
    LockObjectTable();
    ScriptingObjectPtr target = GetGCHandleTarget(native.GetScriptingReference());
    UnlockObjectTable();
    return target;
}

// The nearest class of the type chain below Object.
ScriptingClassPtr WrapperClassFor(const Object& native)
{
    ScriptingClassForRuntimeType lookup = g_ClassForRuntimeType.load(std::memory_order_acquire);
    if (lookup == nullptr)
        lookup = &ClassForNativeType;
    // Walks from the most derived type towards the base and stops before Object. For a chain Leaf,
    // Middle, Object with a class only for Middle, a Leaf object gets Middle's class; with neither
    // mapped the result is null, even if Object has a class.
    for (const RuntimeTypeRecord* type = native.GetRuntimeType();
         type != nullptr && type != Object::GetClassRuntimeType(); type = type->base)
    {
        if (ScriptingClassPtr klass = lookup(type))
            return klass;
    }
    return nullptr;
}

Object* ObjectOfType(const int32_t* instanceID, const RuntimeTypeRecord* type)
{
    Object* object = ObjectFromInstanceID(instanceID);
    // A null type gives null, not an unfiltered object, so a type name that is not found matches
    // nothing.
    return object != nullptr && type != nullptr && object->IsDerivedFrom(type) ? object : nullptr;
}
} // namespace

// ---- Records ----

ScriptingGCHandleKind AcquireGCHandle(ScriptingGCHandle& record, ScriptingObjectPtr object,
                                      ScriptingGCHandleKind kind)
{
    // The old handle is freed before its number is overwritten; otherwise nothing could release it
    // later.
    if (record.handle != kScriptingNoGCHandle)
        scripting::GCHandleFree(ToRuntimeHandle(record.handle));
    record.handle = kScriptingNoGCHandle;
    record.object = nullptr;
    if (object == nullptr)
    {
        // The record keeps the requested kind although kNone is returned, so the return value or
        // the handle tells whether something is held, not the kind.
        record.kind = kind;
        return ScriptingGCHandleKind::kNone;
    }
    const bool weak = kind == ScriptingGCHandleKind::kWeak;
    const scripting::GCHandle handle =
        weak ? scripting::GCHandleNewWeak(object, false) : scripting::GCHandleNew(object, true);
    if (handle == scripting::kInvalidGCHandle)
    {
        ErrorString("A GC handle could not be created: the handle table is full");
        record.kind = ScriptingGCHandleKind::kNone;
        return ScriptingGCHandleKind::kNone;
    }
    record.handle = ToRecordHandle(handle);
    record.kind = weak ? ScriptingGCHandleKind::kWeak : ScriptingGCHandleKind::kStrong;
    // A weak record stores no pointer, since the object may be reclaimed and the pointer would
    // then dangle.
    record.object = weak ? nullptr : object;
    return record.kind;
}

// Drops the result; a caller can detect failure by the handle still being kScriptingNoGCHandle.
void AcquireWeakGCHandle(ScriptingGCHandle& record, ScriptingObjectPtr object)
{
    AcquireGCHandle(record, object, ScriptingGCHandleKind::kWeak);
}

void AcquireStrongGCHandle(ScriptingGCHandle& record, ScriptingObjectPtr object)
{
    AcquireGCHandle(record, object, ScriptingGCHandleKind::kStrong);
}

void ReleaseGCHandle(ScriptingGCHandle& record)
{
    FreeGCHandle(record);
    // FreeGCHandle leaves the fields alone, so they are reset here; a second release then finds no
    // handle and does not free the same one twice.
    record.handle = kScriptingNoGCHandle;
    record.kind = ScriptingGCHandleKind::kNone;
    record.object = nullptr;
}

void FreeGCHandle(ScriptingGCHandle& record)
{
    // The freed number stays in the record, so the record must not be read, released or acquired
    // again afterwards.
    if (record.handle != kScriptingNoGCHandle)
        scripting::GCHandleFree(ToRuntimeHandle(record.handle));
}

ScriptingObjectPtr GetGCHandleTarget(const ScriptingGCHandle& record)
{
    // The stored pointer is valid as long as the handle is held, because the handle keeps the
    // object alive and objects do not move.
    if (record.kind == ScriptingGCHandleKind::kStrong)
        return record.object;
    return GCHandleTarget(record.handle);
}

ScriptingObjectPtr GCHandleTarget(int32_t handle)
{
    if (handle == kScriptingNoGCHandle)
        return nullptr;
    return scripting::GCHandleGetTarget(ToRuntimeHandle(handle));
}

ScriptingObjectPtr GetGCHandleTarget(const ScriptingObjectReference& record)
{
    if (record.kind == kScriptingHandleStrong)
        return static_cast<ScriptingObjectPtr>(record.wrapper);
    return GCHandleTarget(record.gcHandle);
}

// ---- Wrappers ----

ScriptingObjectPtr SetManagedCachedPtr(ScriptingObjectPtr wrapper, Object* native)
{
    if (wrapper != nullptr)
        *CachedPtrSlot(wrapper) = native;
    return wrapper;
}

int32_t ScriptingObjectGetInstanceID(ScriptingObjectPtr wrapper)
{
    Object* native = NativePtrFromManagedObject(wrapper);
    return native != nullptr ? native->GetInstanceID() : kInstanceIDNone;
}

ScriptingObjectPtr BindManagedWrapper(ScriptingObjectPtr wrapper, Object* native)
{
    if (wrapper == nullptr || native == nullptr)
        return nullptr;
    // Binding is where engine objects first hold handles, so the services are in place from here on
    // even when the start-up did not install them.
    if (GetScriptingObjectServices() == nullptr)
        InstallScriptingObjectLinks();
    // The check and the binding share one locked section. If two threads each bring a wrapper, the
    // first is bound and the second caller receives that one, its own keeping an unset
    // m_CachedPtr.
    LockObjectTable();
    ScriptingObjectPtr result = GetGCHandleTarget(native->GetScriptingReference());
    if (result == nullptr)
    {
        // Must precede SetCachedScriptingObject, which publishes the wrapper to readers that take
        // no lock; in the other order they could get a wrapper whose m_CachedPtr is still null.
        SetManagedCachedPtr(wrapper, native);
        native->SetCachedScriptingObject(wrapper);
        // Without a handle (logged there) the native object does not keep the wrapper: unbind it.
        if (GetGCHandleTarget(native->GetScriptingReference()) == wrapper)
            result = wrapper;
        else
            SetManagedCachedPtr(wrapper, nullptr);
    }
    UnlockObjectTable();
    return result;
}

ScriptingObjectPtr ManagedObjectForNativeCreate(Object* native)
{
    if (native == nullptr)
        return nullptr;
    // Repeats the inline test of ManagedObjectForNative, since another thread may have bound a
    // wrapper in between.
    if (ScriptingObjectPtr kept = KeptWrapper(*native))
        return kept;
    // Read without the lock (the record is changed under it, the handle stored atomically): a handle
    // seen here is resolved under the lock, and a wrapper bound meanwhile wins in BindManagedWrapper.
    if (__atomic_load_n(&native->GetScriptingReference().gcHandle, __ATOMIC_RELAXED) != kScriptingNoGCHandle)
    {
        // A null target means the wrapper was reclaimed, and control falls through to make a new
        // one.
        if (ScriptingObjectPtr target = RecordTargetLocked(*native))
            return target;
    }
    // Tested after the lookups, so such an object still returns a wrapper it already has; only
    // automatic creation is skipped.
    if (native->SkipsAutomaticWrapper())
        return nullptr;
    ScriptingClassPtr klass = WrapperClassFor(*native);
    return klass != nullptr ? NewManagedWrapperObject(klass, native) : nullptr;
}

void SetScriptingClassForRuntimeTypeLookup(ScriptingClassForRuntimeType lookup)
{
    g_ClassForRuntimeType.store(lookup, std::memory_order_release);
}

Object* ObjectFromInstanceID(const int32_t* instanceID)
{
    return PPtrDereference(instanceID);
}

Object* BehaviourFromInstanceID(const int32_t* instanceID)
{
    return ObjectOfType(instanceID, FindRuntimeTypeByName("Behaviour"));
}

Object* GameObjectFromInstanceID(const int32_t* instanceID)
{
    return ObjectOfType(instanceID, GameObject::GetClassRuntimeType());
}

ScriptingObjectPtr ManagedObjectFromInstanceID(int32_t instanceID)
{
    return ManagedObjectForNative(ObjectFromInstanceID(&instanceID));
}

ScriptingObjectPtr GetOrCreateTrackedReference(ScriptingGCHandle& record, ScriptingClassPtr klass)
{
    if (ScriptingObjectPtr live = GetGCHandleTarget(record))
        return live;
    // Clears a record whose object is gone, so a failed creation below leaves it empty.
    ReleaseGCHandle(record);
    ScriptingObjectPtr object = ObjectNewApiStub(klass);
    if (object == nullptr)
        return nullptr;
    // The object's first field receives the record's address only once the handle exists, so a
    // failed acquire leaves no object pointing at the record. The record must stay at that address
    // for as long as the object may use the field.
    if (AcquireGCHandle(record, object, ScriptingGCHandleKind::kStrong) == ScriptingGCHandleKind::kNone)
        return nullptr;
    *reinterpret_cast<ScriptingGCHandle**>(reinterpret_cast<unsigned char*>(object) +
                                           kScriptingFirstFieldOffset) = &record;
    return object;
}

void InstallScriptingObjectLinks()
{
    InstallScriptingObjectServices(&kObjectServices);
}
