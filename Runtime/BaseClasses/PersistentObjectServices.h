#pragma once
// Seams through which the object unit reaches the persistent manager and the scripting bridge,
// which sit above it. Each service installs a table of function pointers when it is created and
// removes it (null) when it is destroyed; until then every caller behaves as "not found" (no
// persistent object, no mapping, no scripting manager). The tables are static and owned by the
// installer; installing and reading are atomic, so any thread may read the current table.

#include <atomic>
#include <cstdint>

#include "Runtime/Utilities/EnumFlags.h"

class Object;

// The persistent manager's mutexes a caller already holds (PersistentManager.h describes the
// locks and their order). An operation takes the ones it needs that are not named and releases
// them before it returns.
enum class PersistentLockFlags : uint32_t
{
    kLockNone = 0,
    kLockMain = 1,
    kLockIntegration = 2,
};
ENGINE_ENUM_FLAGS(PersistentLockFlags)

// How a reference read resolves its target (InstanceIDToObjectForRead, PPtr reads, object reads).
enum class ReadProduceMode : int32_t
{
    kLoad = 0,          // ObjectFromInstanceID: a persistent target not in memory is loaded
    kProduceUnread = 1, // findOrProduceObject: such a target is produced unread, never loaded
};

// What making an object unpersistent does to its file.
enum class UnpersistMode : int32_t
{
    kKeepInFile = 0,      // only the instance-ID mapping goes
    kExcludeFromFile = 1, // the path ID is also excluded from its file, so it is never loaded again
};

// An object's identifier inside serialized data: the file ID (0 = the same file) and the path ID
// of the object inside that file.
struct LocalIdentifier
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};

struct PersistentObjectServices
{
    // Finds, integrates or loads the persistent object with this ID; null when it cannot.
    Object* (*findOrLoadPersistentObject)(int32_t instanceID) = nullptr;
    // File index -1 means "resolve relative to no particular file"; held names the locks held.
    bool (*instanceIDToLocalIdentifierInFile)(int32_t instanceID, int32_t fileIndex, LocalIdentifier& out,
                                              PersistentLockFlags held) = nullptr;
    int32_t (*localIdentifierToInstanceIDInFile)(const LocalIdentifier& id, int32_t fileIndex,
                                                 PersistentLockFlags held) = nullptr;
    bool (*isPersistentObjectAvailable)(int32_t instanceID) = nullptr;
    // The object of an activation record whose read has completed, else null. Reads nothing.
    Object* (*findCompletedActivationObject)(int32_t instanceID) = nullptr;
    // A live object, else a pending activation's object, else one produced unread from its file.
    Object* (*findOrProduceObject)(int32_t instanceID) = nullptr;
    // Removes the object's mapping and, with kExcludeFromFile, excludes its path ID from its file.
    void (*makeObjectUnpersistent)(int32_t instanceID, UnpersistMode mode) = nullptr;
};

// Managed-object hooks. Handles are 32-bit GC handles, -1 for none.
struct ScriptingObjectServices
{
    bool (*isScriptingManagerCreated)() = nullptr;
    int32_t (*createStrongHandle)(void* managedObject) = nullptr;
    void* (*getHandleTarget)(int32_t handle) = nullptr;
    void (*releaseHandle)(int32_t handle) = nullptr;
    // Clears the wrapper's native-object pointer so that it compares equal to null.
    void (*clearNativeObject)(void* managedObject) = nullptr;
};

namespace object_services_detail
{
inline std::atomic<const PersistentObjectServices*> g_Persistent{nullptr};
inline std::atomic<const ScriptingObjectServices*> g_Scripting{nullptr};
} // namespace object_services_detail

// The table stays owned by the caller and must outlive its installation.
inline void InstallPersistentObjectServices(const PersistentObjectServices* services)
{
    object_services_detail::g_Persistent.store(services, std::memory_order_release);
}
inline const PersistentObjectServices* GetPersistentObjectServices()
{
    return object_services_detail::g_Persistent.load(std::memory_order_acquire);
}
inline void InstallScriptingObjectServices(const ScriptingObjectServices* services)
{
    object_services_detail::g_Scripting.store(services, std::memory_order_release);
}
inline const ScriptingObjectServices* GetScriptingObjectServices()
{
    return object_services_detail::g_Scripting.load(std::memory_order_acquire);
}
